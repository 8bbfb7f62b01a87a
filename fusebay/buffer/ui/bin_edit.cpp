/*
 * Joins a fuse map and its view rules to Qt: input events become calls on view_, and painting
 * draws the list of lines and texts that view_ builds. The view works from font metrics and a
 * client size it is given, so handlers that depend on them run Relayout first. Changes in the map
 * come back through OnRepaint, which schedules a paint. The scroll bar works both ways: the user's
 * moves go to view_.BarTo, while SyncScrollBars writes the view's state to the bar under a guard
 * that stops the echo.
 */
#include "fusebay/buffer/ui/bin_edit.h"

#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "fusebay/buffer/fuse_map/jedec_file.h"
#include "fusebay/controls/ui/ui_helpers.h"

namespace fb {

// The two handler members are references, so a handler assigned on the widget lands directly in
// the map or the view that calls it.
TBinEdit::TBinEdit(QWidget* parent)
    : TCaretScrollArea(parent, CFuseView::kRepeatPeriodMs),
      OnProtectedChange(map_.OnProtectedChange),
      OnPositionChange(view_.OnPositionChange) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Moves made by SyncScrollBars arrive here as well; without the Syncing test the view would be
  // scrolled by its own update.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
    if (Syncing()) return;
    view_.BarTo(v);
  });
  map_.OnRepaint.Add([this] { viewport()->update(); });
  Relayout();
}

// The repaint callback captures this and uses the viewport, so it is dropped before the members
// are torn down.
TBinEdit::~TBinEdit() { map_.OnRepaint.Clear(); }

// ---- font and layout -----------------------------------------------------------------------------

void TBinEdit::MakeFont() {
  paintFont_ = MakeDataFont();
  const QFontMetrics m(paintFont_);
  ascent_ = m.ascent();
  // The middle argument is true for a proportional font. QFontInfo is asked because it describes
  // the font really in use, which may differ from the one requested.
  view_.SetMetrics(m.horizontalAdvance(QLatin1Char('0')), !QFontInfo(paintFont_).fixedPitch(), m.height());
  fontMade_ = true;
}

// Measures the font only after fontMade_ was cleared, but passes the viewport size each time.
// Metrics and size must both be set before Layout runs.
void TBinEdit::Relayout() {
  if (!fontMade_) MakeFont();
  view_.SetClientSize(viewport()->width(), viewport()->height());
  view_.Layout();
}

void TBinEdit::FontChanged() {
  fontMade_ = false;
  Relayout();
}

bool TBinEdit::SetBuffSize(std::span<const int> geometry) {
  // A refused geometry leaves the layout as it was.
  if (!map_.SetBuffSize(geometry)) return false;
  Relayout();
  return true;
}

// ---- JEDEC files ---------------------------------------------------------------------------------

bool TBinEdit::LoadJEDFile(const std::filesystem::path& file, int& security, std::optional<std::uint64_t>* fuseCount) {
  return jedec::LoadJEDFile(map_, file, security, fuseCount);
}

std::size_t TBinEdit::ParseFuseMap(std::string_view text, int& security) {
  return jedec::ParseFuseMap(map_, text, security);
}

bool TBinEdit::SaveJEDFile(const std::filesystem::path& file, std::string_view device, std::string_view maker,
                           int fuseCount, int pinCount) const {
  return jedec::SaveJEDFile(map_, file, device, maker, fuseCount, pinCount);
}

// ---- the window's services -------------------------------------------------------------------------

void TBinEdit::TakeFocus() {
  if (isVisible() && !hasFocus()) setFocus(Qt::OtherFocusReason);
}

void TBinEdit::SyncScrollBars() {
  const FuseScrollBar bar = view_.ScrollBar();
  const SyncGuard guard(*this);
  setVerticalScrollBarPolicy(bar.shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  // Range and page go before the value, because QScrollBar clamps: with an old range of 0 to 10, a
  // position of 50 set first would end up as 10.
  verticalScrollBar()->setRange(0, bar.max);
  verticalScrollBar()->setPageStep(bar.page);
  verticalScrollBar()->setSingleStep(1);
  verticalScrollBar()->setValue(bar.pos);
}

void TBinEdit::AutoScrollTick() {
  if (view_.AutoScrollTick()) viewport()->update();
}

// ---- painting ------------------------------------------------------------------------------------

void TBinEdit::paintEvent(QPaintEvent*) {
  // Map changes and FontChanged may come between paints, so the layout is renewed before the scene
  // is built.
  Relayout();
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), Qt::white);
  view_.BuildScene(ops_);
  p.setFont(paintFont_);
  // A text's y is its top edge, but drawText wants the baseline: with an ascent of 12, text at y
  // 40 is drawn at 52.
  for (const FusePaintOp& op : ops_) {
    // Width 0 makes a cosmetic pen, one pixel wide under any scaling.
    p.setPen(QPen(ToQColor(op.colour), 0));
    if (op.kind == FusePaintOp::Kind::Line)
      p.drawLine(op.x, op.y, op.x2, op.y2);
    else
      p.drawText(op.x, op.y + ascent_, QString::fromStdString(op.text));
  }
  // Drawn last so that it lies over the cells.
  PaintCaret(p, view_.Caret());
}

// ---- events --------------------------------------------------------------------------------------

void TBinEdit::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // A true result ends the handling: neither Relayout nor Resized runs for this size.
  if (GrowTinySize(&CFuseView::FitSide)) return;
  Relayout();
  view_.Resized();
}

void TBinEdit::keyPressEvent(QKeyEvent* event) {
  Relayout();
  if (const auto key = NavigationKey<CFuseView::Key>(event->key())) {
    view_.KeyDown(*key, event->modifiers() & Qt::ControlModifier);
  } else if (event->text().size() == 1 && event->text()[0] >= QChar(0x20) &&
             !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    const QChar typed = event->text()[0].toLower();
    // Typing reaches the view as lower-case ASCII: "A" arrives as 'a', and a character still
    // outside ASCII as '\0'.
    view_.TypeChar(typed.unicode() < 0x80 ? static_cast<char>(typed.unicode()) : '\0');
  } else {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  ShowCaretNow();
  event->accept();
  viewport()->update();
}

void TBinEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  Relayout();
  const QPoint at = event->position().toPoint();
  view_.MouseDown(at.x(), at.y());
  ShowCaretNow();
  viewport()->update();
}

void TBinEdit::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const QPoint at = event->position().toPoint();
  view_.MouseMove(at.x(), at.y());
}

void TBinEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  view_.MouseUp(at.x(), at.y());
  ShowCaretNow();
}

void TBinEdit::wheelEvent(QWheelEvent* event) {
  Relayout();
  view_.Wheel(event->angleDelta().y());
  event->accept();
}

void TBinEdit::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  view_.FocusIn();
  StartBlink();
}

void TBinEdit::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  view_.FocusOut();
  StopBlink();
}

}  // namespace fb

#include "moc_bin_edit.cpp"
