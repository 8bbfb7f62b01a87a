/*
 * Checks the built-in Chinese resources through the public calls: texts by id, the main menu and
 * the language pairs. Language and pair flag belong to the process, so what one test leaves behind
 * the next one sees.
 */
#include "platform/polyglotte/polyglotte.h"

#include <gtest/gtest.h>

#include <cstring>

namespace fb::polyglotte {
namespace {

TEST(PolyglotteTest, StringsCutOnCharacterBoundaries) {
  ASSERT_EQ(SetResourceMan(0, ""), 1);
  const std::string full = ResString(0, 61524);
  ASSERT_EQ(full, "导入文件成功!");
  // Each Chinese character is three bytes; a buffer that splits one keeps the whole ones only.
  struct Case {
    // The size includes the NUL. The text has 19 bytes, six characters of three and a "!": size 5
    // leaves room for 4 bytes and keeps one character, size 19 loses just the "!".
    int size;
    std::size_t kept;
  } cases[] = {{512, full.size()}, {1, 0}, {3, 0}, {4, 3}, {5, 3}, {7, 6}, {19, 18}, {20, 19}};
  for (const Case& c : cases) {
    char buffer[512];
    // With this filling a missing NUL would show as trailing x's.
    std::memset(buffer, 'x', sizeof buffer);
    ASSERT_EQ(LoadResString(0, buffer, c.size, 61524), 1);
    EXPECT_EQ(std::string(buffer), full.substr(0, c.kept)) << c.size;
  }
  char buffer[8] = "keep";
  EXPECT_EQ(LoadResString(0, buffer, sizeof buffer, 61448), 0);
  EXPECT_STREQ(buffer, "keep");
  EXPECT_EQ(LoadResString(0, nullptr, 10, 61524), 0);
  EXPECT_NE(ResString(0, 61449).find("Vaultdesk"), std::string::npos);
  // The text itself ends in a backslash and a double quote.
  EXPECT_EQ(ResString(0, 61450), "确实要删除\\\"");
}

TEST(PolyglotteTest, MainMenuAndPairs) {
  std::vector<MenuItem> menu;
  EXPECT_EQ(LoadResMenu(0, menu, 999), 0);
  ASSERT_EQ(LoadResMenu(0, menu, kMainMenu), 1);
  ASSERT_EQ(menu.size(), 5u);
  EXPECT_EQ(menu[1].text, "编辑(&E)");
  EXPECT_EQ(menu[1].items[0].id, 32772);
  EXPECT_EQ(menu[0].items[2].id, 0);  // separator before Exit
  EXPECT_FALSE(PairEnglish());
  EXPECT_STREQ(PickText("中", "en"), "中");
  // The flag outlives the test, so it is set back to its start value below.
  SetPairEnglish(true);
  EXPECT_STREQ(PickText("中", "en"), "en");
  SetPairEnglish(false);
}

}  // namespace
}  // namespace fb::polyglotte
