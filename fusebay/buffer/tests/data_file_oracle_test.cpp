// The readers and writers against srec_cat and srec_cmp, an independent implementation of the
// same published formats: files it makes from random binaries load into zones equal to the
// binaries, its -split filter picks the bytes the load styles pick, and what we write it reads
// back equal to the zones.

#include <cstdlib>
#include <random>

#include "fusebay/buffer/tests/data_file_fixture.h"

namespace fb {
namespace {

using namespace testing;

enum class Reader { Intel, SRec, Tek, TekEx };

class DataFileOracle : public DataFileTest {
 protected:
  void SetUp() override {
    if (std::system("command -v srec_cat >/dev/null 2>&1") != 0) GTEST_SKIP() << "srec_cat is not installed";
    DataFileTest::SetUp();
    for (int z = 1; z < 4; ++z) Define(buf_, z, {.size = 16, .enable = false});
  }

  static ByteVec Random(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    ByteVec v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
  }

  static int Run(const std::string& command) { return std::system((command + " 2>&1").c_str()); }

  std::string Quote(const fs::path& p) const { return "'" + p.string() + "'"; }

  // srec_cat INPUT.. -o OUT FORMAT.., expected to succeed.
  fs::path SrecCat(const std::string& inputs, const std::string& name, const std::string& format) {
    const fs::path out = dir_ / name;
    const std::string cmd = "srec_cat " + inputs + " -o " + Quote(out) + " " + format;
    EXPECT_EQ(0, Run(cmd)) << cmd;
    return out;
  }

