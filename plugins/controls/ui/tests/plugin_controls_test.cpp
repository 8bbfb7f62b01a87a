/*
 * Checks both controls by handing them made-up events and looking at the state they report. The
 * fixture holds a radio group of 100 by 80 in a shown host and counts its callbacks; Mouse sends a
 * press, move or release straight to a widget. The button tests replace PointerPos, so the
 * pointer's place is set apart from the place in the event.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "plugins/controls/ui/radio_group_dg.h"
#include "plugins/controls/ui/speed_button_ex.h"

namespace fb {
namespace {

// pos is in the widget's own coordinates. sendEvent runs the handler before it returns, so a test
// can check the result on the next line.
void Mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
  // A move claims a held left button even when it stands for hovering; the group goes by its own
  // buttonDown_ instead.
  const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
  QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), type == QEvent::MouseMove ? Qt::NoButton : button,
                buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

class RadioGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.resize(400, 400);
    group = new TRadioGroupDg(&host);
    group->setGeometry(10, 10, 100, 80);
    group->SetItems({"One", "Two"});
    group->OnSetFocused = [this](QObject*) { ++focused; };
    group->OnMoving = [this](QObject*) { ++moves; };
    host.show();
    QApplication::processEvents();
    // Showing the host can deliver a size event that counts as a report, so the tests start from
    // zero here.
    focused = 0;
  }
  QWidget host;
  TRadioGroupDg* group = nullptr;
  int focused = 0, moves = 0;
};

TEST_F(RadioGroupTest, RightEdgeBandStartsAWidthResize) {
  Mouse(group, QEvent::MouseButtonPress, {95, 40});
  EXPECT_TRUE(group->MoveMode()) << "x = 95 is outside the band";
  Mouse(group, QEvent::MouseButtonRelease, {95, 40});
  EXPECT_EQ(group->width(), 100);

  Mouse(group, QEvent::MouseButtonPress, {96, 40});
  EXPECT_FALSE(group->MoveMode());
  EXPECT_EQ(group->ResizeEdge(), TRadioGroupDg::EdgeRight);
  EXPECT_EQ(group->cursor().shape(), Qt::SizeHorCursor);
  // No move comes before this release, so the release alone widens the group to 140.
  Mouse(group, QEvent::MouseButtonRelease, {140, 40});
  EXPECT_EQ(group->width(), 140);
  EXPECT_EQ(group->height(), 80);
  EXPECT_GE(focused, 2) << "the focus and the resize both report";
}

TEST_F(RadioGroupTest, CornerResizesBothAndBottomOnlyHeight) {
  // 97 is above 100 - 5 and 77 above 80 - 5, so the point lies in both bands.
  Mouse(group, QEvent::MouseButtonPress, {97, 77});
  EXPECT_EQ(group->ResizeEdge(), TRadioGroupDg::EdgeCorner);
  EXPECT_EQ(group->cursor().shape(), Qt::SizeFDiagCursor);
  Mouse(group, QEvent::MouseMove, {150, 120});
  EXPECT_EQ(group->size(), QSize(150, 120));
  Mouse(group, QEvent::MouseButtonRelease, {150, 120});

  // The group is now 150 by 120, so the bottom band begins at y = 116.
  Mouse(group, QEvent::MouseButtonPress, {20, 117});
  EXPECT_EQ(group->ResizeEdge(), TRadioGroupDg::EdgeBottom);
  EXPECT_EQ(group->cursor().shape(), Qt::SizeVerCursor);
  // A bottom drag takes only y: 60 becomes the height and x = 300 is ignored.
  Mouse(group, QEvent::MouseButtonRelease, {300, 60});
  EXPECT_EQ(group->size(), QSize(150, 60));
}

TEST_F(RadioGroupTest, DragInMoveModeReportsButNeverMoves) {
  const QPoint at = group->pos();
  Mouse(group, QEvent::MouseButtonPress, {30, 30});
  Mouse(group, QEvent::MouseMove, {30, 30});
  EXPECT_EQ(moves, 0) << "no move away from the press point";
  Mouse(group, QEvent::MouseMove, {40, 30});
  Mouse(group, QEvent::MouseMove, {40, 35});
  EXPECT_EQ(moves, 2);
  Mouse(group, QEvent::MouseButtonRelease, {40, 35});
  EXPECT_EQ(group->pos(), at);
  EXPECT_EQ(group->size(), QSize(100, 80));
  EXPECT_EQ(group->ReleasePoint(), QPoint(40, 35));
  // Hovering over the band shows the sizing cursor without a press.
  Mouse(group, QEvent::MouseMove, {98, 10});
  EXPECT_EQ(group->cursor().shape(), Qt::SizeHorCursor);
  EXPECT_FALSE(group->ButtonDown());
}

TEST_F(RadioGroupTest, FocusGreysAndResizeReports) {
  group->setFocus();
  QApplication::processEvents();
  // setFocus has its effect only in an active window, which the platform may not grant, so the
  // colour is checked only when focus came.
  if (group->hasFocus()) {
    // kFocusColor 9802898 is 0x959492, with red in the low byte.
    EXPECT_EQ(group->palette().color(QPalette::Window), QColor(0x92, 0x94, 0x95));
    EXPECT_GE(focused, 1);
  }
  const int before = focused;
  group->resize(120, 90);
  // A shown widget gets its size event inside resize(), once for this single call.
  EXPECT_EQ(focused, before + 1);
  group->SetItemIndex(1);
  EXPECT_EQ(group->ItemIndex(), 1);
}

QPixmap Filled(QColor c) {
  QPixmap p(16, 16);
  p.fill(c);
  return p;
}

TEST(SpeedButtonEx, PicturesFollowThePointer) {
  TSpeedButtonEx b;
  b.resize(40, 30);
  QPoint pointer(100, 100);
  b.PointerPos = [&] { return pointer; };
  int enters = 0, leaves = 0;
  b.OnMouseEnter = [&](QEvent&) { ++enters; };
  b.OnMouseLeave = [&](QEvent&) { ++leaves; };
  b.SetPicIdle(Filled(Qt::blue));
  b.SetPicActive(Filled(Qt::red));
  EXPECT_EQ(b.Glyph().toImage().pixelColor(0, 0), QColor(Qt::blue));

  QEvent enter(QEvent::Enter);
  b.MouseEntered(enter);
  b.MouseEntered(enter);
  EXPECT_EQ(enters, 1) << "a second enter without a leave changes nothing";
  EXPECT_EQ(b.Glyph().toImage().pixelColor(0, 0), QColor(Qt::red));

  QEvent leave(QEvent::Leave);
  pointer = {10, 10};
  b.MouseLeft(leave);
  EXPECT_TRUE(b.Entered()) << "still over the button";
  // MouseLeft needs x > 0, so 0 is already out.
  pointer = {0, 10};
  b.MouseLeft(leave);
  EXPECT_FALSE(b.Entered()) << "the border line counts as outside";
  EXPECT_EQ(leaves, 1);
  EXPECT_EQ(b.Glyph().toImage().pixelColor(0, 0), QColor(Qt::blue));
}

TEST(SpeedButtonEx, ReleaseOutsideReturnsToIdleAndClicksInside) {
  TSpeedButtonEx b;
  b.resize(40, 30);
  b.show();
  QPoint pointer(20, 15);
  b.PointerPos = [&] { return pointer; };
  b.SetPicIdle(Filled(Qt::blue));
  b.SetPicActive(Filled(Qt::red));
  int clicks = 0;
  QObject::connect(&b, &QToolButton::clicked, [&] { ++clicks; });
  QEvent enter(QEvent::Enter);
  b.MouseEntered(enter);
  Mouse(&b, QEvent::MouseButtonPress, {20, 15});
  Mouse(&b, QEvent::MouseButtonRelease, {20, 15});
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(b.Entered()) << "released over the button: the active picture stays";
  EXPECT_EQ(b.Glyph().toImage().pixelColor(0, 0), QColor(Qt::red));
  // MouseLeft reads this point while the click is judged by the event's own, so both must lie
  // outside the 40 pixel width for the release below.
  pointer = {60, 15};
  Mouse(&b, QEvent::MouseButtonPress, {20, 15});
  Mouse(&b, QEvent::MouseButtonRelease, {60, 15});
  EXPECT_FALSE(b.Entered());
  EXPECT_EQ(b.Glyph().toImage().pixelColor(0, 0), QColor(Qt::blue));
}

}  // namespace
}  // namespace fb
