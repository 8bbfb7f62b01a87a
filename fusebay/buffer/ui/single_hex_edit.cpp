/*
 * Joins view_ and model_ to a Qt scroll area: key, mouse, wheel and focus events and host calls
 * are passed to view_, and painting plays back the list of operations view_ builds. Relayout runs
 * before painting and before calls that place positions, so they work on the current size and
 * fonts. Scroll positions travel both ways, with Syncing() keeping the two directions apart. Text
 * is UTF-8 on Qt's side and GBK on the view's, and is converted at the keyboard and the clipboard.
 */
#include "fusebay/buffer/ui/single_hex_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "base/text.h"
#include "fusebay/controls/ui/ui_helpers.h"

namespace fb {
namespace {

constexpr char kItemFace[] = "宋体";

}  // namespace

THexEdit::THexEdit(QWidget* parent)
    : TCaretScrollArea(parent, CHexEditView::kRepeatPeriodMs),
      OnProtectedChange(view_.OnProtectedChange),
      OnPositionChange(view_.OnPositionChange) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setMouseTracking(true);
  viewport()->setCursor(Qt::IBeamCursor);
  // SyncScrollBars also changes the bar and so raises this signal. Syncing() drops those echoes,
  // which leaves the user's own moves to reach the view.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
    if (Syncing()) return;
    view_.VerticalBarTo(v);
    viewport()->update();
  });
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
    if (Syncing()) return;
    view_.HorizontalBarTo(v);
    viewport()->update();
  });
  model_.OnRepaint.Add([this] { viewport()->update(); });
  Relayout();
}

// The handler added in the constructor captures this, so it must not outlive the widget.
THexEdit::~THexEdit() { model_.OnRepaint.Clear(); }

// ---- fonts and layout ------------------------------------------------------------------------

void THexEdit::MakeFonts() {
  dataFont_ = MakeDataFont();
  itemFont_ = EzCreateFont(viewport(), QString::fromUtf8(kItemFace), 90, 0, 0, true);
  const QFontMetrics m(dataFont_);
  ascent_ = m.ascent();
  textHeight_ = m.height();
  // The view measures in cells, so it needs the width of "0", whether the font lacks fixed pitch,
  // and the text height before Layout can place anything.
  view_.SetMetrics(m.horizontalAdvance(QLatin1Char('0')), !QFontInfo(dataFont_).fixedPitch(), textHeight_);
  fontsMade_ = true;
}

// The order counts: fonts give the cell size, the viewport gives the room, and Layout works from
// both. The fonts are made on the first call and again after FontChanged clears fontsMade_, so
// repeated calls stay cheap.
void THexEdit::Relayout() {
  if (!fontsMade_) MakeFonts();
  view_.SetClientSize(viewport()->width(), viewport()->height());
  view_.Layout();
}

void THexEdit::FontChanged() {
  fontsMade_ = false;
  Relayout();
}

int THexEdit::GetPaintRectWidth() {
  Relayout();
  return view_.GetPaintRectWidth();
}

int THexEdit::GetLeftLine() {
  Relayout();
  return view_.GetLeftLine();
}

void THexEdit::SetReadOnly(bool on) {
  model_.SetReadOnly(on);
  viewport()->setCursor(on ? Qt::ArrowCursor : Qt::IBeamCursor);
  viewport()->update();
}

// ---- host operations that place positions: on the current layout -----------------------------

bool THexEdit::UndoData() {
  Relayout();
  return view_.UndoData();
}

bool THexEdit::RedoData() {
  Relayout();
  return view_.RedoData();
}

bool THexEdit::FindHexData(std::uint8_t v) {
  Relayout();
  return view_.FindHexData(v);
}

bool THexEdit::FindHexNext() {
  Relayout();
  return view_.FindHexNext();
}

bool THexEdit::FindAsciiData(const std::string& text, int len) {
  Relayout();
  return view_.FindAsciiData(text, len);
}

