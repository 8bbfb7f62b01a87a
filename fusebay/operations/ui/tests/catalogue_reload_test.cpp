// Every chip of the default catalogue through the main window, one command after another as a
// person gives them: the design saved and opened, then each zone's own file (Intel HEX and
// binary, a large zone binary only) loaded with the zone's title-bar button, Clear All Buffers and
// Reload; then the design changed on disk, Clear All Buffers and Reload again. Each Reload leaves
// the buffer as the Open of the design leaves it from a cleared buffer, every zone, and tells what
// that Open told. And Save, given a type it does not write, names the types the chip's save dialog
// offers.

#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/testing/test_folder.h"
#include "fusebay/mainwindow/ui/frm_load_option.h"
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
using testing::LoadAsShown;
using testing::ModalAnswer;
using testing::Named;

struct ReloadChip {
  const char* maker;
  const char* chip;
  // A second row of the same chip says what it does otherwise.
  const char* variant = "";
  // A NAND window not at 0, set with Chip > Program Range.
  bool nandWindow = false;
};

const std::vector<ReloadChip>& Catalogue() {
  static const std::vector<ReloadChip> chips = {
      {"ATMEL", "AT27C010"},      {"ATMEL", "AT24C02"},     {"ATMEL", "AT89S52"},    {"ATMEL", "AT89S52@PLCC44"},
      {"WINBOND", "W25Q64JV"},    {"MXIC", "MX25L25645G"},  {"MICROCHIP", "PIC16F628A"}, {"MICROCHIP", "HCS301"},
      {"SAMSUNG", "K9F1G08U0D"},  {"MAXIM", "DS2460"},      {"MAXIM", "DS28E01"},    {"HITACHI", "HM62256"},
      {"NXP", "P89LV51RD2"},      {"NXP", "P89V51RD2"},     {"NXP", "LPC2103"},      {"NXP", "74HC00"},
      {"NXP", "P89LPC932A1"},     {"NXP", "P89LPC936"},     {"NXP", "P89LPC972"},    {"NXP", "P89LPC952"},
      {"NXP", "P89LPC9151"},      {"NXP", "P89LPC9321"},    {"NXP", "P89LPC9102"},   {"NXP", "P89LPC954"},
      {"FUSEBAY", "FB8C05"},      {"LATTICE", "GAL16V8"},   {"LATTICE", "ATF16LV8C"}, {"LATTICE", "GAL20V8"},
      {"LATTICE", "GAL22V10"},    {"INFINEON", "XC888"},    {"AMIC", "A25L016"},     {"ALTERA", "EPM3032A"},
      // A window that does not start at 0, set with Chip > Program Range.
      {"SAMSUNG", "K9F1G08U0D", "Window", true},
  };
  return chips;
}

using Zones = std::array<Bytes, kZoneCount>;

Zones Contents(TfrmMain& w) {
  Zones zones;
  for (int k = 0; k < kZoneCount; ++k) {
    const auto span = testing::HexView(w).Buffer().ZoneBytes(k);
    zones[static_cast<std::size_t>(k)].assign(span.begin(), span.end());
  }
  return zones;
}

// Where two buffers first differ ("" when they do not).
std::string FirstDifference(const Zones& a, const Zones& b) {
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a[k] == b[k]) continue;
    if (a[k].size() != b[k].size()) return "zone " + std::to_string(k) + " sizes differ";
    const auto at = std::mismatch(a[k].begin(), a[k].end(), b[k].begin()).first - a[k].begin();
    return "zone " + std::to_string(k) + " at " + std::to_string(at);
  }
  return "";
}

std::vector<std::string> Told(const testing::MainWindowRig& rig) {
  std::vector<std::string> texts;
  for (const auto& a : rig.prompt.asked) texts.push_back(a.text);
  return texts;
}

// The types a text names (".hex" ...), and those a save dialog's filters offer, but all files.
std::set<std::string> NamedTypes(const std::string& text) {
  std::set<std::string> types;
  const QRegularExpression type(R"(\.(hex|bin|jed|pof)\b)");
  for (auto m = type.globalMatch(QString::fromStdString(text)); m.hasNext();) types.insert(m.next().captured().toStdString());
  return types;
}

std::set<std::string> OfferedTypes(const QStringList& filters) {
  std::set<std::string> types;
  for (const QString& f : filters)
    for (const std::string& t : NamedTypes(f.toStdString())) types.insert(t);
  return types;
}

class CatalogueReload : public ::testing::TestWithParam<ReloadChip> {};

