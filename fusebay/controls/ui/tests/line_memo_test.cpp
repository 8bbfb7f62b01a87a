/*
 * Checks a scrolling log of coloured lines through its line model, its scroll bar and its rendered
 * pixels. The fixture works out the height of a row from the font, so a test can size the memo to
 * an exact number of lines and then look for ink in the row it expects. Appending moves the view
 * to the newest line, while wheel, keys and scroll bar move it through the same model. As blinking
 * follows a shared clock set to manual, the phase must be chosen before a render that depends on
 * it.
 */
#include "fusebay/controls/ui/line_memo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "render_support.h"

namespace fb {
namespace {

using testing::InkBox;
using testing::Near;

class LineMemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BlinkClock::Instance().SetManual(true);
    memo.SetBackColor(clWhite);
    memo.SetLineColor(clMaroon);
    // The distance from one line to the next is the character height plus 4 pixels; Row and
    // FitLines both build on it.
    step = memo.CharHeight() + 4;
  }
  // A memo whose page holds exactly `lines` lines.
  void FitLines(int lines) {
    // The extra half step keeps the height well between two page sizes, so rounding cannot add or
    // lose a line.
    memo.resize(300, LineMemoModel::kTopMargin + lines * step + step / 2);
    testing::Render(memo);
    ASSERT_EQ(memo.Lines().LinesPerPage(), lines);
  }
  QRect Row(int index) const {
    // Starts 3 pixels above the text so that the whole glyph height is inside. The index counts
    // from the top of the view, so it matches the line number only while nothing is scrolled.
    return QRect(0, LineMemoModel::kTopMargin + index * step - 3, 300, step);
  }
  void PhaseTo(bool phase) {
    // Steps before it looks, so the memo is updated even when the phase was already the one
    // wanted.
    do BlinkClock::Instance().Step();
    while (BlinkClock::Instance().Phase() != phase);
  }

  TLineMemo memo;
  int step = 0;
};

TEST_F(LineMemoTest, ScrollBarOnlyWhenNeededAndTheViewEndsOnTheNewestLine) {
  FitLines(20);
  for (int i = 0; i < 3; ++i) memo.AppendAString("line " + std::to_string(i), clBlack, false);
  testing::Render(memo);
  EXPECT_FALSE(memo.verticalScrollBar()->isVisible());

  for (int i = 3; i < 100; ++i) {
    memo.AppendAString("line " + std::to_string(i), static_cast<TColor>(i * 0x020301), false);
    // Checked after each append, because the view has to follow the newest line from the moment
    // the page overflows.
    EXPECT_EQ(memo.Lines().FirstVisible(), memo.Lines().LastTop());
  }
  testing::Render(memo);
  QScrollBar* bar = memo.verticalScrollBar();
  EXPECT_TRUE(bar->isVisible());
  // The bar's value is the line at the top: 100 lines less a page of 20 gives 80.
  EXPECT_EQ(bar->maximum(), 80);
  EXPECT_EQ(bar->pageStep(), 20);
  EXPECT_EQ(bar->value(), 80);
  const auto info = memo.Lines().Scroll();
  // The model's max is the index of the last line, not the last top line: 99 - 20 + 1 = 80 links
  // it to the bar's maximum.
  EXPECT_EQ(info.max, 99);
  EXPECT_EQ(info.page, 20);

  // The other direction: moving the bar must move the model's view too.
  bar->setValue(10);
  EXPECT_EQ(memo.Lines().FirstVisible(), 10u);
}

