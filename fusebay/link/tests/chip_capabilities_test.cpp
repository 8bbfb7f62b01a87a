// What each kind of chip offers, from the texts of its record.

#include <gtest/gtest.h>

#include "fusebay/link/basic_info.h"
#include "fusebay/link/chip_capabilities.h"

namespace fb {
namespace {

// Checks the capability record that a chip's catalogue texts lead to, in two steps: RulesFor turns
// the texts into rules, and CapabilitiesFor turns the rules into capabilities. No programmer or
// simulated chip takes part. The first test compares whole records written out as text, the next
// two look at a single field through tables of near misses, and the last goes through tgDevice,
// whose UpdateRules fills the same record.
ChipCapabilities For(const ChipKeyTexts& texts) { return CapabilitiesFor(RulesFor(texts)); }

TEST(ChipCapabilities, EachFamilyAndKeyOffersWhatItShould) {
  using V = VerifyMethod;
  struct Row {
    const char* what;
    ChipKeyTexts texts;
    // One word for each capability in a fixed order, with a minus in front when it is off; method=
    // carries the verify method. The LPC900 and LPC954 rows differ only in -lpc954 against lpc954.
    // The whole string is compared, so a word added to CapabilitiesText has to be added to each
    // row.
    const char* expected;
  } rows[] = {
      {"plain chip", {},
       "readBack read blank verify method=read-back verifyStep range -lpc954 blankMenu oneTouchBlankPlace offlineBlank autoProgram -fuseMapData"},
      {"NO_READ", {.specialKey = "NO_READ"},
       "-readBack -read -blank -verify method=read-back -verifyStep range -lpc954 blankMenu oneTouchBlankPlace offlineBlank autoProgram -fuseMapData"},
      {"in-circuit XC8xx", {.specialKey = "INFINEON_MCU_XC8XX_ICP"},
       "readBack -read -blank verify method=download verifyStep -range -lpc954 blankMenu -oneTouchBlankPlace -offlineBlank autoProgram -fuseMapData"},
      {"XC8xx in a socket", {.specialKey = "INFINEON_MCU_XC8XX"},
       "readBack read blank verify method=read-back verifyStep range -lpc954 blankMenu oneTouchBlankPlace offlineBlank autoProgram -fuseMapData"},
      {"HCS301", {.specialKey = "HCS301"},
       "readBack -read blank verify method=read-back verifyStep range -lpc954 blankMenu oneTouchBlankPlace offlineBlank autoProgram -fuseMapData"},
      {"LPC900", {.family = "P89LPC9xx", .chipName = "P89LPC932A1"},
       "readBack read -blank verify method=lpc900-crc verifyStep range -lpc954 -blankMenu -oneTouchBlankPlace offlineBlank -autoProgram -fuseMapData"},
      {"LPC954", {.family = "P89LPC9xx", .chipName = "P89LPC954"},
       "readBack read -blank verify method=lpc900-crc verifyStep range lpc954 -blankMenu -oneTouchBlankPlace offlineBlank -autoProgram -fuseMapData"},
      {"P89V5", {.family = "P89V5xX2"},
       "readBack read -blank verify method=crc-while-programming -verifyStep range -lpc954 blankMenu -oneTouchBlankPlace offlineBlank autoProgram -fuseMapData"},
  };
  for (const Row& r : rows) EXPECT_EQ(CapabilitiesText(For(r.texts)), r.expected) << r.what;
  // Ties the default member values to the rules: a default changed in ChipCapabilities but not in
  // CapabilitiesFor fails here.
  EXPECT_EQ(For({}), ChipCapabilities{}) << "an empty record offers what a new one does";
  // The rows above see only the printed word, so this ties the in-circuit chip to the enum value
  // itself.
  EXPECT_EQ(For({.specialKey = "INFINEON_MCU_XC8XX_ICP"}).verifyMethod, V::Download);
}

// The PLDs programmed through a map file keep their data in the buffer's zones, as the window shows
// them; the key alone makes no chip a fuse-map chip.
TEST(ChipCapabilities, FuseMapDataOnlyForPldsTheEditorLaysOut) {
  // Type and key vary separately. PLD/GAL with no key at all gives true, so the type decides and
  // the EPM3032A and MAXII_EPM570 keys are exceptions to it.
  const std::pair<ChipKeyTexts, bool> rows[] = {
      {{.chipType = "PLD/GAL", .specialKey = "GAL22V10"}, true},
      {{.chipType = "PLD/GAL", .specialKey = "EPM3032A"}, false},
      {{.chipType = "PLD/GAL", .specialKey = "MAXII_EPM570"}, false},
      {{.chipType = "MCU", .specialKey = "GAL16V8"}, false},
      {{.chipType = "PLD/GAL"}, true},
  };
  for (const auto& [texts, fuseMap] : rows) EXPECT_EQ(For(texts).fuseMapData, fuseMap) << texts.chipType << " " << texts.specialKey;
}

// Only an LPC900 chip whose name begins with P89LPC954, byte for byte, is an LPC954.
TEST(ChipCapabilities, Lpc954ByFamilyAndNamePrefix) {
  // Family and name must both fit: the AVR row has the right name and still gives false, and
  // P89LPC95 is one character short.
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
  // The second UpdateRules has to undo what NO_READ switched off, so the whole record is compared
  // and not only verify.
  EXPECT_EQ(chip.Capabilities, ChipCapabilities{});
}

}  // namespace
}  // namespace fb
