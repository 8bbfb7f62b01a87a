/*
 * Tests the fuse map editor widget through real Qt events and checks the outcome in three places:
 * the map, the view's scroll position and the rendered pixels. The fixture shows the widget with a
 * known map and counts callback calls. Its helpers turn a visible line and column into viewport
 * pixels using the view's own geometry, so the layout must be current before a test clicks or
 * samples colours.
 */
#include "fusebay/buffer/ui/bin_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QWheelEvent>
#include <array>

#include "fusebay/controls/ui/tests/render_support.h"

namespace fb {
namespace {

using testing::CountNear;

// Pairs of row width and row count, closed by a 0: 132 rows of 44 fuses (0 to 5807), one row of 20
// (5808 to 5827) and one of 64 (5828 to 5891). That makes 134 rows, numbered 0 to 133.
constexpr std::array<int, 7> kGal22v10 = {44, 132, 20, 1, 64, 1, 0};

// The editor as the main window sets it: Courier New of 13 pixels, a GAL22V10 map.
class BinEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QGuiApplication::styleHints()->setCursorFlashTime(0);  // a steady caret
    QFont font("Courier New");
    font.setPixelSize(13);
    edit.setFont(font);
    ASSERT_TRUE(edit.SetBuffSize(kGal22v10));
    // Counts before asking the handler, so a refused change counts too. With no handler set, value
    // and allow stay as the editor passed them.
    edit.OnProtectedChange = [this](int, int, std::uint8_t& value, bool& allow) {
      ++changes;
      if (handler) handler(value, allow);
    };
    edit.OnPositionChange = [this](int, int, int) { ++positions; };
    edit.resize(700, 320);
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    QApplication::processEvents();
    // CellAt and CellBox read the view's geometry, so it has to match the final size and font.
    edit.Relayout();
  }
  // The middle of a fuse cell on a visible line, in viewport pixels.
  QPoint CellAt(int line, int column) {
    const CFuseView& v = edit.View();
    return {v.GridX() + column * v.CellW() + v.CellW() / 2, v.LineY(line) + v.LineH() / 2};
  }
  QRect CellBox(int line, int column) {
    // Two pixels shorter than the line, so colours at its bottom edge are not counted.
    const CFuseView& v = edit.View();
    return {v.GridX() + column * v.CellW(), v.LineY(line), v.CellW(), v.LineH() - 2};
  }
  // button is the one that changed and held the state after the event: a release passes the left
  // button with none held, a move no button with the left held.
  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), QPointF(edit.viewport()->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &event);
  }
  // The caret on a fuse by a click.
  void ClickCell(int line, int column) {
    Mouse(QEvent::MouseButtonPress, CellAt(line, column), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, CellAt(line, column), Qt::LeftButton, Qt::NoButton);
  }

  TBinEdit edit;
  int changes = 0;
  int positions = 0;
  std::function<void(std::uint8_t&, bool&)> handler;
};

TEST_F(BinEditTest, TypedFusesFollowTheHandlerAndShowRed) {
  ClickCell(0, 3);
  handler = [](std::uint8_t&, bool& allow) { allow = false; };
  QTest::keyClicks(&edit, "0");
  EXPECT_EQ(1, edit.Map().Value(3));
  // The refused 0 still moved the caret on, so this keystroke lands on fuse 4, where the handler
  // turns the typed 1 into 0.
  handler = [](std::uint8_t& value, bool&) { value = 0; };
  QTest::keyClicks(&edit, "1");
  EXPECT_EQ(0, edit.Map().Value(4));
  EXPECT_EQ(2, changes);
  const QImage image = testing::Render(edit);
  EXPECT_EQ(0, CountNear(image, CellBox(0, 3), Qt::red)) << "refused: back to black";
  EXPECT_GT(CountNear(image, CellBox(0, 3), Qt::black), 0);
  EXPECT_GT(CountNear(image, CellBox(0, 4), Qt::red), 0);
  // Other characters, and typing while read-only, change nothing.
  QTest::keyClicks(&edit, "a2");
  edit.SetReadOnly(true);
  QTest::keyClicks(&edit, "0");
  EXPECT_EQ(2, changes);
}

