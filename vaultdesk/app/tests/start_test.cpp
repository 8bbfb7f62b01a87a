/*
 * Holds the start functions to exact results: argument lists come from a table of cases, file
 * handling runs in fresh test folders, and the refusal texts are compared word for word in both
 * languages. The language tests read the shipped files of the program folder, so they need a
 * complete one. Locale variables and the chosen texts belong to the whole process; the test that
 * changes the variables puts them back, and those that switch the texts end on Chinese.
 */
#include "vaultdesk/app/start.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "base/messages.h"
#include "base/paths.h"
#include "base/testing/test_folder.h"

namespace fb::vault {
namespace {

using HandoverMedium = handover::Medium;

// One command line and what must come of it. In a refused row only args and ok count, since the
// test returns before it compares the rest. The name becomes part of the test's name, so it must
// be unique and hold only letters, digits or underscores.
struct LineCase {
  const char* name;
  std::vector<std::string> args;
  bool ok;
  std::optional<HandoverMedium> medium;
  std::string file;
  std::string language;
};

class StartLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(StartLine, ReadsEachArgumentWhole) {
  const LineCase& c = GetParam();
  StartArguments a = ParseStartArguments(c.args);
  // Fatal on a mismatch, so the fields of a wrongly refused line are not compared; the parser's
  // own message is printed instead.
  ASSERT_EQ(a.ok, c.ok) << a.error;
  if (!c.ok) {
    EXPECT_FALSE(a.error.empty());
    return;
  }
  EXPECT_EQ(a.request.medium, c.medium);
  EXPECT_EQ(a.request.file, c.file);
  EXPECT_EQ(a.request.language, c.language);
}

// The refused rows fail at different points. "SimStateValueMissing" is caught while the option is
// read and "OldLine" at its first argument, as unknown; "MediumWithoutFile" and "ValueMissing"
// pass the loop and are turned down by the hand-over parser. In "SlashHashInPath" the trailing
// blank belongs to the path and must survive.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartLine,
    ::testing::Values(
        LineCase{"Nothing", {}, true, std::nullopt, "", ""},
        LineCase{"ViewButton", {"--lang", "english"}, true, std::nullopt, "", "english"},
        LineCase{"Flash", {"--medium", "FLASH", "--file", "/run/u/a.qv4", "--lang", "chinese"},
                 true, HandoverMedium::Flash, "/run/u/a.qv4", "chinese"},
        LineCase{"CardInAnyOrder", {"--lang", "english", "--file", "/x/b.qv4", "--medium", "CF"},
                 true, HandoverMedium::Card, "/x/b.qv4", "english"},
        // Markers of the old whole-line form inside a path are ordinary characters.
        LineCase{"SlashLInPath", {"--medium", "CF", "--file", "/home/u/Lab/L /L x/p.qv4"},
                 true, HandoverMedium::Card, "/home/u/Lab/L /L x/p.qv4", ""},
        LineCase{"SlashHashInPath", {"--medium", "FLASH", "--file", "/tmp/a /#b/c.qv4 "},
                 true, HandoverMedium::Flash, "/tmp/a /#b/c.qv4 ", ""},
        LineCase{"LinkOptionsApart", {"--sim-state", "/s", "--link=sim", "--lang", "english"},
                 true, std::nullopt, "", "english"},
        LineCase{"MediumWithoutFile", {"--medium", "FLASH"}, false, std::nullopt, "", ""},
        LineCase{"FileWithoutMedium", {"--file", "/a.qv4"}, false, std::nullopt, "", ""},
        LineCase{"OtherMedium", {"--medium", "USB", "--file", "/a.qv4"}, false, std::nullopt, "", ""},
        LineCase{"ValueMissing", {"--medium", "CF", "--file"}, false, std::nullopt, "", ""},
        LineCase{"SimStateValueMissing", {"--sim-state"}, false, std::nullopt, "", ""},
        LineCase{"OldLine", {"/#FLASH/#/tmp/a.qv4", "/Lchinese"}, false, std::nullopt, "", ""},
        LineCase{"Unknown", {"--format-all"}, false, std::nullopt, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartArgumentsTest, KeepsProgramOptions) {
  StartArguments a =
      ParseStartArguments({"--sim-state", "/s t", "--link=usb", "--screenshot=/o/v.png", "--help"});
  ASSERT_TRUE(a.ok) << a.error;
  // The two-argument spelling comes out joined and the joined one unchanged, in the order given.
  EXPECT_EQ(a.linkArgs, (std::vector<std::string>{"--sim-state=/s t", "--link=usb"}));
  EXPECT_EQ(a.screenshot, "/o/v.png");
  // Help does not cut the parse short: the line is read to its end and must be right as a whole.
  // main looks at ok before help, so a wrong argument beside --help is still reported.
  EXPECT_TRUE(a.help);
}

// The steps build on each other: each file written stays for the checks after it, so their order
// matters.
TEST(StartLanguageTest, ConfigThenCommandLineThenSystemLanguage) {
  auto folder = fb::testing::FreshTestFolder("lang");
  // No files: the command line, else English.
  EXPECT_EQ(StartLanguage(folder, "chinese", "0804"), "chinese");
  EXPECT_EQ(StartLanguage(folder, "", "0804"), "English");
  // Written with CRLF line ends; the next check would fail if the carriage return stayed in the
  // value.
  std::ofstream(folder / "Language.DLL") << "[Language]\r\n0804=Chinese\r\n0409=English\r\n";
  EXPECT_EQ(StartLanguage(folder, "", "0804"), "Chinese");
  // A key the file does not list falls back to the built-in "English".
  EXPECT_EQ(StartLanguage(folder, "", "0407"), "English");
  std::ofstream(folder / "Config.ini") << "[Language]\nbLanguage=english\n";
  // Command line and system language both say Chinese here, so "english" can only have come from
  // Config.ini.
  EXPECT_EQ(StartLanguage(folder, "chinese", "0804"), "english");
  // Opening the stream again empties the file, so the earlier value is gone. With "0409" the
  // system language would give "English", so the expected "chinese" shows that the command line is
  // asked next.
  std::ofstream(folder / "Config.ini") << "[Language]\nbLanguage=\n";
  EXPECT_EQ(StartLanguage(folder, "chinese", "0409"), "chinese");
}

TEST(StartLanguageTest, NamesAndLocales) {
  EXPECT_TRUE(IsChineseLanguage("Chinese"));
  EXPECT_TRUE(IsChineseLanguage("CHINESE"));
  // The name is not trimmed: a trailing blank makes it another name, and so English.
  EXPECT_FALSE(IsChineseLanguage("chinese "));
  EXPECT_FALSE(IsChineseLanguage(""));
  // English locales key English, every other one Chinese, as Fusebay starts.
  for (const char* english : {"en_US.UTF-8", "en_GB.UTF-8@euro", "en"}) EXPECT_EQ(LanguageIdOfLocale(english), "0409");
  for (const char* other : {"zh_CN.UTF-8", "zh_TW", "C", "C.UTF-8", "POSIX", "de_DE.UTF-8", ""})
    EXPECT_EQ(LanguageIdOfLocale(other), "0804") << other;
}

// Started on their own, both programs open in the environment's language: English for an English
// locale, Chinese for any other; Vaultdesk by its shipped Language.DLL (main() of each program
// decides by these calls). Vaultdesk's command line and Config.ini still come first.
TEST(StartLanguageTest, BothProgramsStartInTheEnvironmentsLanguage) {
  const char* home = std::getenv("FUSEBAY_HOME");
  // Stops before the environment is touched; a null pointer must not become a path below.
  ASSERT_NE(home, nullptr);
  // Holds copies, because setenv may invalidate what getenv returned. An empty optional marks a
  // variable that was not set, as distinct from one set to nothing.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  struct Row {
    const char* locale;
    bool english;
  } rows[] = {{"C.UTF-8", false}, {"en_US.UTF-8", true}, {"zh_CN.UTF-8", false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.locale);
    ::setenv("LC_ALL", r.locale, 1);
    const bool fusebay = LocaleIsEnglish(EnvironmentLocale());
    // The empty command line leaves the choice to the locale. For "C.UTF-8" the key is "0804", for
    // which the shipped file names Chinese, so the row expects english to be false.
    const std::string vaultdesk = StartLanguage(home, "", LanguageIdOfLocale(EnvironmentLocale()));
    EXPECT_EQ(fusebay, r.english);
    EXPECT_EQ(!IsChineseLanguage(vaultdesk), r.english) << vaultdesk;
    // The command line asks for the opposite of the environment's language, so a match shows that
    // it wins. This holds only while the program folder's Config.ini sets no bLanguage.
    EXPECT_EQ(StartLanguage(home, r.english ? "chinese" : "english", LanguageIdOfLocale(EnvironmentLocale())),
              r.english ? "chinese" : "english");
  }
  // Nothing in the loop above is fatal, so the variables are restored even when a check failed;
  // those not set before are removed again.
  for (const auto& [name, value] : saved) value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
}

TEST(HandoverFileTest, ReadsOnlyARegularFileDirectlyInThePrivateFolder) {
  auto root = fb::testing::FreshTestFolder("handover");
  auto priv = root / "private";
  std::filesystem::create_directories(priv / "sub");
  auto write = [](const std::filesystem::path& p) { std::ofstream(p) << "image"; };
  write(priv / "good.qv4");
  write(priv / "sub" / "deep.qv4");
  write(root / "outside.qv4");
  // The target is an ordinary file, so only a check that does not follow links can refuse this
  // one.
  std::filesystem::create_symlink(root / "outside.qv4", priv / "link.qv4");
  // Opening a FIFO for reading blocks until a writer comes, so the refusal has to fall before the
  // file is opened.
  ASSERT_EQ(::mkfifo((priv / "fifo").c_str(), 0600), 0);

  // The paths below fail for different reasons: "deep.qv4" and "outside.qv4" have the wrong
  // parent, "sub/../good.qv4" is not normalized, "none.qv4" does not exist, and the link, the FIFO
  // and "sub" are in the right place but are no regular files.
  std::vector<std::uint8_t> bytes;
  std::string error;
  // Refused: nothing read, nothing deleted.
  for (const auto& p : {priv / "sub" / "deep.qv4", root / "outside.qv4", priv / "link.qv4",
                        priv / "fifo", priv / "sub" / ".." / "good.qv4", priv / "none.qv4", priv / "sub"}) {
    // Emptied each round, so that a message left by the path before cannot pass for this one's.
    error.clear();
    EXPECT_FALSE(ReadHandoverImage(p, priv, bytes, &error)) << p;
    EXPECT_FALSE(error.empty()) << p;
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(DiscardHandoverFile(p, priv)) << p;
  }
  // "good.qv4" is in the list because the refused "sub/../good.qv4" names the same file.
  for (const auto& p : {priv / "sub" / "deep.qv4", root / "outside.qv4", priv / "fifo", priv / "good.qv4"})
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(p))) << p;
  EXPECT_TRUE(std::filesystem::is_symlink(priv / "link.qv4"));

