/*
 * Turns mouse, focus and key input into pictures, signals and timed clicks. A press, release,
 * enter or leave goes to state_, which answers with a list of events; PictureChanged then resizes
 * and paints, Fire emits the events in order, and CheckRepeatTimer brings the repeat timer in line
 * with the state. Down shows the pressed look for a while through a second timer. The crop mask is
 * cut from the idle picture, so it has to be made again when that picture changes.
 */
#include "fusebay/controls/ui/ez_rgn_btn.h"

#include <QBitmap>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace fb {
namespace {

constexpr int kKeyEnter = 13;
const QColor kDisabledCaption(0x80, 0x80, 0x80);

// The picture with every pixel of the colour of its pixel (0, 0) see-through.
QImage WithoutKeyColour(const QImage& picture) {
  // The picture must not be null, as its pixel (0, 0) is read. Writing through scanLine detaches
  // the copy, so the caller's picture stays as it was.
  QImage out = picture.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = out.pixel(0, 0);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if (line[x] == key) line[x] = qRgba(0, 0, 0, 0);
  }
  return out;
}

}  // namespace

TEzRgnBtn::TEzRgnBtn(QWidget* parent) : QWidget(parent) {
  resize(kInitialSide, kInitialSide);
  setFocusPolicy(Qt::StrongFocus);
  repeatTimer_.setInterval(kRepeatMs);
  connect(&repeatTimer_, &QTimer::timeout, this, [this] { TimerExpired(&repeatTimer_); });
  connect(&downTimer_, &QTimer::timeout, this, [this] { FOnDownTimerProc(&downTimer_); });
}

TEzRgnBtn::~TEzRgnBtn() = default;

void TEzRgnBtn::SetAutoRepeat(bool on) { state_.SetAutoRepeat(on); }

void TEzRgnBtn::SetEnabled(bool enabled) {
  if (state_.SetEnabled(enabled)) PictureChanged();
}

void TEzRgnBtn::SetCaption(const QString& caption) {
  caption_ = caption;
  PictureChanged();
}

void TEzRgnBtn::SetPicIdle(const QImage& picture) {
  picIdle_ = picture;
  PictureChanged();
  // The mask still follows the old picture, and CropCanvas does nothing while cropped_ is set, so
  // the old one has to go first.
  if (cropped_) {
    UncropCanvas();
    CropCanvas();
  }
}

void TEzRgnBtn::SetPicUp(const QImage& picture) {
  picUp_ = picture;
  PictureChanged();
}

void TEzRgnBtn::SetPicDown(const QImage& picture) {
  picDown_ = picture;
  PictureChanged();
}

void TEzRgnBtn::SetPicDsbld(const QImage& picture) {
  picDsbld_ = picture;
  PictureChanged();
}

const QImage& TEzRgnBtn::GetPicIdle() const { return Enabled() ? picIdle_ : GetPicDsbld(); }
// Reads picIdle_ itself: going through GetPicIdle would recurse without end for a disabled button
// that has no disabled picture.
const QImage& TEzRgnBtn::GetPicDsbld() const { return picDsbld_.isNull() ? picIdle_ : picDsbld_; }
const QImage& TEzRgnBtn::GetPicUp() const { return picUp_.isNull() ? GetPicIdle() : picUp_; }
const QImage& TEzRgnBtn::GetPicDown() const { return picDown_.isNull() ? GetPicIdle() : picDown_; }

const QImage& TEzRgnBtn::ShownPicture() const {
  switch (state_.Choice()) {
    case EzPicture::Down: return GetPicDown();
    case EzPicture::Up: return GetPicUp();
    case EzPicture::Idle: break;
  }
  return GetPicIdle();
}

void TEzRgnBtn::SetPaintMode(TPaintMode mode) {
  if (mode == paintMode_) return;
  if (paintMode_ == pmCrop) UncropCanvas();
  // Stored before CropCanvas, which returns at once in any other mode.
  paintMode_ = mode;
  if (mode == pmCrop) CropCanvas();
  PictureChanged();
}

