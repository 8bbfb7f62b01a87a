// What each kind of chip offers, from the texts of its record.

#include <gtest/gtest.h>

#include "fusebay/link/basic_info.h"
#include "fusebay/link/chip_capabilities.h"

namespace fb {
namespace {

ChipCapabilities For(const ChipKeyTexts& texts) { return CapabilitiesFor(RulesFor(texts)); }

TEST(ChipCapabilities, EachFamilyAndKeyOffersWhatItShould) {
  using V = VerifyMethod;
  struct Row {
    const char* what;
    ChipKeyTexts texts;
    const char* expected;
  } rows[] = {
      {"plain chip", {},
       "readBack read blank verify method=read-back verifyStep range -lpc954 blankMenu oneTouchBlankPlace offlineBlank autoProgram"},
      {"NO_READ", {.specialKey = "NO_READ"},
       "-readBack -read -blank -verify method=read-back -verifyStep range -lpc954 blankMenu oneTouchBlankPlace offlineBlank autoProgram"},
      {"in-circuit XC8xx", {.specialKey = "INFINEON_MCU_XC8XX_ICP"},
       "readBack -read -blank verify method=download verifyStep -range -lpc954 blankMenu -oneTouchBlankPlace -offlineBlank autoProgram"},
      {"XC8xx in a socket", {.specialKey = "INFINEON_MCU_XC8XX"},
       "readBack read blank verify method=read-back verifyStep range -lpc954 blankMenu oneTouchBlankPlace offlineBlank autoProgram"},
      {"HCS301", {.specialKey = "HCS301"},
       "readBack -read blank verify method=read-back verifyStep range -lpc954 blankMenu oneTouchBlankPlace offlineBlank autoProgram"},
      {"LPC900", {.family = "P89LPC9xx", .chipName = "P89LPC932A1"},
       "readBack read -blank verify method=lpc900-crc verifyStep range -lpc954 -blankMenu -oneTouchBlankPlace offlineBlank -autoProgram"},
      {"LPC954", {.family = "P89LPC9xx", .chipName = "P89LPC954"},
       "readBack read -blank verify method=lpc900-crc verifyStep range lpc954 -blankMenu -oneTouchBlankPlace offlineBlank -autoProgram"},
      {"P89V5", {.family = "P89V5xX2"},
       "readBack read -blank verify method=crc-while-programming -verifyStep range -lpc954 blankMenu -oneTouchBlankPlace offlineBlank autoProgram"},
  };
  for (const Row& r : rows) EXPECT_EQ(CapabilitiesText(For(r.texts)), r.expected) << r.what;
  EXPECT_EQ(For({}), ChipCapabilities{}) << "an empty record offers what a new one does";
  EXPECT_EQ(For({.specialKey = "INFINEON_MCU_XC8XX_ICP"}).verifyMethod, V::Download);
}

// Only an LPC900 chip whose name begins with P89LPC954, byte for byte, is an LPC954.
TEST(ChipCapabilities, Lpc954ByFamilyAndNamePrefix) {
  const std::pair<ChipKeyTexts, bool> rows[] = {
      {{.family = "P89LPC9xx", .chipName = "P89LPC954"}, true},
      {{.family = "P89LPC9xx", .chipName = "P89LPC954FBD"}, true},
      {{.family = "P89LPC9xx", .chipName = "p89lpc954"}, false},
      {{.family = "P89LPC9xx", .chipName = ""}, false},
      {{.family = "P89LPC9xx", .chipName = "XP89LPC954"}, false},
      {{.family = "P89LPC9xx", .chipName = "P89LPC95"}, false},
      {{.family = "AVR", .chipName = "P89LPC954"}, false},
  };
  for (const auto& [texts, lpc954] : rows) EXPECT_EQ(For(texts).lpc954, lpc954) << texts.chipName << " " << texts.family;
}

// The record follows its texts whenever the rules are worked out again.
TEST(ChipCapabilities, SetWithTheRules) {
  tgDevice chip;
  chip.SpecialKey = "NO_READ";
  chip.UpdateRules();
  EXPECT_FALSE(chip.Capabilities.verify);
  chip.SpecialKey.clear();
  chip.UpdateRules();
  EXPECT_EQ(chip.Capabilities, ChipCapabilities{});
}

}  // namespace
}  // namespace fb
