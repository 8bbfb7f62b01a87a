// The single-buffer editor's Intel HEX and S-record files against srec_cat, an independent
// implementation of the same formats: files it makes from random data load equal to the data,
// and what we write it reads back equal to the cells.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "fusebay/buffer/single_hex/hex_edit_files.h"
#include "fusebay/buffer/single_hex/tests/hex_edit_fixture.h"
#include "fusebay/buffer/tests/data_file_fixture.h"

namespace fb {
namespace {

using namespace testing;

class HexEditOracle : public DataFileTest {
 protected:
  void SetUp() override {
    if (std::system("command -v srec_cat >/dev/null 2>&1") != 0) GTEST_SKIP() << "srec_cat is not installed";
    DataFileTest::SetUp();
  }
  static ByteVec Random(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    ByteVec v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
  }
  std::string Quote(const fs::path& p) const { return "'" + p.string() + "'"; }
  fs::path SrecCat(const std::string& inputs, const std::string& name, const std::string& format) {
    const fs::path out = dir_ / name;
    const std::string cmd = "srec_cat " + inputs + " -o " + Quote(out) + " " + format + " 2>&1";
    EXPECT_EQ(0, std::system(cmd.c_str())) << cmd;
    return out;
  }
};

TEST_F(HexEditOracle, ItsFilesLoadEqualToTheirData) {
  struct Case {
    bool srecord;
    std::string format;
    std::size_t size;
  };
  const Case cases[] = {
      {false, "-intel -address-length=4 -obs=16", 0x18000},  // 04 records
      {false, "-intel -address-length=4 -obs=255", 0x21003},
      {true, "-motorola -address-length=2", 0x8000},           // S19
      {true, "-motorola -address-length=3 -obs=64", 0x18000},  // S28
      {true, "-motorola -address-length=4 -obs=250", 0x18010},  // S37
  };
  unsigned seed = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const ByteVec data = Random(c.size, seed++);
    const fs::path bin = WriteBytes("in.bin", data);
    const fs::path file = SrecCat(Quote(bin) + " -binary", "in.txt", c.format);
    CHexEditModel m;
    CHexEditFiles files(m);
    m.SetFixedLength(false);
    m.ApplyLayout();
    Shape(m, 16, 0x3000);  // a main size past every file's data
    ASSERT_TRUE(c.srecord ? files.LoadFromS19File(file, true, 0xFF, 0xFF, LOAD_ALL_Style)
                          : files.LoadFromHexFile(file, true, 0xFF, 0xFF, LOAD_ALL_Style));
    ASSERT_EQ(static_cast<std::int64_t>(c.size), m.M());  // the main size follows the data loaded
    EXPECT_EQ(data, Values(m, 0, m.M()));
  }
}

TEST_F(HexEditOracle, OurIntelHexReadsBackEqualToTheCells) {
  CHexEditModel m;
  CHexEditFiles files(m);
  Shape(m, 16, 0x1800);  // 0x18000 main bytes: two segment changes
  m.SetAdditionalSize(40);
  m.SetAdditionalFlag(true);
  m.SetnAdditionalAdr(0x3FFF0);  // the area crosses a segment as well
  std::mt19937 rng(3);
  for (std::int64_t c = 0; c < m.Total(); ++c) m.MutableCell(c)->value = static_cast<std::uint8_t>(rng() % 0xFF);
  // Runs of 0xFF, which the file leaves out (srec_cat's fill is slow over many holes: a few runs).
  for (std::int64_t at : {5, 0x7FF0, 0xFFFA, 0x10005, 0x17FFE}) {
    for (std::int64_t c = at; c < at + 1 + at % 37; ++c) m.MutableCell(c)->value = 0xFF;
  }
  for (std::int64_t c = m.M() + m.G() + 3; c < m.M() + m.G() + 9; ++c) m.MutableCell(c)->value = 0xFF;
  const fs::path hex = dir_ / "ours.hex";
  ASSERT_TRUE(files.SaveToHexFile(hex, true, true));
  const std::string main = Quote(hex) + " -intel -crop 0 0x18000 -fill 0xFF 0 0x18000";
  EXPECT_EQ(Values(m, 0, m.M()), ReadBytes(SrecCat(main, "main.bin", "-binary")));
  const std::string area = Quote(hex) + " -intel -crop 0x3FFF0 0x40018 -fill 0xFF 0x3FFF0 0x40018 -offset -0x3FFF0";
  EXPECT_EQ(Values(m, m.M() + m.G(), 40), ReadBytes(SrecCat(area, "area.bin", "-binary")));
}

}  // namespace
}  // namespace fb