void TEzRgnBtn::SetImageList(const TImageList* list) {
  if (list == imageList_) return;
  imageList_ = list;
  if (!list) return;
  QImage* targets[] = {&picIdle_, &picUp_, &picDown_, &picDsbld_};
  // A shorter list leaves the rest alone: two images replace idle and up, while down and disabled
  // keep what they had.
  for (qsizetype i = 0; i < 4; ++i)
    if (list->size() > i) *targets[i] = list->at(i);
  PictureChanged();
  if (cropped_) {
    UncropCanvas();
    CropCanvas();
  }
}

void TEzRgnBtn::Down(long ms) {
  downTimer_.setInterval(ms == 0 ? kDefaultDownMs : static_cast<int>(ms));
  downRuns_ = true;
  if (!manualTimers_) downTimer_.start();
  state_.SetForcedDown(true);
  PictureChanged();
}

void TEzRgnBtn::FOnDownTimerProc(QObject*) {
  // The timer is not single-shot, so without this it would tick again after another interval.
  downTimer_.stop();
  downRuns_ = false;
  state_.SetForcedDown(false);
  PictureChanged();
}

// Clicks from Fire and from the repeat timer both end here, so this one test keeps a disabled
// button from emitting OnClick.
void TEzRgnBtn::Click() {
  if (Enabled()) emit OnClick();
}

void TEzRgnBtn::TimerExpired(QObject*) { Click(); }

void TEzRgnBtn::SetTimersManual(bool manual) {
  manualTimers_ = manual;
  if (manual) {
    repeatTimer_.stop();
    downTimer_.stop();
  } else {
    if (repeatRuns_) repeatTimer_.start();
    if (downRuns_) downTimer_.start();
  }
}

void TEzRgnBtn::CheckRepeatTimer() {
  repeatRuns_ = state_.RepeatRuns();
  if (repeatRuns_ && !manualTimers_) {
    // Calling start() on a running timer would begin its 300 ms afresh and push the next click
    // back.
    if (!repeatTimer_.isActive()) repeatTimer_.start();
  } else {
    repeatTimer_.stop();
  }
}

void TEzRgnBtn::PictureChanged() {
  const QImage& picture = ShownPicture();
  if (!picture.isNull() && size() != picture.size()) resize(picture.size());
  // Not update(): a visible button shows its new look before the caller goes on to emit signals,
  // whose slots may take long.
  repaint();
}

void TEzRgnBtn::CropCanvas() {
  if (paintMode_ != pmCrop || cropped_ || picIdle_.isNull()) return;
  // One mask of the pixels unlike the corner pixel's colour: a single pass over the picture.
  const QImage rgb = picIdle_.convertToFormat(QImage::Format_RGB32);
  setMask(QBitmap::fromImage(rgb.createMaskFromColor(rgb.pixel(0, 0), Qt::MaskInColor)));
  cropped_ = true;
}

void TEzRgnBtn::UncropCanvas() {
  if (picIdle_.isNull())
    clearMask();
  else
    setMask(QRegion(0, 0, picIdle_.width(), picIdle_.height()));
  cropped_ = false;
}

EzCaptionOrigin TEzRgnBtn::CaptionPos() const {
  const QFontMetrics metrics(font());
  return CaptionOrigin(width(), height(), metrics.horizontalAdvance(QLatin1Char('a')), metrics.height(),
                       caption_.toStdString());
}

void TEzRgnBtn::paintEvent(QPaintEvent*) {
  const QImage& picture = ShownPicture();
  if (picture.isNull()) return;
  QPainter p(this);
  p.drawImage(0, 0, paintMode_ == pmTransparent ? WithoutKeyColour(picture) : picture);
  if (!caption_.isEmpty()) {
    const EzCaptionOrigin at = CaptionPos();
    p.setFont(font());
    p.setPen(Enabled() ? QColor(Qt::black) : kDisabledCaption);
    // drawText wants the baseline, hence the ascent: with at.y 4 and an ascent of 11 the baseline
    // is 15.
    p.drawText(at.x, at.y + QFontMetrics(font()).ascent(), caption_);
  }
  if (hasFocus() && drawFocus_ && Enabled()) {
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen draws one pixel past the width and height, hence the -1: on a 40 x 30 button
    // the rectangle covers columns 5 to 34 and rows 3 to 25.
    p.drawRect(QRect(5, 3, width() - 10, height() - 7).adjusted(0, 0, -1, -1));
  }
}

