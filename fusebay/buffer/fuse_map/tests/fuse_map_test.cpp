/*
 * Checks the fuse map through its public calls: geometry, ranges, locks, column access, caret and
 * colours. Many tests use the 5892-fuse GAL22V10 geometry, whose rows of 44, 20 and 64 fuses
 * expose mistakes that equal rows would hide. Fuses start at 1, so tests write zeros and then read
 * single fuses or the checksum, which counts the ones, to see what changed. Where only later
 * events should count, the change handler is attached after the setup call.
 */
#include "fusebay/buffer/fuse_map/fuse_map.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "fusebay/buffer/fuse_map/tests/fuse_fixture.h"

namespace fb {
namespace {

using testing::kGal22v10;

TEST(FuseMapTest, DefaultIs256RowsOf32FusesAllOne) {
  CFuseMap map;
  EXPECT_EQ(8192, map.Size());
  EXPECT_EQ(256, map.Rows());
  std::vector<std::uint8_t> all(8192, 0);
  ASSERT_TRUE(map.GetBinData(0, 8192, all.data()));
  EXPECT_EQ(std::vector<std::uint8_t>(8192, 1), all);
}

TEST(FuseMapTest, GeometryLaysOutRunsAndFiresOnce) {
  CFuseMap map;
  map.SetReadOnly(true);
  int events = 0;
  map.OnProtectedChange = [&](int, int, std::uint8_t& value, bool&) {
    ++events;
    EXPECT_EQ(0, value);
  };
  ASSERT_TRUE(map.SetBuffSize(kGal22v10));
  EXPECT_EQ(1, events);
  EXPECT_EQ(134, map.Rows());
  EXPECT_EQ(5892, map.Size());
  EXPECT_EQ(64, map.WidestRow());
  EXPECT_FALSE(map.GetReadOnly());
  EXPECT_EQ(44, map.RowLength(131));
  EXPECT_EQ(20, map.RowLength(132));
  EXPECT_EQ(64, map.RowLength(133));
  EXPECT_EQ(0, map.RowLength(134));
  EXPECT_EQ(5808, map.RowFirstFuse(132));
  EXPECT_EQ(5828, map.RowFirstFuse(133));
  // The call appends, so the leading x must survive. All 5892 fuses are 1, and 5892 is 0x1704,
  // printed high byte first.
  std::string sum = "x";
  map.GetCheckSum(sum);
  EXPECT_EQ("x00 00 17 04 ", sum);
}

TEST(FuseMapTest, RefusedGeometriesKeepTheOldMap) {
  std::vector<int> seventeen;
  // Seventeen runs of one single-fuse row are one more than the limit; dropping the last pair
  // gives the sixteen that must be accepted.
  for (int i = 0; i < 17; ++i) seventeen.insert(seventeen.end(), {1, 1});
  std::vector<int> sixteen(seventeen.begin(), seventeen.end() - 2);
  // The product is 2^32, which would wrap to 0 in 32-bit arithmetic.
  const std::vector<int> tooMany = {65536, 65536, 0};
  // Each run fits in 32 bits by itself, but their sum of 2^31 is one past the signed maximum.
  const std::vector<int> overflowAcrossRuns = {1 << 30, 1, 1 << 30, 1, 0};
  for (const std::vector<int>& bad : {seventeen, tooMany, overflowAcrossRuns}) {
    CFuseMap map;
    ASSERT_TRUE(map.SetBuffSize(kGal22v10));
    map.SetReadOnly(true);
    int events = 0;
    map.OnProtectedChange = [&](int, int, std::uint8_t&, bool&) { ++events; };
    // A refusal must leave the size and the read-only flag alone and fire nothing, whereas an
    // accepted geometry clears the flag and fires the event.
    EXPECT_FALSE(map.SetBuffSize(bad));
    EXPECT_EQ(5892, map.Size());
    EXPECT_TRUE(map.GetReadOnly());
    EXPECT_EQ(0, events);
  }
  CFuseMap map;
  EXPECT_TRUE(map.SetBuffSize(sixteen));
  EXPECT_EQ(16, map.Size());
  // The list ends at the first pair with a member of 0 or below, or with the list.
  EXPECT_TRUE(map.SetBuffSize(std::vector<int>{8, 2, -1, 5, 9, 9}));
  EXPECT_EQ(16, map.Size());
  EXPECT_TRUE(map.SetBuffSize(std::vector<int>{}));
  EXPECT_EQ(0, map.Size());
  EXPECT_EQ(0, map.Rows());
}

TEST(FuseMapTest, DataRangesAreCheckedWithoutOverflow) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  struct Case {
    std::int64_t first, count;
    bool ok;
  } cases[] = {
      {0, 5892, true}, {5891, 1, true},  {5892, 0, true},     {1, 5892, false},   {-1, 1, false},
      {0, -1, false},  {5893, 0, false}, {kMax, kMax, false}, {1, kMax, false},
  };
  // An empty range may start at 5892, one past the last fuse, but not at 5893. The pairs with kMax
  // would overflow if start and count were added in 32 bits.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first << "+" << c.count);
    CFuseMap map;
    ASSERT_TRUE(map.SetBuffSize(kGal22v10));
    int events = 0;
    map.OnProtectedChange = [&](int, int, std::uint8_t&, bool&) { ++events; };
    std::vector<std::uint8_t> zeros(5892 + 2, 0);
    EXPECT_EQ(c.ok, map.SetBinData(c.first, c.count, zeros.data(), false));
    // An accepted write of no fuses still fires its event.
    EXPECT_EQ(c.ok ? 1 : 0, events);
    std::vector<std::uint8_t> out(5892 + 2, 7);
    EXPECT_EQ(c.ok, map.GetBinData(c.first, c.count, out.data()));
    std::string sum;
    map.GetCheckSum(sum);
    const std::int64_t ones = c.ok ? 5892 - c.count : 5892;
    char expect[16];
    std::snprintf(expect, sizeof expect, "00 00 %02X %02X ", static_cast<int>(ones >> 8), static_cast<int>(ones & 0xFF));
    EXPECT_EQ(expect, sum);
  }
}

