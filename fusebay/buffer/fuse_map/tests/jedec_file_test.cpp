/*
 * Exercises the JEDEC reader and writer at three levels: ParseFuseMap on bare text with a 16-fuse
 * map, LoadJEDFile on files put byte by byte into a fresh folder, and FormatJedec and SaveJEDFile
 * by their exact output. The parser table judges the stop position, the fuses and the security
 * value together, because fields handled before a stop keep their effect. The file tests share a
 * fixture whose map counts change notifications, which tells a file refused outright from one that
 * was applied in part. One test also loads what the writer saved, which ties the two halves
 * together.
 */
#include "fusebay/buffer/fuse_map/jedec_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "fusebay/buffer/fuse_map/fuse_map.h"
#include "fusebay/buffer/fuse_map/tests/fuse_fixture.h"
#include "base/testing/test_folder.h"

namespace fb {
namespace {

using testing::FreshTestFolder;
using testing::kGal22v10;

// Binary mode and an explicit length keep control bytes, line ends and embedded zeros as given.
// The stream is a temporary, so it is closed, and its bytes flushed, before the reader opens the
// file.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Stream buffer iterators take raw bytes without skipping blanks. A file that cannot be opened
// comes back as an empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The first n fuses as "0"/"1" text.
std::string Fuses(const CFuseMap& map, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += map.Value(i) ? '1' : '0';
  return s;
}

// A map of 16 fuses.
struct SmallMap : CFuseMap {
  // 8 times 2 gives the 16 fuses. They start as 1, so a case that sets nothing expects sixteen
  // ones.
  SmallMap() { EXPECT_TRUE(SetBuffSize(std::vector<int>{8, 2, 0})); }
};

// Blanks are allowed after F and G and between the fuse digits, but not between L and its number.
// An L field writes its digits to consecutive fuses, and the first character that breaks a rule
// ends the parse.
TEST(JedecParserTest, FieldRules) {
  struct Case {
    const char* text;
    // Index of the character that stopped the parse. In "*L0 01x1*" it is 6, the x: fuses 0 and 1
    // are already written by then, and the 1 after the x is never reached.
    std::size_t stop;  // npos: the whole text
    const char* fuses;
    // -1 is the value set before the call, so it means that no G field delivered a digit.
    int security;
  } cases[] = {
      {"no asterisk at all", std::string::npos, "1111111111111111", -1},
      {"head*F0*L0004 1 1\n 0*G1*", std::string::npos, "0000110000000000", 1},
      {"*F 1*L0 0000*", std::string::npos, "0000111111111111", -1},
      {"*L 0 01*", 2, "1111111111111111", -1},
      {"*L0 01x1*", 6, "0111111111111111", -1},
      {"*L3*L5 0*", std::string::npos, "1111101111111111", -1},
      {"*L0 0", std::string::npos, "0111111111111111", -1},
      {"*L00014 000*", 10, "1111111111111100", -1},   // the third fuse would be fuse 16
      {"*L16 0*", 2, "1111111111111111", -1},          // a number at or past Size
      {"*L99999999999999999999 0*", 2, "1111111111111111", -1},
      {"*L1x 0*", 3, "1111111111111111", -1},
      {"*F2*", 2, "1111111111111111", -1},
      {"*Fx0*F0*", 2, "1111111111111111", -1},
      {"*G 0 junk*", std::string::npos, "1111111111111111", 0},
      {"*G*G2*", 4, "1111111111111111", -1},
      {"*C1A2f*C 00 L1 0*", std::string::npos, "1011111111111111", -1},  // a blank after C's digits starts a field
      {"*Cx*", 2, "1111111111111111", -1},
      {"*C12x*", 4, "1111111111111111", -1},
      {"*QP24*QF 5892 *Q F16*", std::string::npos, "1111111111111111", -1},
      {"*QP*", std::string::npos, "1111111111111111", -1},
      {"*QPx*", 3, "1111111111111111", -1},
      {"*QF12 3*", 6, "1111111111111111", -1},
      {"*QF12x*", 5, "1111111111111111", -1},
      {"*QV0 L7 0*", std::string::npos, "1111111111111111", -1},  // QV skipped with its field
      {"*QVL3 0*", std::string::npos, "1110111111111111", -1},    // the character after V is a field letter
      {"*N note L0 0*D x*l0 0*\x80*", std::string::npos, "1111111111111111", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SmallMap map;
    int security = -1;
    const std::string_view text = c.text;
    const std::size_t stop = jedec::ParseFuseMap(map, text, security);
    // npos stands for the text's own length, which saves counting characters in the table.
    EXPECT_EQ(c.stop == std::string::npos ? text.size() : c.stop, stop);
    EXPECT_EQ(c.fuses, Fuses(map, 16));
    EXPECT_EQ(c.security, security);
  }
}

// QF: the count of fuses the file was made for, handed out for the caller to compare with the
// chip's; the last one counts.
TEST(JedecParserTest, QfGivesTheFusesTheFileWasMadeFor) {
  // The long row of nines must come out as exactly 1 << 40, so an oversized count is held at a
  // ceiling. An empty QF field gives no count at all.
  struct Case {
    const char* text;
    std::optional<std::uint64_t> fuses;
  } cases[] = {
      {"*QP24*QF 5892 *L0 0*", 5892},
      {"*QF2194*QF5892*", 5892},
      {"*QP20*L0 0*", std::nullopt},
      {"*QF*", std::nullopt},
      {"*QF99999999999999999999*", std::uint64_t{1} << 40},  // past any chip, never wrapped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SmallMap map;
    int security = -1;
    std::optional<std::uint64_t> fuses = 7;  // a count from before never survives
    jedec::ParseFuseMap(map, c.text, security, &fuses);
    EXPECT_EQ(c.fuses, fuses);
  }
  // The same count must pass through LoadJEDFile. The file says 2194 while the map has 5892 fuses,
  // and the load still succeeds, since the mismatch is for the caller to judge.
  const auto folder = FreshTestFolder("jedec-qf");
  WriteFile(folder / "f.jed", "\x02*QF2194*L0 0*\x03");
  CFuseMap map;
  ASSERT_TRUE(map.SetBuffSize(kGal22v10));
  int security = -1;
  std::optional<std::uint64_t> fuses;
  EXPECT_TRUE(jedec::LoadJEDFile(map, folder / "f.jed", security, &fuses));
  EXPECT_EQ(std::optional<std::uint64_t>(2194), fuses);
  // The refused load must clear the 2194 left by the load before it, or a caller could take an old
  // count for this file's.
  map.SetReadOnly(true);
  EXPECT_FALSE(jedec::LoadJEDFile(map, folder / "f.jed", security, &fuses));
  EXPECT_EQ(std::nullopt, fuses) << "nothing read";
}

// Starts each test with a GAL22V10 map of 5892 fuses, numbered 0 to 5891, and an empty folder. The
// security value is carried from one Load to the next within a test.
class JedecFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(map.SetBuffSize(kGal22v10));
    // Counts notifications and leaves the arguments alone. The handler outlives later SetBuffSize
    // calls on the same map, which the tests below depend on.
    map.OnProtectedChange = [this](int, int, std::uint8_t&, bool&) { ++events; };
  }
  // Reuses one file name; opening it for writing drops the earlier content, so nothing of a longer
  // file before it remains.
  bool Load(const std::string& bytes) {
    WriteFile(folder / "in.jed", bytes);
    return jedec::LoadJEDFile(map, folder / "in.jed", security);
  }
  std::filesystem::path folder = FreshTestFolder("jedec");
  CFuseMap map;
  int events = 0;
  int security = -1;
};

TEST_F(JedecFileTest, ReaderAcceptsAndRefusesFiles) {
  // The 40000 blanks push the L field beyond 32 KiB. Fuse 5891 reads 1 after F0 only if that far
  // part of the file was parsed.
  const std::string fortyK = "\x02head*\nF0*\n" + std::string(40000, ' ') + "L5891 1*\n\x03";
  // Zero bytes are accepted as padding at the end of the text, but refused when more text or the
  // end mark follows them. With a start mark present, what counts is the part up to the end mark:
  // "L1 0" after \x03 leaves fuse 1 at 1.
  struct Case {
    std::string bytes;
    bool ok;
    // One notification for a load that reached the fields, even if it then stopped at a bad one;
    // none for a file refused beforehand.
    int events;
    std::int64_t zeroFuse;  // a fuse that must read 0 afterwards, or -1
    // For "*L4294967296 0*" this is fuse 0: the number is 2 to the power 32, so a 32-bit wrap
    // would clear that fuse.
    std::int64_t oneFuse;   // one that must read 1
  } cases[] = {
      {"header*F0*L0002 1*G1*", true, 1, 0, 2},
      {"*F0*L 0002 1*L5 1*", false, 1, 5, -1},  // fields before the stop stay written
      {"*L0 0*" + std::string(100, '\0'), true, 1, 0, 1},  // zero padding ends the text
      {std::string("*L0 0*\0*L1 0*\0", 14), false, 0, -1, 0},
      {"notes before\x02*L0 0\x03 * L1 0 trailing checksum 1234", true, 1, 0, 1},
      // After the end mark comes the transmission checksum, whatever its bytes; before it, text.
      {std::string("\x02*L0 0*L1 1*\x03" "\x12\0\x34\n", 17), true, 1, 0, 1},
      {std::string("\x02*L0 0*\0\x03", 9), false, 0, -1, 0},
      {std::string("a\0\x02*L0 0*\x03", 10), false, 0, -1, 0},
      // Cut short: the start mark without its end mark; nothing is taken.
      {"\x02*L0 0*L1 0*", false, 0, -1, 0},
      {fortyK, true, 1, 0, 5891},  // more than 32 KiB is read whole
      {"*L5892 0*", false, 1, -1, 5891},
      {"*L5891 01*", false, 1, 5891, -1},
      {"*L4294967296 0*", false, 1, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 40));
    // Setting the size again puts the fuses back to 1, so the F0 of an earlier case cannot leak
    // into the next one.
    ASSERT_TRUE(map.SetBuffSize(kGal22v10));
    events = 0;
    EXPECT_EQ(c.ok, Load(c.bytes));
    EXPECT_EQ(c.events, events);
    if (c.zeroFuse >= 0) {
      EXPECT_EQ(0, map.Value(c.zeroFuse));
    }
    if (c.oneFuse >= 0) {
      EXPECT_EQ(1, map.Value(c.oneFuse));
    }
  }
  // The 1 comes from G1 in the first case. The later files have no G field and must leave the
  // value as it was.
  EXPECT_EQ(1, security);
}

