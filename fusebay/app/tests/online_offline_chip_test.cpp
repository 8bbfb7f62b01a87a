// Every chip of the default catalogue that has an offline project, programmed both ways from one
// buffer on one simulated programmer: through the window's program dialog with its default boxes,
// and by the project's production run. The two chips hold the same bytes in every zone, secrets
// and lock included, and each path's Verify passes on the other path's chip. Each chip runs twice,
// the second time with every data bit the other way round, so that a bit one path holds at a
// value of its own shows whatever the data. A chip without an offline project is listed with the
// reason, and its project must indeed be refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fusebay/app/tests/offline_journey.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/mainwindow/ui/tests/family_catalog.h"
#include "fusebay/operations/ui/tests/catalogue_chip_runs.h"

namespace fb::testing {
namespace {

// Bytes of a zone in which the two chips may differ, and why.
struct Apart {
  int zone;
  std::uint32_t offset, length;
  const char* reason;
};

struct ComparedChip {
  const char* maker;
  const char* chip;
  // Why the chip has no offline project; empty: it has one.
  const char* noProject = "";
  // Configuration values both runs keep to, with the reason in the table.
  std::vector<Pick> picks = {};
  std::vector<Apart> apart = {};
};

// A GAL's security fuse: the production run takes its "Encrypt chip" box from the batch wizard,
// where it starts ticked; the program dialog's starts unticked.
const Apart kGalSecurityFuse{3, 0, 1, "the production run blows the security fuse and the program dialog does not"};

// A chip whose configuration locks its reads answers them blank: its configuration keeps it
// readable here, so that each path's Verify can read the other's chip.
const std::vector<ComparedChip>& ComparedChips() {
  static const std::vector<ComparedChip> chips = {
      {.maker = "ATMEL", .chip = "AT27C010"},
      {.maker = "ATMEL", .chip = "AT24C02"},
      {.maker = "ATMEL", .chip = "AT89S52", .picks = {kAt89s52Readable}},
      {.maker = "ATMEL", .chip = "AT89S52@PLCC44", .picks = {kAt89s52Readable}},
      {.maker = "WINBOND", .chip = "W25Q64JV"},
      {.maker = "MXIC", .chip = "MX25L25645G"},
      {.maker = "MICROCHIP", .chip = "PIC16F628A"},
      {.maker = "MICROCHIP", .chip = "HCS301", .noProject = "an offline Verify could compare none of its words"},
      {.maker = "SAMSUNG", .chip = "K9F1G08U0D", .noProject = "offline steps cannot carry each page's spare bytes"},
      {.maker = "MAXIM", .chip = "DS2460", .noProject = "its catalogue record allows neither medium"},
      {.maker = "MAXIM", .chip = "DS28E01", .noProject = "each write carries a code the computer makes from the secret"},
      {.maker = "HITACHI", .chip = "HM62256", .noProject = "a static RAM keeps nothing once the programmer powers it off"},
      // Security level "none".
      {.maker = "NXP", .chip = "P89LV51RD2", .picks = {{"cmbField0_0", {"3"}}}},
      {.maker = "NXP", .chip = "P89V51RD2"},
      {.maker = "NXP", .chip = "LPC2103"},
      {.maker = "NXP", .chip = "74HC00", .noProject = "a logic chip holds no data to program"},
      {.maker = "NXP", .chip = "P89LPC932A1"},
      {.maker = "NXP", .chip = "P89LPC936"},
      {.maker = "NXP", .chip = "P89LPC972"},
      {.maker = "NXP", .chip = "P89LPC952"},
      {.maker = "NXP", .chip = "P89LPC9151"},
      {.maker = "NXP", .chip = "P89LPC9321"},
      {.maker = "NXP", .chip = "P89LPC9102"},
      {.maker = "NXP", .chip = "P89LPC954"},
      {.maker = "FUSEBAY", .chip = "FB8C05", .picks = {kFb8c05Calibration}},
      {.maker = "LATTICE", .chip = "GAL16V8", .apart = {kGalSecurityFuse}},
      {.maker = "LATTICE", .chip = "ATF16LV8C", .apart = {kGalSecurityFuse}},
      {.maker = "LATTICE", .chip = "GAL20V8", .noProject = "its fuses go to the chip only from the computer"},
      {.maker = "LATTICE", .chip = "GAL22V10", .apart = {kGalSecurityFuse}},
      {.maker = "INFINEON", .chip = "XC888"},
      {.maker = "AMIC", .chip = "A25L016"},
      {.maker = "ALTERA", .chip = "EPM3032A", .noProject = "an offline project carries only a GAL's fuse map"},
  };
  return chips;
}

// Where the project's chip first differs from the window's, zone by zone, then its secret and its
// lock; empty when they are alike but for the table's differences, which must show.
std::string Difference(const ComparedChip& c, const sim::SocketState& window, const sim::SocketState& project) {
  std::string said;
  for (std::size_t k = 0; k < window.zones.size(); ++k) {
    const sim::SparseMemory& a = window.zones[k].memory;
    const sim::SparseMemory& b = project.zones[k].memory;
    if (window.zones[k].present != project.zones[k].present || a.Size() != b.Size()) {
      said += "zone " + std::to_string(k) + " is not the same zone; ";
      continue;
    }
    std::vector<std::uint8_t> held(a.Size()), got(b.Size());
    a.Read(0, held);
    b.Read(0, got);
    std::vector<bool> apart(held.size());
    for (const Apart& d : c.apart) {
      if (d.zone != static_cast<int>(k)) continue;
      const std::uint32_t end = std::min<std::uint32_t>(d.offset + d.length, static_cast<std::uint32_t>(held.size()));
      if (std::equal(held.begin() + d.offset, held.begin() + end, got.begin() + d.offset))
        said += "zone " + std::to_string(k) + " is alike where the table says " + d.reason + "; ";
      std::fill(apart.begin() + d.offset, apart.begin() + end, true);
    }
    for (std::uint32_t i = 0; i < held.size(); ++i) {
      if (held[i] == got[i] || apart[i]) continue;
      said += "zone " + std::to_string(k) + " byte " + HexText(i) + ": the window's chip holds " + HexText(held[i]) +
              ", the project's " + HexText(got[i]) + "; ";
      break;
    }
  }
  if (window.secret != project.secret) said += "the secrets differ; ";
  if (window.protect != project.protect)
    said += std::string("the window's chip is ") + (window.protect ? "" : "not ") + "locked, the project's " +
            (project.protect ? "is" : "is not") + "; ";
  return said;
}

// A chip of the table, and whether its data bits are inverted.
struct ComparedRun {
  const ComparedChip* chip;
  bool inverted;
};

// Every chip, then again inverted every chip that has a project.
std::vector<ComparedRun> ComparedRuns() {
  std::vector<ComparedRun> runs;
  for (bool inverted : {false, true})
    for (const ComparedChip& c : ComparedChips())
      if (!inverted || !*c.noProject) runs.push_back({&c, inverted});
  return runs;
}

// The chip with its lock taken off: a locked chip answers every read blank.
sim::SocketState Unlocked(sim::SocketState chip) {
  chip.protect = false;
  return chip;
}

class OnlineOfflineChip : public ::testing::TestWithParam<ComparedRun> {};

TEST_P(OnlineOfflineChip, BothPathsGiveTheChipTheSameBytes) {
  const ComparedChip& c = *GetParam().chip;
  OfflineJourney journey;
  TfrmMain& w = journey.Window();
  {
    ModalWatch notices;  // a chip's notices, read and closed
    ASSERT_EQ(w.SelectChip(c.maker, c.chip), 1);
  }
  std::mt19937 random(ChipSeed(c.chip));
  ASSERT_NO_FATAL_FAILURE(FillBuffer(w, c.picks, random, GetParam().inverted));

  const sim::OfflineMedium medium = journey.MediumForChip();
  const std::string name = "对照";
  std::string problem;
  const auto file = journey.MakeProject(name, medium, &problem);
  if (*c.noProject) {
    EXPECT_FALSE(file) << "a project was made, though " << c.noProject;
    return;
  }
  ASSERT_TRUE(file) << problem;
  ASSERT_TRUE(journey.StoreWithVaultdesk(*file, medium, &problem)) << problem;

  // The production run on a new chip.
  journey.InsertFreshChip();
  const sim::OfflineRunResult run = journey.Run(name, medium, 0);
  ASSERT_EQ(run.outcome, sim::OfflineOutcome::Passed)
      << run.detail << " (section " << run.section << " step " << run.step << ") " << Shown(run);
  const sim::SocketState offline = journey.Chip();

  // The window's Program on another.
  journey.InsertFreshChip();
  const Programmed p = Program(journey.Dialogs());
  ASSERT_TRUE(p.ran);
  ASSERT_TRUE(p.passed) << p.line;
  const sim::SocketState online = journey.Chip();

  EXPECT_EQ(Difference(c, online, offline), "");

  // Each path's Verify on the other's chip.
  const int verifyEntry = journey.EntryNamed(name, medium, "校验");
  ASSERT_GE(verifyEntry, 0) << "the project has no Verify entry";
  journey.InsertChip(Unlocked(online));
  const sim::OfflineRunResult verified = journey.Run(name, medium, verifyEntry);
  EXPECT_EQ(verified.outcome, sim::OfflineOutcome::Passed)
      << "the project's Verify on the window's chip: " << verified.detail << " (section " << verified.section
      << " step " << verified.step << ") " << Shown(verified);
  journey.InsertChip(Unlocked(offline));
  const Verified v = Verify(journey.Dialogs());
  ASSERT_TRUE(v.ran);
  EXPECT_TRUE(v.passed) << "the window's Verify on the project's chip: " << v.where;
}

void PrintTo(const ComparedRun& r, std::ostream* out) { *out << r.chip->chip << (r.inverted ? " inverted" : ""); }

INSTANTIATE_TEST_SUITE_P(Chips, OnlineOfflineChip, ::testing::ValuesIn(ComparedRuns()),
                         [](const ::testing::TestParamInfo<ComparedRun>& info) {
                           return ChipTestName(info.param.chip->chip) + (info.param.inverted ? "_Inverted" : "");
                         });

// The table is the catalogue: every chip the programmer's catalogue lists, and no other.
TEST(OnlineOfflineChipTable, ListsEveryChipOfTheCatalogue) {
  EXPECT_EQ(TabledChips(ComparedChips()), DefaultCatalogueChips());
}

}  // namespace
}  // namespace fb::testing