TEST(FuseMapTest, LocksBlockEditsButNotForcedWritesOrReads) {
  for (bool project : {false, true}) {
    CFuseMap map;
    ASSERT_TRUE(map.SetBuffSize(kGal22v10));
    project ? map.SetLocked(true) : map.SetReadOnly(true);
    const std::uint8_t zero[4] = {0, 0, 0, 0};
    EXPECT_FALSE(map.SetBinData(0, 4, zero, false));
    EXPECT_FALSE(map.SetBinColData(0, 0, 4, zero));
    EXPECT_EQ(CFuseMap::kLockedColour, map.DrawColour(0));
    // The last argument forces the write past either lock; the column call has no such argument.
    EXPECT_TRUE(map.SetBinData(0, 4, zero, true));
    std::uint8_t out[4] = {9, 9, 9, 9};
    EXPECT_TRUE(map.GetBinData(0, 4, out));
    EXPECT_EQ(0, out[3]);
    EXPECT_TRUE(map.GetBinColData(0, 0, 4, out));
  }
}

TEST(FuseMapTest, ColumnOperationsNeedRowsOfOneLength) {
  CFuseMap map;
  ASSERT_TRUE(map.SetBuffSize(kGal22v10));
  std::vector<std::uint8_t> column(134, 0);
  struct Case {
    std::int64_t col, firstRow, count;
    bool ok;
  } cases[] = {
      {0, 0, 132, true},   {43, 0, 132, true},  {44, 0, 132, false}, {-1, 0, 1, false},
      {0, 130, 4, false},  {19, 132, 1, true},  {63, 133, 1, true},  {0, 133, 2, false},
      {0, -1, 2, false},   {0, 0, -1, false},   {0, 134, 0, true},   {0, 0, 1LL << 40, false},
  };
  // Rows 130 to 133 differ in length, so {0, 130, 4} is refused although column 0 exists in each.
  // The cases share one map, and the zeros left by the accepted writes are what the checks after
  // the loop read.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.col << " " << c.firstRow << "+" << c.count);
    std::vector<std::uint8_t> out(134, 9);
    EXPECT_EQ(c.ok, map.GetBinColData(c.col, c.firstRow, c.count, out.data()));
    EXPECT_EQ(c.ok, map.SetBinColData(c.col, c.firstRow, c.count, column.data()));
  }
  // Column 43 of rows 0..131 went to 0: one fuse of each 44-fuse row.
  std::uint8_t fuse = 1;
  ASSERT_TRUE(map.GetBinData(44 * 5 + 43, 1, &fuse));
  EXPECT_EQ(0, fuse);
  ASSERT_TRUE(map.GetBinData(44 * 5 + 42, 1, &fuse));
  EXPECT_EQ(1, fuse);
  ASSERT_TRUE(map.GetBinData(5808 + 19, 1, &fuse));
  EXPECT_EQ(0, fuse);
  ASSERT_TRUE(map.GetBinData(5808 + 18, 1, &fuse));
  EXPECT_EQ(1, fuse);
}

TEST(FuseMapTest, ColumnRunsOfOneLengthMayComeFromSeparateRuns) {
  CFuseMap map;
  // Five rows of 8 fuses come from two runs, so row 4, column 7 is fuse 4 * 8 + 7 = 39.
  ASSERT_TRUE(map.SetBuffSize(std::vector<int>{8, 2, 8, 3, 0}));
  const std::uint8_t zeros[5] = {};
  EXPECT_TRUE(map.SetBinColData(7, 0, 5, zeros));
  std::uint8_t last = 1;
  ASSERT_TRUE(map.GetBinData(39, 1, &last));
  EXPECT_EQ(0, last);
}

TEST(FuseMapTest, CaretStaysInsideAShrunkenMap) {
  CFuseMap map;
  ASSERT_TRUE(map.SetBuffSize(kGal22v10));
  map.page = 100;
  map.rowOnPage = 33;  // row 133, 64 fuses
  map.column = 60;
  // The new map has 69 rows, the last with 2 fuses, so row 133 and column 60 are pulled back to
  // row 68 and column 1, which is fuse 2193 of 2194.
  ASSERT_TRUE(map.SetBuffSize(std::vector<int>{32, 64, 8, 1, 64, 1, 8, 1, 64, 1, 2, 1, 0}));
  EXPECT_EQ(68, map.CaretRow());
  EXPECT_EQ(1, map.column);
  EXPECT_EQ(2193, map.CaretFuse());
}

TEST(FuseMapTest, ColoursFollowTypingAndOverwrites) {
  CFuseMap map;
  map.PutTyped(5, true);
  EXPECT_EQ(clRed, map.DrawColour(5));
  const std::uint8_t one = 1;
  ASSERT_TRUE(map.SetBinData(5, 1, &one, false));
  EXPECT_EQ(clBlack, map.DrawColour(5));
  map.PutTyped(6, true);
  map.IniBuff(0x100, false);
  EXPECT_EQ(clBlack, map.DrawColour(6));
  EXPECT_EQ(0, map.Value(6)) << "the low byte of the value";
}

}  // namespace
}  // namespace fb