bool THexEdit::FindNextAsciiData(const std::string& text, int len) {
  Relayout();
  return view_.FindNextAsciiData(text, len);
}

bool THexEdit::MakeVisible(int cell, int len) {
  Relayout();
  return view_.MakeVisible(cell, len);
}

bool THexEdit::SetSelectBlock(int adr, int len) {
  Relayout();
  return view_.SetSelectBlock(adr, len);
}

bool THexEdit::SetFocusPosition(int col, int row, int top, bool hex, bool half, bool select) {
  Relayout();
  return view_.SetFocusPosition(col, row, top, hex, half, select);
}

// ---- the window's services -------------------------------------------------------------------

void THexEdit::TakeFocus() {
  if (!hasFocus()) setFocus(Qt::OtherFocusReason);
}

void THexEdit::PutClipboard(const std::string& text) {
  std::string utf8;
  // Text that cannot be converted from GBK is passed on with its bytes unchanged.
  if (!GbkToUtf8(text, utf8)) utf8 = text;
  QApplication::clipboard()->setText(QString::fromStdString(utf8));
}

std::string THexEdit::GetClipboard() {
  std::string gbk;
  // Here a failed conversion gives an empty string instead, so a caller cannot tell it from an
  // empty clipboard.
  if (!Utf8ToGbk(QApplication::clipboard()->text().toStdString(), gbk)) return {};
  return gbk;
}

