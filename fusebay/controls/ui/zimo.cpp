/*
 * Shows a glyph matrix as enlarged cells, lets the mouse edit it and fills it from rendered text.
 * Text goes through TextToPixel into rendering_, and AddData appends that to matrix_. Each paint
 * first calls CalculatePaintingDetails, which derives the scroll ranges from matrix and cell size,
 * and then draws grid and cells from those values; the scroll bars are brought into line
 * afterwards through a queued call. Pointer positions go the other way, from screen cell to matrix
 * pixel, with row and column swapped unless horizonDisplay_ is set.
 */
#include "fusebay/controls/ui/zimo.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <cstring>

#include "fusebay/controls/glyph_view.h"
#include "fusebay/controls/ui/ui_helpers.h"

namespace fb {
namespace {

// Starting value for the minimum search in MaxHeight, meant to be larger than a real margin; it
// remains when no character could be rendered.
constexpr int kNoMargin = 0xFFFFFF;
constexpr int kMinimumSide = 10;
constexpr int kReplacementSide = 100;

}  // namespace

TZimo::TZimo(QWidget* owner)
    : QWidget(owner), vBar_(new QScrollBar(Qt::Vertical, this)), hBar_(new QScrollBar(Qt::Horizontal, this)) {
  // paintEvent fills the whole control with white first, so Qt need not erase the background.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Every move over the matrix reports its cell, with or without a button.
  setMouseTracking(true);
  // Both bars stay hidden until SetScrollbarRanges finds an axis with something to scroll.
  vBar_->hide();
  hBar_->hide();
  // The control decides every step itself: lines by one pixel, pages by its own size.
  connect(vBar_, &QScrollBar::actionTriggered, this, [this](int a) { ScrollAction(Qt::Vertical, a); });
  connect(hBar_, &QScrollBar::actionTriggered, this, [this](int a) { ScrollAction(Qt::Horizontal, a); });
}

// Passes on the result of a matrix edit and repaints only when the matrix reports a change.
bool TZimo::Changed(bool changed) {
  if (changed) update();
  return changed;
}

void TZimo::SetSpace(int space) {
  // Cells of no size would divide by zero when finding the cell under the pointer.
  space_ = std::max(space, 1);
  update();
}

void TZimo::SetShowGrid(bool show) {
  showGrid_ = show;
  update();
}

void TZimo::SetHorizonDisplay(bool horizon) {
  horizonDisplay_ = horizon;
  update();
}

void TZimo::ClearBuff() {
  matrix_.ClearBuff();
  update();
}

void TZimo::SetHPixels(int n) {
  matrix_.SetHPixels(n);
  update();
}

void TZimo::SetVPixels(int n) {
  matrix_.SetVPixels(n);
  update();
}

QFont TZimo::RenderFont() const {
  // QFontInfo gives the size in points even when the font was set in pixels. 9 points become 90
  // tenths, which EzCreateFont turns into 12 pixels at 96 dpi.
  const int tenths = qRound(QFontInfo(font()).pointSizeF() * 10);
  // Width 0 leaves the characters unstretched, and style 0 means that bold, italic, underline and
  // strikeout of the widget's font are not carried over.
  QFont f = EzCreateFont(this, font().family(), tenths, 0, 0, true);
  f.setStyleStrategy(QFont::NoAntialias);
  return f;
}

// Draws the text into a one-bit image just as large as its advance and line height, then copies
// the bits out and crops them. rendering_ is assigned only at the end, so the early returns leave
// the previous rendering in place.
bool TZimo::TextToPixel(const QString& text, int top, int bottom) {
  if (text.isEmpty()) return false;
  const QFont f = RenderFont();
  const QFontMetrics metrics(f);
  const int w = metrics.horizontalAdvance(text), h = metrics.height();
  if (w <= 0 || h <= 0) return false;

  QImage image(w, h, QImage::Format_Mono);
  // Index 0 is black and index 1 white, so filling with 0 and drawing in white leaves a 1 bit for
  // each pixel of the text.
  image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  image.fill(0);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  p.setFont(f);
  p.setPen(QColor(255, 255, 255));
  p.drawText(0, metrics.ascent(), text);
  p.end();

  // A mono image keeps the leftmost pixel in bit 7 and its top row first, as the matrix does.
  const int stride = (w + 7) / 8;
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(h) * stride);
  // Copied line by line because QImage pads its lines to four bytes: 12 pixels need a stride of 2
  // here but take 4 in the image.
  for (int y = 0; y < h; ++y) std::memcpy(rows.data() + static_cast<std::size_t>(y) * stride, image.constScanLine(y), stride);
  rendering_ = CropRendering(rows, w, h, top, bottom);
  return true;
}

