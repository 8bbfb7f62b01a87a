// Every chip of the default catalogue saved and opened again through the main window, as a person
// does it: every zone filled (the configuration through its form, a PLD's fuses through the fuse
// map), Save in each type the save dialog offers, the chip cleared, Open with the load dialog as it
// comes up.
// The buffer is then as it was, zone by zone, but for the zones Save said the type cannot hold;
// the table lists those, and the types the dialog offers, in its order.

#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/messages.h"
#include "base/testing/test_folder.h"
#include "fusebay/buffer/ui/bin_edit.h"
#include "fusebay/mainwindow/ui/frm_load_option.h"
#include "fusebay/mainwindow/ui/tests/family_catalog.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"
#include "fusebay/operations/ui/tests/catalogue_chip_runs.h"

namespace fb {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::ModalAnswer;
using testing::Named;
using testing::Pick;

// A type of the save dialog and the zones a file of it leaves out, with the reason.
struct SavedType {
  const char* extension;
  std::vector<int> notHeld = {};
};

struct SaveOpenChip {
  const char* maker;
  const char* chip;
  // Why the chip is not saved this way; empty: it is.
  const char* notRun = "";
  // The types the save dialog offers (besides all files), in its order.
  std::vector<SavedType> types = {};
  // Configuration values the form takes instead of random ones (the form refuses others).
  std::vector<Pick> picks = {};
};

const std::vector<SavedType> kHexBin = {{".hex"}, {".bin"}};
// The configuration zone of most microcontrollers lies at the same addresses as their code.
const std::vector<SavedType> kConfigApart = {{".hex", {3}}, {".bin", {3}}};
// An LPC900's configuration is the hex file's record at 0xFFF0; a binary file has no place for it.
const std::vector<SavedType> kLpc900 = {{".hex"}, {".bin", {3}}};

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
      {.maker = "AMIC", .chip = "A25L016", .types = kConfigApart},
      // Its design is the data zone; its own POF files first. No file holds its security bit.
      {.maker = "ALTERA", .chip = "EPM3032A", .types = {{".pof", {3}}, {".hex", {3}}, {".bin", {3}}}},
  };
  return chips;
}

// What the window holds: every zone's bytes, and the fuse map.
struct Held {
  std::array<Bytes, kZoneCount> zones;
  Bytes fuses;
};

Held Contents(TfrmMain& w) {
  Held h;
  for (int k = 0; k < kZoneCount; ++k) {
    const auto span = testing::HexView(w).Buffer().ZoneBytes(k);
    h.zones[static_cast<std::size_t>(k)].assign(span.begin(), span.end());
  }
  TBinEdit& map = *Named<TBinEdit>(w, "BinEdit1");
  h.fuses.resize(static_cast<std::size_t>(map.Size()));
  EXPECT_TRUE(map.GetBinData(0, map.Size(), h.fuses.data()));
  return h;
}

// Puts the filled contents back for the next type, as a fresh fill would.
void Restore(TfrmMain& w, const Held& h) {
  for (int k = 0; k < kZoneCount; ++k) {
    const Bytes& bytes = h.zones[static_cast<std::size_t>(k)];
    if (bytes.empty()) continue;
    ASSERT_TRUE(testing::HexView(w).SetData(k, 0, static_cast<std::uint32_t>(bytes.size()), bytes.data(), clDefault, true));
  }
  TBinEdit& map = *Named<TBinEdit>(w, "BinEdit1");
  ASSERT_TRUE(map.SetBinData(0, static_cast<std::int64_t>(h.fuses.size()), h.fuses.data(), true));
}

// Where two byte strings first differ ("" when they do not).
std::string FirstDifference(const Bytes& a, const Bytes& b) {
  if (a == b) return "";
  if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return "at " + std::to_string(i) + ": " + std::to_string(a[i]) + " then " + std::to_string(b[i]);
  return "";
}

// The save dialog's types (without all files), by their patterns: ".hex" ...
std::vector<std::string> OfferedTypes(const QStringList& filters) {
  std::vector<std::string> types;
  for (const QString& f : filters) {
    const int star = f.indexOf("(*.");
    const QString ext = f.mid(star + 2, f.indexOf(QRegularExpression("[ )]"), star + 3) - star - 2);
    if (star >= 0 && ext != ".*") types.push_back(ext.toStdString());
  }
  return types;
}

class CatalogueSaveOpen : public ::testing::TestWithParam<SaveOpenChip> {};