TEST_F(BinEditTest, DownFromColumn40IntoAShortRow) {
  QTest::keyClick(&edit, Qt::Key_End, Qt::ControlModifier);  // row 133, the last
  QTest::keyClick(&edit, Qt::Key_Up);
  QTest::keyClick(&edit, Qt::Key_Up);  // row 131, 44 fuses
  const CFuseMap& map = edit.Map();
  ASSERT_EQ(131, map.CaretRow());
  // Starts from column 0, so 40 steps right end on column 40.
  QTest::keyClick(&edit, Qt::Key_Home);
  for (int i = 0; i < 40; ++i) QTest::keyClick(&edit, Qt::Key_Right);
  ASSERT_EQ(40, map.column);
  QTest::keyClick(&edit, Qt::Key_Down);
  EXPECT_EQ(132, map.CaretRow());
  // Row 132 has 20 fuses, so column 40 is cut to the last one, 19.
  EXPECT_EQ(19, map.column);
  QTest::keyClicks(&edit, "0");
  EXPECT_EQ(0, map.Value(5808 + 19));
}

TEST_F(BinEditTest, LockedMapIsGrey) {
  QImage image = testing::Render(edit);
  // Rows 1 to 3: the caret sits on row 0.
  const QRect grid(edit.View().GridX(), edit.View().LineY(1), 44 * edit.View().CellW(), 3 * edit.View().LineH());
  EXPECT_GT(CountNear(image, grid, Qt::black, 60), 0);
  edit.SetLocked(true);
  image = testing::Render(edit);
  // The locked grey is 128 away from black in each channel, well outside the tolerance of 60.
  EXPECT_EQ(0, CountNear(image, grid, Qt::black, 60));
  EXPECT_GT(CountNear(image, grid, QColor(0x80, 0x80, 0x80), 30), 0);
  // Unlocked first, so the grey seen next can come only from read-only.
  edit.SetLocked(false);
  edit.SetReadOnly(true);
  image = testing::Render(edit);
  EXPECT_EQ(0, CountNear(image, grid, Qt::black, 60));
}

TEST_F(BinEditTest, PressBelowTheLastRowTakesOnlyTheFocus) {
  ASSERT_TRUE(edit.SetBuffSize(std::array<int, 3>{16, 3, 0}));
  ClickCell(1, 5);
  positions = 0;
  edit.clearFocus();
  ASSERT_FALSE(edit.hasFocus());
  Mouse(QEvent::MouseButtonPress, CellAt(8, 2), Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(edit.hasFocus());
  Mouse(QEvent::MouseButtonRelease, CellAt(8, 2), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(0, positions);
  EXPECT_EQ(1, edit.Map().CaretRow());
  EXPECT_EQ(5, edit.Map().column);
}

TEST_F(BinEditTest, WheelAndScrollBarMoveTheView) {
  // Lets pending scroll bar updates arrive before the range is compared.
  QApplication::processEvents();
  QScrollBar* bar = edit.verticalScrollBar();
  EXPECT_TRUE(bar->isVisibleTo(&edit));
  EXPECT_EQ(edit.View().MaxTop(), bar->maximum());
  const QPoint at = CellAt(2, 2);
  // -240 is two wheel notches of 120, which move the view two rows but report one position change.
  QWheelEvent down(QPointF(at), QPointF(edit.viewport()->mapToGlobal(at)), QPoint(), QPoint(0, -240), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(edit.viewport(), &down);
  EXPECT_EQ(2, edit.View().Top());
  EXPECT_EQ(1, positions);
  QApplication::processEvents();
  EXPECT_EQ(2, bar->value());
  bar->setValue(50);
  EXPECT_EQ(50, edit.View().Top());
}

TEST_F(BinEditTest, DragBelowAutoScrollsOnTicks) {
  const QPoint start = CellAt(2, 2);
  Mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, QPoint(start.x(), edit.viewport()->height() + 20), Qt::NoButton, Qt::LeftButton);
  ASSERT_TRUE(edit.AutoScrolling());
  for (int tick = 0; tick < 10; ++tick) edit.AutoScrollTick();  // a row every second tick
  // Ten ticks at one row per two ticks give 5 rows.
  EXPECT_EQ(5, edit.View().Top());
  Mouse(QEvent::MouseMove, start, Qt::NoButton, Qt::LeftButton);
  EXPECT_FALSE(edit.AutoScrolling());
  Mouse(QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(7, edit.Map().CaretRow()) << "the release places the caret on the row under it";
}

TEST_F(BinEditTest, Screenshot) {
  edit.Map().PutTyped(2, true);
  const std::uint8_t zeros[8] = {};
  ASSERT_TRUE(edit.SetBinData(44, 8, zeros, false));
  // Moves the caret to row 1, away from the red cell checked below.
  ClickCell(1, 10);
  const QImage image = testing::Render(edit);
  testing::SaveScreenshot(image, "bin_edit_gal22v10");
  EXPECT_GT(CountNear(image, CellBox(0, 2), Qt::red), 0);
}

}  // namespace
}  // namespace fb