  // Read, it stays until the project is stored or the person told; then it goes.
  ASSERT_TRUE(ReadHandoverImage(priv / "good.qv4", priv, bytes, &error)) << error;
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "image");
  EXPECT_TRUE(std::filesystem::exists(priv / "good.qv4"));
  EXPECT_TRUE(DiscardHandoverFile(priv / "good.qv4", priv));
  EXPECT_FALSE(std::filesystem::exists(priv / "good.qv4"));

  // Deleting does not depend on an earlier read.
  write(priv / "unused.qv4");
  EXPECT_TRUE(DiscardHandoverFile(priv / "unused.qv4", priv));
  EXPECT_FALSE(std::filesystem::exists(priv / "unused.qv4"));
}

TEST(TempFolderTest, RemovesRegularFilesOnly) {
  auto root = fb::testing::FreshTestFolder("temp");
  auto temp = root / "temp";
  std::filesystem::create_directories(temp / "keep");
  std::ofstream(temp / "a.qv4") << "x";
  std::ofstream(temp / "b") << "y";
  std::ofstream(root / "precious") << "z";
  std::ofstream(temp / "keep" / "inner") << "w";
  std::filesystem::create_symlink(root / "precious", temp / "link");
  // Only "a.qv4" and "b" count: "keep" is a folder, "inner" lies below it, and "link" is skipped
  // although it leads to a regular file.
  EXPECT_EQ(CleanTempFolder(temp), 2);
  EXPECT_FALSE(std::filesystem::exists(temp / "a.qv4"));
  EXPECT_TRUE(std::filesystem::exists(temp / "keep" / "inner"));
  EXPECT_TRUE(std::filesystem::is_symlink(temp / "link"));
  EXPECT_TRUE(std::filesystem::exists(root / "precious"));
  // A folder that does not exist gives 0 and no exception.
  EXPECT_EQ(CleanTempFolder(root / "missing"), 0);
}