bool TZimo::AddData(const QString& text, int top, int bottom) {
  if (text.isEmpty()) return true;
  // Tested before rendering, so a refused call also leaves rendering_ as it was.
  if (matrix_.GetVPixels() > CGlyphMatrix::kMaxRowsForAppend) return false;
  // Text that renders to nothing appends nothing, not the rendering of an earlier text.
  if (!TextToPixel(text, top, bottom)) return true;
  const bool appended = matrix_.Append(rendering_);
  update();
  return appended;
}

// Renders each character by itself and keeps the smallest margins: characters with 3 and 5 blank
// rows at the top give 3. This overwrites rendering_, which afterwards holds the last character
// rendered.
void TZimo::MaxHeight(const QString& text, int& top, int& bottom) {
  top = bottom = kNoMargin;
  for (qsizetype i = 0; i < text.size();) {
    // One character at a time; a surrogate pair stays whole, a lone half is a character of its own.
    const qsizetype n = (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
    const QString ch = text.mid(i, n);
    i += n;
    if (!TextToPixel(ch, 0, 0)) continue;
    top = std::min(top, BlankRowsAtTop(rendering_));
    bottom = std::min(bottom, BlankRowsAtBottom(rendering_));
  }
}

// Has to run before the grid and cells are drawn, since they use the measured size and the scroll
// positions it may reset. A range of 0 means that the axis has nothing to scroll, so its position
// returns to 0.
void TZimo::CalculatePaintingDetails() {
  measuredWidth_ = width();
  measuredHeight_ = height();
  // Rows advance down the screen in the horizontal display and to the right when transposed.
  const int rowExtent = GlyphExtent(matrix_.GetVPixels(), space_);
  const int colExtent = GlyphExtent(matrix_.GetHPixels(), space_);
  vRange_ = GlyphScrollRange(horizonDisplay_ ? rowExtent : colExtent, measuredHeight_);
  hRange_ = GlyphScrollRange(horizonDisplay_ ? colExtent : rowExtent, measuredWidth_);
  if (vRange_ == 0) vPos_ = 0;
  if (hRange_ == 0) hPos_ = 0;
  // The bars are shown and hidden after the paint, not during it.
  QMetaObject::invokeMethod(this, &TZimo::SetScrollbarRanges, Qt::QueuedConnection);
}

void TZimo::SetScrollbarRanges() {
  const int thickness = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  struct Axis {
    QScrollBar* bar;
    int range, size;
    // A reference, so that the clamp below writes back to vPos_ or hPos_.
    int& pos;
  };
  for (Axis a : {Axis{vBar_, vRange_, height(), vPos_}, Axis{hBar_, hRange_, width(), hPos_}}) {
    if (a.range == 0) {
      a.bar->hide();
      continue;
    }
    // Keeps the new range and value from being signalled as if the user had scrolled.
    const QSignalBlocker quiet(a.bar);
    a.bar->setRange(0, GlyphMaxScroll(a.range, a.size));
    // A click on the page area still moves by the full side, as ScrollAction decides: at a height
    // of 300 the step is 150 and the move 300.
    a.bar->setPageStep(a.size / 2);
    a.bar->setSingleStep(1);
    // A position left over from a larger matrix or a smaller control is pulled back into the new
    // range.
    a.pos = std::clamp(a.pos, 0, a.bar->maximum());
    a.bar->setValue(a.pos);
    a.bar->show();
  }
  // When both bars are visible each stops short of the bottom right corner. At 300 by 200 with a
  // thickness of 16 the vertical bar is 184 high and the horizontal one 284 wide.
  vBar_->setGeometry(width() - thickness, 0, thickness, height() - (hBar_->isVisible() ? thickness : 0));
  hBar_->setGeometry(0, height() - thickness, width() - (vBar_->isVisible() ? thickness : 0), thickness);
}

// All scrolling ends here: the position is limited to the range found by the last
// CalculatePaintingDetails, and bar and stored position are set together. A repaint follows only
// when the position really changed and the caller asked for one.
void TZimo::SetScrollPosition(Qt::Orientation orientation, int position, bool repaint) {
  const bool vertical = orientation == Qt::Vertical;
  QScrollBar* bar = vertical ? vBar_ : hBar_;
  int& pos = vertical ? vPos_ : hPos_;
  const int range = vertical ? vRange_ : hRange_;
  const int clamped = std::clamp(position, 0, GlyphMaxScroll(range, vertical ? height() : width()));
  {
    const QSignalBlocker quiet(bar);
    bar->setValue(clamped);
  }
  const bool changed = clamped != pos;
  pos = clamped;
  if (changed && repaint) update();
}

void TZimo::SetScrollPositionY(int position, bool repaint) { SetScrollPosition(Qt::Vertical, position, repaint); }
void TZimo::SetScrollPositionX(int position, bool repaint) { SetScrollPosition(Qt::Horizontal, position, repaint); }
void TZimo::MoveScrollPositionY(int delta, bool repaint) { SetScrollPositionY(std::max(0, vPos_ + delta), repaint); }
void TZimo::MoveScrollPositionX(int delta, bool repaint) { SetScrollPositionX(std::max(0, hPos_ + delta), repaint); }

// Qt emits actionTriggered before it adopts the new value, which lets this replace the bar's own
// step. Actions not listed, such as a jump to either end, leave the position alone, and the last
// line puts the slider back on it.
void TZimo::ScrollAction(Qt::Orientation orientation, int action) {
  const bool vertical = orientation == Qt::Vertical;
  QScrollBar* bar = vertical ? vBar_ : hBar_;
  const int page = vertical ? height() : width();
  auto move = [&](int delta) {
    if (vertical) MoveScrollPositionY(delta, true);
    else MoveScrollPositionX(delta, true);
  };
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: move(-1); break;
    case QAbstractSlider::SliderSingleStepAdd: move(1); break;
    case QAbstractSlider::SliderPageStepSub: move(-page); break;
    case QAbstractSlider::SliderPageStepAdd: move(page); break;
    // The slider position already holds the place dragged to, while the bar's value still lags
    // behind at this point.
    case QAbstractSlider::SliderMove: SetScrollPosition(orientation, bar->sliderPosition(), true); break;
    default: break;
  }
  // The bar applies the position it is left with after this.
  bar->setSliderPosition(vertical ? vPos_ : hPos_);
}