TEST_F(LineMemoTest, WheelAndPageKeysScroll) {
  FitLines(10);
  for (int i = 0; i < 50; ++i) memo.AppendAString("l", clBlack, false);
  ASSERT_EQ(memo.Lines().FirstVisible(), 40u);
  // An angle delta of 120 is one notch of an ordinary wheel. The event goes to the viewport, where
  // a scroll area receives the mouse.
  QWheelEvent up(QPointF(5, 5), memo.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                 Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(memo.viewport(), &up);
  EXPECT_EQ(memo.Lines().FirstVisible(), 39u) << "one notch, one line";
  EXPECT_EQ(memo.verticalScrollBar()->value(), 39);
  QKeyEvent pageUp(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
  QApplication::sendEvent(&memo, &pageUp);
  EXPECT_EQ(memo.Lines().FirstVisible(), 29u);
  QKeyEvent pageDown(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
  QApplication::sendEvent(&memo, &pageDown);
  // A page is 10 lines: 39 goes up to 29, then down to 39, and the second PageDown stops at the
  // last top line, 40, instead of 49.
  QApplication::sendEvent(&memo, &pageDown);
  EXPECT_EQ(memo.Lines().FirstVisible(), 40u);
}

// A side that is too small is set to 100 while the other is kept: 5 x 50 becomes 100 x 50, and 50
// x 3 becomes 50 x 100.
TEST_F(LineMemoTest, CollapsedSidesAreReset) {
  FitLines(10);
  memo.resize(5, 50);
  EXPECT_EQ(memo.size(), QSize(100, 50));
  memo.resize(50, 3);
  EXPECT_EQ(memo.size(), QSize(50, 100));
}

TEST_F(LineMemoTest, DashLineIsARuleHalfTheWidth) {
  FitLines(10);
  memo.AppendAString("-", clBlack, false);
  const QImage image = testing::Render(memo);
  const int h = memo.CharHeight();
  const int y = LineMemoModel::kTopMargin + (h + 2) / 2;
  const QColor maroon(0x80, 0, 0);
  EXPECT_TRUE(Near(image.pixel(7, y), maroon, 0));
  EXPECT_TRUE(Near(image.pixel(149, y), maroon, 0));
  EXPECT_TRUE(Near(image.pixel(6, y), Qt::white, 0));
  EXPECT_TRUE(Near(image.pixel(151, y), Qt::white, 0));
  // The rule runs from column 7 to column 149, half of the 300 pixels: 149 - 7 + 1 = 143. An exact
  // count also shows that no dash glyph was drawn.
  EXPECT_EQ(testing::CountNear(image, image.rect(), maroon, 0), 143) << "a rule, not text";
}

TEST_F(LineMemoTest, LinesInTheirOwnColours) {
  FitLines(10);
  memo.AppendAString("Error! 校验出错", clRed, false);
  // Colours hold blue in the high byte, so 0x4A6D0C is red 0x0C, green 0x6D, blue 0x4A, as the
  // check below spells out.
  memo.AppendAString("Successful! 编程成功", 0x4A6D0C, false);
  const QImage image = testing::Render(memo);
  testing::SaveScreenshot(image, "line_memo_colours");
  EXPECT_GT(testing::CountNear(image, Row(0), QColor(255, 0, 0), 60), 20);
  EXPECT_EQ(testing::CountNear(image, Row(1), QColor(255, 0, 0), 60), 0);
  EXPECT_GT(testing::CountNear(image, Row(1), QColor(0x0C, 0x6D, 0x4A), 40), 20);
  const QRect ink = InkBox(image, Row(0), Qt::white);
  EXPECT_GE(ink.left(), 7);
  EXPECT_LE(ink.left(), 9);
}

TEST_F(LineMemoTest, OnlyTheNewestLineBlinks) {
  FitLines(10);
  memo.AppendAString("正在编程", clBlack, true);
  EXPECT_TRUE(memo.Blinking());
  PhaseTo(false);
  QImage image = testing::Render(memo);
  EXPECT_EQ(testing::CountUnlike(image, Row(0), Qt::white), 0) << "hidden in its off phase";
  PhaseTo(true);
  image = testing::Render(memo);
  EXPECT_GT(testing::CountUnlike(image, Row(0), Qt::white), 20);

  PhaseTo(false);
  // Appended during the off phase on purpose: the line that was hidden must come back at once and
  // not wait for the next step.
  memo.AppendAString("编程成功", 0x4A6D0C, false);
  image = testing::Render(memo);
  EXPECT_GT(testing::CountUnlike(image, Row(0), Qt::white), 20) << "the older line is steady again";
  memo.EndFlash();
  EXPECT_FALSE(memo.Blinking());
}

TEST_F(LineMemoTest, LogsBlinkInStep) {
  FitLines(10);
  TLineMemo other;
  other.resize(300, 200);
  testing::Render(other);
  memo.AppendAString("a", clBlack, true);
  other.AppendAString("b", clBlack, true);
  for (int i = 0; i < 4; ++i) {
    BlinkClock::Instance().Step();
    // Compares the flags in the two models, so no render is needed after a step.
    EXPECT_EQ(memo.Lines().At(0).visible, other.Lines().At(0).visible);
  }
}

TEST_F(LineMemoTest, Screenshot) {
  memo.resize(360, 170);
  testing::Render(memo);
  memo.SetBackColor(clWhite);
  memo.AppendAString("芯片 W27C512 Read ID", clBlack, false);
  memo.AppendAString("Successful! 读取芯片ID OK", 0x4A6D0C, false);
  memo.AppendAString("-", clBlack, false);
  memo.AppendAString("Error! 校验出错.(0x00001234).", clRed, false);
  memo.AppendAString("正在编程 Programming...", clBlack, true);
  PhaseTo(true);
  const QImage image = testing::Render(memo);
  testing::SaveScreenshot(image, "line_memo");
  // The dash counts as a line of its own although it is drawn as a rule.
  EXPECT_EQ(memo.Lines().Count(), 5u);
}

}  // namespace
}  // namespace fb
