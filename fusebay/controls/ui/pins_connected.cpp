/*
 * Draws a picture with a block for each pin state and an arrow at the first pin's position. The
 * setters store what they are given and ask for a repaint; the layout is worked out from the
 * widget's size at each paint. Picture, blocks and arrow go into an off-screen image in that
 * order, later ones over earlier ones, and the result is copied to the widget in one step.
 */
#include "fusebay/controls/ui/pins_connected.h"

#include <QPainter>
#include <algorithm>

#include "fusebay/controls/ui/ui_helpers.h"

namespace fb {
namespace {

void SetPixel(QImage& canvas, int x, int y, TColor colour) {
  // QImage::setPixel must not be called outside the image, so blocks and arrow are clipped here at
  // the edges of a small widget.
  if (canvas.rect().contains(x, y)) canvas.setPixel(x, y, ToQColor(colour).rgb());
}

}  // namespace

TPinsConnected::TPinsConnected(QWidget* parent) : QWidget(parent) {
  states_.fill(efsUnmeasured);
  // Every pixel is painted each time: no background fill, so a change of states does not flash.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

bool TPinsConnected::SetDisplayBuff(int count, std::span<const int> pinStates) {
  // Checked before anything is stored, so a refused call leaves the former states on display. The
  // sign comes first, as the cast would turn a negative count into a huge one.
  if (count < 0 || count > kPinPictureMaxCount || pinStates.size() < static_cast<std::size_t>(count))
    return false;
  count_ = count;
  std::copy_n(pinStates.begin(), count, states_.begin());
  update();
  return true;
}

void TPinsConnected::SetPinsPos(int socketPins, int chipPins, int pinOffset, bool orientation) {
  firstPin_ = FirstPinPosition(socketPins, chipPins, pinOffset, orientation);
  update();
}

void TPinsConnected::SetPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

void TPinsConnected::PaintPicture(QImage& canvas) const {
  if (picture_.isNull()) return;
  QPainter p(&canvas);
  // Centred across and 20 pixels above the bottom: a picture 100 wide in a widget of 300 starts at
  // x 100.
  p.drawImage((width() - picture_.width()) / 2, height() - picture_.height() - 20, picture_);
}

void TPinsConnected::PaintBlock_FlashGet(QImage& canvas, int state, int x, int y) const {
  const PinBlockPattern& pattern = PinBlock(state);
  for (int i = 0; i < kPinBlockRows; ++i)
    for (int j = 0; j < kPinBlockColumns; ++j)
      SetPixel(canvas, x + j, y + i, pattern[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]);
}

void TPinsConnected::PaintRect(QImage& canvas) const {
  const PinPictureLayout layout(width(), height(), count_);
  if (!layout.DrawsBlocks()) return;
  for (int r = 0; r < layout.Rows(); ++r) {
    const PinPicturePoint left = layout.LeftBlock(r);
    const PinPicturePoint right = layout.RightBlock(r);
    PaintBlock_FlashGet(canvas, states_[static_cast<std::size_t>(r)], left.x, left.y);
    // States run down the left side and back up the right: with 8 of them, row 0 pairs states 0
    // and 7, row 1 states 1 and 6.
    PaintBlock_FlashGet(canvas, states_[static_cast<std::size_t>(count_ - 1 - r)], right.x, right.y);
  }
}

void TPinsConnected::PaintDot(QImage& canvas) const {
  const auto at = PinPictureLayout(width(), height(), count_).Arrow(firstPin_);
  // The layout may give no place for the arrow, and then none is drawn.
  if (!at) return;
  for (int row = 0; row < kPinArrowSide; ++row)
    for (int column = 0; column < kPinArrowSide; ++column)
      if (PinArrowPixel(row, column)) SetPixel(canvas, at->x + column, at->y + row, kPinArrowColour);
}

void TPinsConnected::paintEvent(QPaintEvent*) {
  QImage canvas(size(), QImage::Format_RGB32);
  canvas.fill(Qt::white);
  PaintPicture(canvas);
  PaintRect(canvas);
  PaintDot(canvas);
  QPainter(this).drawImage(0, 0, canvas);
}

}  // namespace fb

#include "moc_pins_connected.cpp"
