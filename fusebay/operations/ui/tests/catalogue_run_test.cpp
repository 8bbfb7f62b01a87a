// Every chip of the default catalogue on the simulated programmer, as a person runs it through the
// program dialog with its default boxes: random data in every zone the chip has (the configuration
// zone through its configuration form's items, a PLD's fuses through the fuse map), Program, the
// chip's contents equal to the buffer zone by zone (a GAL's fuse rows to the fuse map, by the tests'
// own layout table), Verify passes, and one changed byte of the chip in each zone (a changed fuse
// in each of a GAL's row zones) makes Verify fail naming that zone (and that fuse). A chip that
// cannot be run this way is listed with the reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fusebay/buffer/ui/bin_edit.h"
#include "fusebay/mainwindow/operation_routes.h"
#include "fusebay/mainwindow/ui/tests/family_catalog.h"
#include "fusebay/mainwindow/ui/tests/gal_layout.h"
#include "fusebay/operations/ui/tests/catalogue_chip_runs.h"
#include "fusebay/operations/ui/tests/read_dialog_rig.h"

namespace fb {
namespace {

using testing::Bytes;
using testing::ChipConfig;
using testing::ChipZone;
using testing::ChipRowName;
using testing::Named;
using testing::Pick;
using testing::Programmed;
using testing::ReadDialogRig;
using testing::Verified;

struct CatalogueChip {
  const char* maker;
  const char* chip;
  // Why the chip is not programmed this way; empty: it is.
  const char* notRun = "";
  // Configuration values the run keeps to, with the reason in the table.
  std::vector<Pick> picks = {};
  // The operation-list boxes unticked before the run, with the reason in the table.
  std::vector<const char*> untick = {};
  // Why Verify cannot compare the chip, and the failure it ends with; empty: it can.
  const char* noVerify = "";
  ErrorCode verifyFails = ec::Ok;
  // The configuration bytes the chip keeps hidden as its secret, and those it keeps as its own.
  testing::KeptBytes kept = {};
  // Where the configuration zone's byte that picks the secret the chip checks lies (0: every
  // secret is checked); the secrets are 8 bytes each, counted from 1.
  std::uint32_t secretInUse = 0;
  // Why the chip's zones are not compared with the buffer's bytes; empty: they are.
  const char* noDump = "";
};

// A locked chip hides its contents from reads: Verify could compare nothing, so the lock stays
// open in these runs.
const std::vector<CatalogueChip>& Catalogue() {
  static const std::vector<CatalogueChip> chips = {
      {.maker = "ATMEL", .chip = "AT27C010"},
      {.maker = "ATMEL", .chip = "AT24C02"},
      {.maker = "ATMEL", .chip = "AT89S52", .picks = {testing::kAt89s52Readable}},
      {.maker = "ATMEL", .chip = "AT89S52@PLCC44", .picks = {testing::kAt89s52Readable}},
      {.maker = "WINBOND", .chip = "W25Q64JV"},
      {.maker = "MXIC", .chip = "MX25L25645G"},
      {.maker = "MICROCHIP", .chip = "PIC16F628A"},
      {.maker = "MICROCHIP", .chip = "HCS301", .noVerify = "the encoder's words cannot be read back; Verify says so and fails",
       .verifyFails = ec::NotReadBack},
      {.maker = "SAMSUNG", .chip = "K9F1G08U0D"},
      // With no secret in use the secrets are not written, and the run says so.
      {.maker = "MAXIM", .chip = "DS2460", .picks = {testing::kDs2460SecretInUse}, .kept = {.secretAt = 8, .secretLength = 24},
       .secretInUse = 0x20},
      {.maker = "MAXIM", .chip = "DS28E01", .kept = {.secretLength = 8, .ownAt = 16, .ownLength = 8}},
      {.maker = "HITACHI", .chip = "HM62256"},
      // Its default run ends with the lock step, and a locked chip answers every read blank: a
      // person who verifies takes the lock off the list.
      {.maker = "NXP", .chip = "P89LV51RD2", .untick = {"ckbProtect"}},
      {.maker = "NXP", .chip = "P89V51RD2"},
      {.maker = "NXP", .chip = "LPC2103"},
      {.maker = "NXP", .chip = "74HC00", .notRun = "a logic chip: it is tested, it holds nothing to program"},
      {.maker = "NXP", .chip = "P89LPC932A1"},
      {.maker = "NXP", .chip = "P89LPC936"},
      {.maker = "NXP", .chip = "P89LPC972"},
      {.maker = "NXP", .chip = "P89LPC952"},
      {.maker = "NXP", .chip = "P89LPC9151"},
      {.maker = "NXP", .chip = "P89LPC9321"},
      {.maker = "NXP", .chip = "P89LPC9102"},
      {.maker = "NXP", .chip = "P89LPC954"},
      {.maker = "FUSEBAY", .chip = "FB8C05", .picks = {testing::kFb8c05Calibration}},
      {.maker = "LATTICE", .chip = "GAL16V8"},
      {.maker = "LATTICE", .chip = "ATF16LV8C"},
      {.maker = "LATTICE", .chip = "GAL20V8"},
      {.maker = "LATTICE", .chip = "GAL22V10"},
      {.maker = "INFINEON", .chip = "XC888"},
      {.maker = "AMIC", .chip = "A25L016"},
      {.maker = "ALTERA", .chip = "EPM3032A",
       .noDump = "the chip holds the fuse rows its fuse map makes of the data zone, not the zone's bytes; Verify compares "
                 "them"},
  };
  return chips;
}

// --- the table test ------------------------------------------------------------------------------

void ChipZoneWrite(ReadDialogRig& r, int k, std::uint32_t at, std::uint8_t value) {
  const CBasicInfo& chip = *r.main().pBasicInfo();
  const std::uint32_t base = chip.Rules.Has(ChipRule::NandFlash) ? static_cast<std::uint32_t>(chip.Zone[static_cast<std::size_t>(k)].Begin) : 0;
  r.SocketWrite(k, base + at, {value});
}

void ChipConfigWrite(ReadDialogRig& r, const testing::KeptBytes& kept, std::uint32_t at, std::uint8_t value) {
  if (kept.secretLength == 0 || at < kept.secretAt || at >= kept.secretAt + kept.secretLength) return ChipZoneWrite(r, 3, at, value);
  r.unit().UpdateState([&](sim::UnitState& s) { s.socket.secret.at(at - kept.secretAt) = value; });
}

// A byte the cells can hold that differs from value.
std::uint8_t Changed(const tgZoneInfo& z, std::uint32_t at, std::uint8_t value) {
  const auto mask = static_cast<std::uint16_t>(z.InitMaskValue ? z.InitMaskValue : 0xFFFF);
  const auto bits = static_cast<std::uint8_t>(z.WordMode && at % 2 == 0 ? mask >> 8 : mask);
  const std::uint8_t low = bits & static_cast<std::uint8_t>(-bits);  // its lowest bit
  return static_cast<std::uint8_t>(value ^ (low ? low : 1));
}

// How the zone is named where a verify tells what differs.
std::string ZoneWord(ReadDialogRig& r, int k) {
  const CBasicInfo& chip = *r.main().pBasicInfo();
  switch (RouteFor(OperationCommand::Verify, chip).dialog) {
    case OperationDialog::PluginVerify: return k == 0 ? "edResultCode" : k == 3 ? "edResultConfig" : "edResultEEPROM";
    // The sectors' checksums, the EEPROM and the configuration bytes.
    case OperationDialog::Verify900:
    case OperationDialog::VerifyLPC954: return k <= 1 ? "Sector" : k == 2 ? "EEPROM" : "/BV/SB";
    case OperationDialog::ReadPLD: return ZoneName(chip.Zone[static_cast<std::size_t>(k)].Name);
    default: return chip.Zone[static_cast<std::size_t>(k)].Name;
  }
}

// The number stands in the text, not as part of a longer one.
bool NamesNumber(const std::string& text, std::int64_t number) {
  const std::string digits = std::to_string(number);
  for (std::size_t at = text.find(digits); at != std::string::npos; at = text.find(digits, at + 1)) {
    const bool before = at > 0 && std::isdigit(static_cast<unsigned char>(text[at - 1]));
    const std::size_t end = at + digits.size();
    const bool after = end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]));
    if (!before && !after) return true;
  }
  return false;
}

