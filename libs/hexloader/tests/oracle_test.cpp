// Against independent implementations of the same published formats: srec_cat and srec_cmp for
// Intel HEX and S-records, jedutil for JEDEC. What they write we load equal to the data, and what
// we write they read equal to the area.

#include <random>

#include "base/testing/jedutil.h"
#include "libs/hexloader/tests/hexloader_fixture.h"

namespace hexloader::testing {
namespace {

// Runs the external tools through the shell and exchanges files with them in the test's folder.
// Each suite first looks for its tool and skips when it is not installed. Data comes from
// generators with fixed seeds, so a failure can be repeated. Reading tests let the tool write a
// file and load it here; writing tests save an area and let the tool judge the file, by comparison
// or by returning its fuses.
Bytes Random(std::size_t n, unsigned seed, unsigned modulo = 256) {
  std::mt19937 rng(seed);
  Bytes v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(rng() % modulo);
  return v;
}

// Keeps the shell from splitting or expanding the path. The path itself must not contain a single
// quote, which would end the quoting.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// Gives the raw status of std::system, with 0 for success. Output of the command is discarded, so
// that status is all a failing test has to show.
int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

class SrecOracle : public HexloaderTest {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, so the test body does not run and dir_ stays empty. The
    // inherited TearDown still runs, which is fine as it only clears the recorded calls.
    if (std::system("command -v srec_cat >/dev/null 2>&1") != 0) GTEST_SKIP() << "srec_cat is not installed";
    HexloaderTest::SetUp();
  }
  fs::path Bin(const std::string& name, const Bytes& data) {
    const fs::path p = dir_ / name;
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before a command reads it.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return p;
  }
};

TEST_F(SrecOracle, FilesItWritesLoadEqualToTheData) {
  // Most ranges run across 64 KB boundaries: 0x1F0F0 plus 0x12345 ends at 0x31435 and so passes
  // both 0x20000 and 0x30000. The two-byte address rows have to stay below 0x10000, and end at
  // 0x8100 and 0xFF00.
  const struct {
    bool intel;
    const char* format;
    std::uint32_t base, size;
  } cases[] = {
      {true, "-intel -address-length=4 -obs=16", 0x1F0F0, 0x12345},  // 04 records
      {true, "-intel -address-length=4 -obs=255", 0x2FFF8, 0x10010},
      {true, "-intel -address-length=3 -obs=32", 0x1F0F0, 0x12345},  // 02 records
      {true, "-intel -address-length=2 -obs=7", 0x0100, 0x8000},
      {false, "-motorola -address-length=2", 0x0100, 0xFE00},             // S19
      {false, "-motorola -address-length=3 -obs=64", 0x1F0F0, 0x12345},  // S28
      {false, "-motorola -address-length=4 -obs=250", 0xFFFE0000u, 0x12345},  // S37
  };
  unsigned seed = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const Bytes data = Random(c.size, seed++);
    const fs::path file = dir_ / "in.txt";
    ASSERT_EQ(0, Shell("srec_cat " + Quote(Bin("in.bin", data)) + " -binary -offset " + std::to_string(c.base) + " -o " +
                     Quote(file) + " " + c.format));
    // Create returns a plain pointer that the caller owns. The same object does both loads below,
    // so the second also depends on nothing being left over from the first.
    std::unique_ptr<IFileOP> format(IFileOP::Create(c.intel ? 1 : 2));
    format->SetNotifyFun(&Calls::Record);
    // One block, and blocks of every size with gaps between them.
    Area one;
    ASSERT_TRUE(one.Add(c.base, c.size, 0));
    ASSERT_EQ(1, format->Load(*one, 0, file.string()));
    EXPECT_EQ(data, one.Read(c.base, c.size));
    Area many;
    // The seed has been advanced since the data was drawn, so block sizes do not follow the same
    // sequence as the bytes.
    std::mt19937 rng(seed);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> blocks;
    for (std::uint32_t at = 0; at < c.size;) {
      // From 1 to 0x300 bytes, cut to what remains. The step after it adds a gap of 0 to 2 bytes,
      // so some blocks touch and others leave data that belongs to no block.
      const std::uint32_t length = std::min<std::uint32_t>(1 + rng() % 0x300, c.size - at);
      blocks.emplace_back(at, length);
      ASSERT_TRUE(many.Add(c.base + at, length, 0));
      at += length + rng() % 3;
    }
    ASSERT_EQ(1, format->Load(*many, 0, file.string()));
    for (auto [at, length] : blocks) {
      // Stops at the first block that differs and prints its offset. Gap bytes are not read, as no
      // block holds them.
      ASSERT_EQ(Bytes(data.begin() + at, data.begin() + at + length), many.Read(c.base + at, length)) << at;
    }
    // Only the code is checked, because data falling into a gap is legitimately told with code 0,
    // as the piece reports are.
    for (const Call& call : Reported()) EXPECT_EQ(0, call.code) << call;
    Reported().clear();
  }
}