  bool Load(Reader r, const fs::path& file, std::uint32_t fileBgn, std::uint32_t len, std::uint32_t buffBgn,
            en_LoadStyle style = LOAD_ALL_Style) {
    switch (r) {
      case Reader::Intel: return files_.LoadFromHexFile(0, file, fileBgn, len, buffBgn, style, false);
      case Reader::SRec: return files_.LoadFromSRecordFile(0, file, fileBgn, len, buffBgn, style);
      case Reader::Tek: return files_.LoadFromTekFile(0, file, fileBgn, len, buffBgn, style);
      case Reader::TekEx: return files_.LoadFromTekExFile(0, file, fileBgn, len, buffBgn, style);
    }
    return false;
  }
};

TEST_F(DataFileOracle, FilesOfRandomBinariesLoadIntoEqualZones) {
  struct Case {
    Reader reader;
    std::string format;
    std::uint32_t base, size;
  };
  const Case cases[] = {
      {Reader::Intel, "-intel -address-length=4 -obs=16", 0x1F0F0, 0x12345},  // 04 records
      {Reader::Intel, "-intel -address-length=4 -obs=32", 0x2FFF8, 0x10010},
      {Reader::Intel, "-intel -address-length=4 -obs=255", 0x0, 0x20001},
      {Reader::Intel, "-intel -address-length=3 -obs=32", 0x1F0F0, 0x12345},  // 02 records
      {Reader::Intel, "-intel -address-length=2 -obs=7", 0x0100, 0x8000},
      {Reader::SRec, "-motorola -address-length=2", 0x0100, 0xFE00},  // S19
      {Reader::SRec, "-motorola -address-length=3 -obs=64", 0x1F0F0, 0x12345},  // S28
      {Reader::SRec, "-motorola -address-length=4 -obs=250", 0x2FFF8, 0x12345},  // S37
      {Reader::Tek, "-tektronix", 0x0100, 0xFE00},
      {Reader::Tek, "-tektronix -obs=255", 0x0, 0x10000},
      {Reader::TekEx, "-tektronix-extended", 0x1F0F0, 0x12345},
      {Reader::TekEx, "-tektronix-extended -obs=100", 0x123, 0x1001},
  };
  unsigned seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const ByteVec data = Random(c.size, seed++);
    const fs::path bin = WriteBytes("in.bin", data);
    const fs::path file = SrecCat(Quote(bin) + " -binary -offset " + std::to_string(c.base), "in.txt", c.format);
    Define(buf_, 0, {.size = c.size, .base = c.base, .init = 0x00});
    ASSERT_TRUE(Load(c.reader, file, c.base, c.size, c.base)) << std::hex << buf_.GetLastEro();
    EXPECT_EQ(data, Contents(buf_, 0));
    // A word zone holds the same words high byte first, as srec_cat's byte swap lays them out.
    const fs::path swapped = SrecCat(Quote(bin) + " -binary -byte-swap 2", "swapped.bin", "-binary");
    Define(buf_, 0, {.size = c.size & ~1u, .base = c.base, .style = HEX_WORD_Style, .bits = 16});
    ASSERT_TRUE(Load(c.reader, file, c.base, c.size & ~1u, c.base));
    const ByteVec expected = ReadBytes(swapped);
    EXPECT_EQ(ByteVec(expected.begin(), expected.begin() + (c.size & ~1u)), Contents(buf_, 0));
  }
}

TEST_F(DataFileOracle, SegmentRecordsCountOnPastTheSegmentEnd) {
  // A data record that runs past offset 0xFFFF under a 02 base: srec_cat wraps it round to the
  // start of the same 64 KB segment; our reader goes on upwards from base + offset, as it does
  // under a 04 base, where srec_cat agrees.
  const std::string record = IntelRecord(0, 0xFFFE, Bytes({0xAA, 0xBB, 0xCC, 0xDD}));
  for (const std::string& base : {IntelRecord(2, 0, Bytes({0x10, 0x00})), IntelRecord(4, 0, Bytes({0x00, 0x01}))}) {
    SCOPED_TRACE(base);
    const fs::path hex = Write("cross.hex", Lines({base, record, ":00000001FF"}));
    const ByteVec tool = ReadBytes(SrecCat("-disable-sequence-warnings " + Quote(hex) + " -intel -crop 0x1FFFE 0x20002 -offset -0x1FFFE", "tool.bin", "-binary"));
    EXPECT_EQ(base[8] == '4' ? Bytes({0xAA, 0xBB, 0xCC, 0xDD}) : Bytes({0xAA, 0xBB}), tool);
    Define(buf_, 0, {.size = 4, .base = 0x1FFFE});
    ASSERT_TRUE(files_.LoadFromHexFile(0, hex, 0x1FFFE, 4, 0x1FFFE, LOAD_ALL_Style, false));
    EXPECT_EQ(Bytes({0xAA, 0xBB, 0xCC, 0xDD}), Contents(buf_, 0));
  }
}

TEST_F(DataFileOracle, LoadStylesPickWhatSplitPicks) {
  const std::uint32_t kBytes = 0x1000;
  const fs::path bin = WriteBytes("in.bin", Random(kBytes, 77));
  const fs::path hex = SrecCat(Quote(bin) + " -binary", "in.hex", "-intel");
  struct Case {
    en_LoadStyle style;
    const char* split;  // multiple, offset, width
  };
  const Case cases[] = {
      {LOAD_WORD_LOW_Style, "2 0 1"},     {LOAD_WORD_HIGH_Style, "2 1 1"},   {LOAD_DWORD_LOW_Style, "4 0 2"},
      {LOAD_DWORD_HIGH_Style, "4 2 2"},   {LOAD_DWORD_BYTE1_Style, "4 0 1"}, {LOAD_DWORD_BYTE2_Style, "4 1 1"},
      {LOAD_DWORD_BYTE3_Style, "4 2 1"},  {LOAD_DWORD_BYTE4_Style, "4 3 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.split);
    const ByteVec expected =
        ReadBytes(SrecCat(Quote(hex) + " -intel -split " + c.split, "split.bin", "-binary"));
    Define(buf_, 0, {.size = static_cast<std::uint32_t>(expected.size()), .base = 0});
    ASSERT_TRUE(files_.LoadFromHexFile(0, hex, 0, kBytes, 0, c.style, false));
    EXPECT_EQ(expected, Contents(buf_, 0));
    // The binary reader picks by file offset the same way.
    Define(buf_, 0, {.size = static_cast<std::uint32_t>(expected.size()), .base = 0});
    ASSERT_TRUE(files_.LoadFromBinFile(0, bin, 0, kBytes, 0, c.style));
    EXPECT_EQ(expected, Contents(buf_, 0));
  }
}

TEST_F(DataFileOracle, OurFilesReadBackEqualToTheZones) {
  // Zone 0 across several 64 KB segments, and two zones after it that ride along.
  Define(buf_, 0, {.size = 0x12345, .base = 0x2FFF8});
  Define(buf_, 1, {.size = 0x100, .base = 0x60000, .style = HEX_WORD_Style, .bits = 16});
  Define(buf_, 2, {.size = 0x31, .base = 0x7FFF0});
  const int zoneSeeds[] = {5, 6, 7};
  std::string expectedInputs;
  for (int z = 0; z < 3; ++z) {
    const ByteVec data = Random(buf_.GetZoneOption(z).Size, zoneSeeds[z]);
    buf_.SetData(z, 0, static_cast<std::uint32_t>(data.size()), data.data(), true);
    const fs::path zoneBin = WriteBytes("zone" + std::to_string(z) + ".bin", Contents(buf_, z));
    // The word zone's files carry the low byte first.
    expectedInputs += Quote(zoneBin) + " -binary" + (z == 1 ? " -byte-swap 2" : "") + " -offset " +
                      std::to_string(buf_.GetZoneOption(z).InitAdr) + " ";
  }
  const fs::path expected = SrecCat(expectedInputs, "expected.hex", "-intel");

  ASSERT_TRUE(files_.SaveToHexFile(0, dir_ / "ours.hex"));
  EXPECT_EQ(0, Run("srec_cmp " + Quote(dir_ / "ours.hex") + " -intel " + Quote(expected) + " -intel"));

  // The binary image maps byte addresses from 0 and fills the gaps with 0xFF.
  ASSERT_TRUE(files_.SaveToBinFile(0, dir_ / "ours.bin"));
  EXPECT_EQ(0, Run("srec_cmp " + Quote(dir_ / "ours.bin") + " -binary " + Quote(expected) +
                   " -intel -fill 0xFF 0 0x80021"));
  // And what we wrote we read back.
  Define(buf_, 3, {.size = 0x12345, .base = 0x2FFF8});
  ASSERT_TRUE(files_.LoadFromHexFile(3, dir_ / "ours.hex", 0x2FFF8, 0x12345, 0x2FFF8, LOAD_ALL_Style, false));
  EXPECT_EQ(Contents(buf_, 0), Contents(buf_, 3));
}

}  // namespace
}  // namespace fb
