#include "fusebay/controls/ui/drag_control.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include "fusebay/controls/ui/caption_panel.h"
#include "fusebay/controls/ui/ui_helpers.h"

namespace fb {

// A page's tab sheet: a press there drags the page control, and the moves and the release that
// follow go to the page control as if it held the mouse.
class TabSheetPanel : public CaptionPanel {
 public:
  // Starts hidden; PlaceTabSheets later shows the sheet of the active page.
  TabSheetPanel(TDragControl* owner, int index) : CaptionPanel(owner, false), owner_(owner), index_(index) {
    setToolTip("TabSheet");
    SetCaption(QString("Panel%1").arg(index));
    hide();
  }
  int Tag() const { return index_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    const QPoint p = PointerIn(*event);
    // The position stays in the sheet's own coordinates, since the signal sent from there names a
    // sheet as the place for a new control.
    owner_->TabSheetMouseDown(this, event->button(), event->modifiers(), p.x(), p.y());
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    // Qt keeps sending moves to the widget that was pressed, so they are mapped to the owner,
    // whose tracker works in its own coordinates. A sheet at x 4 turns its x 10 into 14.
    owner_->PointerMoved(mapTo(owner_, PointerIn(*event)), LeftHeld(*event));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) owner_->PointerReleased(mapTo(owner_, PointerIn(*event)));
  }

 private:
  TDragControl* owner_;
  int index_;
};

namespace {

constexpr TColor kDark = 0x404040;
constexpr TColor kShadow = 0x7F7F7F;
constexpr TColor kLight = 0xC8C8C8;
constexpr int kCaptionHeight = 12;

// drawLine includes both end points, so callers pass the last pixel and not one past it.
void Line(QPainter& p, TColor colour, int x1, int y1, int x2, int y2) {
  p.setPen(ToQColor(colour));
  p.drawLine(x1, y1, x2, y2);
}

const char* StyleCaption(int style) {
  switch (style) {
    case e_Label: return "Label";
    case e_RadioButton: return "RadioButton";
    case e_CheckBox: return "CheckBox";
    case e_Edit: return "Edit";
    case e_ComboBox: return "ComboBox";
    case e_GroupBox: return "GroupBox";
    case e_Panel: return "Panel";
    default: return "";
  }
}

}  // namespace

TDragControl::TDragControl(QWidget* owner, e_Control_Style style)
    : QWidget(owner), drag_(*this, kDragControlDrag, false), style_(style) {
  setFocusPolicy(Qt::ClickFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  const DragControlShape shape = DragControlSizeFor(style);
  resize(shape.width, shape.height);
  // The sheets are created after the resize, so that PlaceTabSheets can lay them out from the
  // final size.
  if (style == e_PageControl) {
    pageCount_ = kPageControlPages;
    activePage_ = 0;
    for (int i = 0; i < kTabSheetCount; ++i) tabSheets_[i] = new TabSheetPanel(this, i);
    PlaceTabSheets();
  }
}

// The tab sheets are children and go with the control.
TDragControl::~TDragControl() = default;

void TDragControl::SetControlStyle(int style) {
  // Relies on e_Label and e_PageControl being the ends of the enum range; a value outside it keeps
  // the old style.
  if (style < e_Label || style > e_PageControl) return;
  style_ = static_cast<std::uint8_t>(style);
  update();
}

void TDragControl::SetColor(TColor color) {
  color_ = color;
  update();
}

CaptionPanel* TDragControl::GetTabSheet(int index) const {
  // Checks the page count as well as the array size, because either may be the smaller; callers
  // must expect null.
  if (style_ != e_PageControl || index < 0 || index >= pageCount_ || index >= kTabSheetCount) return nullptr;
  return tabSheets_[index];
}

// The fb:: is needed, as this method's name hides the free function.
int TDragControl::FocusOnePage(QPoint p) const { return fb::FocusOnePage(p.x(), p.y(), pageCount_); }

void TDragControl::SetActivePage(int page) {
  // -1 keeps the current page, so the mouse handlers can pass the result of FocusOnePage straight
  // in.
  if (page == -1) return;
  activePage_ = page;
  PlaceTabSheets();
}

void TDragControl::PlaceTabSheets() {
  for (int i = 0; i < kTabSheetCount; ++i) {
    if (!tabSheets_[i]) continue;
    const bool onPage = i < pageCount_ && style_ == e_PageControl;
    // Leaves 4 pixels at each side and the tab row on top: a control of 200 by 150 gets sheets of
    // 192 by 123.
    if (onPage) tabSheets_[i]->setGeometry(4, kTabHeight, width() - 8, height() - 27);
    tabSheets_[i]->setVisible(onPage && i == activePage_);
  }
}

void TDragControl::TabSheetMouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) {
  // The drag goes on with the press point and decision the control last had.
  drag_.Tracker().SetHeld(true);
  // Names the active page's sheet and ignores the sender; X and Y are passed through unchanged.
  if (style_ == e_PageControl) emit OnCreatingControl(GetTabSheet(activePage_), X, Y, kCreateOnTabSheet);
}