TEST_F(JedecFileTest, ReaderRefusesWhatItCannotRead) {
  EXPECT_FALSE(jedec::LoadJEDFile(map, folder / "missing.jed", security));
  EXPECT_FALSE(jedec::LoadJEDFile(map, folder, security)) << "a folder";
  // Blanks alone would parse without a stop, so the one byte over the limit is what gets this file
  // refused.
  WriteFile(folder / "big.jed", std::string(jedec::kMaxFileBytes + 1, ' '));
  EXPECT_FALSE(jedec::LoadJEDFile(map, folder / "big.jed", security));
  EXPECT_EQ(0, events);
}

TEST_F(JedecFileTest, ReadOnlyBlocksTheReaderProjectLockDoesNot) {
  // Typing fuse 0 gives it the colour that the last check looks for after a load has changed its
  // value.
  map.PutTyped(0, true);
  map.SetReadOnly(true);
  // Drops any notification from the typing above, so that the count belongs to the load alone.
  events = 0;
  EXPECT_FALSE(Load("*F0*"));
  EXPECT_EQ(0, events);
  EXPECT_EQ(1, map.Value(0));
  map.SetReadOnly(false);
  map.SetLocked(true);
  EXPECT_TRUE(Load("*F0*"));
  EXPECT_EQ(1, events);
  EXPECT_EQ(0, map.Value(0));
  map.SetLocked(false);
  EXPECT_EQ(clRed, map.DrawColour(0)) << "the reader changes values, never colours";
}