void THexEdit::SyncScrollBars() {
  const HexScrollBars bars = view_.ScrollBars();
  // Held until the method returns, because setRange can move the value and raise valueChanged just
  // as setValue does.
  const SyncGuard guard(*this);
  setVerticalScrollBarPolicy(view_.ShowVScroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(view_.ShowHScroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  // A range of 0 to 0 makes Qt hide a bar whose policy is "as needed", so this is how a bar that
  // is not wanted disappears.
  verticalScrollBar()->setRange(0, bars.vShown ? bars.vMax : 0);
  verticalScrollBar()->setPageStep(bars.vPage);
  verticalScrollBar()->setSingleStep(1);
  // Set after the range, since Qt clamps a value to the range in force: position 50 against an old
  // maximum of 10 would end up at 10.
  verticalScrollBar()->setValue(bars.vPos);
  horizontalScrollBar()->setRange(0, bars.hShown ? bars.hMax : 0);
  horizontalScrollBar()->setPageStep(bars.hPage);
  horizontalScrollBar()->setSingleStep(std::max(view_.CharW(), 1));
  horizontalScrollBar()->setValue(bars.hPos);
}

void THexEdit::Changed() { viewport()->update(); }

void THexEdit::AutoScrollTick() {
  if (view_.AutoScrollTick()) Changed();
}

// ---- painting --------------------------------------------------------------------------------

void THexEdit::paintEvent(QPaintEvent*) {
  Relayout();
  QPainter p(viewport());
  const QPalette& pal = palette();
  p.fillRect(viewport()->rect(), ToQColor(view_.bgWhole, pal, Qt::white));
  // The operations are played in list order, so a later one covers an earlier one and the view
  // decides what lies on top.
  view_.BuildScene(ops_, view_.Dragging());
  const QFontMetrics itemMetrics(itemFont_);
  for (const HexPaintOp& op : ops_) {
    const QColor colour = ToQColor(op.colour, pal);
    switch (op.kind) {
      case HexPaintOp::Kind::Fill:
        p.fillRect(op.box.x, op.box.y, op.box.w, op.box.h, colour);
        break;
      case HexPaintOp::Kind::Line:
        p.setPen(QPen(colour, 0));
        // For a line, w and h are the distance to its end point and not a size: x 10 with w 30
        // ends at x 40. The pen of width 0 stays one pixel thin at any scale.
        p.drawLine(op.box.x, op.box.y, op.box.x + op.box.w, op.box.y + op.box.h);
        break;
      case HexPaintOp::Kind::Text: {
        const QString text = QString::fromStdString(op.text);
        if (op.itemFont) {
          p.setFont(itemFont_);
          p.setPen(colour);
          // An operation gives the top of its text while drawText wants the baseline, hence the
          // added ascent, taken from the font in use.
          p.drawText(op.box.x, op.box.y + itemMetrics.ascent(), text);
          break;
        }
        if (op.opaque) {
          // The ground is as wide as the cells the text takes: 8 characters in cells of 9 pixels
          // fill 72. It counts bytes, so it fits text with one byte to a cell.
          const int width = static_cast<int>(op.text.size()) * view_.CharW();
          p.fillRect(op.box.x, op.box.y, width, textHeight_, ToQColor(op.background, pal, Qt::white));
        }
        p.setFont(dataFont_);
        p.setPen(colour);
        p.drawText(op.box.x, op.box.y + ascent_, text);
        break;
      }
    }
  }
  // Comes last so that no operation paints over the caret.
  PaintCaret(p, view_.Caret());
}

// ---- events ----------------------------------------------------------------------------------

void THexEdit::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // When GrowTinySize returns true the rest is left out here; the next paint runs Relayout in any
  // case.
  if (GrowTinySize(&CHexEditView::FitSide)) return;
  Relayout();
  view_.Resized();
}

void THexEdit::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  Relayout();
  // Navigation keys are tried first, then Ctrl+C and Ctrl+V, then printable text. The test against
  // 0x20 keeps control characters such as Tab or Escape from being typed as data.
  if (const auto key = NavigationKey<CHexEditView::Key>(event->key())) {
    view_.KeyDown(*key, ctrl, shift);
  } else if (ctrl && (event->key() == Qt::Key_C || event->key() == Qt::Key_V)) {
    // 3 and 22 are the ASCII control codes of Ctrl+C and Ctrl+V, C being the 3rd letter and V the
    // 22nd.
    view_.TypeChar(event->key() == Qt::Key_C ? 3 : 22, true);
  } else if (!ctrl && !event->text().isEmpty() && event->text()[0] >= QChar(0x20)) {
    // Each character as its code-page byte or bytes.
    std::string bytes;
    if (!Utf8ToGbk(event->text().toStdString(), bytes)) bytes = event->text().toLatin1().toStdString();
    // One key press can give several bytes: a Chinese character is two in GBK, so TypeChar runs
    // twice, lead byte first. The cast keeps bytes from 0x80 up from turning negative.
    for (char ch : bytes) view_.TypeChar(static_cast<std::uint8_t>(ch), false);
  } else {
    // A key not used here goes to the base class, and the early return leaves the caret and the
    // picture as they were.
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  ShowCaretNow();
  event->accept();
  Changed();
}

void THexEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  Relayout();
  const QPoint at = event->position().toPoint();
  view_.MouseDown(at.x(), at.y());
  ShowCaretNow();
  Changed();
}

void THexEdit::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const auto pointer = view_.MouseMove(at.x(), at.y(), event->buttons() & Qt::LeftButton);
  viewport()->setCursor(pointer == CHexEditView::Pointer::IBeam ? Qt::IBeamCursor : Qt::ArrowCursor);
  // Moving without the button changes just the pointer's shape, so a repaint is asked for only
  // during a drag.
  if (event->buttons() & Qt::LeftButton) Changed();
}

void THexEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  view_.MouseUp(at.x(), at.y());
  Changed();
}

void THexEdit::wheelEvent(QWheelEvent* event) {
  Relayout();
  // Qt reports eighths of a degree, usually 120 for one notch, positive when the wheel turns away
  // from the user.
  view_.Wheel(event->angleDelta().y());
  event->accept();
  Changed();
}

void THexEdit::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // The view is told of the focus before blinking starts, and focusOutEvent undoes both in the
  // same order.
  view_.FocusIn(isVisible());
  StartBlink();
  Changed();
}

void THexEdit::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  view_.FocusOut();
  StopBlink();
  Changed();
}

}  // namespace fb

#include "moc_single_hex_edit.cpp"
