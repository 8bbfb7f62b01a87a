/*
 * Checks the parts of an explorer-style side bar that need no window: section heights and
 * positions, the grouped list with its scrolling, and text wrapping. The list tests add lines
 * under titled items, then look at the flat sequence of rows and at how many are hidden above and
 * below a given height. Wrapping is tested with stand-alone measuring and breaking functions, so
 * the expected results depend on no font.
 */
#include "fusebay/controls/explore_model.h"

#include <gtest/gtest.h>

namespace fb {
namespace {

TEST(ExploreFit, SectionHeights) {
  struct Case {
    const char* name;
    std::vector<ExploreSectionFit> sections;
    int bar;
    // The heights fit 27 pixels plus 18 for each line: ten lines give 207, and five give 117,
    // which is raised to 120. Shrinking goes in steps of 18 and may end below that minimum: 207 -
    // 5 * 18 = 117.
    std::vector<int> heights;
  } cases[] = {
      {"5 lines are raised to the minimum", {{true, 5}}, 568, {120}},
      {"10 lines", {{true, 10}}, 568, {207}},
      {"collapsed counts 27", {{false, 10}, {true, 0}}, 568, {27, 120}},
      {"first section gives way until the surplus is positive",
       {{true, 10}, {true, 10}, {true, 10}}, 568, {117, 207, 207}},
      {"a section stops at or below 120, the next one goes on", {{true, 6}, {true, 10}}, 300, {117, 153}},
      {"nothing to give", {{true, 1}, {true, 1}}, 100, {120, 120}},
  };
  for (const auto& c : cases) EXPECT_EQ(FitExploreSections(c.sections, c.bar), c.heights) << c.name;
}

TEST(ExploreFit, SectionTopsLeaveTwelvePixelGaps) {
  // Each top is the previous top plus that section's height plus 12: 12 + 120 + 12 = 144, then 144
  // + 120 + 12 = 276.
  EXPECT_EQ(ExploreSectionTops(std::vector<int>{120, 120, 120}), (std::vector<int>{12, 144, 276}));
  EXPECT_EQ(ExploreSectionTops(std::vector<int>{19, 207}), (std::vector<int>{12, 43}));
}

TEST(ExploreList, AddingLines) {
  ExploreListModel list;
  ASSERT_TRUE(list.SetItems(2));
  EXPECT_TRUE(list.AddString("Name", "first", 0, 100)) << "the first call brings the title";
  EXPECT_TRUE(list.AddString("Name", "second", 0, 100));
  EXPECT_FALSE(list.AddString("Other", "third", 0, 100)) << "a different title";
  EXPECT_FALSE(list.AddString("Name", "x", 2, 100)) << "no such item";
  EXPECT_FALSE(list.AddString("Name", "x", -1, 100));
  EXPECT_TRUE(list.AddString("Two", "a", 1, 100));
  // The five rows are the title "Name", its two lines, the title "Two" and its one line; the
  // refused calls added nothing.
  ASSERT_EQ(list.LineCount(), 5);
  bool title = false;
  EXPECT_EQ(list.Line(0, title), "Name");
  EXPECT_TRUE(title);
  EXPECT_EQ(list.Line(2, title), "second");
  EXPECT_FALSE(title);
  EXPECT_EQ(list.Line(3, title), "Two");
  EXPECT_TRUE(title);
  // An index past the last row yields empty text.
  EXPECT_EQ(list.Line(5, title), "");

  list.SetStyle(elText);
  EXPECT_FALSE(list.AddString("Two", "b", 1, 100)) << "text style takes no items";
}

// A line too long for the list shows in several rows, the rest under the first; a title breaks
// only as the breaker says (here never), and a new width breaks every line again.
TEST(ExploreList, LongLinesBreakIntoContinuingRows) {
  ExploreListModel list;
  ASSERT_TRUE(list.SetItems(2));
  // The breaker captures this by reference, so a new value takes effect only once the lines are
  // broken again.
  std::size_t room = 10;  // characters a row holds
  list.SetLineBreaker(
      [&room](const std::string& line, bool title) {
        if (title) return std::vector<std::string>{line};
        std::vector<std::string> parts;
        for (std::size_t at = 0; at < line.size(); at += room) parts.push_back(line.substr(at, room));
        return parts;
      },
      100);
  ASSERT_TRUE(list.AddString("A title longer than a row", "Lock mode=No protection", 1, 100));
  // Rows follow the item number, not the order of adding: item 0 is filled last but is listed
  // first.
  ASSERT_TRUE(list.AddString("Short", "short", 0, 100));
  auto rows = [&list] {
    std::vector<std::string> out;
    for (int k = 0; k < list.LineCount(); ++k) {
      bool title = false;
      std::string text = list.Line(k, title);
      out.push_back((title ? "#" : list.Continues(k) ? "+" : "") + text);
    }
    return out;
  };
  // At ten characters a row, the 23-character line splits into 10, 10 and 3. At twelve it needs
  // only two rows, 12 and 11.
  EXPECT_EQ(rows(), (std::vector<std::string>{"#Short", "short", "#A title longer than a row", "Lock mode=",
                                              "+No protect", "+ion"}));
  EXPECT_EQ(list.DownCnt(), 1) << "five rows shown of six";
  room = 12;
  list.Rebreak(100);
  EXPECT_EQ(rows(), (std::vector<std::string>{"#Short", "short", "#A title longer than a row", "Lock mode=No",
                                              "+ protection"}));
  EXPECT_EQ(list.DownCnt(), 0);
  // Scrolled to the end, a list that needs fewer rows keeps something in view.
  const int shown = 2 * ExploreListModel::kLineHeight;
  list.Rebreak(shown);
  while (list.DownCnt() > 0) list.ScrollDown();
  // Without a breaker each line takes one row again, leaving two titles and two lines. The old
  // scroll position has to be pulled back so that the view is not empty.
  list.SetLineBreaker(nullptr, shown);
  EXPECT_EQ(list.LineCount(), 4);
  EXPECT_LT(list.UpCnt(), list.ShownEnd(shown));
}

TEST(ExploreList, ItemCountsAreBounded) {
  ExploreListModel list;
  EXPECT_TRUE(list.SetItems(63));
  EXPECT_FALSE(list.SetItems(64));
  EXPECT_FALSE(list.SetItems(-1));
  EXPECT_EQ(list.Items(), 63) << "a refused count changes nothing";
}

TEST(ExploreList, ScrollsOneLineAtATime) {
  ExploreListModel list;
  ASSERT_TRUE(list.SetItems(1));
  // Nine lines and the title they share make ten rows, so five stay hidden below a 100-pixel view.
  for (int i = 0; i < 9; ++i) list.AddString("T", "line", 0, 100);
  ASSERT_EQ(list.LineCount(), 10);
  EXPECT_EQ(list.DownCnt(), 5) << "100 pixels show 5 lines";
  EXPECT_EQ(list.ShownEnd(100), 5);
  for (int i = 0; i < 5; ++i) list.ScrollDown();
  EXPECT_EQ(list.UpCnt(), 5);
  EXPECT_EQ(list.DownCnt(), 0);
  EXPECT_EQ(list.ShownEnd(100), 10);
  list.ScrollDown();
  EXPECT_EQ(list.UpCnt(), 5) << "nothing left below";
  list.ScrollUp();
  EXPECT_EQ(list.UpCnt(), 4);
  EXPECT_EQ(list.DownCnt(), 1);
  list.Fit(200);
  EXPECT_EQ(list.DownCnt(), 0) << "a taller list shows the rest";
  // Setting the same item count again still resets the list and its scroll position.
  ASSERT_TRUE(list.SetItems(1));
  EXPECT_EQ(list.UpCnt(), 0) << "new items start at the top";
}

TEST(ExploreText, BreaksAtBlanksLineFeedsAndDoubleByteCharacters) {
  // Single-byte characters 6 pixels wide, double-byte ones 12.
  auto measure = [](std::string_view s) {
    int w = 0;
    // The widths are counted on UTF-8 bytes: a lead byte carries the whole 12 pixels and
    // continuation bytes add 0, so a three-byte character is counted once.
    for (unsigned char c : s) w += c < 0x80 ? 6 : (c >= 0xC0 ? 12 : 0);
    return w;
  };
  using Lines = std::vector<std::string>;
  // A line may fill the width exactly: "alpha beta" is 10 characters of 6 pixels, which is 60.
  EXPECT_EQ(BreakExploreText("alpha beta gamma", 60, measure), (Lines{"alpha beta", "gamma"}));
  // The carriage return before a line feed is dropped, and an empty line between two feeds is
  // kept.
  EXPECT_EQ(BreakExploreText("one\ntwo\r\n\nthree", 60, measure), (Lines{"one", "two", "", "three"}));
  EXPECT_EQ(BreakExploreText("工程配置信息", 36, measure), (Lines{"工程配", "置信息"}));
  // "ab工" measures 24, and another double-byte character would make 36, over the limit of 30.
  EXPECT_EQ(BreakExploreText("ab工程", 30, measure), (Lines{"ab工", "程"}));
  // Never inside a word: one wider than a line is a line of its own, whatever stands around it.
  EXPECT_EQ(BreakExploreText("abcdefghij", 24, measure), (Lines{"abcdefghij"})) << "long word";
  EXPECT_EQ(BreakExploreText("Lock: 0x0000000000000000 set", 60, measure),
            (Lines{"Lock:", "0x0000000000000000", "set"}));
  // A break is allowed next to a double-byte character without a blank, so the 108-pixel word
  // stands alone between its neighbours.
  EXPECT_EQ(BreakExploreText("工0x0000000000000000程", 60, measure), (Lines{"工", "0x0000000000000000", "程"}));
  EXPECT_EQ(BreakExploreText("ab   cd", 24, measure), (Lines{"ab", "cd"})) << "blanks end a line";
  EXPECT_EQ(BreakExploreText("", 24, measure), (Lines{""}));
}

}  // namespace
}  // namespace fb