class CatalogueRun : public ::testing::TestWithParam<CatalogueChip> {};

TEST_P(CatalogueRun, ProgramsVerifiesAndFindsAChangedByteInEveryZone) {
  const CatalogueChip& c = GetParam();
  if (*c.notRun) GTEST_SKIP() << c.notRun;
  ReadDialogRig r(testing::MatchingSocket());
  TfrmMain& w = r.rig.Start();
  {
    testing::ModalWatch notices;  // a chip's notices, read and closed
    ASSERT_EQ(w.SelectChip(c.maker, c.chip), 1);
  }
  const CBasicInfo& chip = *w.pBasicInfo();
  std::mt19937 random(testing::ChipSeed(c.chip));
  ASSERT_NO_FATAL_FAILURE(testing::FillBuffer(w, c.picks, random));

  const Programmed p = testing::Program(r, c.untick);
  ASSERT_TRUE(p.ran);
  ASSERT_TRUE(p.passed) << p.line;
  EXPECT_FALSE(p.zones.empty() && p.items.empty()) << "nothing was ticked";
  ASSERT_NO_FATAL_FAILURE(testing::ExpectChipHolds(r, p, c.kept, !*c.noDump, "program"));
  const bool fuseMap = chip.Capabilities.fuseMapData;
  const CFuseMap& design = Named<TBinEdit>(w, "BinEdit1")->Map();
  const Bytes config = r.BufferZone(3);

  const Verified v = Verify(r);
  ASSERT_TRUE(v.ran);
  if (*c.noVerify) {
    EXPECT_FALSE(v.passed) << c.noVerify;
    EXPECT_NE(v.where.find(ErrorCodeText(w.Context(), c.verifyFails)), std::string::npos) << v.where;
    return;
  }
  ASSERT_TRUE(v.passed) << v.where;

  // One changed byte of the chip per zone: Verify fails and names the zone (and the fuse, where
  // -1 is not given).
  auto expectFound = [&](int k, const std::string& what, std::int64_t fuse = -1) {
    const Verified changed = Verify(r);
    EXPECT_FALSE(changed.passed) << what;
    EXPECT_NE(changed.where.find(ZoneWord(r, k)), std::string::npos) << what << ": " << changed.where;
    if (fuse >= 0) {
      EXPECT_TRUE(NamesNumber(changed.where, fuse)) << what << ": " << changed.where;
    }
  };
  for (int k : p.zones) {
    if (fuseMap) {
      // One fuse of each row zone, as the window's fuse map numbers it.
      const std::vector<std::int64_t> fuses = testing::GalChipFuses(chip, design, k);
      ASSERT_FALSE(fuses.empty()) << "zone " << k;
      std::uint32_t at = static_cast<std::uint32_t>(random() % fuses.size());
      while (fuses[at] < 0) at = (at + 1) % static_cast<std::uint32_t>(fuses.size());
      const std::uint8_t was = ChipZone(r, k, at, 1).at(0);
      ChipZoneWrite(r, k, at, static_cast<std::uint8_t>(was ^ 1));
      expectFound(k, "zone " + std::to_string(k) + " fuse " + std::to_string(fuses[at]), fuses[at]);
      ChipZoneWrite(r, k, at, was);
      continue;
    }
    const std::uint32_t size = static_cast<std::uint32_t>(r.BufferZone(k).size());
    if (size == 0) continue;
    const std::uint32_t at = size - 1 - random() % std::min(size, testing::kZoneBlock);
    const std::uint8_t was = ChipZone(r, k, at, 1).at(0);
    ChipZoneWrite(r, k, at, Changed(chip.Zone[static_cast<std::size_t>(k)], at, was));
    expectFound(k, "zone " + std::to_string(k) + " byte " + std::to_string(at));
    ChipZoneWrite(r, k, at, was);
  }
  for (const Programmed::Item& item : p.items) {
    if (!item.verified) continue;
    std::uint32_t at = item.address + static_cast<std::uint32_t>(random() % item.length);
    // An LPC900's Verify compares its configuration bytes; the sectors' security bytes after them
    // only keep sectors from being read.
    if (chip.Rules.family == ChipFamily::Lpc900) {
      if (item.address >= 4) continue;
      at = item.address + static_cast<std::uint32_t>(random() % std::min(4 - item.address, item.length));
    }
    if (c.kept.ownLength && at >= c.kept.ownAt && at < c.kept.ownAt + c.kept.ownLength) at = c.kept.ownAt + c.kept.ownLength;
    if (c.secretInUse && at >= c.kept.secretAt && at < c.kept.secretAt + c.kept.secretLength)
      at = c.kept.secretAt + (config.at(c.secretInUse) - 1u) * 8u + at % 8u;
    const std::uint8_t was = ChipConfig(r, c.kept, at, 1).at(0);
    ChipConfigWrite(r, c.kept, at, Changed(chip.Zone[3], at, was));
    expectFound(3, "configuration byte " + std::to_string(at));
    ChipConfigWrite(r, c.kept, at, was);
  }
}

void PrintTo(const CatalogueChip& c, std::ostream* out) { *out << c.chip; }

INSTANTIATE_TEST_SUITE_P(Chips, CatalogueRun, ::testing::ValuesIn(Catalogue()), ChipRowName());

// The table is the catalogue: every chip the programmer's catalogue lists, and no other.
TEST(CatalogueRunTable, ListsEveryChipOfTheCatalogue) {
  EXPECT_EQ(testing::TabledChips(Catalogue()), testing::DefaultCatalogueChips());
}

}  // namespace
}  // namespace fb
