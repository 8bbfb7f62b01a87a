// The fuse-map library through its entry points: headers, cells, rows, the one process-wide map.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/testing/test_folder.h"
#include "libs/pld/pld.h"
#include "tools/pld_writer/pld_writer.h"

namespace {

namespace fs = std::filesystem;
using pld_writer::PldMapImage;
using Bytes = std::vector<std::uint8_t>;

// A 3 x 4 map in byte-address model 1 with default 7; cell (r, c) = 100 r + c, one cell blank.
PldMapImage SmallMap() {
  PldMapImage m;
  // Three bytes, so that the header and cells do not start on a multiple of 4.
  m.skipBlock = {0xDE, 0xAD, 0xBE};
  m.addressModel = 1;
  m.defaultValue = 7;
  m.rows = 3;
  m.cols = 4;
  for (std::uint32_t r = 0; r < 3; ++r)
    for (std::uint32_t c = 0; c < 4; ++c) m.cells.push_back(100 * r + c);
  // Cells are stored row by row, so index 5 is cell (1, 1): 4 * 1 + 1.
  m.cells[5] = 0xFFFFFFFFu;
  return m;
}

fs::path WriteBytes(const fs::path& file, const Bytes& bytes) {
  // The temporary stream is closed at the end of this statement, so the bytes are in the file
  // before the caller opens it.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return file;
}

// Counts this process's open descriptors through Linux's /proc. The directory being listed is open
// too and adds one, so only the difference between two counts has a meaning.
std::size_t OpenFileCount() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

class PldLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // The map belongs to the process, not to the fixture, so one left open by an earlier test
    // would still be there.
    PLD_CloseFile();
    folder_ = fb::testing::FreshTestFolder("pld");
  }
  void TearDown() override { PLD_CloseFile(); }
  fs::path Write(const std::string& name, const PldMapImage& m) {
    return WriteBytes(folder_ / name, pld_writer::EncodePldMap(m));
  }
  fs::path folder_;
};

TEST_F(PldLibrary, NoMapGivesNothing) {
  // The odd starting values show that a failing call leaves its outputs untouched.
  int rows = -5, cols = -6;
  std::uint32_t cell = 42;
  std::uint32_t row[4] = {1, 2, 3, 4};
  EXPECT_FALSE(PLD_GetRowCol(&rows, &cols));
  EXPECT_EQ(rows, -5);
  EXPECT_EQ(cols, -6);
  EXPECT_EQ(PLD_GetDefaultValue(), 0);
  EXPECT_EQ(PLD_GetAddressModel(), 0);
  EXPECT_FALSE(PLD_Read(&cell, 0, 0));
  EXPECT_EQ(cell, 42u);
  EXPECT_EQ(PLD_ReadRow(row, 0), 0);
  // Closing must do nothing when no map is open, however often it is called.
  PLD_CloseFile();
  PLD_CloseFile();
  EXPECT_FALSE(PLD_OpenFile((folder_ / "missing.pld").c_str()));
  EXPECT_FALSE(PLD_OpenFile(nullptr));
}

// Header forms: what opens, and the header it gives.
struct HeaderCase {
  const char* name;
  Bytes bytes;
  bool opens;
  // A case that does not open expects model and fill 0, which is what the library answers without
  // a map; its rows and cols are not compared.
  int rows, cols, model, fill;
};

// Writes each word low byte first, as the map file stores it: 9 becomes 09 00 00 00.
Bytes Words(std::initializer_list<std::uint32_t> words) {
  Bytes out;
  for (std::uint32_t w : words)
    for (int s = 0; s < 32; s += 8) out.push_back(static_cast<std::uint8_t>(w >> s));
  return out;
}