// A refused state folder of the simulated programmers in the start language, for each thing a
// folder is refused for, with the refused folder or file and what to do.
TEST(StateRefusal, IsSaidInTheStartLanguage) {
  using Kind = sim::StateRefusal::Kind;
  // The blank in the path shows that it goes into the text as it is, without quoting.
  const std::filesystem::path folder = "/home/someone/sim state";
  const struct {
    sim::StateRefusal refused;
    const char *zh, *en;
  } cases[] = {
      {{Kind::Folder, folder}, "模拟编程器的状态文件夹 /home/someone/sim state 不能使用: 它必须是您自己的文件夹, 其他用户不能写入。",
       "The simulated programmers' state folder /home/someone/sim state cannot be used: it must be a folder of your "
       "own that no other user can write to."},
      {{Kind::FolderNotMade, folder},
       "模拟编程器的状态文件夹 /home/someone/sim state 无法创建: 它所在的文件夹不能写入, 或路径中有同名文件。请用 --sim-state "
       "选择另一个文件夹。",
       "The simulated programmers' state folder /home/someone/sim state cannot be created: a folder on its path cannot "
       "be written to, or a file stands in its way. Choose another folder with --sim-state."},
      {{Kind::LockFile, folder / "unit1.lock"},
       "模拟编程器状态文件夹中的锁文件 /home/someone/sim state/unit1.lock 不能使用: 它必须是您自己的普通文件, 不能是链接。",
       "The lock file /home/someone/sim state/unit1.lock in the simulated programmers' state folder cannot be used: "
       "it must be a regular file of your own, not a link."},
      {{Kind::UnitFile, folder / "unit1.state"},
       "模拟编程器的状态文件 /home/someone/sim state/unit1.state 不能使用, 状态文件夹保持原样: 要让这台编程器重新开始, "
       "请删除 unit1.state。",
       "The simulated programmer's state file /home/someone/sim state/unit1.state cannot be used, and the state "
       "folder is left as it is: to start this programmer afresh, remove unit1.state."},
      // The box's own text says why, not only the details behind it.
      {{Kind::UnitFileTooLarge, folder / "unit1.state"},
       "内存不足, 无法读入模拟编程器的状态文件 /home/someone/sim state/unit1.state 所含的内容, 状态文件夹保持原样: "
       "请关闭其他程序后再试; 要让这台编程器重新开始, 请删除 unit1.state。",
       "There is not enough memory for what the simulated programmer's state file /home/someone/sim state/unit1.state "
       "holds, and the state folder is left as it is: close other programs and try again, or, to start this "
       "programmer afresh, remove unit1.state."},
  };
  for (const auto& c : cases) {
    // Fatal, because the comparison after it means nothing if the texts did not switch. Going back
    // and forth in each round also shows that either language can follow the other.
    ASSERT_TRUE(UseVaultdeskTexts(true, ProgramFolder()));
    EXPECT_EQ(StateRefusalText(c.refused), c.zh);
    ASSERT_TRUE(UseVaultdeskTexts(false, ProgramFolder()));
    EXPECT_EQ(StateRefusalText(c.refused), c.en);
  }
  (void)UseVaultdeskTexts(true, ProgramFolder());
}

// The shared file dialogs Vaultdesk opens speak the catalogue's words: English Vaultdesk has them
// in English.
TEST(VaultdeskTexts, TheCatalogueFollowsTheLanguage) {
  ASSERT_TRUE(UseVaultdeskTexts(false, ProgramFolder()));
  // UseVaultdeskTexts returns true even when the English catalogue was not loaded, so only a text
  // taken from it proves the switch.
  EXPECT_EQ(Msg(S_FileNotExist), "File does not exist!");
  ASSERT_TRUE(UseVaultdeskTexts(true, ProgramFolder()));
  EXPECT_EQ(Msg(S_FileNotExist), "文件不存在!");
}

}  // namespace
}  // namespace fb::vault