TEST_F(SrecOracle, WhatWeWriteItReadsEqualToTheArea) {
  // Blocks across 64 KB boundaries, touching blocks, odd starts, and the top of the address space.
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> layout = {
      {0x0, 0x35}, {0x35, 0x10}, {0xFFF3, 0x20}, {0x2FFF8, 0x12345}, {0x7FFF1, 0x31}, {0xFFFFFF07u, 0xF9}};
  Area area;
  std::string inputs;
  unsigned seed = 10;
  for (auto [start, length] : layout) {
    ASSERT_TRUE(area.Add(start, length));
    const Bytes data = Random(length, seed++);
    for (std::uint32_t i = 0; i < length; ++i) (*area)[start + i] = data[i];
    // Gives each block its own file, since the single command below reads them all together.
    inputs += Quote(Bin("block" + std::to_string(start) + ".bin", data)) + " -binary -offset " + std::to_string(start) + " ";
  }
  const fs::path expected = dir_ / "expected.hex";
  ASSERT_EQ(0, Shell("srec_cat " + inputs + " -o " + Quote(expected) + " -intel"));
  CHEX hex;
  CS19 s19;
  ASSERT_EQ(1, hex.Save(*area, 0, (dir_ / "ours.hex").string()));
  ASSERT_EQ(1, s19.Save(*area, 0, (dir_ / "ours.s37").string()));
  // Compares addresses and data rather than text, so line lengths and record order may differ.
  // That also lets one Intel HEX reference serve for the S-record file.
  EXPECT_EQ(0, Shell("srec_cmp " + Quote(dir_ / "ours.hex") + " -intel " + Quote(expected) + " -intel"));
  EXPECT_EQ(0, Shell("srec_cmp " + Quote(dir_ / "ours.s37") + " -motorola " + Quote(expected) + " -intel"));
}

class JedutilOracle : public HexloaderTest {
 protected:
  void SetUp() override {
    if (!fb::testing::JedutilInstalled()) GTEST_SKIP() << "jedutil is not installed";
    HexloaderTest::SetUp();
  }
};

TEST_F(JedutilOracle, ItReadsOurFilesFuseForFuse) {
  for (std::uint8_t defaultValue : {0, 1}) {
    SCOPED_TRACE(int(defaultValue));
    // Two blocks of fuses with a gap, which jedutil fills with our default.
    Area area;
    ASSERT_TRUE(area.Add(0, 1000));
    ASSERT_TRUE(area.Add(1100, 77));
    // Comes before the fuses are stored, so they hold the random values whatever Init does to the
    // blocks.
    area->Init(defaultValue);
    const Bytes fuses = Random(1177, 5 + defaultValue, 2);
    // Starts out as all default, so fuses 1000 to 1099, which lie in no block, keep that value in
    // the comparison.
    Bytes expected(1177, defaultValue);
    for (std::uint32_t i = 0; i < 1177; ++i) {
      if (i < 1000 || i >= 1100) (*area)[i] = expected[i] = fuses[i];
    }
    CJed jed;
    const fs::path file = dir_ / "ours.jed";
    ASSERT_EQ(1, jed.Save(*area, 0, file.string()));
    Bytes read;
    ASSERT_TRUE(fb::testing::JedutilReadFuses(file, read));
    EXPECT_EQ(expected, read);
  }
}

TEST_F(JedutilOracle, WeReadItsFilesFuseForFuse) {
  // 31, 32 and 33 lie on both sides of a 32-fuse line, and 1 is the smallest map. The count also
  // seeds the data.
  for (std::size_t count : {1u, 31u, 32u, 33u, 2194u, 20000u}) {
    SCOPED_TRACE(count);
    const Bytes fuses = Random(count, static_cast<unsigned>(count), 2);
    const fs::path file = dir_ / "theirs.jed";
    ASSERT_TRUE(fb::testing::JedutilWriteJedec(fuses, file));
    Area area;
    ASSERT_TRUE(area.Add(0, static_cast<std::uint32_t>(count), 0xEE));
    CJed jed;
    jed.SetNotifyFun(&Calls::Record);
    ASSERT_EQ(1, jed.Load(*area, 0, file.string()));
    EXPECT_EQ(fuses, area.Read(0, static_cast<std::uint32_t>(count)));
    // A piece report carries the position reached, which is not 0, whereas a complaint is (0, 0,
    // 0).
    for (const Call& call : Reported()) EXPECT_NE(0u, call.b) << "only piece reports: the checksums agree " << call;
    Reported().clear();
  }
}

}  // namespace
}  // namespace hexloader::testing
