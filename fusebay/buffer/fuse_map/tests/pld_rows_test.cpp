// The PLD row layout without a device: geometry per key, the extra-row orders and the fuse-map
// cell rule.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "fusebay/buffer/fuse_map/pld_rows.h"

namespace fb {
namespace {

// Holds the chip type fixed so that the key alone selects the layout.
ChipRules PldRules(const char* key) { return RulesFor({.chipType = "PLD/GAL", .specialKey = key}); }

// The row length follows from key and size, the extra row from the key alone: GAL22V10 with 40
// bytes has no rows but still 84 extra fuses. Rows is the whole-number quotient, 5808 / 132 = 44,
// and 10 / 23 gives 0. A row length of 0 must yield 0 rows rather than a division by zero.
TEST(PldRows, GeometryPerKey) {
  struct Case {
    const char* key;
    std::int32_t size;
    std::uint32_t rowLength, rows;
    std::int32_t extra;
  };
  const Case cases[] = {
      {"GAL16V8", 2048, 64, 32, 146},  {"GAL16V8X", 2048, 64, 32, 146}, {"ATF16V8", 2048, 64, 32, 146},
      {"ATF16LV8C", 2048, 64, 32, 147}, {"GAL20V8", 2560, 64, 40, 146}, {"ATF20V8", 2560, 64, 40, 146},
      {"GAL22V10", 5808, 132, 44, 84},  {"EPM3032A", 2208, 23, 96, 0},  {"EPM3032A", 10, 23, 0, 0},
      {"OTHER", 2048, 0, 0, 0},         {"GAL22V10", 40, 0, 0, 84},     {"GAL16V8", -5, 0, 0, 146},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.size));
    const PldRowGeometry g = PldRowGeometryFor(PldRules(c.key), c.size);
    EXPECT_EQ(g.rowLength, c.rowLength);
    EXPECT_EQ(g.extraRowLength, c.extra);
    EXPECT_EQ(g.Rows(c.size), c.rows);
  }
}

// Each order moves every extra fuse exactly once, and StoreExtraRow undoes it.
TEST(PldRows, ExtraRowOrders) {
  struct Case {
    const char* key;
    int length;
    // For GAL16V8X the pair {64, 0} says that place 64 sends extra fuse 0. ATF16LV8C has one fuse
    // more, number 146, which takes place 64 and moves fuse 0 to place 65.
    std::vector<std::pair<int, int>> picks;  // out position <- extra fuse
  };
  const Case cases[] = {
      {"GAL16V8", 146, {{0, 8}, {63, 71}, {64, 80}, {96, 0}, {100, 145}, {101, 72}, {109, 144}, {110, 4}, {145, 143}}},
      {"GAL20V8", 146, {{99, 3}, {114, 112}}},
      {"GAL16V8X", 146, {{0, 8}, {64, 0}, {68, 145}, {69, 72}, {73, 80}, {136, 143}, {137, 76}, {141, 144}, {145, 7}}},
      {"ATF20V8", 146, {{68, 145}, {142, 4}}},
      {"ATF16LV8C", 147, {{0, 8}, {64, 146}, {65, 0}, {69, 145}, {70, 72}, {74, 80}, {138, 76}, {142, 144}, {146, 7}}},
      {"GAL22V10", 84, {{0, 20}, {63, 83}, {64, 1}, {65, 0}, {82, 19}, {83, 18}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const ChipRules rules = PldRules(c.key);
    std::vector<std::uint8_t> extra(static_cast<std::size_t>(c.length));
    // Each extra fuse holds its own number, so a value found in the row names the fuse it came
    // from. The longest row has 147 entries, which fits a byte.
    std::iota(extra.begin(), extra.end(), std::uint8_t{0});
    // 0xEE is 238, above any fuse number here, so a place that was never written shows up in the
    // comparisons.
    std::vector<std::uint8_t> row(extra.size(), 0xEE);
    BuildExtraRow(rules, extra, row);
    for (auto [to, from] : c.picks) EXPECT_EQ(row[static_cast<std::size_t>(to)], from) << to;
    // Sorted, the row must be 0, 1, 2 and so on again; a fuse sent twice or left out would break
    // that sequence.
    std::vector<std::uint8_t> sorted = row;
    std::ranges::sort(sorted);
    EXPECT_EQ(sorted, extra) << "every extra fuse goes out once";
    std::vector<std::uint8_t> back(extra.size(), 0xEE);
    StoreExtraRow(rules, row, back);
    EXPECT_EQ(back, extra);
  }
  // A layout without an extra row leaves the row as it was.
  std::vector<std::uint8_t> row(4, 9);
  BuildExtraRow(PldRules("EPM3032A"), std::vector<std::uint8_t>(4, 1), row);
  EXPECT_EQ(row, std::vector<std::uint8_t>(4, 9));
}

// Model 0 reads the cell as a bit number, lowest bit first: cell 22 is byte 2, bit 6, and 0x5A has
// that bit set. The other models tried here read it as a byte number. The three bytes therefore
// end at cell 24 or at cell 3. A cell without a source takes the low byte of the fill, 0x1FE
// giving 0xFE.
TEST(PldRows, CellRule) {
  const std::vector<std::uint8_t> zone0 = {0x01, 0x80, 0x5A};
  struct Case {
    std::int32_t model, fill;
    std::uint32_t cell;
    bool ok;
    std::uint8_t value;
  };
  const Case cases[] = {
      {0, 0, 0, true, 1},         {0, 0, 1, true, 0},          {0, 0, 15, true, 1},   {0, 0, 14, true, 0},
      {0, 0, 23, true, 0},        {0, 0, 22, true, 1},         {0, 0, 24, false, 0},  {0, 1, kPldNoSource, true, 1},
      {1, 0, 2, true, 0x5A},      {1, 0, 3, false, 0},         {7, 0, 1, true, 0x80}, {1, 0x1FE, kPldNoSource, true, 0xFE},
      {0, 0, 0xFFFFFFFEu, false, 0},
  };
  for (const Case& c : cases) {
    // Matches no expected value, so an accepted cell that left the output unwritten would fail.
    std::uint8_t value = 0x77;
    EXPECT_EQ(PldCellValue(c.model, c.fill, c.cell, zone0, value), c.ok) << c.model << " " << c.cell;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.model << " " << c.cell;
    }
  }
}

}  // namespace
}  // namespace fb