void TZimo::GetRowColFromPoint(QPoint p, int& row, int& col) const {
  const GlyphCell cell = GlyphCellAt(p.x(), p.y(), hPos_, vPos_, space_);
  row = cell.row;
  col = cell.col;
}

bool TZimo::PixelOfCell(int row, int col, int& r, int& c) const {
  if (row < 0 || col < 0) return false;
  r = horizonDisplay_ ? row : col;
  c = horizonDisplay_ ? col : row;
  return r < matrix_.GetVPixels() && c < matrix_.GetHPixels();
}

void TZimo::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  int row, col, r, c;
  GetRowColFromPoint(event->position().toPoint(), row, col);
  if (!PixelOfCell(row, col, r, c)) return;
  // A click flips the pixel, so a second click clears it again; dragging in mouseMoveEvent only
  // sets pixels.
  matrix_.SetPixel(r, c, !matrix_.Pixel(r, c));
  update();
  emit OnPositionChange(row, col);
}

void TZimo::mouseMoveEvent(QMouseEvent* event) {
  int row, col, r, c;
  GetRowColFromPoint(event->position().toPoint(), row, col);
  if (!PixelOfCell(row, col, r, c)) return;
  // Dragging with the button down paints; every move over the matrix reports the cell.
  if (event->buttons() & Qt::LeftButton) matrix_.SetPixel(r, c, true);
  emit OnPositionChange(row, col);
  update();
}

void TZimo::mouseReleaseEvent(QMouseEvent*) {}

