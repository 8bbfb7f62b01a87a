/*
 * Tests a message history that shows one line at a time. Adding a line jumps to it, Up() and
 * Down() page through the history and return false at its ends, and the shown text and colour
 * follow. Blinking combines two things: a flag set by LastLineFlash() and whether the last line is
 * the one shown. The flag outlives paging and clearing.
 */
#include "fusebay/controls/status_line_model.h"

#include <gtest/gtest.h>

namespace fb {
namespace {

// Leaves the last line, "c", on show. The default colour has to be set before the first line is
// added, because clDefault is resolved at that moment.
StatusLineModel ThreeLines() {
  StatusLineModel m;
  m.SetDefaultColor(clBlack);
  m.AddString("a", clDefault);
  m.AddString("b", clRed);
  m.AddString("c", clBlue);
  return m;
}

TEST(StatusLineModel, AddShowsTheNewLineInItsColour) {
  StatusLineModel m;
  m.SetDefaultColor(clGreen);
  m.AddString("x", clDefault);
  m.SetDefaultColor(clNavy);  // later changes leave stored lines alone
  m.AddString("y", clRed);
  EXPECT_EQ(m.Display(), "y");
  EXPECT_EQ(m.StringColor(), clRed);
  EXPECT_EQ(m.Index(), 1u);
  ASSERT_TRUE(m.Up());
  EXPECT_EQ(m.Display(), "x");
  EXPECT_EQ(m.StringColor(), clGreen);
}

TEST(StatusLineModel, PagingStopsAtBothEnds) {
  StatusLineModel m = ThreeLines();
  EXPECT_FALSE(m.Down());
  EXPECT_EQ(m.Display(), "c");
  EXPECT_TRUE(m.Up());
  EXPECT_TRUE(m.Up());
  EXPECT_EQ(m.Display(), "a");
  EXPECT_EQ(m.StringColor(), clBlack);
  EXPECT_FALSE(m.Up());
  EXPECT_EQ(m.Index(), 0u);
  EXPECT_EQ(m.Display(), "a");
  EXPECT_TRUE(m.Down());
  EXPECT_EQ(m.Display(), "b");
  EXPECT_EQ(m.StringColor(), clRed);
}

TEST(StatusLineModel, LastLineBlinksOnlyWhileShown) {
  StatusLineModel m = ThreeLines();
  m.LastLineFlash(true);
  EXPECT_TRUE(m.Flash());
  m.AddString("d", clDefault);  // adding keeps blinking: the new line blinks
  EXPECT_TRUE(m.Flash());
  m.Up();
  EXPECT_FALSE(m.Flash());
  m.Down();  // back on the last line: blinking resumes
  EXPECT_TRUE(m.Flash());

  m.Up();
  // The flag is stored even though nothing blinks yet, and Down() brings it into effect.
  m.LastLineFlash(true);  // not on the last line: stays steady
  EXPECT_FALSE(m.Flash());
  m.Down();
  EXPECT_TRUE(m.Flash());
  m.LastLineFlash(false);
  EXPECT_FALSE(m.Flash());
}

TEST(StatusLineModel, EditReplacesTheLastLine) {
  StatusLineModel m = ThreeLines();
  m.Up();
  // The last line is replaced although "b" is on show. The display switches to the new text while
  // the index stays at 1, so Display() and At(Index()) differ until the next paging.
  m.EditString("C!", clRed);
  EXPECT_EQ(m.Count(), 3u);
  EXPECT_EQ(m.Index(), 1u) << "the shown index is not changed";
  EXPECT_EQ(m.Display(), "C!");
  EXPECT_EQ(m.At(2).text, "C!");
  EXPECT_EQ(m.At(2).colour, clRed);
}

TEST(StatusLineModel, ClearAndClearExceptFirst) {
  StatusLineModel m = ThreeLines();
  m.LastLineFlash(true);
  m.ClearExceptFirst();
  EXPECT_EQ(m.Count(), 1u);
  EXPECT_EQ(m.Display(), "a");
  // The one remaining line is also the last and the flag is still set, yet clearing stops the
  // blinking.
  EXPECT_FALSE(m.Flash());
  m.Clear();
  EXPECT_EQ(m.Count(), 0u);
  EXPECT_EQ(m.Display(), "");
  EXPECT_FALSE(m.Up());
  EXPECT_FALSE(m.Down());
  EXPECT_TRUE(m.LastLineFlashFlag()) << "the flag stays until set again";
}

TEST(StatusLineModel, EmptyHistoryIsSafe) {
  StatusLineModel m;
  m.ClearExceptFirst();
  EXPECT_EQ(m.Count(), 0u);
  m.LastLineFlash(true);
  EXPECT_FALSE(m.Flash());
  // With no line to replace, the text is added as the first one.
  m.EditString("first", clRed);
  ASSERT_EQ(m.Count(), 1u);
  EXPECT_EQ(m.Display(), "first");
  EXPECT_EQ(m.StringColor(), clRed);
}

TEST(StatusLineModel, HistoryIsBounded) {
  StatusLineModel m;
  // Ten lines more than fit push out the ten oldest, "0" to "9", so the first one kept is "10" and
  // the index stays on the last slot.
  for (std::size_t i = 0; i < StatusLineModel::kMaxLines + 10; ++i)
    m.AddString(std::to_string(i), static_cast<TColor>(i));
  EXPECT_EQ(m.Count(), StatusLineModel::kMaxLines);
  EXPECT_EQ(m.At(0).text, "10");
  EXPECT_EQ(m.At(0).colour, 10);
  EXPECT_EQ(m.Display(), std::to_string(StatusLineModel::kMaxLines + 9));
  EXPECT_EQ(m.Index(), StatusLineModel::kMaxLines - 1);
}

TEST(StatusLineModel, SplitCategory) {
  // These views own no text, so the string they refer to must outlive them, as the literals here
  // do.
  std::string_view category, message;
  EXPECT_TRUE(StatusLineModel::SplitCategory("出错| a|b", &category, &message));
  EXPECT_EQ(category, "出错");
  // The cut is at the first '|' only: the separator is dropped, while the space after it and any
  // later '|' stay in the message.
  EXPECT_EQ(message, " a|b");
  EXPECT_FALSE(StatusLineModel::SplitCategory("plain", &category, &message));
  // The variables still hold the first result, so this also shows that a text without a separator
  // resets the category.
  EXPECT_EQ(category, "");
  EXPECT_EQ(message, "plain");
}

}  // namespace
}  // namespace fb