TEST_F(JedecFileTest, WriterBytesFor100Fuses) {
  ASSERT_TRUE(map.SetBuffSize(std::vector<int>{10, 10, 0}));
  // They go to fuses 97 to 99, the end of the last row, which therefore reads seventeen ones and
  // then 010.
  const std::uint8_t odd[3] = {0, 2, 0};  // a value other than 0 and 1 shows, and is written, as 1
  ASSERT_TRUE(map.SetBinData(97, 3, odd, false));
  // The fuse count and the pin count are taken from the caller: QF says 2194 although this map
  // holds 100 fuses.
  ASSERT_TRUE(jedec::SaveJEDFile(map, folder / "out.jed", "GAL16V8", "LATTICE", 2194, 20));
  // Rows hold 40 fuses, so 100 fuses make rows at 0, 40 and 80, the last with 20 digits.
  const std::string ones40(40, '1');
  const std::string expected = "\x02" "DD GAL16V8*\nDM LATTICE*\nQP20*\nQF002194*\nQV0*\nF0*\n"
                               "L000000 " + ones40 + "*\nL000040 " + ones40 + "*\nL000080 " +
                               std::string(17, '1') + "010*\n\x03";
  EXPECT_EQ(expected, ReadFile(folder / "out.jed"));
  // What the writer wrote reads back.
  CFuseMap back;
  ASSERT_TRUE(back.SetBuffSize(std::vector<int>{10, 10, 0}));
  // Starting from zeros, fuse 98 can read 1 only if the file's own row set it.
  back.FillValues(0);
  int g = -1;
  ASSERT_TRUE(jedec::LoadJEDFile(back, folder / "out.jed", g));
  EXPECT_EQ(1, back.Value(98));
  EXPECT_EQ(0, back.Value(99));
}