TEST_P(CatalogueReload, ReloadAfterAZonesOwnLoadReadsTheOpenedFileAsOpened) {
  const ReloadChip& c = GetParam();
  testing::MainWindowRig rig(testing::MatchingSocket());
  TfrmMain& w = rig.Start();
  {
    testing::ModalWatch notices;  // a chip's notices, read and closed
    ASSERT_EQ(1, w.SelectChip(c.maker, c.chip));
  }
  if (c.nandWindow) {
    ASSERT_NO_FATAL_FAILURE(testing::ChooseNandWindow(w));
  }
  const CBasicInfo& chip = *w.pBasicInfo();
  const fs::path dir = testing::FreshTestFolder(std::string("reload-") + testing::ChipTestName(c.chip) + c.variant);

  // Save, given a type it does not write, names the chip's own, as its save dialog offers them.
  for (const char* language : {"enVersion", "cnsVersion"}) {
    SCOPED_TRACE(language);
    w.MenuItem(language)->trigger();
    rig.prompt.asked.clear();
    std::set<std::string> offered;
    auto save = ModalAnswer::For<QFileDialog>([&](QFileDialog& d) {
      offered = OfferedTypes(d.nameFilters());
      d.selectFile(QString::fromStdString((dir / "design.s19").string()));
      static_cast<QDialog&>(d).accept();
    });
    w.MenuItem("menuSaveFile")->trigger();
    ASSERT_EQ(1, save->answered());
    const std::vector<std::string> told = Told(rig);
    ASSERT_EQ(1u, told.size());
    EXPECT_EQ(offered, NamedTypes(told[0])) << told[0];
    EXPECT_FALSE(fs::exists(dir / "design.s19"));
  }

  // A fuse-map design has no zone buttons; a chip without zones no zone to load.
  bool zones = false;
  for (int k = 0; k < kZoneCount; ++k) zones = zones || !Contents(w)[static_cast<std::size_t>(k)].empty();
  if (chip.Capabilities.fuseMapData || !zones) return;

  // The files of a row that passed are not kept: a large chip's take hundreds of megabytes.
  struct Cleanup {
    fs::path dir;
    ~Cleanup() {
      if (!::testing::Test::HasFailure()) fs::remove_all(dir);
    }
  } cleanup{dir};

  std::mt19937 random(testing::ChipSeed(c.chip));
  bool large = false;
  for (int k = 0; k < kZoneCount; ++k) {
    if (!chip.Zone[static_cast<std::size_t>(k)].Present) continue;
    large = large || Contents(w)[static_cast<std::size_t>(k)].size() > testing::kWholeZone;
    ASSERT_NO_FATAL_FAILURE(testing::FillZone(w, random, k));
  }
  // The design saved and opened: the file Reload reads, as its Open read it.
  const fs::path design = dir / (large ? "design.bin" : "design.hex");
  ASSERT_NO_FATAL_FAILURE(ChooseFileFor([&] { w.MenuItem("menuSaveFile")->trigger(); }, design));
  if (c.nandWindow) {
    ASSERT_NO_FATAL_FAILURE(testing::ExpectNandImage(w, design));
  }
  auto clearAll = [&] { w.MenuItem("menuClearBuff")->trigger(); };
  auto open = [&] {
    clearAll();
    rig.prompt.asked.clear();
    ASSERT_NO_FATAL_FAILURE(LoadAsShown([&] { w.MenuItem("menuOpenFile")->trigger(); }, design));
  };
  ASSERT_NO_FATAL_FAILURE(open());
  const Zones opened = Contents(w);
  const std::vector<std::string> told = Told(rig);
  const QString label = Named<QLabel>(w, "lblFile")->text();
  auto reload = [&] {
    testing::ModalWatch unseen;
    clearAll();
    rig.prompt.asked.clear();
    w.MenuItem("menuReLoad")->trigger();
    EXPECT_EQ(0, unseen.seen()) << "the reload shows no dialog";
    EXPECT_EQ(label, Named<QLabel>(w, "lblFile")->text()) << "the buffer's file stays the one opened";
  };

  // Each zone's own file, saved with the zone's button and loaded back with it, then Clear All
  // Buffers and Reload.
  for (int k = 0; k < kZoneCount; ++k) {
    const std::size_t size = Contents(w)[static_cast<std::size_t>(k)].size();
    if (size == 0 || !chip.Zone[static_cast<std::size_t>(k)].Present) continue;
    const std::vector<const char*> extensions =
        size > testing::kWholeZone ? std::vector<const char*>{".bin"} : std::vector<const char*>{".hex", ".bin"};
    for (const char* extension : extensions) {
      SCOPED_TRACE(::testing::Message() << "zone " << k << " " << extension);
      const fs::path file = dir / ("zone" + std::to_string(k) + extension);
      clearAll();
      ASSERT_NO_FATAL_FAILURE(testing::FillZone(w, random, k));
      ASSERT_NO_FATAL_FAILURE(ChooseFileFor([&] { w.Editing().ZoneButton(k, 0); }, file));
      clearAll();
      ASSERT_NO_FATAL_FAILURE(LoadAsShown([&] { w.Editing().ZoneButton(k, 1); }, file));
      reload();
      EXPECT_EQ("", FirstDifference(opened, Contents(w))) << "reload after clear all";
      EXPECT_EQ(told, Told(rig)) << "reload after clear all";
    }
  }

  // The design changed on disk: Reload reads it as its Open reads it.
  const fs::path changed = dir / design.filename().replace_extension(".new" + design.extension().string());
  for (int k = 0; k < kZoneCount; ++k) {
    if (!chip.Zone[static_cast<std::size_t>(k)].Present) continue;
    ASSERT_NO_FATAL_FAILURE(testing::FillZone(w, random, k));
  }
  ASSERT_NO_FATAL_FAILURE(ChooseFileFor([&] { w.MenuItem("menuSaveFile")->trigger(); }, changed));
  fs::rename(changed, design);
  reload();
  const Zones reloaded = Contents(w);
  const std::vector<std::string> toldAgain = Told(rig);
  EXPECT_NE("", FirstDifference(opened, reloaded)) << "the change reached the buffer";
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ("", FirstDifference(Contents(w), reloaded)) << "reload of the changed file";
  EXPECT_EQ(Told(rig), toldAgain) << "reload of the changed file";
}

void PrintTo(const ReloadChip& c, std::ostream* out) { *out << c.chip << c.variant; }

INSTANTIATE_TEST_SUITE_P(Chips, CatalogueReload, ::testing::ValuesIn(Catalogue()), testing::ChipVariantRowName());

// The table is the catalogue: every chip the programmer's catalogue lists, and no other.
TEST(CatalogueReloadTable, ListsEveryChipOfTheCatalogue) {
  EXPECT_EQ(testing::TabledChips(Catalogue()), testing::DefaultCatalogueChips());
}

}  // namespace
}  // namespace fb
