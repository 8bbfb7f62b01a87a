/*
 * Checks the checksum text of a fuse map, where the chip's rules decide how a fuse counts: by its
 * bit place within a group of eight, or simply as one.
 */
#include "fusebay/mainwindow/fuse_checksum.h"

#include <gtest/gtest.h>

#include <vector>

#include "fusebay/mainwindow/chip_display.h"

namespace fb {
namespace {

TEST(FuseChecksumTest, Atf16v8WeighsFusesByTheirPlaceInAByte) {
  const ChipRules atf = RulesFor({.chipType = "PLD/GAL", .specialKey = "ATF16V8", .chipName = "ATF16V8B"});
  const ChipRules gal = RulesFor({.chipType = "PLD/GAL", .specialKey = "GAL16V8", .chipName = "GAL16V8"});
  CFuseMap map;
  ASSERT_TRUE(map.SetBuffSize(*FuseGeometry(atf.fuseMap)));
  std::vector<std::uint8_t> fuses(2194, 0);
  // Fuses 0 and 1 weigh 1 + 2 = 3 for the first chip; the other just counts 2.
  fuses[0] = fuses[1] = 1;
  ASSERT_TRUE(map.SetBinData(0, 2194, fuses.data(), false));
  EXPECT_EQ("00 00 00 03 ", FuseChecksumText(atf, map));
  EXPECT_EQ("00 00 00 02 ", FuseChecksumText(gal, map));
  // All 1: each byte of eight fuses weighs 255; more than eight digits keep the first eight.
  map.FillValues(1);
  EXPECT_EQ("00 01 10 F1 ", FuseChecksumText(atf, map)) << "274 bytes of 255 and two fuses weighing 1 + 2";
  // A fuse's value multiplies its weight: 69873 * 255 = 0x10FE00F.
  map.FillValues(255);
  EXPECT_EQ("01 0F E0 0F ", FuseChecksumText(atf, map));
  // 1024 * 1024 fuses make 131072 groups, each 255 * 255, which needs more than 32 bits.
  ASSERT_TRUE(map.SetBuffSize(std::vector<int>{1024, 1024, 0}));
  map.FillValues(255);
  EXPECT_EQ("1F C0 20 00 ", FuseChecksumText(atf, map)) << "0x1FC020000 shows its first eight digits";
}

}  // namespace
}  // namespace fb
