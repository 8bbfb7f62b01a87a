/*
 * Checks the XML language files in two ways: the shipped English file is held against the built-in
 * Chinese resources, and small faulty texts go straight to the parser. ParseLanguageFile and
 * LoadLanguageFile fill an object of the test's own, while SetResourceMan changes the language of
 * the whole process. The tests that switch it therefore go back to "" before they end. A failed
 * ASSERT returns at once and skips that switch, so later tests may then see the wrong language.
 */
#include "platform/polyglotte/language_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>

namespace fb::polyglotte {
namespace {

// Without FB_SOURCE_DIR the path is relative to the working directory, so the tests must then be
// started from the top of the source tree.
std::string SourceFile(const std::string& relative) {
  const char* src = std::getenv("FB_SOURCE_DIR");
  return std::string(src ? src : ".") + "/" + relative;
}

// Walks pop-ups recursively and leaves out id 0, which separators carry. The result is a set, so
// comparing two menus this way tells missing or extra commands but not a different order or
// nesting.
void CollectIds(const std::vector<MenuItem>& items, std::set<int>& ids) {
  for (const MenuItem& i : items) {
    if (i.id) ids.insert(i.id);
    CollectIds(i.items, ids);
  }
}

TEST(LanguageFileTest, ShippedEnglishFileGivesEveryIdAndTheSameMenu) {
  LanguageFile file;
  std::string error;
  ASSERT_TRUE(LoadLanguageFile(SourceFile("vaultdesk/data/Vaultdesk.xml"), file, &error)) << error;
  EXPECT_EQ(file.name, "English");
  for (int id : BuiltInStringIds()) {
    // Asked before the lookups below, because operator[] would add an empty entry for a missing
    // id.
    ASSERT_TRUE(file.strings.count(id)) << id;
    EXPECT_FALSE(file.strings[id].empty()) << id;
    // In UTF-8 a first byte of 0x80 or more belongs to a multi-byte character: "导" starts with
    // 0xE5, an English letter stays below 0x80.
    EXPECT_LT(static_cast<unsigned char>(file.strings[id][0]), 0x80) << id;  // English, not left Chinese
  }
  // LoadResMenu and LoadDlgTemplate serve the language in use, so the built-in one is selected
  // before its menu and dialogs are taken as the measure.
  ASSERT_EQ(SetResourceMan(0, ""), 1);
  std::vector<MenuItem> builtIn;
  ASSERT_EQ(LoadResMenu(0, builtIn, kMainMenu), 1);
  std::set<int> want, have;
  CollectIds(builtIn, want);
  CollectIds(file.menus[kMainMenu], have);
  EXPECT_EQ(have, want);
  // Every control of the built-in dialogs has its English text.
  for (int id : {kPasswordDialog, kAboutDialog}) {
    DlgTemplate chinese;
    ASSERT_EQ(LoadDlgTemplate(0, chinese, id), 1) << id;
    ASSERT_TRUE(file.dialogs.count(id)) << id;
    // Text gives an empty string for an absent control too, so this catches both a missing and an
    // untranslated one.
    for (const DlgControl& c : chinese.controls) EXPECT_FALSE(file.dialogs[id].Text(c.id).empty()) << id << "/" << c.id;
  }
}

TEST(LanguageFileTest, DialogsFollowTheLanguageAndFallBackToTheBuiltInOnes) {
  ASSERT_EQ(SetResourceMan(0, SourceFile("vaultdesk/data/Vaultdesk.xml")), 1);
  DlgTemplate dialog;
  ASSERT_EQ(LoadDlgTemplate(0, dialog, kPasswordDialog), 1);
  EXPECT_EQ(dialog.title, "Tip");
  EXPECT_EQ(dialog.Text(1002), "This file is protected, please enter the password");
  // An id that neither the file nor the built-in resources know: the fallback finds nothing
  // either.
  EXPECT_EQ(LoadDlgTemplate(0, dialog, 4242), 0);
  ASSERT_EQ(SetResourceMan(0, ""), 1);
  ASSERT_EQ(LoadDlgTemplate(0, dialog, kAboutDialog), 1);
  EXPECT_EQ(dialog.title, " Vaultdesk");
  EXPECT_EQ(dialog.Text(1010), "Vaultdesk 1.2");
}

TEST(LanguageFileTest, SwitchesTextsAndMenusAndBack) {
  ASSERT_EQ(SetResourceMan(0, SourceFile("vaultdesk/data/Vaultdesk.xml")), 1);
  EXPECT_EQ(ResString(0, 61524), "Import done!");
  std::vector<MenuItem> menu;
  ASSERT_EQ(LoadResMenu(0, menu, kMainMenu), 1);
  EXPECT_EQ(menu[1].items[0].text, "&Delete\tDel");
  // A missing file keeps the language in use.
  EXPECT_EQ(SetResourceMan(0, "/nonexistent/Vaultdesk.xml"), 0);
  EXPECT_EQ(ResString(0, 61524), "Import done!");
  ASSERT_EQ(SetResourceMan(0, ""), 1);
  EXPECT_EQ(ResString(0, 61524), "导入文件成功!");
}

TEST(LanguageFileTest, RefusesWhatIsNotOurForm) {
  // Each text breaks one rule of the form. The ids are int, so 99999999999 is beyond the
  // 2147483647 a 32-bit int holds, and "1x" must not pass as 1.
  struct Case {
    const char* name;
    std::string xml;
  } cases[] = {
      {"empty", ""},
      {"other root", "<strings/>"},
      {"unknown element", "<language><text id='1'>a</text></language>"},
      {"unknown attribute", "<language><string id='1' lang='en'>a</string></language>"},
      {"id not a number", "<language><string id='1x'>a</string></language>"},
      {"id zero", "<language><string id='0'>a</string></language>"},
      {"id missing", "<language><string>a</string></language>"},
      {"id too large", "<language><string id='99999999999'>a</string></language>"},
      {"string repeats", "<language><string id='5'>a</string><string id='5'>b</string></language>"},
      {"element in string", "<language><string id='5'>a<b/></string></language>"},
      {"menu item outside menu", "<language><item id='3' text='x'/></language>"},
      {"empty pop-up", "<language><menu id='128'><popup text='x'></popup></menu></language>"},
      {"too deep",
       "<language><menu id='1'><popup text='a'><popup text='b'><popup text='c'><popup text='d'>"
       "<item id='2' text='x'/></popup></popup></popup></popup></menu></language>"},
      {"entity declared",
       "<!DOCTYPE language [<!ENTITY a 'aaaa'>]><language><string id='1'>&a;</string></language>"},
      {"not closed", "<language><string id='1'>a</string>"},
      {"two roots", "<language/><language/>"},
      {"dialog repeats", "<language><dialog id='9' title='a'/><dialog id='9' title='b'/></language>"},
      {"control repeats",
       "<language><dialog id='9'><control id='1' text='a'/><control id='1' text='b'/></dialog></language>"},
      {"control outside dialog", "<language><control id='1' text='a'/></language>"},
      {"control without id", "<language><dialog id='9'><control text='a'/></dialog></language>"},
  };
  // Cases such as "string repeats" fail after a valid string was read; the empty map shows that a
  // refused parse hands out no partial result.
  for (const Case& c : cases) {
    LanguageFile file;
    std::string error;
    EXPECT_FALSE(ParseLanguageFile(c.xml, file, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_TRUE(file.strings.empty()) << c.name;
  }
  LanguageFile file;
  EXPECT_FALSE(ParseLanguageFile(std::string(kMaxLanguageFileBytes + 1, ' '), file));
  // The predefined entity &amp; is decoded, although a text that declares entities of its own is
  // refused above.
  EXPECT_TRUE(ParseLanguageFile("<language name='x'><string id='7'>a &amp; b</string></language>", file));
  EXPECT_EQ(file.strings[7], "a & b");
}

}  // namespace
}  // namespace fb::polyglotte
