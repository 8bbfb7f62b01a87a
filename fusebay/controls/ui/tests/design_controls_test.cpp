/*
 * Drives the design controls with made-up mouse and focus events and checks their packed fields,
 * signals, geometry and pixels. The helpers send events straight to a widget and return after it
 * has handled them, so results can be checked on the next line. Each test builds its own Surface,
 * and signal spies count what the host would hear.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>

#include "fusebay/controls/ui/button_dg.h"
#include "fusebay/controls/ui/caption_panel.h"
#include "fusebay/controls/ui/check_box_dg.h"
#include "fusebay/controls/ui/combo_box_dg.h"
#include "fusebay/controls/ui/drag_control.h"
#include "fusebay/controls/ui/panel_dg.h"
#include "render_support.h"

namespace fb {
namespace {

// Coordinates are local to w, and the point need not lie inside it, since no hit test is made. A
// move carries NoButton as its own button, as Qt's move events do; what is held goes in
// separately.
void Mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons held,
           Qt::MouseButton button = Qt::LeftButton) {
  QMouseEvent e(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
void Press(QWidget* w, QPoint p) { Mouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton); }
void Drag(QWidget* w, QPoint p) { Mouse(w, QEvent::MouseMove, p, Qt::LeftButton); }
void Hover(QWidget* w, QPoint p) { Mouse(w, QEvent::MouseMove, p, Qt::NoButton); }
// Nothing is held any more: the buttons of a release event leave out the one just let go.
void Release(QWidget* w, QPoint p) { Mouse(w, QEvent::MouseButtonRelease, p, Qt::NoButton); }
// Only the event is delivered, the real focus stays where it was. So several widgets can be told
// they gained it without one of them losing it.
void Focus(QWidget* w, bool in) {
  QFocusEvent e(in ? QEvent::FocusIn : QEvent::FocusOut, Qt::MouseFocusReason);
  QApplication::sendEvent(w, &e);
}

// Parent of the controls under test; they are created with new and deleted along with it.
struct Surface : QWidget {
  Surface() { resize(640, 420); }
};

// The Tag holds the level in its top byte, the address in the middle two and the length in the
// lowest.
TEST(TCheckBoxDg, BitFieldPackedIntoTag) {
  Surface s;
  auto* box = new TCheckBoxDg(&s);
  EXPECT_EQ(box->Tag(), 1);
  EXPECT_EQ(box->Hint(), "00_00");
  EXPECT_EQ(box->GetLen(), 1);
  EXPECT_EQ(box->GetNotValue(), 0xFFFFFF);
  QSignalSpy moving(box, &TCheckBoxDg::OnMoving);
  ASSERT_TRUE(box->SetLevel(2));
  ASSERT_TRUE(box->SetBgnAdr(0x130));
  ASSERT_TRUE(box->SetLen(3));
  // 2 in the top byte, 0x130 in the middle and 3 at the end make 0x02013003.
  const int tag = 2 * (1 << 24) + 0x130 * 256 + 3;
  EXPECT_EQ(box->Tag(), tag);
  // One event for each of the three setters.
  EXPECT_EQ(moving.count(), 3);
  EXPECT_EQ(box->property("_BgnAdr").toInt(), 0x130);

  auto* other = new TCheckBoxDg(&s);
  QSignalSpy quiet(other, &TCheckBoxDg::OnMoving);
  // Loading a whole Tag unpacks all three fields but raises no event, unlike the single setters.
  other->SetTag(tag);
  EXPECT_EQ(other->GetLevel(), 2);
  EXPECT_EQ(other->GetBgnAdr(), 0x130);
  EXPECT_EQ(other->GetLen(), 3);
  EXPECT_EQ(other->Tag(), tag);
  EXPECT_EQ(quiet.count(), 0);

  // Values that would spill into the next field are refused: old value, same Tag, no event.
  ASSERT_TRUE(box->SetLevel(200));
  // 200 is 0xC8, whose highest bit lands in the sign of the int. GetLevel must still give 200
  // below, not -56.
  const int before = box->Tag();
  EXPECT_LT(before, 0) << "level 200 sets the sign bit";
  moving.clear();
  // Pairs a setter with a value, so one loop can cover the three fields.
  struct Refused {
    bool (TCheckBoxDg::*set)(int);
    int value;
  };
  // Each field is tried just past its largest value (255, 0xFFFF, 255) and below zero.
  for (auto [set, value] : {Refused{&TCheckBoxDg::SetLen, 256}, Refused{&TCheckBoxDg::SetLen, -1},
                            Refused{&TCheckBoxDg::SetBgnAdr, 0x10000}, Refused{&TCheckBoxDg::SetBgnAdr, -5},
                            Refused{&TCheckBoxDg::SetLevel, 256}, Refused{&TCheckBoxDg::SetLevel, -1}})
    EXPECT_FALSE((box->*set)(value)) << value;
  EXPECT_EQ(box->Tag(), before);
  EXPECT_EQ(box->GetLevel(), 200);
  EXPECT_EQ(box->GetBgnAdr(), 0x130);
  EXPECT_EQ(box->GetLen(), 3);
  EXPECT_EQ(moving.count(), 0);
}

// The Hint carries Value and NotValue in hexadecimal. The value setters rewrite it with six digits
// each and raise an event; SetHint goes the other way and raises none.
TEST(TCheckBoxDg, ValuesMirroredIntoHint) {
  Surface s;
  auto* box = new TCheckBoxDg(&s);
  QSignalSpy moving(box, &TCheckBoxDg::OnMoving);
  box->SetValue(0x12);
  EXPECT_EQ(box->Hint(), "000012_FFFFFF");
  box->SetNotValue(0xABC);
  EXPECT_EQ(box->Hint(), "000012_000ABC");
  EXPECT_EQ(moving.count(), 2);

  moving.clear();
  // Once parsed, this text gives NotValue 0, although a new box shows the same Hint with NotValue
  // at 0xFFFFFF.
  ASSERT_TRUE(box->SetHint("00_00"));
  EXPECT_EQ(box->GetValue(), 0);
  EXPECT_EQ(box->GetNotValue(), 0);
  // An equals sign separates as well as an underscore, and the text is kept as it was given.
  ASSERT_TRUE(box->SetHint("00ABCD=123456"));
  EXPECT_EQ(box->GetValue(), 0xABCD);
  EXPECT_EQ(box->GetNotValue(), 0x123456);
  EXPECT_EQ(box->Hint(), "00ABCD=123456");
  EXPECT_EQ(moving.count(), 0);

  // A bad half spoils the whole: in 12_XY the first number is good, yet Value must not become
  // 0x12. The last entry has too many digits.
  for (const char* bad : {"12_XY", "GG_00", "1_", "", "123456789_123456789"}) {
    EXPECT_FALSE(box->SetHint(bad)) << bad;
    EXPECT_EQ(box->GetValue(), 0xABCD) << bad;
    EXPECT_EQ(box->GetNotValue(), 0x123456) << bad;
    EXPECT_EQ(box->Hint(), "00ABCD=123456") << bad;
  }
}

TEST(TComboBoxDg, BitFieldWithoutLevel) {
  Surface s;
  auto* combo = new TComboBoxDg(&s);
  EXPECT_EQ(combo->Tag(), 1);
  EXPECT_EQ(combo->Hint(), "000000_000000;");
  QSignalSpy moving(combo, &TComboBoxDg::OnMoving);
  ASSERT_TRUE(combo->SetBgnAdr(0x1234));
  ASSERT_TRUE(combo->SetLen(8));
  // 0x1234 * 256 + 8.
  EXPECT_EQ(combo->Tag(), 0x123408);
  // 300 does not fit the low byte, nor 0x12345 the two bytes of the address; neither refusal adds
  // to the event count below.
  EXPECT_FALSE(combo->SetLen(300));
  EXPECT_FALSE(combo->SetBgnAdr(0x12345));
  EXPECT_EQ(combo->Tag(), 0x123408);
  EXPECT_EQ(moving.count(), 2);
  // The middle bytes give address 2 and the low byte length 1. The 05 on top belongs to no field
  // of the combo box but has to survive in the Tag.
  combo->SetTag(0x05000201);
  EXPECT_EQ(combo->GetBgnAdr(), 2);
  EXPECT_EQ(combo->GetLen(), 1);
  EXPECT_EQ(combo->Tag(), 0x05000201);
}

// The strip at the right edge that resizes is wider on the combo box: 7 pixels in still resizes
// it, while the check box takes the same press as a move.
TEST(DesignControls, EdgePressesResizeOtherPressesMove) {
  struct Case {
    const char* name;
    int fromEdge;
    bool combo;
    bool resizes;
  };
  for (const auto& c : {Case{"combo 3", 3, true, true}, Case{"combo 7", 7, true, true},
                        Case{"check 3", 3, false, true}, Case{"check 7", 7, false, false}}) {
    Surface s;
    QWidget* w = c.combo ? static_cast<QWidget*>(new TComboBoxDg(&s)) : new TCheckBoxDg(&s);
    // A combo box without items would not drop down anyway, so the popup check needs some.
    if (c.combo) static_cast<TComboBoxDg*>(w)->addItems({"one", "two"});
    w->setGeometry(20, 20, 100, 24);
    s.show();
    // The signal is named as a string because w is a plain QWidget here, and the two classes each
    // declare their own.
    QSignalSpy moving(w, SIGNAL(OnMoving()));
    // At x = 97 or 93 of a width of 100.
    Press(w, {100 - c.fromEdge, 8});
    Drag(w, {140, 8});
    Release(w, {150, 8});
    // The combo box resizes while dragging only; the check box once more at the release.
    EXPECT_EQ(w->width(), c.resizes ? (c.combo ? 140 : 150) : 100) << c.name;
    EXPECT_EQ(w->pos(), QPoint(20, 20)) << c.name;
    // A resize stays silent; a move is reported once for the whole press, drag and release.
    EXPECT_EQ(moving.count(), c.resizes ? 0 : 1) << c.name;
    if (c.combo) {
      EXPECT_FALSE(static_cast<TComboBoxDg*>(w)->view()->isVisible()) << "never drops down";
    } else {
      EXPECT_FALSE(static_cast<TCheckBoxDg*>(w)->isChecked()) << "never toggles";
    }
  }
}

// Most of these controls merely report a drag and leave the moving to the host, so with no handler
// connected they stay put. The button is the exception and moves itself.
TEST(DesignControls, HostMovesTheControlsThatReportMoving) {
  Surface s;
  std::vector<QWidget*> reporting = {new TCheckBoxDg(&s), new TComboBoxDg(&s), new TPanelDg(&s),
                                     new TDragControl(&s, e_Label)};
  s.show();
  for (QWidget* w : reporting) {
    w->move(30, 40);
    const QSize size = w->size();
    QSignalSpy moving(w, SIGNAL(OnMoving()));
    Press(w, {6, 6});
    // Same point as the press, so there is no displacement to report yet.
    Drag(w, {6, 6});
    EXPECT_EQ(moving.count(), 0) << "no displacement";
    Drag(w, {26, 16});
    Release(w, {26, 16});
    EXPECT_EQ(moving.count(), 1) << w->metaObject()->className();
    EXPECT_EQ(w->pos(), QPoint(30, 40)) << w->metaObject()->className() << " stays without a handler";
    EXPECT_EQ(w->size(), size);
  }

  auto* button = new TButtonDg(&s);
  button->setText("Button");
  button->setGeometry(30, 40, 75, 25);
  button->show();
  QSignalSpy focused(button, &TButtonDg::OnSetFocused);
  QSignalSpy clicked(button, &QPushButton::clicked);
  Press(button, {10, 10});
  Drag(button, {25, 14});
  // The pointer went 15 right and 4 down, from (10, 10) to (25, 14), and (30, 40) follows to (45,
  // 44).
  EXPECT_EQ(button->pos(), QPoint(45, 44)) << "the button moves itself";
  EXPECT_GE(focused.count(), 1);
  // Back at (10, 10), since the button has moved along under the pointer and local coordinates are
  // again those of the press.
  Release(button, {10, 10});
  EXPECT_EQ(button->pos(), QPoint(45, 44));
  // The corner resizes both ways, applied again at the release.
  Press(button, {73, 23});
  Drag(button, {90, 30});
  Release(button, {95, 33});
  // The size follows the pointer's local position, here that of the release.
  EXPECT_EQ(button->size(), QSize(95, 33));
  EXPECT_EQ(clicked.count(), 0) << "never clicks";
}

TEST(DesignControls, FocusColoursAndEvents) {
  Surface s;
  auto* button = new TButtonDg(&s);
  auto* box = new TCheckBoxDg(&s);
  auto* panel = new TPanelDg(&s);
  s.show();  // hidden widgets hear of a resize only when shown
  QSignalSpy buttonFocus(button, &TButtonDg::OnSetFocused), boxFocus(box, &TCheckBoxDg::OnSetFocused),
      panelFocus(panel, &TPanelDg::OnSetFocused);
  Focus(button, true);
  Focus(box, true);
  Focus(panel, true);
  EXPECT_EQ(button->Color(), 0xC0C0C0);
  EXPECT_EQ(box->Color(), 0x959492);
  EXPECT_EQ(panel->Color(), 0x959492);
  // A TColor keeps red in its lowest byte, so 0x959492 is red 0x92, green 0x94 and blue 0x95.
  EXPECT_EQ(box->palette().color(box->backgroundRole()), QColor(0x92, 0x94, 0x95));
  EXPECT_EQ(buttonFocus.count(), 1);
  EXPECT_EQ(boxFocus.count(), 1);
  EXPECT_EQ(panelFocus.count(), 1);
  Focus(box, false);
  // Losing the focus gives the face colour back.
  EXPECT_EQ(box->Color(), clBtnFace);
  // A resize tells the host, except for the check box.
  box->resize(120, 30);
  panel->resize(120, 60);
  EXPECT_EQ(boxFocus.count(), 1);
  // One from the focus and one from the resize.
  EXPECT_EQ(panelFocus.count(), 2);
}

TEST(TDragControl, PageControlTabsAndSheets) {
  Surface s;
  auto* pages = new TDragControl(&s, e_PageControl);
  ASSERT_EQ(pages->size(), QSize(285, 191));
  s.show();
  EXPECT_EQ(pages->PageCount(), 4);
  EXPECT_EQ(pages->GetTabSheet(4), nullptr);
  EXPECT_EQ(pages->GetTabSheet(-1), nullptr);
  ASSERT_NE(pages->GetTabSheet(3), nullptr);
  EXPECT_EQ(pages->GetTabSheet(3)->Caption(), "Panel3");
  EXPECT_EQ(pages->GetTabSheet(3)->toolTip(), "TabSheet");
  // Inside the 285 x 191 control this leaves 4 pixels at the left, right and bottom, and 23 at the
  // top for the tabs.
  EXPECT_EQ(pages->GetTabSheet(0)->geometry(), QRect(4, 23, 277, 164));
  EXPECT_TRUE(pages->GetTabSheet(0)->isVisible());

  struct Case {
    QPoint press;
    int active;
  };
  // The cases build on each other, as a press that hits no tab must keep the page chosen before.
  // The tabs fit 65 pixels each from x = 4: 140 lies in the third, 263 is the last pixel of the
  // fourth, and 4 + 4 * 65 = 264 is already past it. (300, 10) is outside the control, (100, 30)
  // below the tabs.
  for (const auto& c : {Case{{140, 10}, 2}, Case{{300, 10}, 2}, Case{{100, 30}, 2}, Case{{264, 10}, 2},
                        Case{{263, 10}, 3}, Case{{5, 5}, 0}}) {
    Press(pages, c.press);
    Release(pages, c.press);
    EXPECT_EQ(pages->ActivePage(), c.active) << c.press.x() << "," << c.press.y();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pages->GetTabSheet(i)->isVisible(), i == c.active);
  }

  // A press on the active sheet asks for a control there.
  QSignalSpy creating(pages, &TDragControl::OnCreatingControl);
  // Sheet 0 is the active one after the last case above.
  Press(pages->GetTabSheet(0), {30, 40});
  ASSERT_EQ(creating.count(), 1);
  // The signal names the sheet, not the page control, as the parent for the new control, with the
  // point in the sheet's own coordinates.
  EXPECT_EQ(creating[0][0].value<QObject*>(), pages->GetTabSheet(0));
  EXPECT_EQ(creating[0][1].toInt(), 30);
  EXPECT_EQ(creating[0][2].toInt(), 40);
  EXPECT_EQ(creating[0][3].toInt(), 80);
  EXPECT_TRUE(pages->Drag().Held());
  // Its moves drag the page control with the press point of the last press on the control.
  QSignalSpy moving(pages, &TDragControl::OnMoving);
  Drag(pages->GetTabSheet(0), {30, 41});
  EXPECT_EQ(moving.count(), 1);
  Release(pages->GetTabSheet(0), {30, 41});
  EXPECT_FALSE(pages->Drag().Held());
}

// Styles that can hold other controls answer a press with OnCreatingControl, naming themselves and
// the point pressed; a label cannot and stays silent.
TEST(TDragControl, ContainersAskForControlsWhereClicked) {
  Surface s;
  auto* panel = new TDragControl(&s, e_Panel);
  auto* group = new TDragControl(&s, e_GroupBox);
  auto* label = new TDragControl(&s, e_Label);
  // With no size given, each style starts with one of its own.
  EXPECT_EQ(panel->size(), QSize(185, 41));
  EXPECT_EQ(group->size(), QSize(185, 105));
  EXPECT_EQ(label->size(), QSize(100, 18));
  s.show();
  QSignalSpy fromPanel(panel, &TDragControl::OnCreatingControl), fromLabel(label, &TDragControl::OnCreatingControl),
      fromGroup(group, &TDragControl::OnCreatingControl);
  Press(panel, {20, 30});
  Press(group, {50, 60});
  Press(label, {20, 5});
  ASSERT_EQ(fromPanel.count(), 1);
  EXPECT_EQ(fromPanel[0][0].value<QObject*>(), panel);
  EXPECT_EQ(fromPanel[0][1].toInt(), 20);
  EXPECT_EQ(fromPanel[0][2].toInt(), 30);
  EXPECT_EQ(fromPanel[0][3].toInt(), 68);
  EXPECT_EQ(fromGroup.count(), 1);
  EXPECT_EQ(fromLabel.count(), 0);
  // The style changes the drawing only.
  label->SetControlStyle(e_Panel);
  EXPECT_EQ(label->size(), QSize(100, 18));
  // An unknown style is refused and the one before it kept.
  label->SetControlStyle(42);
  EXPECT_EQ(label->GetControlStyle(), e_Panel);
}

// The handles follow a mark of the control's own rather than the real focus: gaining the focus
// sets it, a resize clears it, losing the focus does not.
TEST(TDragControl, HandlesStayAfterFocusUntilResized) {
  Surface s;
  s.setAutoFillBackground(true);
  auto* edit = new TDragControl(&s, e_Edit);
  edit->move(10, 10);
  auto handles = [&] {
    // Cut down to the control, so the handle centres can be used as pixel positions directly. A
    // handle counts if its centre and the pixel two up and two left are both black, which a thin
    // straight line through the centre would not satisfy.
    const QImage image = testing::Render(s).copy(edit->geometry());
    int black = 0;
    for (const DragPoint& c : FocusHandleCentres(edit->width(), edit->height()))
      black += testing::Near(image.pixel(c.x, c.y), Qt::black, 0) && testing::Near(image.pixel(c.x - 2, c.y - 2), Qt::black, 0);
    return black;
  };
  EXPECT_EQ(handles(), 0);
  Focus(edit, true);
  EXPECT_TRUE(edit->Focused());
  // Four corners and four edge middles would be the usual eight, and none may be missing.
  EXPECT_EQ(handles(), 8);
  Focus(edit, false);
  EXPECT_EQ(handles(), 8) << "losing the focus keeps them";
  edit->resize(160, 25);
  EXPECT_FALSE(edit->Focused());
  EXPECT_EQ(handles(), 0);
}

TEST(TDragControl, ResizedByItsEdges) {
  Surface s;
  auto* group = new TDragControl(&s, e_GroupBox);
  s.show();
  // Two pixels in from the right edge of 185, but far from the bottom, so only the width is
  // offered.
  Hover(group, {183, 50});
  EXPECT_EQ(group->cursor().shape(), Qt::SizeHorCursor);
  // Two pixels in from both edges, which is the corner.
  Hover(group, {183, 103});
  EXPECT_EQ(group->cursor().shape(), Qt::SizeFDiagCursor);
  Press(group, {183, 103});
  Drag(group, {200, 120});
  EXPECT_EQ(group->size(), QSize(200, 120));
  Release(group, {210, 125});
  // The release sets the size once more from its own position.
  EXPECT_EQ(group->size(), QSize(210, 125));
}

// Lays out one control of each kind, saves a picture and checks a few pixels of it.
TEST(DesignControls, Screenshot) {
  Surface s;
  s.setAutoFillBackground(true);
  auto* button = new TButtonDg(&s);
  button->setText("Button");
  button->setGeometry(10, 10, 90, 26);
  auto* box = new TCheckBoxDg(&s);
  box->setText("Check box");
  box->setGeometry(110, 12, 110, 22);
  auto* combo = new TComboBoxDg(&s);
  combo->addItems({"Combo box", "Other"});
  combo->setGeometry(230, 10, 140, 26);
  auto* panel = new TPanelDg(&s);
  panel->SetCaption("Panel");
  panel->setGeometry(380, 10, 150, 40);
  const e_Control_Style styles[] = {e_Label, e_RadioButton, e_CheckBox, e_Edit, e_ComboBox, e_GroupBox, e_Panel};
  int y = 60;
  TDragControl* focused = nullptr;
  for (auto style : styles) {
    auto* c = new TDragControl(&s, style);
    c->move(10, y);
    // Heights differ by style, so each control starts 8 pixels below the end of the one before.
    y += c->height() + 8;
    if (style == e_Edit) focused = c;
  }
  auto* pages = new TDragControl(&s, e_PageControl);
  pages->move(230, 70);
  // y is now past the last control, so the surface is cut to what the column needs.
  s.resize(540, y + 4);
  (void)testing::Render(s);  // shown first: a widget's first resize arrives when it shows
  // A release alone picks the page: the page control takes no focus and shows no handles.
  Release(pages, {140, 10});
  // Sent after the first rendering, because a resize arriving later would take the handles away
  // again.
  Focus(focused, true);
  const QImage image = testing::Render(s);
  testing::SaveScreenshot(image, "design_surface");
  // The tab pixel checked next belongs to page 2, so another page would make that check
  // meaningless.
  ASSERT_EQ(pages->ActivePage(), 2);
  // Raised active tab: white at its left, the others' tabs in the face colour.
  EXPECT_TRUE(testing::Near(image.pixel(230 + 4 + 130, 70 + 10), Qt::white, 0));
  // (2, 2) lies in the top left handle, drawn on the edit alone; the page control must have none
  // at the same spot.
  EXPECT_TRUE(testing::Near(image.pixel(focused->x() + 2, focused->y() + 2), Qt::black, 0));
  EXPECT_FALSE(testing::Near(image.pixel(pages->x() + 2, pages->y() + 2), Qt::black, 0));
}

}  // namespace
}  // namespace fb