void TDragControl::TabSheetMouseMove(QObject*, Qt::KeyboardModifiers, int, int) {
  // Ignores its arguments and asks for the global cursor and button state, so the position is
  // relative to this control whichever widget sent the move.
  const QPoint p = mapFromGlobal(QCursor::pos());
  const bool held = QGuiApplication::mouseButtons() & Qt::LeftButton;
  drag_.Tracker().SetHeld(held);
  const DragPoint press = drag_.Tracker().PressPoint();
  // Compares with the press point and not with the last position: after a press at (10, 8), a
  // pointer at (10, 9) emits and one back at (10, 8) does not.
  if (held && (p.x() != press.x || p.y() != press.y)) emit OnMoving();
}

void TDragControl::TabSheetMouseUp(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  drag_.Tracker().SetHeld(false);
}

void TDragControl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = PointerIn(*event);
  (void)drag_.Press(p);
  // A page control only switches tabs here, as its sheets announce their own presses. A group box
  // or panel offers itself as the place for a new control, after drag_ has handled the press.
  if (style_ == e_PageControl) SetActivePage(FocusOnePage(p));
  else if (style_ == e_GroupBox || style_ == e_Panel) emit OnCreatingControl(this, p.x(), p.y(), kCreateOnControl);
  update();
}

void TDragControl::PointerMoved(QPoint p, bool leftButton) {
  // Move may resize the control at once, and the resulting resizeEvent drops the handles and lays
  // out the sheets again.
  const DragStep step = drag_.Move(p, leftButton);
  if (step.shift && *step.shift != DragPoint{}) emit OnMoving();
}

void TDragControl::PointerReleased(QPoint p) {
  (void)drag_.Release(p);
  // The page is chosen again at the release, so letting go over a tab selects it even when the
  // press began elsewhere.
  if (style_ == e_PageControl) SetActivePage(FocusOnePage(p));
  update();
}

void TDragControl::mouseMoveEvent(QMouseEvent* event) { PointerMoved(PointerIn(*event), LeftHeld(*event)); }

void TDragControl::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) PointerReleased(PointerIn(*event));
}

void TDragControl::focusInEvent(QFocusEvent*) {
  focused_ = true;
  update();
}

// The handles stay: only a change of size takes them away.
void TDragControl::focusOutEvent(QFocusEvent*) { update(); }

void TDragControl::resizeEvent(QResizeEvent*) {
  // The handles return only with the next focusInEvent.
  focused_ = false;
  PlaceTabSheets();
  update();
}

void TDragControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // WA_OpaquePaintEvent stops Qt from clearing the background, so this fill must cover the whole
  // widget.
  p.fillRect(rect(), ToQColor(color_, palette()));
  p.setClipRect(rect());
  p.setFont(font());
  // Set afresh at each paint, so the caption follows SetControlStyle; DrawCaption reads it from
  // here.
  caption_ = StyleCaption(style_);
  switch (style_) {
    case e_Label: DrawALabel(p); break;
    case e_RadioButton: DrawARadioButton(p); break;
    case e_CheckBox: DrawACheckBox(p); break;
    case e_Edit: DrawAEdit(p); break;
    case e_ComboBox: DrawAComboBox(p); break;
    case e_GroupBox: DrawAGroupBox(p); break;
    case e_Panel: DrawAPanel(p); break;
    case e_PageControl: DrawAPageControl(p, pageCount_, activePage_); break;
    default: break;
  }
  if (focused_) PaintFocusRect(p);
}

void TDragControl::PaintFocusRect(QPainter& p) {
  for (const DragPoint& c : FocusHandleCentres(width(), height())) DrawARect(p, c.x, c.y);
}

// The square is centred on the point: x 10 covers pixels 8 to 12.
void TDragControl::DrawARect(QPainter& p, int x, int y) { p.fillRect(x - 2, y - 2, 5, 5, Qt::black); }

void TDragControl::DrawCaption(QPainter& p, int x, int top) {
  p.setPen(palette().color(QPalette::WindowText));
  // drawText wants the baseline, so the ascent is added to the wanted top.
  p.drawText(x, top + QFontMetrics(p.font()).ascent(), caption_);
}

void TDragControl::DrawALabel(QPainter& p) { DrawCaption(p, 6, (height() - kCaptionHeight) / 2); }

void TDragControl::DrawARadioButton(QPainter& p) {
  // A one-pixel pen makes the circle 11 pixels high; a height of 25 gives y 7, with 7 rows free
  // above and below.
  const int y = (height() - 11) / 2;
  p.setPen(ToQColor(kDark));
  p.setBrush(Qt::white);
  p.drawEllipse(3, y, 10, 10);
  p.setBrush(Qt::NoBrush);
  DrawCaption(p, 21, (height() - kCaptionHeight) / 2);
}

void TDragControl::DrawACheckBox(QPainter& p) {
  const int y = (height() - 10) / 2;
  p.setPen(ToQColor(kDark));
  p.setBrush(Qt::white);
  p.drawRect(3, y, 9, 9);
  p.setBrush(Qt::NoBrush);
  DrawCaption(p, 21, (height() - kCaptionHeight) / 2);
}

void TDragControl::DrawAEdit(QPainter& p) {
  const int r = width() - 4, b = height() - 3;  // last pixel of the box (3, 2, W - 3, H - 2)
  p.fillRect(QRect(QPoint(3, 2), QPoint(r, b)), Qt::white);
  Line(p, kShadow, 3, 2, r, 2);
  Line(p, kShadow, 3, 2, 3, b);
  Line(p, kDark, 4, 3, r - 1, 3);
  Line(p, kDark, 4, 3, 4, b - 1);
  // The white edges come after the shadow ones and so take the two corners they share, which
  // completes the sunken look.
  Line(p, clWhite, 3, b, r, b);
  Line(p, clWhite, r, 2, r, b);
  Line(p, kLight, 4, b - 1, r - 1, b - 1);
  Line(p, kLight, r - 1, 3, r - 1, b - 1);
  DrawCaption(p, 5, (height() - kCaptionHeight) / 2);
}

