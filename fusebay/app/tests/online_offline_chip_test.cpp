// Every chip of the default catalogue that has an offline project, programmed both ways from one
// buffer on one simulated programmer: through the window's program dialog with its default boxes,
// and by the project's production run. The two chips hold the same bytes in every zone, secrets
// and lock included, they got the same power-on data, erases and (un)protects beside their
// memory, and each path's Verify passes on the other path's chip. Each chip runs twice,
// the second time with every data bit the other way round, so that a bit one path holds at a
// value of its own shows whatever the data. A chip without an offline project is listed with the
// reason, and its project must indeed be refused.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/messages.h"
#include "fusebay/app/tests/offline_journey.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/mainwindow/ui/frm_protect.h"
#include "fusebay/mainwindow/ui/tests/family_catalog.h"
#include "fusebay/operations/ui/tests/catalogue_chip_runs.h"

namespace fb::testing {
namespace {

struct ComparedChip {
  const char* maker;
  const char* chip;
  // Why the chip has no offline project; empty: it has one.
  const char* noProject = "";
  // Configuration values both runs keep to, with the reason in the table.
  std::vector<Pick> picks = {};
  std::vector<Apart> apart = {};
  std::vector<Pinned> pinned = {};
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
      {.maker = "AMIC",
       .chip = "A25L016",
       .pinned = {{1, 63, 0x01, 0x01, "programming never locks the OTP sector, whatever the sector's last byte"},
                  {3, 1, 0x01, 0x01, "the configuration form never sets the OTP sector's lock"}}},
      {.maker = "ALTERA", .chip = "EPM3032A", .noProject = "an offline project carries only a GAL's fuse map"},
  };
  return chips;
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

// The stored project's run on a fresh chip, then the window's Program on another: each chip as
// it stands and what it got beside its memory.
struct BothRuns {
  sim::SocketState offline, online;
  ChipWorkSeen offlineWork, onlineWork;
};

void RunBothPaths(OfflineJourney& journey, const std::string& name, sim::OfflineMedium medium, BothRuns& out) {
  journey.InsertFreshChip();
  journey.Programmer().ClearChipWork();
  const sim::OfflineRunResult run = journey.Run(name, medium, 0);
  ASSERT_EQ(run.outcome, sim::OfflineOutcome::Passed)
      << run.detail << " (section " << run.section << " step " << run.step << ") " << Shown(run);
  out.offline = journey.Chip();
  out.offlineWork = SeenOf(journey.Programmer().ChipWorkDone());

  journey.InsertFreshChip();
  journey.Programmer().ClearChipWork();
  const Programmed p = Program(journey.Dialogs());
  ASSERT_TRUE(p.ran);
  ASSERT_TRUE(p.passed) << p.line;
  out.online = journey.Chip();
  out.onlineWork = SeenOf(journey.Programmer().ChipWorkDone());
}

// The project's run and the window's Program on two fresh chips from one buffer, compared; then
// each path's Verify on the other's chip. In English: the window and the project in English.
void CompareBothPaths(const ComparedChip& c, bool inverted, bool english) {
  OfflineJourney journey(english);
  TfrmMain& w = journey.Window();
  {
    ModalWatch notices;  // a chip's notices, read and closed
    ASSERT_EQ(w.SelectChip(c.maker, c.chip), 1);
  }
  std::mt19937 random(ChipSeed(c.chip));
  ASSERT_NO_FATAL_FAILURE(FillBuffer(w, c.picks, random, inverted));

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
  BothRuns runs;
  ASSERT_NO_FATAL_FAILURE(RunBothPaths(journey, name, medium, runs));
  const sim::SocketState& online = runs.online;
  const sim::SocketState& offline = runs.offline;

  EXPECT_EQ(ChipsDifference(c.apart, c.pinned, online, offline, "the window's", "the project's"), "");
  EXPECT_EQ(WorkDifference(runs.onlineWork, runs.offlineWork, "the window's chip got", "the project's"), "");

  // Each path's Verify on the other's chip.
  const int verifyEntry = journey.EntryNamed(name, medium, english ? "Verify" : "校验");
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

const ComparedChip& TabledChip(const char* chip) {
  for (const ComparedChip& c : ComparedChips())
    if (std::string(c.chip) == chip) return c;
  throw std::out_of_range(chip);
}

class OnlineOfflineChip : public ::testing::TestWithParam<ComparedRun> {};

TEST_P(OnlineOfflineChip, BothPathsGiveTheChipTheSameBytes) {
  CompareBothPaths(*GetParam().chip, GetParam().inverted, false);
}

// The same comparison with the window in English, which makes the project's texts English.
TEST(OnlineOfflineChipInEnglish, BothPathsGiveTheChipTheSameBytes) {
  CompareBothPaths(TabledChip("XC888"), false, true);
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

// A chip record's power-on range (a zone's POWERON_PARAMETER option, which no chip of the default
// catalogue has) is read from the window's state as its selection leaves it: the window's power-on
// and the project's both carry the range's bytes of the buffer.
TEST(OnlineOfflinePowerOn, TheWindowsRangeGoesWithBothPaths) {
  OfflineJourney journey;
  TfrmMain& w = journey.Window();
  {
    ModalWatch notices;
    ASSERT_EQ(w.SelectChip("ATMEL", "AT89S52"), 1);
  }
  std::mt19937 random(ChipSeed("AT89S52") + 2);
  ASSERT_NO_FATAL_FAILURE(FillBuffer(w, {kAt89s52Readable}, random, false));
  w.State().PowerOnParameter = {0, 0x10, 0x13, 0, 0};
  std::vector<std::uint8_t> code;
  ASSERT_TRUE(journey.WindowZone(0, code));
  const std::set<std::vector<std::uint8_t>> expected{{code.begin() + 0x10, code.begin() + 0x14}};

  const sim::OfflineMedium medium = journey.MediumForChip();
  std::string problem;
  const auto file = journey.MakeProject("范围", medium, &problem);
  ASSERT_TRUE(file) << problem;
  ASSERT_TRUE(journey.StoreWithVaultdesk(*file, medium, &problem)) << problem;
  BothRuns runs;
  ASSERT_NO_FATAL_FAILURE(RunBothPaths(journey, "范围", medium, runs));

  EXPECT_EQ(runs.onlineWork.powerOns, expected);
  EXPECT_EQ(WorkDifference(runs.onlineWork, runs.offlineWork, "the window's chip got", "the project's"), "");
}

// What a person does next, both ways, for a few chips: a second buffer programmed over the chip the
// first went to (the window's Program twice; the first buffer's project, then the second's, on one
// chip), a chip protected with a password after the first and programmed again with the same
// buffer (the window's Protect, or the project's Protect entry, before the second), and a
// configuration that locks the chip, the two chips compared as they stand, lock and all (a locked
// chip answers reads blank, so neither path's Verify can read the other's).
struct NextStep {
  const char* maker;
  const char* chip;
  bool overUsedChip;
  std::vector<Pick> picks = {};
  // Why the second program fails on both paths (the chips are compared all the same); empty: it
  // passes.
  const char* bothFail = "";
  // The password the chip is protected with after the first program; both paths then say the chip
  // is protected and leave it as the first program left it.
  const char* password = nullptr;
};

// The window's Protect with a password, as a person gives it, on the chip in the socket: the buffer,
// read-only after a run, made editable first, since the password goes into it.
void ProtectWithPassword(OfflineJourney& journey, const char* password) {
  Named<QToolButton>(journey.Window(), "BtnEdit")->click();
  QString said = "the Protect dialog did not open";
  auto answer = ModalAnswer::For<TfrmProtect>([&](TfrmProtect& dialog) {
    Named<QLineEdit>(dialog, "edConfigData")->setText(password);
    Named<QPushButton>(dialog, "BtnProtect")->click();
    said = dialog.StatusText();
    Named<QPushButton>(dialog, "BtnClose")->click();
  });
  Named<QToolButton>(journey.Window(), "BtnProtect")->click();
  ASSERT_EQ(answer->answered(), 1);
  ASSERT_EQ(said.toStdString(), Msg(S_ProtectOK));
  ASSERT_TRUE(journey.Chip().protect) << "the Protect dialog left the chip open";
}

// A failure said as the window says the chip's answer, never its catch-all nor a status byte.
std::string UnworthyWording(const std::string& said) {
  if (said.find(Msg(S_elHaveEro)) != std::string::npos) return "the catch-all error: " + said;
  if (said.find("answered 0x") != std::string::npos || said.find("回答 0x") != std::string::npos)
    return "the chip's status byte: " + said;
  return {};
}

const NextStep kNextSteps[] = {
    {"ATMEL", "AT89S52", true, {kAt89s52Readable}},
    {"ATMEL", "AT24C02", true},
    {"MICROCHIP", "PIC16F628A", true},
    {"INFINEON", "XC888", true},
    {"INFINEON", "XC888", true, {}, "a locked chip refuses erase and program alike: only Unprotect opens it", "5A"},
    {"AMIC", "A25L016", true, {}, "the OTP sector is not erased: its bits cleared stay cleared, and Verify finds it"},
    // Lock mode 0: every lock bit programmed, reads and writes refused.
    {"ATMEL", "AT89S52", false, {{"edItem0", {"F8"}}}},
    // Read and write disabled.
    {"NXP", "P89LV51RD2", false, {{"cmbField0_0", {"0"}}}},
};

class OnlineOfflineNext : public ::testing::TestWithParam<NextStep> {};

TEST_P(OnlineOfflineNext, BothPathsGiveTheChipTheSameBytes) {
  const NextStep& n = GetParam();
  const ComparedChip& c = TabledChip(n.chip);
  OfflineJourney journey;
  TfrmMain& w = journey.Window();
  {
    ModalWatch notices;
    ASSERT_EQ(w.SelectChip(n.maker, n.chip), 1);
  }
  std::mt19937 random(ChipSeed(n.chip) + 1);
  // Two projects of a chip may not both fit the simulated FLASH.
  const sim::OfflineMedium medium = n.overUsedChip ? sim::OfflineMedium::Cf : journey.MediumForChip();
  std::string problem;
  // A project of the buffer, filled anew unless kept as it stands.
  auto make = [&](const std::string& name, bool inverted, bool fill = true) {
    if (fill) {
      ASSERT_NO_FATAL_FAILURE(FillBuffer(w, n.picks, random, inverted));
    }
    const auto file = journey.MakeProject(name, medium, &problem);
    ASSERT_TRUE(file) << problem;
    ASSERT_TRUE(journey.StoreWithVaultdesk(*file, medium, &problem)) << problem;
  };
  std::string windowSaid, projectSaid;
  auto program = [&](bool passes) {
    const Programmed p = Program(journey.Dialogs());
    ASSERT_TRUE(p.ran);
    ASSERT_EQ(p.passed, passes) << p.line;
    windowSaid = p.line;
  };
  auto run = [&](const std::string& name, bool passes, int entry = 0) {
    const sim::OfflineRunResult r = journey.Run(name, medium, entry);
    ASSERT_EQ(r.outcome == sim::OfflineOutcome::Passed, passes)
        << name << ": " << r.detail << " (section " << r.section << " step " << r.step << ") " << Shown(r);
    projectSaid = r.detail;
  };
  const bool last = !*n.bothFail;
  ASSERT_NO_FATAL_FAILURE(make("一", false));
  journey.InsertBlankChip();
  if (n.overUsedChip) {
    ASSERT_NO_FATAL_FAILURE(program(true));
    if (n.password) {
      ASSERT_NO_FATAL_FAILURE(ProtectWithPassword(journey, n.password));
      // The same buffer, now with the password, as the project of the next chip.
      ASSERT_NO_FATAL_FAILURE(make("二", false, false));
    } else {
      ASSERT_NO_FATAL_FAILURE(make("二", true));
    }
  }
  // The window's last Program, on the chip the first went to.
  journey.Programmer().ClearChipWork();
  ASSERT_NO_FATAL_FAILURE(program(last)) << n.bothFail;
  const sim::SocketState online = journey.Chip();
  const ChipWorkSeen onlineWork = SeenOf(journey.Programmer().ChipWorkDone());

  journey.InsertFreshChip();
  if (n.overUsedChip) {
    ASSERT_NO_FATAL_FAILURE(run("一", true));
  }
  if (n.password) {
    const int protect = journey.EntryNamed("二", medium, "加保护");
    ASSERT_GE(protect, 0) << "the project has no Protect entry";
    ASSERT_NO_FATAL_FAILURE(run("二", true, protect));
    ASSERT_TRUE(journey.Chip().protect) << "the project's Protect left the chip open";
    // The first project powers the chip on with the password its buffer had then: the chip's
    // answer stops the run before anything is erased, and says why.
    journey.Programmer().ClearChipWork();
    const sim::OfflineRunResult before = journey.Run("一", medium, 0);
    EXPECT_EQ(before.outcome, sim::OfflineOutcome::Failed) << before.detail;
    EXPECT_NE(before.detail.find(Msg(S_elChipProtected)), std::string::npos) << before.detail;
    EXPECT_TRUE(SeenOf(journey.Programmer().ChipWorkDone()).erases.empty()) << "erased before the chip said it is locked";
  }
  journey.Programmer().ClearChipWork();
  ASSERT_NO_FATAL_FAILURE(run(n.overUsedChip ? "二" : "一", last)) << n.bothFail;
  const sim::SocketState offline = journey.Chip();
  const ChipWorkSeen offlineWork = SeenOf(journey.Programmer().ChipWorkDone());

  if (!n.overUsedChip) {
    EXPECT_TRUE(online.protect) << "the configuration does not lock the chip";
  }
  if (!last) {
    EXPECT_EQ(UnworthyWording(windowSaid), "") << "the window";
    EXPECT_EQ(UnworthyWording(projectSaid), "") << "the project";
  }
  if (n.password) {
    // Both say why, and the chip keeps the first program's code and its lock.
    EXPECT_NE(windowSaid.find(Msg(S_elChipProtected)), std::string::npos) << windowSaid;
    EXPECT_NE(projectSaid.find(Msg(S_elChipProtected)), std::string::npos) << projectSaid;
    EXPECT_TRUE(online.protect);
    const std::vector<OfflineJourney::ByteRange> noZone3;
    EXPECT_EQ(journey.ChipDifference(&noZone3), "") << "the project's chip";
  }
  EXPECT_EQ(ChipsDifference(c.apart, c.pinned, online, offline, "the window's", "the project's"), "");
  EXPECT_EQ(WorkDifference(onlineWork, offlineWork, "the window's chip got", "the project's"), "");
}

void PrintTo(const NextStep& n, std::ostream* out) {
  *out << n.chip << (n.password ? " protected, then programmed" : n.overUsedChip ? " over a used chip" : " locked");
}

INSTANTIATE_TEST_SUITE_P(Chips, OnlineOfflineNext, ::testing::ValuesIn(kNextSteps),
                         [](const ::testing::TestParamInfo<NextStep>& info) {
                           const NextStep& n = info.param;
                           return ChipTestName(n.chip) +
                                  (n.password ? "_ProtectedThenProgrammed" : n.overUsedChip ? "_OverAUsedChip" : "_Locked");
                         });

}  // namespace
}  // namespace fb::testing
