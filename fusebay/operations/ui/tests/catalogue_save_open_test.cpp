// Every chip of the default catalogue saved and opened again through the main window, as a person
// does it: every zone filled (the configuration through its form, a PLD's fuses through the fuse
// map), Save in each type the save dialog offers, the chip cleared, Open with the load dialog as it
// comes up, then Clear All Buffers and Reload; once every type is saved, each is opened again one
// after another without selecting the chip between; and each zone saved and loaded back with its
// own title-bar buttons, as Intel HEX and as binary.
// The buffer is then as it was, zone by zone; a zone Save said the type cannot hold is as the load
// left it (the chip's selection, or the clear), but for the bits a load rule gives back, which the
// table lists with the rule's reason; it lists the types the dialog offers too, in its order.

#include <gtest/gtest.h>

#include <QAction>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/testing/test_folder.h"
#include "fusebay/mainwindow/ui/tests/family_catalog.h"
#include "fusebay/mainwindow/ui/tests/load_rig.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"
#include "fusebay/operations/ui/tests/catalogue_chip_files.h"
#include "fusebay/operations/ui/tests/catalogue_chip_runs.h"

namespace fb {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::ChooseFileFor;
using testing::Contents;
using testing::Expected;
using testing::ExpectHolds;
using testing::Held;
using testing::HeldZones;
using testing::kConfigApart;
using testing::kHexBin;
using testing::kLpc900;
using testing::kOtpLock;
using testing::LoadAsShown;
using testing::Pick;
using testing::Restore;
using testing::RuleBits;
using testing::SavedType;
using testing::SelectAgain;
using testing::SetBits;
using testing::SetBitsIn;

struct SaveOpenChip {
  const char* maker;
  const char* chip;
  // A second row of the same chip says what it does otherwise.
  const char* variant = "";
  // Why the chip is not saved this way; empty: it is.
  const char* notRun = "";
  // The types the save dialog offers (besides all files), in its order.
  std::vector<SavedType> types = {};
  // Configuration values the form takes instead of random ones (the form refuses others).
  std::vector<Pick> picks = {};
  // Bits set in the filled buffer before it is saved.
  std::vector<SetBits> cleared = {};
  std::vector<RuleBits> rules = {};
};

const std::vector<SaveOpenChip>& Catalogue() {
  static const std::vector<SaveOpenChip> chips = {
      {.maker = "ATMEL", .chip = "AT27C010", .types = kHexBin},
      {.maker = "ATMEL", .chip = "AT24C02", .types = kHexBin},
      {.maker = "ATMEL", .chip = "AT89S52", .types = kConfigApart, .picks = {testing::kAt89s52Readable}},
      {.maker = "ATMEL", .chip = "AT89S52@PLCC44", .types = kConfigApart, .picks = {testing::kAt89s52Readable}},
      {.maker = "WINBOND", .chip = "W25Q64JV", .types = kHexBin},
      {.maker = "MXIC", .chip = "MX25L25645G", .types = kHexBin},
      // Code words from 0, ID and configuration words from 0x4000, the data EEPROM in the low byte
      // of the words from 0x4200, as the chip's tools lay them out.
      {.maker = "MICROCHIP", .chip = "PIC16F628A", .types = kHexBin},
      // Its configuration zone is all it has: it stands at the file's start.
      {.maker = "MICROCHIP", .chip = "HCS301", .types = kHexBin},
      // Each page's spare area lies at the same addresses as the pages.
      {.maker = "SAMSUNG", .chip = "K9F1G08U0D", .types = {{".hex", {1}}, {".bin", {1}}}},
      {.maker = "MAXIM", .chip = "DS2460", .types = kConfigApart, .picks = {testing::kDs2460SecretInUse}},
      {.maker = "MAXIM", .chip = "DS28E01", .types = kHexBin},
      {.maker = "HITACHI", .chip = "HM62256", .types = kHexBin},
      // The data EEPROM, like the configuration, lies at the code's addresses.
      {.maker = "NXP", .chip = "P89LV51RD2", .types = {{".hex", {1, 3}}, {".bin", {1, 3}}}},
      {.maker = "NXP", .chip = "P89V51RD2", .types = {{".hex", {1, 3}}, {".bin", {1, 3}}}},
      {.maker = "NXP", .chip = "LPC2103", .types = kConfigApart},
      // A logic chip holds nothing: its files hold nothing either.
      {.maker = "NXP", .chip = "74HC00", .types = kHexBin},
      {.maker = "NXP", .chip = "P89LPC932A1", .types = kLpc900},
      {.maker = "NXP", .chip = "P89LPC936", .types = kLpc900},
      {.maker = "NXP", .chip = "P89LPC972", .types = kLpc900},
      {.maker = "NXP", .chip = "P89LPC952", .types = kLpc900},
      {.maker = "NXP", .chip = "P89LPC9151", .types = kLpc900},
      {.maker = "NXP", .chip = "P89LPC9321", .types = kLpc900},
      {.maker = "NXP", .chip = "P89LPC9102", .types = kLpc900},
      {.maker = "NXP", .chip = "P89LPC954", .types = kLpc900},
      {.maker = "FUSEBAY", .chip = "FB8C05", .types = kConfigApart, .picks = {testing::kFb8c05Calibration}},
      // A GAL's design is its fuse map, which a JEDEC file holds whole.
      {.maker = "LATTICE", .chip = "GAL16V8", .types = {{".jed"}}},
      {.maker = "LATTICE", .chip = "ATF16LV8C", .types = {{".jed"}}},
      {.maker = "LATTICE", .chip = "GAL20V8", .types = {{".jed"}}},
      {.maker = "LATTICE", .chip = "GAL22V10", .types = {{".jed"}}},
      {.maker = "INFINEON", .chip = "XC888", .types = kConfigApart},
      {.maker = "AMIC", .chip = "A25L016", .types = kConfigApart, .rules = kOtpLock},
      // A locked chip's image: its status byte's lock bit cleared.
      {.maker = "AMIC", .chip = "A25L016", .variant = "Locked", .types = kConfigApart, .cleared = {{3, 1, 0x01}},
       .rules = kOtpLock},
      // Its design is the data zone; its own POF files first. No file holds its security bit.
      {.maker = "ALTERA", .chip = "EPM3032A", .types = {{".pof", {3}}, {".hex", {3}}, {".bin", {3}}}},
  };
  return chips;
}

class CatalogueSaveOpen : public ::testing::TestWithParam<SaveOpenChip> {};

TEST_P(CatalogueSaveOpen, WhatIsSavedOpensAgainOrSaveSaysWhatTheFileLeavesOut) {
  const SaveOpenChip& c = GetParam();
  if (*c.notRun) GTEST_SKIP() << c.notRun;
  testing::MainWindowRig rig(testing::MatchingSocket());
  TfrmMain& w = rig.Start();
  ASSERT_NO_FATAL_FAILURE(SelectAgain(w, c.maker, c.chip));
  const CBasicInfo& chip = *w.pBasicInfo();
  const bool fuseMap = chip.Capabilities.fuseMapData;
  const Held blank = Contents(w);
  std::mt19937 random(testing::ChipSeed(c.chip));
  ASSERT_NO_FATAL_FAILURE(testing::FillBuffer(w, c.picks, random));
  ASSERT_NO_FATAL_FAILURE(SetBitsIn(w, c.cleared));
  const Held filled = Contents(w);
  const fs::path dir = testing::FreshTestFolder(std::string("save-open-") + testing::ChipTestName(c.chip) + c.variant);
  auto fileOf = [&](const SavedType& type) { return dir / (std::string("design") + type.extension); };

  std::vector<std::string> offered;
  for (const SavedType& type : c.types) {
    SCOPED_TRACE(type.extension);
    ASSERT_NO_FATAL_FAILURE(Restore(w, filled));
    const fs::path file = fileOf(type);

    const testing::SaveSeen saved = testing::SaveThroughTheWindow(rig, type, file);
    ASSERT_TRUE(fs::exists(file));
    offered = saved.offered;
    const std::vector<std::string>& said = saved.said;
    if (type.notHeld.empty()) {
      EXPECT_TRUE(said.empty()) << said.front();
    } else {
      std::string names;
      for (int z : type.notHeld) names += (names.empty() ? "" : ", ") + ZoneName(chip.Zone[static_cast<std::size_t>(z)].Name);
      EXPECT_EQ(std::vector<std::string>{Txt(T_SaveZonesNotHeld, {type.extension, names})}, said);
    }

    // Cleared as closing all files clears it: the chip selected again, its buffer and fuse map
    // blank, the load dialog's fields as a selection leaves them. Then Open as the dialog comes up.
    ASSERT_NO_FATAL_FAILURE(SelectAgain(w, c.maker, c.chip));
    ASSERT_NO_FATAL_FAILURE(LoadAsShown([&] { w.MenuItem("menuOpenFile")->trigger(); }, file, fuseMap));
    ExpectHolds(w, Expected(c.rules, filled, blank, HeldZones(type), true), "open");

    // Clear All Buffers (the fuse map, which it leaves, blanked as well), then Reload.
    w.MenuItem("menuClearBuff")->trigger();
    ASSERT_NO_FATAL_FAILURE(Restore(w, {{}, blank.fuses}));
    const Held cleared = Contents(w);
    {
      testing::ModalWatch unseen;
      w.MenuItem("menuReLoad")->trigger();
      EXPECT_EQ(0, unseen.seen()) << "the reload shows no dialog";
    }
    ExpectHolds(w, Expected(c.rules, filled, cleared, HeldZones(type), true), "reload");
  }
  std::vector<std::string> tabled;
  for (const SavedType& type : c.types) tabled.push_back(type.extension);
  EXPECT_EQ(tabled, offered) << "the save dialog's types";

  // Every type opened one after another, as the dialog comes up after the one before.
  for (const SavedType& type : c.types) {
    SCOPED_TRACE(std::string("again ") + type.extension);
    const Held before = Contents(w);
    ASSERT_NO_FATAL_FAILURE(LoadAsShown([&] { w.MenuItem("menuOpenFile")->trigger(); }, fileOf(type), fuseMap));
    ExpectHolds(w, Expected(c.rules, filled, before, HeldZones(type), true), "open after the others");
  }

  // The files of a row that passed are not kept: a large chip's take hundreds of megabytes.
  struct Cleanup {
    fs::path dir;
    ~Cleanup() {
      if (!::testing::Test::HasFailure()) fs::remove_all(dir);
    }
  } cleanup{dir};

  // Each zone through its own save and load buttons; a fuse-map design has none. A large zone goes
  // as binary only: its Intel HEX file takes the small zones' path, at many times the time.
  if (fuseMap) return;
  for (int k = 0; k < kZoneCount; ++k) {
    const Bytes& zone = filled.zones[static_cast<std::size_t>(k)];
    if (zone.empty() || !chip.Zone[static_cast<std::size_t>(k)].Present) continue;
    const std::vector<const char*> extensions =
        zone.size() > testing::kWholeZone ? std::vector<const char*>{".bin"} : std::vector<const char*>{".hex", ".bin"};
    for (const char* extension : extensions) {
      SCOPED_TRACE(::testing::Message() << "zone " << k << " " << extension);
      ASSERT_NO_FATAL_FAILURE(Restore(w, filled));
      const fs::path file = dir / ("zone" + std::to_string(k) + extension);
      ASSERT_NO_FATAL_FAILURE(ChooseFileFor([&] { w.Editing().ZoneButton(k, 0); }, file));
      w.MenuItem("menuClearBuff")->trigger();
      const Held before = Contents(w);
      ASSERT_NO_FATAL_FAILURE(LoadAsShown([&] { w.Editing().ZoneButton(k, 1); }, file));
      ExpectHolds(w, Expected(c.rules, filled, before, {k}, false), "its own buttons");
    }
  }
}

void PrintTo(const SaveOpenChip& c, std::ostream* out) { *out << c.chip << c.variant; }

INSTANTIATE_TEST_SUITE_P(Chips, CatalogueSaveOpen, ::testing::ValuesIn(Catalogue()), testing::ChipVariantRowName());

// The table is the catalogue: every chip the programmer's catalogue lists, and no other.
TEST(CatalogueSaveOpenTable, ListsEveryChipOfTheCatalogue) {
  EXPECT_EQ(testing::TabledChips(Catalogue()), testing::DefaultCatalogueChips());
}

}  // namespace
}  // namespace fb