void TEzRgnBtn::Fire(const EzRgnBtnState::Events& events, QPoint pos, Qt::KeyboardModifiers modifiers) {
  using Event = EzRgnBtnState::Event;
  for (Event e : events) {
    switch (e) {
      case Event::MouseDown: emit OnMouseDown(pos, modifiers); break;
      case Event::MouseUp: emit OnMouseUp(pos, modifiers); break;
      case Event::MouseEnter: emit OnMouseEnter(); break;
      case Event::MouseLeave: emit OnMouseLeave(); break;
      // Click() tests Enabled() at this moment, so a slot of an earlier event can still disable
      // the button and stop the click.
      case Event::Click: Click(); break;
    }
  }
}

void TEzRgnBtn::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  const QPoint pos = event->position().toPoint();
  auto events = state_.Press();
  PictureChanged();
  Fire(events, pos, event->modifiers());
  CheckRepeatTimer();
}

void TEzRgnBtn::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  const QPoint pos = event->position().toPoint();
  // The list must hold at least one event, as the first is split off below.
  auto events = state_.Release(rect().contains(pos));
  PictureChanged();
  // The button's own mouse-up comes first, the click after it.
  Fire(EzRgnBtnState::Events(events.begin(), events.begin() + 1), pos, event->modifiers());
  // Done before the click, whose slot may open a dialog: a repeat timer still running would tick
  // in that dialog's event loop and click again.
  CheckRepeatTimer();
  Fire(EzRgnBtnState::Events(events.begin() + 1, events.end()), pos, event->modifiers());
}

void TEzRgnBtn::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  // Qt sends this in place of the second press of a double click; nothing is emitted or repainted
  // here.
  if (event->button() == Qt::LeftButton) state_.DoublePress();
}

void TEzRgnBtn::mouseMoveEvent(QMouseEvent* event) {
  // While held the button keeps the mouse: crossing its edge counts as leaving or entering.
  event->accept();
  if (!state_.Pressed()) return;
  const bool inside = rect().contains(event->position().toPoint());
  if (inside && !state_.Hover())
    HandleEnter();
  else if (!inside && state_.Hover())
    HandleLeave();
}

void TEzRgnBtn::HandleEnter() {
  auto events = state_.Enter();
  if (events.empty()) return;
  PictureChanged();
  Fire(events, {}, {});
  CheckRepeatTimer();
}

// Unlike HandleEnter this has no test for an empty list; both callers ask Hover() first.
void TEzRgnBtn::HandleLeave() {
  auto events = state_.Leave();
  PictureChanged();
  Fire(events, {}, {});
  CheckRepeatTimer();
}

void TEzRgnBtn::enterEvent(QEnterEvent*) { HandleEnter(); }

void TEzRgnBtn::leaveEvent(QEvent*) {
  // One leave per stay: the window system may tell again once a held button is let go.
  if (state_.Hover()) HandleLeave();
}

void TEzRgnBtn::keyPressEvent(QKeyEvent* event) {
  // Other keys go on to the dialog (Escape still closes it).
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
    event->ignore();
    return;
  }
  event->accept();
  Fire(state_.KeyDown(kKeyEnter), {}, event->modifiers());
}

// paintEvent draws the focus rectangle by hasFocus(), so a change of focus needs a new paint.
void TEzRgnBtn::focusInEvent(QFocusEvent*) { repaint(); }

void TEzRgnBtn::focusOutEvent(QFocusEvent*) { repaint(); }

}  // namespace fb

#include "moc_ez_rgn_btn.cpp"