TEST_F(PldLibrary, Headers) {
  // The words are skip length, address model, default value, rows and cols: no skip, model 1,
  // default 9, 2 rows, 3 columns.
  const Bytes full = Words({0, 1, 9, 2, 3});
  std::vector<HeaderCase> cases = {
      {"no skip block: header right after the first word", full, true, 2, 3, 1, 9},
      {"skip block of 5", [] { Bytes b = Words({5}); b.insert(b.end(), 5, 0xAA);
                               // The default word 0xFFFFFFFF must come back as -1, since the
                               // header values are signed.
                               Bytes h = Words({0, 0xFFFFFFFF, 0, 8});
                               b.insert(b.end(), h.begin(), h.end()); return b; }(),
       true, 0, 8, 0, -1},
      {"zero rows", Words({0, 0, 0, 0, 4}), true, 0, 4, 0, 0},
      {"negative rows", Words({0, 0, 0, 0xFFFFFFFF, 4}), false, 0, 0, 0, 0},
      {"negative cols", Words({0, 0, 0, 1, 0x80000000}), false, 0, 0, 0, 0},
      {"skip runs past the end", Words({64, 0, 0, 1, 1}), false, 0, 0, 0, 0},
      {"skip length with the top bit set", Words({0x80000000, 0, 0, 1, 1}), false, 0, 0, 0, 0},
      {"empty file", {}, false, 0, 0, 0, 0},
  };
  // Cuts the 20-byte header at each length from 1 to 19, within words as well as between them; the
  // empty file above covers 0.
  for (std::size_t cut = 1; cut < full.size(); ++cut)
    cases.push_back({"header cut short", Bytes(full.begin(), full.begin() + static_cast<long>(cut)), false, 0, 0, 0, 0});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier map stays open: a failed open must not leave it (or half of the new header).
    ASSERT_TRUE(PLD_OpenFile(Write("earlier.pld", SmallMap()).c_str()));
    // Written under another name, because earlier.pld is open at this point.
    const auto file = WriteBytes(folder_ / "case.pld", c.bytes);
    EXPECT_EQ(PLD_OpenFile(file.c_str()), c.opens);
    int rows = -1, cols = -1;
    EXPECT_EQ(PLD_GetRowCol(&rows, &cols), c.opens);
    if (c.opens) {
      EXPECT_EQ(rows, c.rows);
      EXPECT_EQ(cols, c.cols);
    }
    EXPECT_EQ(PLD_GetAddressModel(), c.model);
    EXPECT_EQ(PLD_GetDefaultValue(), c.fill);
  }
}

