/*
 * Exercises an INI store that parses bytes, answers lookups, takes edits and serializes back. Most
 * tests build the file text in memory, and the round-trip ones pass Serialize output through Parse
 * again, so reading and writing rules must agree. Value and WriteString handle raw bytes, while
 * ReadText and WriteText take UTF-8 and store GBK where GBK has the characters. Only the last test
 * touches the disk.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "base/ini_file.h"
#include "base/testing/test_folder.h"
#include "base/text.h"

namespace fb {
namespace {

// EXPECT_TRUE is used because ASSERT_TRUE cannot stand in a function that returns a value; a
// failed conversion marks the test as failed and the run goes on.
std::string Gbk(const char* utf8) {
  std::string out;
  EXPECT_TRUE(Utf8ToGbk(utf8, out));
  return out;
}

// An expected nullopt means the key is not found, which differs from "", a key that is there with
// an empty value.
struct ReadCase {
  const char* what;
  std::string file, section, key;
  std::optional<std::string> expected;
};

// Lookups stop at the first matching section: with [S] A=1 followed by [S] B=3, asking for B finds
// nothing. Case folding has to step over whole GBK characters, because a trail byte may have the
// value of an ASCII letter or of a bracket.
TEST(IniFile, ReadingRules) {
  const ReadCase cases[] = {
      {"plain", "[Chip]\r\nChipName=AT27C010\r\n", "Chip", "ChipName", "AT27C010"},
      {"names without regard to case", "[chip]\nCHIPNAME=x\n", "Chip", "chipName", "x"},
      {"first key wins", "[S]\nK=1\nK=2\n", "S", "K", "1"},
      {"first section wins", "[S]\nA=1\n[s]\nA=2\n", "S", "A", "1"},
      {"a later duplicate section is not searched", "[S]\nA=1\n[S]\nB=3\n", "S", "B", std::nullopt},
      {"blanks and tabs trimmed", "  [ S ]  \n \t K \t=  v w \t\n", "S", "K", "v w"},
      {"double quotes stripped", "[S]\nK=\"  v  \"\n", "S", "K", "  v  "},
      {"single quotes stripped", "[S]\nK='x'\n", "S", "K", "x"},
      {"mismatched quotes kept", "[S]\nK=\"x'\n", "S", "K", "\"x'"},
      {"a lone quote kept", "[S]\nK=\"\n", "S", "K", "\""},
      {"empty value", "[S]\nK=\n", "S", "K", ""},
      {"value with an equals sign", "[S]\nK=a=b\n", "S", "K", "a=b"},
      {"comment line", "[S]\n;K=1\n", "S", "K", std::nullopt},
      {"key before any section", "K=1\n[S]\n", "S", "K", std::nullopt},
      {"line without equals sign", "[S]\nK\n", "S", "K", std::nullopt},
      {"no line end at the end", "[S]\r\nA=1\r\nK=2", "S", "K", "2"},
      {"missing section", "[S]\nK=1\n", "T", "K", std::nullopt},
      {"GBK names", "[" + Gbk("芯片") + "]\n" + Gbk("名称") + "=1\n", Gbk("芯片"), Gbk("名称"), "1"},
      // 0x81 0x41 and 0x81 0x61 are two different characters, not one letter in two cases.
      {"GBK trail bytes exact", "[\x81\x41]\nK=1\n", "\x81\x61", "K", std::nullopt},
      {"ASCII after a GBK character", "[\x81\x41x]\nK=1\n", "\x81\x41X", "k", "1"},
      {"closing bracket as a trail byte", "[\x81\x5D]\nK=1\n", "\x81\x5D", "K", "1"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    IniFile ini = IniFile::Parse(c.file);
    EXPECT_EQ(ini.Value(c.section, c.key), c.expected);
  }
}

// The default -99 marks each refused value, and no accepted case equals it. The twenty-digit
// number is refused because it exceeds the 64-bit range, rather than being clamped or wrapped.
TEST(IniFile, IntegersNeedTheWholeValueToBeANumber) {
  const std::pair<const char*, std::int64_t> cases[] = {
      {"12", 12},       {"-3", -3},   {"+7", 7},        {" 42 ", 42},
      {"\"5\"", 5},     {"0", 0},     {"8388607", 8388607},
      {"12abc", -99},   {"", -99},    {"0x10", -99},    {"1.5", -99},
      {"+-5", -99},     {"-", -99},   {"+", -99},       {"1 2", -99},
      {"99999999999999999999", -99},
  };
  for (auto [value, expected] : cases) {
    SCOPED_TRACE(value);
    // The value passes through the parser first, so blanks and a matching pair of quotes are gone
    // before the number is read: " 42 " gives 42, but "1 2" keeps its inner blank and fails.
    IniFile ini = IniFile::Parse(std::string("[S]\nK=") + value + "\n");
    EXPECT_EQ(ini.ReadInteger("S", "K", -99), expected);
  }
  // The defaults for On and Off are the opposite of the expected results, so falling back to them
  // would fail. Bad holds no number and therefore takes its default, true.
  IniFile ini = IniFile::Parse("[S]\nOn=2\nOff=0\nBad=yes\n");
  EXPECT_TRUE(ini.ReadBool("S", "On", false));
  EXPECT_FALSE(ini.ReadBool("S", "Off", true));
  EXPECT_TRUE(ini.ReadBool("S", "Bad", true));
  EXPECT_FALSE(ini.ReadBool("S", "Missing", false));
  EXPECT_EQ(ini.ReadString("S", "Missing", "dflt"), "dflt");
}

// The second Windows key is written after the Chip section exists, yet it must join the first
// Windows section instead of opening another at the end.
TEST(IniFile, WritingFromEmptyAppendsInOrderWithCrLf) {
  IniFile ini;
  EXPECT_TRUE(ini.WriteBool("Windows", "pnlLeftDragV", true));
  EXPECT_TRUE(ini.WriteText("Chip", "ChipName", "AT27C010"));
  EXPECT_TRUE(ini.WriteBool("Windows", "pnlBottomDragV", false));
  EXPECT_TRUE(ini.WriteInteger("NAND", "EndAdr", 8388607));
  EXPECT_EQ(ini.Serialize(),
            "[Windows]\r\npnlLeftDragV=1\r\npnlBottomDragV=0\r\n"
            "[Chip]\r\nChipName=AT27C010\r\n[NAND]\r\nEndAdr=8388607\r\n");
}

// Both "a" and "A" reach the first section, [A]; the later [a] keeps its single key. The rewritten
// line loses the blanks around its equals sign, so "x = 1" becomes "x=5".
TEST(IniFile, RewritingKeepsTheOtherLines) {
  IniFile ini = IniFile::Parse("; settings\r\n[A]\r\nx = 1\r\n; note\r\n\r\n[B]\r\ny=2\r\n[a]\r\nz=9\r\n");
  EXPECT_TRUE(ini.WriteInteger("a", "X", 5));  // in place, with the file's spelling
  EXPECT_TRUE(ini.WriteInteger("A", "w", 3));  // after the section's last key
  EXPECT_TRUE(ini.WriteInteger("C", "q", 1));  // a new section at the end
  EXPECT_EQ(ini.Serialize(),
            "; settings\r\n[A]\r\nx=5\r\nw=3\r\n; note\r\n\r\n[B]\r\ny=2\r\n[a]\r\nz=9\r\n[C]\r\nq=1\r\n");
  // The list shows sections as the file has them, so "A" and "a" both appear although lookups
  // treat them as one name.
  EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"A", "B", "a", "C"}));
}

TEST(IniFile, RefusesWhatCouldNotBeReadBack) {
  IniFile ini = IniFile::Parse("[S]\r\nK=1\r\n");
  // Taken before the refused writes, to prove at the end that none of them changed anything.
  const std::string before = ini.Serialize();
  EXPECT_FALSE(ini.WriteString("S", "K", "two\r\nlines"));
  EXPECT_FALSE(ini.WriteString("S", "K", "cr\r"));
  EXPECT_FALSE(ini.WriteString("S", "K", "lf\n"));
  // The explicit length 5 carries the NUL and the x after it; without it the string would end at
  // "nul".
  EXPECT_FALSE(ini.WriteString("S", "K", std::string("nul\0x", 5)));
  // Each of these keys would read back as something else: "a=b" would split at its equals sign,
  // outer blanks would be trimmed, ";k" would become a comment and "[k" would look like a section
  // header.
  for (const char* key : {"", "a=b", " k", "k ", ";k", "[k", "k\nj"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(ini.WriteString("S", key, "v"));
  }
  for (const char* section : {"", "a]b", " s", "s\r"}) {
    SCOPED_TRACE(section);
    EXPECT_FALSE(ini.WriteString(section, "K", "v"));
  }
  EXPECT_FALSE(ini.WriteText("S", "K", "\xC3( not UTF-8"));
  EXPECT_EQ(ini.Serialize(), before);
  // A bracket that is the trail byte of a GBK character is part of the name.
  EXPECT_TRUE(ini.WriteString("\x81\x5D", "K", "v"));
  EXPECT_EQ(IniFile::Parse(ini.Serialize()).Value("\x81\x5D", "K"), "v");
}

// A text GBK holds is written as GBK wrote it; one with letters GBK lacks (a German or Spanish
// folder, Hangul, an emoji, a rare Chinese name) is kept too, and both read back as written.
TEST(IniFile, EveryTextIsKeptAndGbkTextsStayGbk) {
  struct Case {
    const char* text;
    const char* gbk;  // the bytes GBK gives it; null: GBK has no form
  } cases[] = {{"宏晶 STC", "\xBA\xEA\xBE\xA7 STC"},
               {"/home/u/Straße ñ ç ø Ü/motor.hex", nullptr},
               {"한국어 폴더", nullptr},
               {"\xF0\x9F\x98\x80 launch", nullptr},
               {"刘䶮的工程", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    IniFile ini;
    ASSERT_TRUE(ini.WriteText("S", "K", c.text));
    const IniFile back = IniFile::Parse(ini.Serialize());
    EXPECT_EQ(back.ReadText("S", "K", "default"), c.text);
    // Where GBK has no form, only the round trip is checked, not the bytes chosen to store it.
    if (c.gbk) {
      EXPECT_EQ(back.Value("S", "K"), c.gbk);
    }
  }
  // What an older file holds as GBK reads as before, the one-byte euro sign included.
  EXPECT_EQ(IniFile::Parse("[S]\nK=\xB1\xE0\xB3\xCC \x80\n").ReadText("S", "K", ""), "编程 €");
}

// Reading trims blanks and strips one matching pair of quotes, so a value such as "  lead" or one
// already in quotes would be altered if it were written bare.
TEST(IniFile, ValuesComeBackAsWritten) {
  for (const char* value : {"  lead", "trail\t", "\"quoted\"", "'q'", "plain \"mid\" text", "",
                            "\"", "a=b;c", "[x]"}) {
    SCOPED_TRACE(value);
    IniFile ini;
    ASSERT_TRUE(ini.WriteString("S", "K", value));
    EXPECT_EQ(IniFile::Parse(ini.Serialize()).Value("S", "K"), value);
  }
}

TEST(IniFile, GbkTextRoundTrip) {
  IniFile ini;
  ASSERT_TRUE(ini.WriteText("Chip", "ChipName", "芯片编程器 V2"));
  const std::string bytes = ini.Serialize();
  EXPECT_NE(bytes.find(Gbk("芯片编程器 V2")), std::string::npos) << "stored as GBK";
  EXPECT_EQ(bytes.find("芯片"), std::string::npos) << "not as UTF-8";
  IniFile back = IniFile::Parse(bytes);
  EXPECT_EQ(back.ReadText("Chip", "ChipName", ""), "芯片编程器 V2");
  // Bytes that are not GBK give the default.
  IniFile bad = IniFile::Parse("[S]\nK=\xD0\n");
  EXPECT_EQ(bad.ReadText("S", "K", "dflt"), "dflt");
}

TEST(IniFile, SaveAndLoad) {
  auto folder = testing::FreshTestFolder("ini");
  IniFile ini;
  ASSERT_TRUE(ini.WriteText("Chip", "Manufactory", "宏晶"));
  std::string error;
  ASSERT_TRUE(ini.Save(folder / "Option.ini", &error)) << error;
  IniFile back;
  ASSERT_TRUE(back.Load(folder / "Option.ini"));
  EXPECT_EQ(back.Serialize(), ini.Serialize());
  EXPECT_EQ(std::filesystem::directory_iterator(folder)->path().filename(), "Option.ini")
      << "no temporary file left";

  // The object still holds the sections of the earlier load; a failed load must clear them, not
  // leave old settings in place.
  EXPECT_FALSE(back.Load(folder / "missing.ini", &error));
  EXPECT_TRUE(back.Sections().empty());
  EXPECT_FALSE(ini.Save(folder / "no" / "such" / "folder.ini", &error));
  EXPECT_FALSE(error.empty());

  {
    // The inner block closes the stream, so all bytes are written before Load runs. The eight
    // leading bytes put the file just over the limit.
    std::ofstream big(folder / "big.ini", std::ios::binary);
    big << "[S]\nK=1\n" << std::string(IniFile::kMaxFileBytes, ';');
  }
  EXPECT_FALSE(back.Load(folder / "big.ini", &error));
  // K=1 stands at the very start, so a load that kept the part within the limit would find it.
  EXPECT_FALSE(back.Value("S", "K"));
}

}  // namespace
}  // namespace fb