TEST_P(CatalogueSaveOpen, WhatIsSavedOpensAgainOrSaveSaysWhatTheFileLeavesOut) {
  const SaveOpenChip& c = GetParam();
  if (*c.notRun) GTEST_SKIP() << c.notRun;
  testing::MainWindowRig rig(testing::MatchingSocket());
  TfrmMain& w = rig.Start();
  {
    testing::ModalWatch notices;  // a chip's notices, read and closed
    ASSERT_EQ(w.SelectChip(c.maker, c.chip), 1);
  }
  const CBasicInfo& chip = *w.pBasicInfo();
  const bool fuseMap = chip.Capabilities.fuseMapData;
  std::mt19937 random(testing::ChipSeed(c.chip));
  ASSERT_NO_FATAL_FAILURE(testing::FillBuffer(w, c.picks, random));
  const Held filled = Contents(w);
  const fs::path dir = testing::FreshTestFolder(std::string("save-open-") + testing::ChipTestName(c.chip));

  std::vector<std::string> offered;
  for (const SavedType& type : c.types) {
    SCOPED_TRACE(type.extension);
    ASSERT_NO_FATAL_FAILURE(Restore(w, filled));
    const fs::path file = dir / (std::string("design") + type.extension);

    // Save: the type chosen in the save dialog, the name typed with its extension.
    rig.prompt.asked.clear();
    auto save = ModalAnswer::For<QFileDialog>([&](QFileDialog& d) {
      offered = OfferedTypes(d.nameFilters());
      for (const QString& f : d.nameFilters())
        if (f.contains(QString("*") + type.extension)) d.selectNameFilter(f);
      d.selectFile(QString::fromStdString(file.string()));
      static_cast<QDialog&>(d).accept();
    });
    w.MenuItem("menuSaveFile")->trigger();
    ASSERT_EQ(1, save->answered());
    ASSERT_TRUE(fs::exists(file));
    std::vector<std::string> said;
    for (const auto& a : rig.prompt.asked) said.push_back(a.text);
    if (type.notHeld.empty()) {
      EXPECT_TRUE(said.empty()) << said.front();
    } else {
      std::string names;
      for (int z : type.notHeld) names += (names.empty() ? "" : ", ") + ZoneName(chip.Zone[static_cast<std::size_t>(z)].Name);
      EXPECT_EQ(std::vector<std::string>{Txt(T_SaveZonesNotHeld, {type.extension, names})}, said);
    }

    // Cleared as closing all files clears it: the chip selected again, its buffer and fuse map
    // blank, the load dialog's fields as a selection leaves them. Then Open as the dialog comes up.
    {
      testing::ModalWatch notices;
      ASSERT_EQ(w.SelectChip(c.maker, c.chip), 1);
    }
    auto open = ModalAnswer::For<QFileDialog>([&](QFileDialog& d) {
      d.selectFile(QString::fromStdString(file.string()));
      static_cast<QDialog&>(d).accept();
    });
    auto load = ModalAnswer::For<TfrmLoadOption>([](TfrmLoadOption& d) { Named<QPushButton>(d, "BtnLoad")->click(); });
    w.MenuItem("menuOpenFile")->trigger();
    ASSERT_EQ(1, open->answered());
    EXPECT_EQ(fuseMap ? 0 : 1, load->answered());

    const Held opened = Contents(w);
    EXPECT_EQ("", FirstDifference(filled.fuses, opened.fuses)) << "fuse map";
    for (int k = 0; k < kZoneCount; ++k) {
      if (std::find(type.notHeld.begin(), type.notHeld.end(), k) != type.notHeld.end()) continue;
      EXPECT_EQ("", FirstDifference(filled.zones[static_cast<std::size_t>(k)], opened.zones[static_cast<std::size_t>(k)]))
          << "zone " << k;
    }
  }
  std::vector<std::string> tabled;
  for (const SavedType& type : c.types) tabled.push_back(type.extension);
  EXPECT_EQ(tabled, offered) << "the save dialog's types";
}

void PrintTo(const SaveOpenChip& c, std::ostream* out) { *out << c.chip; }

INSTANTIATE_TEST_SUITE_P(Chips, CatalogueSaveOpen, ::testing::ValuesIn(Catalogue()), testing::ChipRowName());

// The table is the catalogue: every chip the programmer's catalogue lists, and no other.
TEST(CatalogueSaveOpenTable, ListsEveryChipOfTheCatalogue) {
  EXPECT_EQ(testing::TabledChips(Catalogue()), testing::DefaultCatalogueChips());
}

}  // namespace
}  // namespace fb