void TDragControl::DrawAComboBox(QPainter& p) {
  DrawAEdit(p);
  const int w = width(), h = height();
  // Both corners are inclusive, so the button is 18 pixels wide and covers the right edge of the
  // edit box drawn before it.
  const QRect button(QPoint(w - 18, 4), QPoint(w - 1, h - 5));
  p.fillRect(button, ToQColor(kLight));
  Line(p, clWhite, button.left(), button.top(), button.right(), button.top());
  Line(p, clWhite, button.left(), button.top(), button.left(), button.bottom());
  Line(p, kShadow, button.left() + 1, button.bottom() - 1, button.right() - 1, button.bottom() - 1);
  Line(p, kShadow, button.right() - 1, button.top() + 1, button.right() - 1, button.bottom() - 1);
  Line(p, kDark, button.left(), button.bottom(), button.right(), button.bottom());
  Line(p, kDark, button.right(), button.top(), button.right(), button.bottom());
  // The arrow fills 4 rows: a height of 20 gives y 8 and rows 8 to 11.
  const int y = (h - 4) / 2;
  p.setPen(Qt::black);
  p.setBrush(Qt::black);
  p.drawPolygon(QPolygon({QPoint(w - 14, y), QPoint(w - 8, y), QPoint(w - 11, y + 3)}));
  p.setBrush(Qt::NoBrush);
}

void TDragControl::DrawAGroupBox(QPainter& p) {
  const int w = width(), h = height();
  p.setBrush(Qt::NoBrush);
  p.setPen(ToQColor(kShadow));
  p.drawRect(QRect(QPoint(3, 8), QPoint(w - 3, h - 3)));
  p.setPen(Qt::white);
  // The same frame shifted by one pixel makes an etched line. The outline from drawRect reaches
  // one pixel past the QRect, so this one ends at w - 1.
  p.drawRect(QRect(QPoint(4, 9), QPoint(w - 2, h - 2)));
  const QFontMetrics metrics(p.font());
  // Centres the caption on row 7, near the top frame line; a font height of 14 gives top 0.
  const int top = 7 - metrics.height() / 2;
  // Blanks the frame behind the caption, so it must come after both rectangles and before the
  // text.
  p.fillRect(11, top, metrics.horizontalAdvance(caption_), metrics.height(), palette().color(QPalette::Button));
  DrawCaption(p, 11, top);
}

void TDragControl::DrawAPanel(QPainter& p) {
  DrawCaption(p, (width() - kCaptionHeight) / 2, (height() - kCaptionHeight) / 2);
}

void TDragControl::DrawAPageControl(QPainter& p, int pages, int active) {
  const int w = width(), h = height();
  const QColor face = palette().color(QPalette::Button);
  for (int i = 0; i < pages; ++i) {
    const TabRect t = PageTabRect(i);
    // The tab's right and bottom are exclusive; these are its last pixels.
    const int l = t.left, r = t.right - 1, b = t.bottom - 1;
    p.fillRect(QRect(QPoint(l, t.top), QPoint(r, b)), face);
    if (i == active) {
      Line(p, clWhite, l, 0, l, b);
      Line(p, clWhite, l, 0, r, 0);
      Line(p, kDark, r, 0, r, b);
      Line(p, clGray, r - 1, 1, r - 1, b);
    } else {
      Line(p, clWhite, l, 0, r, 0);
      Line(p, clWhite, l, b, r, b);
      // An inactive tab leaves out the side it shares with the active one, whose edge must stay
      // whole. With tab 1 active, tab 2 skips its left side and tab 0 its right.
      if (i != active + 1) Line(p, clWhite, l, 0, l, b);
      if (i + 1 != active) {
        Line(p, kDark, r, 0, r, b);
        Line(p, clGray, r - 1, 1, r - 1, b - 1);
      }
    }
  }
  // The body below the tabs.
  Line(p, clGray, 1, h - 2, w - 2, h - 2);
  Line(p, kDark, 0, h - 1, w - 1, h - 1);
  Line(p, clGray, w - 2, kTabHeight - 1, w - 2, h - 2);
  Line(p, kDark, w - 1, kTabHeight - 1, w - 1, h - 1);
  Line(p, clWhite, 0, kTabHeight - 1, 0, h - 2);
  // Asking for the tab after the last one gives the x where the row ends, so the body's top edge
  // starts there and does not cut under the tabs.
  Line(p, clWhite, PageTabRect(pages).left, kTabHeight - 1, w - 2, kTabHeight - 1);
}

}  // namespace fb

#include "moc_drag_control.cpp"