TEST_F(PldLibrary, CellsAndRows) {
  PldMapImage m = SmallMap();
  m.cells.resize(m.cells.size() - 2);  // the last row ends two cells early
  ASSERT_TRUE(PLD_OpenFile(Write("small.pld", m).c_str()));
  EXPECT_EQ(PLD_GetAddressModel(), 1);
  EXPECT_EQ(PLD_GetDefaultValue(), 7);

  std::uint32_t row[4];
  EXPECT_EQ(PLD_ReadRow(row, 0), 4);
  EXPECT_EQ(std::vector<std::uint32_t>(row, row + 4), (std::vector<std::uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(PLD_ReadRow(row, 1), 4);
  EXPECT_EQ(row[1], 0xFFFFFFFFu) << "a blank cell comes back as it is";
  // Row 2 starts at cell 8 and the file now holds 10 cells, so two are left for it.
  EXPECT_EQ(PLD_ReadRow(row, 2), 2);
  EXPECT_EQ(row[0], 200u);
  EXPECT_EQ(row[1], 201u);
  EXPECT_EQ(PLD_ReadRow(nullptr, 0), 0);

  struct Cell { int row, col; bool ok; std::uint32_t value; };
  // Row and column must each be checked, not just the resulting offset: (0, 4) would otherwise
  // land on cell (1, 0), and (1, -4) on cell (0, 0).
  const Cell cells[] = {{0, 0, true, 0},    {0, 3, true, 3},     {1, 1, true, 0xFFFFFFFF},
                        {2, 1, true, 201},  {2, 2, false, 0},    {2, 3, false, 0},
                        {3, 0, false, 0},   {-1, 0, false, 0},   {0, 4, false, 0},
                        {0, -1, false, 0},  {1, -4, false, 0}};
  for (const auto& c : cells) {
    std::uint32_t out = 0x5A5A5A5A;
    EXPECT_EQ(PLD_Read(&out, c.row, c.col), c.ok) << c.row << "," << c.col;
    if (c.ok) {
      EXPECT_EQ(out, c.value) << c.row << "," << c.col;
    }
  }
  EXPECT_FALSE(PLD_Read(nullptr, 0, 0));
  // Rows outside the header give nothing, also when the file would hold cells there.
  for (int r : {-1, 3, 1 << 30}) EXPECT_EQ(PLD_ReadRow(row, r), 0) << r;
}

TEST_F(PldLibrary, OffsetsDoNotWrapAt32Bits) {
  // Row 4 of a map with 2^30 columns starts 16 GiB in; 32-bit arithmetic lands it on row 0.
  PldMapImage m;
  m.rows = 5;
  m.cols = 1 << 30;
  // Only the first two cells are stored. An offset that wrapped to row 0 would find 11 and
  // succeed, so the failure expected for cell (4, 0) tells the two apart.
  m.cells = {11, 12};
  ASSERT_TRUE(PLD_OpenFile(Write("wide.pld", m).c_str()));
  std::uint32_t out = 0;
  ASSERT_TRUE(PLD_Read(&out, 0, 1));
  EXPECT_EQ(out, 12u);
  EXPECT_FALSE(PLD_Read(&out, 4, 0));
  // Room for two cells is enough here although the map has 2^30 columns, because the file holds no
  // more than two.
  std::uint32_t row[2] = {0, 0};
  EXPECT_EQ(PLD_ReadRow(row, 4), 0);
  EXPECT_EQ(row[0], 0u);
}

TEST_F(PldLibrary, NewOpenReplacesTheMap) {
  PldMapImage other = SmallMap();
  other.rows = 1;
  other.cols = 2;
  other.defaultValue = 3;
  other.cells = {55, 66};
  const auto first = Write("first.pld", SmallMap());
  const auto second = Write("second.pld", other);
  // Counted while no map is open, since SetUp closed any earlier one, so it serves as the base for
  // both later counts.
  const std::size_t before = OpenFileCount();
  // Repeated so that a file left open by a replaced map would add up: 40 opens may raise the count
  // by one only.
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(PLD_OpenFile(first.c_str()));
    ASSERT_TRUE(PLD_OpenFile(second.c_str()));
  }
  EXPECT_EQ(OpenFileCount(), before + 1) << "only the last map's file stays open";
  std::uint32_t row[2];
  EXPECT_EQ(PLD_ReadRow(row, 0), 2);
  EXPECT_EQ(row[1], 66u);
  EXPECT_EQ(PLD_GetDefaultValue(), 3);
  PLD_CloseFile();
  EXPECT_EQ(OpenFileCount(), before);
  int rows = 0, cols = 0;
  EXPECT_FALSE(PLD_GetRowCol(&rows, &cols));
}

// The map stored for the simulated EPM3032A is the writer's, and the program folder has it.
TEST_F(PldLibrary, ShippedEpm3032aMap) {
  const char* source = std::getenv("FB_SOURCE_DIR");
  const char* home = std::getenv("FUSEBAY_HOME");
  // Both variables must be set by whoever runs the tests; without them the test fails rather than
  // being skipped.
  ASSERT_TRUE(source && home);
  std::ifstream in(fs::path(source) / "data/PldFile/EPM3032A.pld", std::ios::binary);
  const Bytes stored{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(stored, pld_writer::EncodePldMap(pld_writer::Epm3032aMap()))
      << "run: fb_pld_writer epm3032a data/PldFile/EPM3032A.pld";

  // This opens the copy in the program folder, while the comparison above used the one in the
  // source tree.
  ASSERT_TRUE(PLD_OpenFile((fs::path(home) / "PldFile/EPM3032A.pld").c_str()));
  int rows = 0, cols = 0;
  ASSERT_TRUE(PLD_GetRowCol(&rows, &cols));
  EXPECT_EQ(rows, 96);
  EXPECT_EQ(cols, 23);
  EXPECT_EQ(PLD_GetAddressModel(), 1);
  std::uint32_t row[23];
  EXPECT_EQ(PLD_ReadRow(row, 7), 23);
  EXPECT_EQ(row[0], 7u);
  // Cells in this row number the buffer column by column, 96 to a column: column 21, row 7 gives
  // 21 * 96 + 7 = 2023. The last column holds the blank value.
  EXPECT_EQ(row[21], 21u * 96 + 7);
  EXPECT_EQ(row[22], 0xFFFFFFFFu);
}

}  // namespace