void TZimo::wheelEvent(QWheelEvent* event) {
  // The cast keeps the low 16 bits, so a turn of -120 reaches GlyphWheelPixels as 65416. The wheel
  // moves the vertical position only.
  MoveScrollPositionY(GlyphWheelPixels(static_cast<std::uint16_t>(event->angleDelta().y())), true);
  update();
}

void TZimo::resizeEvent(QResizeEvent*) {
  // Each side is judged by itself, so 5 by 200 becomes 100 by 200. The new size meets the minimum,
  // so the resize event it causes asks for no further change.
  if (width() < kMinimumSide || height() < kMinimumSide)
    resize(width() < kMinimumSide ? kReplacementSide : width(), height() < kMinimumSide ? kReplacementSide : height());
  SetScrollbarRanges();
  update();
}

void TZimo::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  CalculatePaintingDetails();
  // With cells of one pixel the grid lines would cover every cell, so the grid is left out.
  if (showGrid_ && space_ > 1) PaintGrid(p);
  PaintCharacter(p);
}

void TZimo::PaintGrid(QPainter& p) {
  const int w = measuredWidth_, h = measuredHeight_;
  const int across = horizonDisplay_ ? matrix_.GetHPixels() : matrix_.GetVPixels();
  const int down = horizonDisplay_ ? matrix_.GetVPixels() : matrix_.GetHPixels();
  const int left = kGlyphMargin - hPos_, top = kGlyphMargin - vPos_;
  // Lines end at the last grid line or just inside the control's edge, whichever comes first.
  const int right = std::min(left + across * space_, w - 2), bottom = std::min(top + down * space_, h - 2);
  p.setPen(QColor(0x80, 0x80, 0x80));
  // Runs up to and including across, because the last cell needs a closing line: 16 cells take 17
  // lines.
  for (int k = 0; k <= across; ++k) {
    const int x = left + k * space_;
    if (x > 0 && x < w) p.drawLine(x, top, x, bottom);
  }
  for (int k = 0; k <= down; ++k) {
    const int y = top + k * space_;
    if (y > 0 && y < h) p.drawLine(left, y, right, y);
  }
}

void TZimo::PaintCharacter(QPainter& p) {
  const int w = measuredWidth_, h = measuredHeight_;
  const bool inset = showGrid_ && space_ > 1;
  // With the grid shown a cell gives up one pixel to its line. At a space of 8 and no scrolling,
  // cell 0 fills the 7 pixels after the line at the margin, and the next line follows directly.
  const int side = inset ? space_ - 1 : space_;
  const int across = horizonDisplay_ ? matrix_.GetHPixels() : matrix_.GetVPixels();
  const int down = horizonDisplay_ ? matrix_.GetVPixels() : matrix_.GetHPixels();
  // Only the cells that can reach into the control.
  const int i0 = std::max(0, (hPos_ - kGlyphMargin) / space_ - 1), i1 = std::min(across, (hPos_ + w) / space_ + 1);
  // One cell of slack at each end covers the rounding of the division. With cells of 8, vPos_ 80
  // and a height of 100, j1 is at most 180 / 8 + 1 = 23.
  const int j0 = std::max(0, (vPos_ - kGlyphMargin) / space_ - 1), j1 = std::min(down, (vPos_ + h) / space_ + 1);
  auto inside = [&](int x, int y) { return x > 0 && x < w && y > 0 && y < h; };
  for (int j = j0; j < j1; ++j) {
    for (int i = i0; i < i1; ++i) {
      // j counts screen lines and i screen columns, so the transposed display reads the matrix
      // with the two exchanged.
      const bool on = horizonDisplay_ ? matrix_.Pixel(j, i) : matrix_.Pixel(i, j);
      if (!on) continue;
      const int x = kGlyphMargin + i * space_ - hPos_ + 1;
      const int y = kGlyphMargin + j * space_ - vPos_ + 1;
      // Testing two opposite corners keeps cells that are cut off by an edge of the control.
      if (inside(x, y) || inside(x + side - 1, y + side - 1)) p.fillRect(x, y, side, side, Qt::black);
    }
  }
}

}  // namespace fb

#include "moc_zimo.cpp"
