/*
 * Exercises a log of coloured lines that scrolls, blinks and discards its oldest entries. Append()
 * and Edit() change the lines, Layout() turns a height and a line step into a page, and the scroll
 * and blink calls work against that page. Scrolling and blinking calls return whether anything
 * changed. When a breaker splits lines into rows, positions and the scroll range count rows while
 * At() and Count() still count lines.
 */
#include "fusebay/controls/line_memo_model.h"

#include <gtest/gtest.h>

namespace fb {
namespace {

constexpr int kStep = 16;
// Gives the height at which exactly the asked number of lines fits below the top margin.
int HeightFor(int lines) { return LineMemoModel::kTopMargin + lines * kStep; }

TEST(LineMemoModel, OnlyTheNewestLineBlinks) {
  LineMemoModel m;
  m.Append("one", clRed, true);
  m.Layout(HeightFor(20), kStep);
  // The argument is the blink phase, true for shown. The result is true only if a line on the page
  // changed its visibility.
  EXPECT_TRUE(m.FlashTick(false));
  EXPECT_FALSE(m.At(0).visible);
  m.Append("two", clBlack, false);
  EXPECT_FALSE(m.At(0).flash);
  EXPECT_TRUE(m.At(0).visible) << "a line that stops blinking stays visible";
  EXPECT_FALSE(m.FlashTick(false));
  EXPECT_TRUE(m.At(0).visible);
}

TEST(LineMemoModel, FlashTickFollowsThePhaseAndEndFlashSteadies) {
  LineMemoModel m;
  m.Layout(HeightFor(20), kStep);
  m.Append("a", clBlack, true);
  m.Layout(HeightFor(20), kStep);
  EXPECT_FALSE(m.FlashTick(true)) << "already visible";
  EXPECT_TRUE(m.FlashTick(false));
  EXPECT_FALSE(m.At(0).visible);
  EXPECT_TRUE(m.FlashTick(true));
  // Leaves the line hidden on purpose, so that the next checks prove EndFlash() brings it back.
  m.FlashTick(false);
  m.EndFlash();
  EXPECT_TRUE(m.At(0).visible);
  EXPECT_FALSE(m.At(0).flash);
  EXPECT_FALSE(m.FlashTick(false));
}

TEST(LineMemoModel, FullLogKeepsItsNewestLines) {
  LineMemoModel m;
  for (int i = 0; i < 9950; ++i) m.Append(std::to_string(i), static_cast<TColor>(i), false);
  EXPECT_EQ(m.Count(), 9950u);
  m.Append("new", clRed, true);
  // The append that finds 9950 lines drops the oldest 5001, numbers 0 to 5000. The 4949 left and
  // the new one make 4950, and indexes held from before no longer fit.
  ASSERT_EQ(m.Count(), 4950u);
  EXPECT_EQ(m.At(0).text, "5001");
  EXPECT_EQ(m.At(0).colour, 5001);
  EXPECT_EQ(m.At(4948).text, "9949");
  EXPECT_EQ(m.At(4949).text, "new");
  EXPECT_TRUE(m.At(4949).flash);
  // It keeps going the same way.
  for (int i = 0; i < 5000; ++i) m.Append("x", clBlack, false);
  EXPECT_EQ(m.Count(), 9950u);
  m.Append("y", clBlack, false);
  EXPECT_EQ(m.Count(), 4950u);
}

TEST(LineMemoModel, ScrollBarOnlyWhenTheLogOverflowsThePage) {
  LineMemoModel m;
  for (int i = 0; i < 3; ++i) m.Append("l", clBlack, false);
  m.Layout(HeightFor(20), kStep);
  EXPECT_EQ(m.LinesPerPage(), 20);
  EXPECT_FALSE(m.Scroll().shown);
  EXPECT_EQ(m.FirstVisible(), 0u);

  for (int i = 0; i < 97; ++i) {
    m.Append("l", clBlack, false);
    m.Layout(HeightFor(20), kStep);
    EXPECT_EQ(m.FirstVisible(), m.LastTop()) << "the view ends on the newest line";
  }
  auto s = m.Scroll();
  EXPECT_TRUE(s.shown);
  EXPECT_EQ(s.min, 0);
  EXPECT_EQ(s.max, 99);
  EXPECT_EQ(s.page, 20);
  // With 100 lines and 20 to a page the last top is 100 - 20 = 80. The range runs to the last
  // index, 99, so pos + page - 1 reaches max exactly at the end.
  EXPECT_EQ(s.pos, 80);
}

TEST(LineMemoModel, ScrollingStopsAtBothEnds) {
  LineMemoModel m;
  for (int i = 0; i < 100; ++i) m.Append("l", clBlack, false);
  m.Layout(HeightFor(20), kStep);
  EXPECT_FALSE(m.MoveScrollY(5));
  EXPECT_TRUE(m.MoveScrollY(-30));
  EXPECT_EQ(m.FirstVisible(), 50u);
  EXPECT_TRUE(m.MoveScrollY(-100));
  EXPECT_EQ(m.FirstVisible(), 0u);
  // The target is limited to 80 and the call still returns true, because the view moved there from
  // 0.
  EXPECT_TRUE(m.SetScrollY(1000));
  EXPECT_EQ(m.FirstVisible(), 80u);
  // A taller view shrinks the last top; the view moves half a page above it.
  m.Layout(HeightFor(90), kStep);
  EXPECT_EQ(m.LastTop(), 10u);
  // The last top is now 100 - 90 = 10. Half a page above it would be 10 - 45 = -35, which is
  // limited to 0.
  EXPECT_EQ(m.FirstVisible(), 0u);
}

TEST(LineMemoModel, BlinkingOnlyOnThePage) {
  LineMemoModel m;
  m.Append("old", clBlack, false);
  for (int i = 0; i < 50; ++i) m.Append("l", clBlack, false);
  m.Edit(0, "old", clBlack, true);
  m.Layout(HeightFor(10), kStep);
  EXPECT_FALSE(m.FlashTick(false)) << "line 0 is scrolled away";
  m.SetScrollY(0);
  EXPECT_TRUE(m.FlashTick(false));
}

TEST(LineMemoModel, EditOutsideTheLogIsRefused) {
  LineMemoModel m;
  EXPECT_FALSE(m.EditLast("x", clBlack, false));
  EXPECT_FALSE(m.Edit(0, "x", clBlack, false));
  m.Append("a", clBlack, false);
  EXPECT_TRUE(m.EditLast("b", clRed, true));
  EXPECT_EQ(m.At(0).text, "b");
  EXPECT_EQ(m.At(0).colour, clRed);
  EXPECT_FALSE(m.Edit(1, "x", clBlack, false));
  m.Clear();
  EXPECT_EQ(m.Count(), 0u);
}

// A line wider than the page takes as many rows as its breaker gives: the view scrolls by rows and
// ends on the newest line's last row, an edited line's rows are replaced where they stand, and a
// line's rows blink together.
TEST(LineMemoModel, AWideLineTakesSeveralRows) {
  LineMemoModel m;
  // Rows of at most four characters.
  m.SetRowBreaker([](const std::string& text) {
    // Empty text gives no rows at all here, so the later edit to an empty line shows that the
    // model itself supplies the one row.
    std::vector<std::string> rows;
    for (std::size_t at = 0; at < text.size(); at += 4) rows.push_back(text.substr(at, 4));
    return rows;
  });
  m.Append("one", clBlack, false);
  m.Append("twelve chars", clRed, true);
  m.Layout(HeightFor(2), kStep);
  ASSERT_EQ(m.Count(), 2u);
  // One row for "one" and three for the 12 characters: "twel", "ve c", "hars".
  ASSERT_EQ(m.RowCount(), 4u);
  EXPECT_EQ(m.RowAt(1).text, "twel");
  EXPECT_EQ(m.RowAt(3).text, "hars");
  EXPECT_EQ(m.RowAt(3).line, 1u);
  EXPECT_EQ(m.FirstVisible(), 2u) << "the page ends on the newest line's last row";
  EXPECT_EQ(m.Scroll().max, 3);

  m.SetScrollY(1);
  EXPECT_TRUE(m.FlashTick(false));
  // The page shows rows 1 and 2 only, yet visibility is kept per line, so row 3 is hidden with
  // them.
  EXPECT_FALSE(m.At(1).visible) << "the rows of a line blink as one";

  ASSERT_TRUE(m.Edit(0, "a longer one", clBlack, false));
  ASSERT_EQ(m.RowCount(), 6u);
  EXPECT_EQ(m.RowAt(2).text, " one");
  // The edited line now takes rows 0 to 2, so the following line starts at row 3 instead of 1.
  EXPECT_EQ(m.RowAt(3).line, 1u);
  ASSERT_TRUE(m.Edit(0, "", clBlack, false));
  EXPECT_EQ(m.RowCount(), 4u) << "an empty line keeps one row";

  // A narrower page breaks every line again.
  m.SetRowBreaker([](const std::string& text) {
    std::vector<std::string> rows;
    for (std::size_t at = 0; at < text.size(); at += 6) rows.push_back(text.substr(at, 6));
    return rows;
  });
  // At six characters a row "twelve chars" needs two rows, and the empty line keeps its one.
  EXPECT_EQ(m.RowCount(), 3u);
}

}  // namespace
}  // namespace fb