TEST_F(JedecFileTest, WriterWritesWholeNumbersAndCleanTexts) {
  // 1000 times 1001 gives 1001000 fuses. Rows are 40 apart, so L999960 is followed by L1000000:
  // six digits are a minimum width, not a limit.
  ASSERT_TRUE(map.SetBuffSize(std::vector<int>{1000, 1001, 0}));  // over a million fuses
  std::string bytes;
  // The asterisk and the two control bytes would end a field or the text, so they are dropped from
  // the name. "ABC" and 196 of the x's remain, which puts the limit at 199 bytes.
  ASSERT_TRUE(jedec::FormatJedec(map, "A*B\x02" "C\x03" + std::string(300, 'x'), "芯片厂", 1234567, 120, bytes));
  EXPECT_NE(std::string::npos, bytes.find("\nQP120*\nQF1234567*\n"));
  EXPECT_NE(std::string::npos, bytes.find("\nL999960 "));
  EXPECT_NE(std::string::npos, bytes.find("\nL1000000 "));
  EXPECT_EQ(0u, bytes.find("\x02" "DD ABC" + std::string(196, 'x') + "*\n"));
  EXPECT_NE(std::string::npos, bytes.find("DM \xD0\xBE\xC6\xAC\xB3\xA7*\n")) << "the maker in the code page";
  // A negative fuse count or pin count is refused, while the zeros further down are accepted.
  EXPECT_FALSE(jedec::FormatJedec(map, "", "", -1, 20, bytes));
  EXPECT_FALSE(jedec::FormatJedec(map, "", "", 20, -1, bytes));
  // A double-byte character is never cut in half.
  ASSERT_TRUE(jedec::FormatJedec(map, std::string(198, 'x') + "芯", "", 0, 0, bytes));
  EXPECT_EQ(0u, bytes.find("\x02" "DD " + std::string(198, 'x') + "*\n"));
}

TEST_F(JedecFileTest, FailedWriteIsReportedAndLeavesTheOldFile) {
  EXPECT_FALSE(jedec::SaveJEDFile(map, folder / "no-such-folder" / "out.jed", "GAL22V10", "LATTICE", 5892, 24));
  WriteFile(folder / "keep.jed", "old");
  // Write permission is taken from the folder, not from the file. Overwriting keep.jed in place
  // would still work, so the expected failure shows that saving needs to create an entry in the
  // folder.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const bool saved = jedec::SaveJEDFile(map, folder / "keep.jed", "GAL22V10", "LATTICE", 5892, 24);
  // Restored before the checks, so that a failing one cannot leave a locked folder behind.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  // Root is not held back by permission bits, so the save may succeed there and its result is not
  // judged.
  if (::geteuid() != 0) {
    EXPECT_FALSE(saved);
  }
  if (!saved) {
    EXPECT_EQ("old", ReadFile(folder / "keep.jed"));
  }
}

}  // namespace
}  // namespace fb
