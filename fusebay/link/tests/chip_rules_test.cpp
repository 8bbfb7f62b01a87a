/*
 * Checks RulesFor, which turns the texts of a chip's catalogue entry into a ChipRules value:
 * family, kind, maker, fuse map, LPC sub-family number and a set of single rules. Small builders
 * make the expected value with little more than one thing set. The tables compare whole values, so
 * a rule too many fails just as a missing one does. After the texts that match come near misses,
 * one chip with all its texts filled, and the sub-family number read from the chip name.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fusebay/link/chip_rules.h"

namespace fb {
namespace {

// All other members keep their defaults, so equality with this value also proves that the text set
// no second rule and no family, kind, maker or fuse map.
ChipRules Only(ChipRule r) {
  ChipRules rules;
  rules.Set(r);
  return rules;
}
// This builder and the three after it name one member and leave the rest at their defaults, the
// rule set included, so a text that also set a rule would not compare equal.
ChipRules Family(ChipFamily f) { return ChipRules{.family = f}; }
ChipRules Kind(ChipKind k) { return ChipRules{.kind = k}; }
ChipRules Maker(ChipMaker m) { return ChipRules{.maker = m}; }
ChipRules Fuses(FuseMap f) { return ChipRules{.fuseMap = f}; }
// The X form is not a fuse map of its own but the same map plus the FuseRowsX rule: GAL16V8X and
// ATF16V8 both expect Gal16v8 with that rule, GAL16V8 expects the map alone.
ChipRules FusesX(FuseMap f) {
  ChipRules rules = Fuses(f);
  rules.Set(ChipRule::FuseRowsX);
  return rules;
}

// Every catalogue text that means something, in the field it stands in.
TEST(ChipRules, EachCatalogueTextMapsToItsRule) {
  struct Row {
    ChipKeyTexts texts;
    ChipRules rules;
  };
  // Each row fills a single text field, so the result can come from nothing else. The rows also
  // show how differently texts are matched: INFINEON_MCU_XC8XX_2K counts by its beginning,
  // MB95F_SECRET counts in either key and also as an item after an ampersand, and several texts
  // may share one rule, as MOTOROLA and FREESCALE do.
  const std::vector<Row> rows = {
      {{.family = "P89LPC9xx"}, Family(ChipFamily::Lpc900)},
      {{.family = "P89V5xX2"}, Family(ChipFamily::P89v5)},
      {{.chipType = "MCU"}, Kind(ChipKind::Mcu)},
      {{.chipType = "PLD/GAL"}, Kind(ChipKind::PldGal)},
      {{.chipType = "SRAM"}, Kind(ChipKind::Sram)},
      {{.chipType = "TTL/CMOS"}, Kind(ChipKind::Logic)},
      {{.maker = "MOTOROLA"}, Maker(ChipMaker::Motorola)},
      {{.maker = "FREESCALE"}, Maker(ChipMaker::Motorola)},
      {{.maker = "HOLTEK"}, Maker(ChipMaker::Holtek)},
      {{.specialKey = "GAL16V8"}, Fuses(FuseMap::Gal16v8)},
      {{.specialKey = "GAL16V8X"}, FusesX(FuseMap::Gal16v8)},
      {{.specialKey = "ATF16V8"}, FusesX(FuseMap::Gal16v8)},
      {{.specialKey = "ATF16LV8C"}, Fuses(FuseMap::Atf16lv8c)},
      {{.specialKey = "GAL20V8"}, Fuses(FuseMap::Gal20v8)},
      {{.specialKey = "GAL20V8X"}, FusesX(FuseMap::Gal20v8)},
      {{.specialKey = "ATF20V8"}, FusesX(FuseMap::Gal20v8)},
      {{.specialKey = "GAL22V10"}, Fuses(FuseMap::Gal22v10)},
      {{.specialKey = "NO_READ"}, Only(ChipRule::NoRead)},
      {{.specialKey = "INFINEON_MCU_XC8XX"}, Only(ChipRule::Xc8xx)},
      {{.specialKey = "INFINEON_MCU_XC8XX_2K"}, Only(ChipRule::Xc8xx)},
      {{.specialKey = "PROGRAM_UNCHECKED"}, Only(ChipRule::ProgramUnchecked)},
      {{.specialKey = "AT91SAM7"}, Only(ChipRule::At91sam7)},
      {{.specialKey = "CYPSOC"}, Only(ChipRule::Cypsoc)},
      {{.specialKey = "DS2460"}, Only(ChipRule::Ds2460)},
      {{.specialKey = "DS28E01_MAC"}, Only(ChipRule::Ds28e01Mac)},
      {{.specialKey = "HCS301"}, Only(ChipRule::Hcs301)},
      {{.specialKey = "M30626FHPGP"}, Only(ChipRule::M30626)},
      {{.specialKey = "A25L016_OTP"}, Only(ChipRule::OtpSector)},
      {{.specialKey = "SS_NO_VERIFY"}, Only(ChipRule::SsNoVerify)},
      {{.specialKey = "HR6P67P4DL_CFG"}, Only(ChipRule::Hr6p67Config)},
      {{.specialKey = "PIC24FJXX"}, Only(ChipRule::Pic24)},
      {{.specialKey = "MAXII_EPM570"}, Only(ChipRule::MaxII)},
      {{.specialKey = "EPM3032A"}, Only(ChipRule::Epm3032a)},
      {{.specialKey = "NoCheckPin"}, Only(ChipRule::NoCheckPin)},
      {{.specialKey = "AVRCalibration"}, Only(ChipRule::AvrCalibration)},
      {{.specialKey = "PICCalibration"}, Only(ChipRule::PicCalibration)},
      {{.specialKey = "R5F_POWERON_PARAMETER"}, Only(ChipRule::R5fPowerOn)},
      {{.specialKey = "R5F_POWERON_PARAMETER2"}, Only(ChipRule::R5fPowerOn)},
      {{.specialKey = "MB95F_SECRET"}, Only(ChipRule::Mb95fSecret)},
      {{.specialKey2 = "X&MB95F_SECRET"}, Only(ChipRule::Mb95fSecret)},
      {{.specialKey2 = "RENESAS_NO_BIN"}, Only(ChipRule::RenesasNoBin)},
      {{.specialKey2 = "ADAPTER_POWER_SN"}, Only(ChipRule::AdapterPowerSn)},
      {{.specialKey2 = "ADAPTER_POWER_PIN"}, Only(ChipRule::AdapterPowerPin)},
      {{.specialKey2 = "PIC16F716"}, Only(ChipRule::Pic16f716)},
      {{.specialKey2 = "MotoNRBVBlock&0018~001B"}, Only(ChipRule::MotoNrbvBlock)},
      {{.specialKey = "Hispeed"}, Only(ChipRule::Hispeed)},
      {{.specialKey = "Lowspeed"}, Only(ChipRule::Lowspeed)},
      {{.chipName = "P89LPC954FBD"}, [] {
         // One name sets two rules here. The row after this one, with P89LPC952 further inside the
         // name, sets only Lpc952Config, so that rule is looked for anywhere in the name and not
         // just at its start.
         ChipRules r = Only(ChipRule::Lpc954);
         r.Set(ChipRule::Lpc952Config);
         return r;
       }()},
      {{.chipName = "X-P89LPC952FDH"}, Only(ChipRule::Lpc952Config)},
      {{.specialKey = "Calibration"}, Only(ChipRule::Calibration)},
      {{.chipName = "P89LPC9351"}, ChipRules{.lpcFamily = 2}},
      {{.chipName = "ATF16V8B"}, Only(ChipRule::Atf16v8Checksum)},
      {{.chipName = "ATF16V8CZ@PLCC20"}, Only(ChipRule::Atf16v8Checksum)},
      {{.chipName = "P89LPC902FD"}, Only(ChipRule::Lpc902Card)},
      {{.chipName = "P89LPC902FN"}, Only(ChipRule::Lpc902Card)},
      {{.specialKey = "EraseBeforeID"}, Only(ChipRule::EraseBeforeId)},
      {{.specialKey2 = "IAPLock"}, Only(ChipRule::IapLock)},
      {{.specialKey = "PowerOnlyOneTime"}, Only(ChipRule::PowerOnlyOneTime)},
      {{.specialKey2 = "NoPowerOnInProcedure"}, Only(ChipRule::NoPowerOnInProcedure)},
      {{.specialKey2 = "OldPICStyle"}, Only(ChipRule::OldPicStyle)},
      {{.specialKey = "NANDFLASH"}, Only(ChipRule::NandFlash)},
      {{.specialKey2 = "NANDFLASH"}, Only(ChipRule::NandFlash)},
  };
  for (const Row& r : rows) {
    const ChipKeyTexts& t = r.texts;
    // Rows have no name of their own, so a failure prints the six texts in this order with bars
    // between them; the HOLTEK row reads ||HOLTEK|||.
    SCOPED_TRACE(std::string(t.family) + "|" + std::string(t.chipType) + "|" + std::string(t.maker) + "|" +
                 std::string(t.specialKey) + "|" + std::string(t.specialKey2) + "|" + std::string(t.chipName));
    EXPECT_EQ(RulesFor(t), r.rules);
  }
}

// Guards against matching too loosely. Most rows are a small step away from a text that does set a
// rule: another case, a trailing blank, an extra character or the wrong field. NO_READ_ sets
// nothing because NO_READ is compared whole, unlike the XC8XX prefix.
TEST(ChipRules, TextsInTheWrongPlaceOrSpellingSetNothing) {
  const ChipKeyTexts rows[] = {
      {},
      {.family = "p89lpc9xx"},                 // exact case
      {.family = "P89LPC9xx "},                // no trimming
      {.chipType = "FLASH Memory"},            // a type without a rule
      {.maker = "Motorola"},
      {.specialKey = "NO_READ_"},
      {.specialKey = "XINFINEON_MCU_XC8XX"},   // a prefix rule needs the prefix at the start
      {.specialKey2 = "NO_READ"},              // first-key texts are not read from the second
      {.specialKey = "RENESAS_NO_BIN"},        // and the other way round
      {.specialKey2 = "PIC16F716&X"},          // the whole second key, not an item
      {.specialKey2 = "NANDFLASH&IAPLock"},     // option words are whole keys
      {.specialKey = "MotoNRBVBlock"},
      {.family = "HCS301"},
      {.chipName = "XP89LPC955"},
      {.specialKey = "calibration"},
      {.chipName = "ATF16LV8C"},               // not the same part
  };
  for (const ChipKeyTexts& t : rows) {
    SCOPED_TRACE(std::string(t.family) + "|" + std::string(t.chipType) + "|" + std::string(t.maker) + "|" +
                 std::string(t.specialKey) + "|" + std::string(t.specialKey2) + "|" + std::string(t.chipName));
    // Compared with a default value, so a stray fuse map or sub-family number fails here too, not
    // only a stray rule.
    EXPECT_EQ(RulesFor(t), ChipRules{});
  }
}

TEST(ChipRules, OneChipCombinesTheRulesOfAllItsTexts) {
  // Three of the texts bring two rules each: the special key gives Xc8xx by its prefix and
  // Xc8xxIcp, the second key gives one for each item around the ampersand, and the name gives
  // Lpc954 and Lpc952Config even though another digit follows 954.
  const ChipRules r = RulesFor({.family = "P89LPC9xx",
                                .chipType = "MCU",
                                .maker = "FREESCALE",
                                .specialKey = "INFINEON_MCU_XC8XX_ICP",
                                .specialKey2 = "MB95F_SECRET&MotoNRBVBlock",
                                .chipName = "P89LPC9541"});
  EXPECT_EQ(r.family, ChipFamily::Lpc900);
  // FREESCALE counts as Motorola, and the type MCU is needed as well as the maker; the HOLTEK
  // check at the end shows that the type alone is not enough.
  EXPECT_TRUE(r.MotorolaMcu());
  EXPECT_FALSE(r.TestOnly());
  for (ChipRule rule : {ChipRule::Xc8xx, ChipRule::Xc8xxIcp, ChipRule::Mb95fSecret, ChipRule::MotoNrbvBlock,
                        ChipRule::Lpc954, ChipRule::Lpc952Config})
    EXPECT_TRUE(r.Has(rule)) << static_cast<int>(rule);
  // The loop proves that the six rules are present; the count proves there is no seventh. A new
  // rule that one of these texts also sets must be added to both.
  EXPECT_EQ(r.rules.count(), 6u);
  EXPECT_TRUE(RulesFor({.chipType = "SRAM"}).TestOnly());
  EXPECT_FALSE(RulesFor({.chipType = "MCU", .maker = "HOLTEK"}).MotorolaMcu());
}

// The LPC900 sub-family: tables in the order 2, 4, 5, 6, 7; an entry counts at its first occurrence
// when nothing or a non-digit follows it.
TEST(ChipRules, LpcSubFamilyByTheNumbersInTheName) {
  // Letters after a number do no harm: 9351FDH gives 2 just as 9351 does, while 93512 gives 0. The
  // number needs no P89LPC in front, as the bare 9201 shows, and 0 stands for no sub-family, which
  // is also the answer for an empty name.
  const std::pair<const char*, int> rows[] = {
      {"P89LPC9351", 2},      {"P89LPC9351FDH", 2}, {"P89LPC922A1FDH", 2}, {"P89LPC9402", 2},
      {"P89LPC938FDH", 4},    {"P89LPC9381", 4},    {"P89LPC933", 4},      {"P89LPC983FDH", 5},
      {"P89LPC970", 5},       {"P89LPC9103", 6},    {"P89LPC9107FD", 6},   {"P89LPC9171", 7},
      {"P89LPC93512", 0},     // 9351 and 935 are followed by digits; nothing later matches
      {"P89LPC9351 9103", 2},  // the first table that matches decides
      {"P89LPC9151", 7},
      {"P89LPC952", 0},       {"", 0},              {"9201", 2},
  };
  for (const auto& [name, family] : rows) {
    EXPECT_EQ(LpcSubFamily(name), family) << name;
    // The same answer must arrive through RulesFor with only the name filled in, so the sub-family
    // does not depend on the family text being P89LPC9xx.
    EXPECT_EQ(RulesFor({.chipName = name}).lpcFamily, family) << name;
  }
}

}  // namespace
}  // namespace fb
