/*
 * Checks the message catalogue, the language files that replace its texts, and the functions that
 * choose a wording from it. The active language is state shared by the whole process:
 * LoadLanguageFile switches it, UseBuiltInLanguage returns to Chinese, and Msg, Txt, ZoneName,
 * AdapterName and SystemReason all answer from it. The fixture restores the built-in language
 * after each of its tests. The remaining tests cover the choice of start language from the
 * environment and the mapping from error codes to messages.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/atomic_file.h"
#include "base/system_reason.h"
#include "base/paths.h"

namespace fb {
namespace {

namespace fs = std::filesystem;

// The tests that use this need the program folder to hold the real English file, since it is not
// written by them.
fs::path EnglishFile() { return ProgramFolder() / "Lang" / "ENU.lng"; }

// Tests may leave any language active; TearDown resets it, so the next test starts from the
// Chinese texts whatever the order.
class MessagesTest : public ::testing::Test {
 protected:
  void TearDown() override { UseBuiltInLanguage(); }

  // The process id keeps parallel test processes apart. Within one process every call overwrites
  // the same file, so a test must load one content before writing the next. The temporary stream
  // closes at the end of its statement, which puts the content on disk before the path is
  // returned.
  fs::path WriteLanguage(const std::string& content) {
    fs::path p = fs::temp_directory_path() / ("fb_lang_" + std::to_string(::getpid()) + ".lng");
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
};

// The first three identifiers stand apart, and from index 3 they run without a gap from 65312.
// With the last at 65535 that gives index 226, so the catalogue has 227 entries. Adding or moving
// an entry breaks this arithmetic.
TEST_F(MessagesTest, CatalogueHasItsIdentifiersInOrder) {
  const MsgId* ids = AllMsgIds();
  EXPECT_EQ(ids[0], S_NANDFLASH_INFO1);
  EXPECT_EQ(ids[0], 65296);
  EXPECT_EQ(ids[2], S_Lcid);
  EXPECT_EQ(ids[2], 65298);
  EXPECT_EQ(ids[3], 65312);
  EXPECT_EQ(ids[kMessageCount - 1], S_ChipName);
  EXPECT_EQ(ids[kMessageCount - 1], 65535);
  for (int i = 3; i < kMessageCount; ++i) EXPECT_EQ(ids[i], 65312 + (i - 3));
  std::set<std::string_view> names;
  for (int i = 0; i < kMessageCount; ++i) {
    // A repeated name makes insert report false; names must be unique for the lookup back from
    // name to identifier to work.
    ASSERT_TRUE(names.insert(MsgName(ids[i])).second);
    EXPECT_EQ(MsgByName(MsgName(ids[i])), ids[i]);
  }
  EXPECT_EQ(MsgById(65300), "");  // unassigned identifier
  EXPECT_FALSE(MsgByName("S_NoSuchEntry"));
}

// Msg and MsgById must reach the same catalogue, one by constant and the other by plain number.
// The loop then makes sure that no entry lacks a built-in text.
TEST_F(MessagesTest, BuiltInTextsAreChinese) {
  EXPECT_EQ(Msg(S_elUnkown), "未知错误.");
  EXPECT_EQ(MsgById(65416), "上电失败");
  EXPECT_EQ(Msg(S_elID), "芯片ID不符");
  EXPECT_EQ(Msg(S_HintBar_Ero), "出错");
  EXPECT_EQ(Msg(S_Lcid), "67");
  for (int i = 0; i < kMessageCount; ++i) EXPECT_FALSE(Msg(AllMsgIds()[i]).empty()) << i;
}

// The language code selects the folder: 67 gives CHS and 69 gives ENU. Going back to the built-in
// language must switch the folder back as well.
TEST_F(MessagesTest, EnglishFileResolvesEveryEntryAndSwitchesTheConfigFolder) {
  EXPECT_EQ(LanguageCode(), 67);
  EXPECT_EQ(ConfigFolderForLanguage(), "Cfg\\CHS\\");
  std::string error;
  ASSERT_TRUE(LoadLanguageFile(EnglishFile(), &error)) << error;
  EXPECT_EQ(LanguageCode(), 69);
  EXPECT_EQ(ConfigFolderForLanguage(), "Cfg\\ENU\\");
  for (int i = 0; i < kMessageCount; ++i) {
    MsgId id = AllMsgIds()[i];
    EXPECT_FALSE(Msg(id).empty()) << MsgName(id);
    // 0xE4 leads the UTF-8 form of U+4000 to U+4FFF, a range that holds many common Chinese
    // characters.
    EXPECT_EQ(Msg(id).find("\xE4"), std::string::npos) << MsgName(id);  // no CJK left behind
  }
  for (int i = 0; i < kTextCount; ++i) {
    const auto id = static_cast<TextId>(i);
    EXPECT_FALSE(Txt(id).empty()) << TxtName(id);
    // A first byte below 0x80 is ASCII, so a text that still begins with a Chinese character fails
    // here.
    EXPECT_LT(static_cast<unsigned char>(Txt(id)[0]), 0x80) << TxtName(id);
  }
  // The arguments fill the text in order, first the range and then the zone.
  EXPECT_EQ(Txt(T_SnRangeOutsideZone, {"10-20", "Code"}), "The serial-number range 10-20 does not lie inside Code.");
  // The 46 characters include the closing CR and LF, so the line end must arrive as real control
  // characters, not as escapes.
  EXPECT_EQ(Txt(T_ChecksumQuestion).substr(0, 46), "The checksum of the file is wrong! Continue?\r\n");
  UseBuiltInLanguage();
  EXPECT_EQ(ConfigFolderForLanguage(), "Cfg\\CHS\\");
}

TEST_F(MessagesTest, OtherLanguageMarkGivesNoConfigFolder) {
  // Two entries are enough for a file to load; completeness is not a condition. The code 1041 is
  // neither 67 nor 69, hence the empty folder.
  ASSERT_TRUE(LoadLanguageFile(WriteLanguage("S_Lcid=1041\nS_Hint=Note\n")));
  EXPECT_EQ(ConfigFolderForLanguage(), "");
  EXPECT_EQ(Msg(S_Hint), "Note");
  EXPECT_EQ(Msg(S_elRead), "");  // missing in the active language: empty, not the default
}

TEST_F(MessagesTest, LanguageFileTextKeepsSpacesAndEscapes) {
  // One content covers several rules: a byte order mark and a # line are skipped, and both CR LF
  // and LF end a line. Only the first equals sign separates, so the one in "c=d" stays in the
  // text, as do the blanks around "Time:".
  ASSERT_TRUE(LoadLanguageFile(WriteLanguage("\xEF\xBB\xBF# c\r\nS_Time= Time: \r\nS_Hint=a\\nb\\\\c=d\n")));
  EXPECT_EQ(Msg(S_Time), " Time: ");
  EXPECT_EQ(Msg(S_Hint), "a\nb\\c=d");
}

TEST_F(MessagesTest, BadLanguageFilesAreRefusedAndTheLanguageStays) {
  const char* bad[] = {
      "S_Hint\n",              // no '='
      "S_Nothing=x\n",         // unknown entry
      "S_Hint=a\\q\n",         // unknown escape
      "S_Hint=trailing\\\n",   // escape at the end
      "S_Hint=\xC3\x28\n",     // invalid UTF-8
      "S_Hint=\xED\xA0\x80\n", // encoded surrogate
  };
  // The error string is new in each round, so the message has to come from this very load. The
  // hint must still be the built-in one, which shows that a refused file replaces nothing.
  for (const char* content : bad) {
    std::string error;
    EXPECT_FALSE(LoadLanguageFile(WriteLanguage(content), &error)) << content;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Msg(S_Hint), "提示");
  }
  EXPECT_FALSE(LoadLanguageFile("/nonexistent/file.lng"));
}

TEST_F(MessagesTest, ZoneNamesOfTheCatalogueShowInTheActiveLanguage) {
  struct Row {
    const char* catalogue;
    const char* english;
  } rows[] = {{"代码区", "Code"},       {"数一区", "Data 1"}, {"数二区", "Data 2"},
              {"配置区", "Config"},     {"数据区", "Data"},   {"熔丝区", "Fuses"},
              {"ISP区", "ISP"},         {"附加熔丝", "Extra Fuses"}, {"加密位", "Lock Bits"},
              // A name the program has no text for shows as the catalogue writes it.
              {"主存储区", "主存储区"}, {"Flash", "Flash"}, {"", ""}};
  // In the built-in language every name comes back unchanged, known or not, so this loop has to
  // run before the English file is loaded.
  for (const Row& r : rows) EXPECT_EQ(ZoneName(r.catalogue), r.catalogue);
  ASSERT_TRUE(LoadLanguageFile(EnglishFile()));
  for (const Row& r : rows) EXPECT_EQ(ZoneName(r.catalogue), r.english) << r.catalogue;
  UseBuiltInLanguage();
  EXPECT_EQ(ZoneName("代码区"), "代码区");
}

// Only the full pattern is translated: a package name, then 转DIP40适配器. "PLCC44" in front gives
// "PLCC44 to DIP40 adapter", while a row lacking the package, the target or the closing word is
// returned as it is.
TEST_F(MessagesTest, AdapterNamesOfTheCatalogueShowInTheActiveLanguage) {
  struct Row {
    const char* catalogue;
    const char* english;
  } rows[] = {{"PLCC44转DIP40适配器", "PLCC44 to DIP40 adapter"},
              {"TQFP44转DIP40适配器", "TQFP44 to DIP40 adapter"},
              // Names of another form show as the catalogue writes them.
              {"转DIP40适配器", "转DIP40适配器"}, {"PLCC44转适配器", "PLCC44转适配器"},
              {"PLCC44转DIP40", "PLCC44转DIP40"}, {"IDC10_ICP24", "IDC10_ICP24"}, {"", ""}};
  for (const Row& r : rows) EXPECT_EQ(AdapterName(r.catalogue), r.catalogue);
  ASSERT_TRUE(LoadLanguageFile(EnglishFile()));
  for (const Row& r : rows) EXPECT_EQ(AdapterName(r.catalogue), r.english) << r.catalogue;
  UseBuiltInLanguage();
}

// A file that cannot be written says the system's reason in the program's language, whatever the
// system's locale speaks; a reason the program has no text for is the system's.
TEST_F(MessagesTest, TheSystemsReasonsFollowTheProgramsLanguage) {
  // The folder in this path is never created here, so writing below it fails with ENOENT.
  const fs::path missing = fs::temp_directory_path() / ("fb_no_folder_" + std::to_string(::getpid())) / "x.ini";
  struct Case {
    bool english;
    int err;
    const char* said;
  } cases[] = {{false, ENOENT, "没有这个文件或文件夹"}, {true, ENOENT, "No such file or folder"},
               {false, ENOSPC, "磁盘空间不足"},       {true, EROFS, "The file system is read-only"},
               {false, ENAMETOOLONG, "文件名太长"},   {true, EACCES, "Permission denied"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    // The rows alternate between languages, so each sets its own instead of relying on the one
    // before.
    if (c.english) {
      ASSERT_TRUE(LoadLanguageFile(EnglishFile()));
    } else {
      UseBuiltInLanguage();
    }
    EXPECT_EQ(SystemReason(c.err), c.said);
    std::string error;
    // Only ENOENT is provoked by a real write; the other codes are checked through SystemReason
    // alone.
    if (c.err == ENOENT) {
      EXPECT_FALSE(WriteFileAtomically(missing, reinterpret_cast<const std::uint8_t*>("x"), 1, &error));
      EXPECT_NE(std::string::npos, error.find(c.said)) << error;
    }
  }
  // ENOTSOCK stands for the codes without a text in the catalogue, where the system's own wording
  // is passed through.
  EXPECT_EQ(SystemReason(ENOTSOCK), std::string(std::strerror(ENOTSOCK)));
}

// "en" counts only when the name ends there or goes on with "_", "." or "@". So "eng" is not
// English, and neither is "EN_US", as the comparison minds case.
TEST(StartLanguage, EnglishLocalesStartInEnglishAndEveryOtherInChinese) {
  struct Row {
    const char* locale;
    bool english;
  } rows[] = {{"en", true},          {"en_US.UTF-8", true}, {"en_GB", true},       {"en@euro", true},
              {"en.UTF-8", true},    {"zh_CN.UTF-8", false}, {"zh_TW", false},     {"de_DE.UTF-8", false},
              {"C", false},          {"C.UTF-8", false},    {"POSIX", false},      {"", false},
              {"eng", false},        {"EN_US", false}};
  for (const Row& r : rows) EXPECT_EQ(LocaleIsEnglish(r.locale), r.english) << r.locale;
}

TEST(StartLanguage, TheFirstLocaleVariableThatIsSetDecides) {
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  };
  // The values are copied into strings because a later setenv may invalidate what getenv returned.
  // Unset and empty are kept apart so that each variable can be restored exactly.
  std::vector<Saved> saved;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
  }
  struct Row {
    const char *all, *messages, *lang;  // null: unset
    const char* found;
  } rows[] = {{"en_US.UTF-8", "zh_CN.UTF-8", "zh_CN.UTF-8", "en_US.UTF-8"},
              {nullptr, "zh_CN.UTF-8", "en_US.UTF-8", "zh_CN.UTF-8"},
              {"", "", "en_GB", "en_GB"},  // an empty variable counts as unset
              {nullptr, nullptr, nullptr, ""}};
  for (const Row& r : rows) {
    for (auto [name, value] : {std::pair{"LC_ALL", r.all}, {"LC_MESSAGES", r.messages}, {"LANG", r.lang}})
      value ? ::setenv(name, value, 1) : ::unsetenv(name);
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so the restoring step below
    // is still reached.
    EXPECT_EQ(EnvironmentLocale(), r.found);
  }
  for (const Saved& s : saved) s.value ? ::setenv(s.name, s.value->c_str(), 1) : ::unsetenv(s.name);
}

// The load dialog has its own wording just for 0x92001 to 0x92005 and says S_CannotLoad for the
// rest. The reporter falls back to S_elHaveEro, as the unknown codes 0x12345 and -1 show. Several
// codes may share one message, such as 0x91018 to 0x91020 in the table.
TEST(ErrorWording, ReporterAndLoadDialogWordEveryCode) {
  struct Row {
    ErrorCode code;
    MsgId reporter;
    MsgId loadDialog;
  };
  const Row rows[] = {
      {0x90001, S_elHaveEro, S_CannotLoad},      {0x90002, S_elHaveEro, S_CannotLoad},
      {0x90003, S_elHaveEro, S_CannotLoad},      {0x90004, S_elHaveEro, S_CannotLoad},
      {0x90005, S_elHaveEro, S_CannotLoad},      {0x91001, S_elUnkown, S_CannotLoad},
      {0x91002, S_elUserCancel, S_CannotLoad},   {0x91003, S_elCommunication, S_CannotLoad},
      {0x91004, S_elPowerOn, S_CannotLoad},      {0x91005, S_elPowerOff, S_CannotLoad},
      {0x91006, S_elRead, S_CannotLoad},         {0x91007, S_elProgram, S_CannotLoad},
      {0x91008, S_elBlank, S_CannotLoad},        {0x91009, S_elVerify, S_CannotLoad},
      {0x9100A, S_elErase, S_CannotLoad},        {0x9100B, S_elID, S_CannotLoad},
      {0x9100C, S_elProtect, S_CannotLoad},      {0x9100D, S_elUnProtect, S_CannotLoad},
      {0x9100E, S_elOrder, S_CannotLoad},        {0x9100F, S_elHaveEro, S_CannotLoad},
      {0x91010, S_elHaveEro, S_CannotLoad},      {0x91011, S_elHaveEro, S_CannotLoad},
      {0x91012, S_elHaveEro, S_CannotLoad},      {0x91013, S_elHaveEro, S_CannotLoad},
      {0x91014, S_elContact1, S_CannotLoad},     {0x91015, S_elNoChip, S_CannotLoad},
      {0x91016, S_elChipPosition, S_CannotLoad}, {0x91017, S_elChipPosition, S_CannotLoad},
      {0x91018, S_elPinsMoreOrLess, S_CannotLoad}, {0x91019, S_elPinsMoreOrLess, S_CannotLoad},
      {0x91020, S_elPinsMoreOrLess, S_CannotLoad}, {0x91021, S_SN_EroBeforePro, S_CannotLoad},
      {0x91022, S_SN_EroAfterPro, S_CannotLoad}, {0x91023, S_elChipProtected, S_CannotLoad},
      {0x91024, S_elHaveEro, S_CannotLoad},      {0x91025, S_elHaveEro, S_CannotLoad},
      {0x92000, S_elUnkownDevice, S_CannotLoad}, {0x92001, S_elHaveEro, S_LoadInvalideChar},
      {0x92002, S_elHaveEro, S_HexloaderNotExist}, {0x92003, S_elHaveEro, S_HexloaderZero},
      {0x92004, S_elHaveEro, S_LoadAllocEro},    {0x92005, S_elCheckSum, S_LoadCheckSumEro},
      {0x92006, S_elHaveEro, S_CannotLoad},      {0x12345, S_elHaveEro, S_CannotLoad},
      {-1, S_elHaveEro, S_CannotLoad},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ReporterMessage(r.code), r.reporter) << std::hex << r.code;
    EXPECT_EQ(LoadDialogMessage(r.code), r.loadDialog) << std::hex << r.code;
  }
}

}  // namespace
}  // namespace fb
