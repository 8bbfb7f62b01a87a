// Every chip of the default catalogue programmed from one buffer by the window's three ways of
// programming, each on a blank chip: the program dialog with its default boxes, the batch wizard
// with its defaults (one chip of the batch) and One Touch with its defaults. The wizard's chip and
// One Touch's hold what the program dialog's holds in every zone, secrets and lock included, and
// got the same power-on data, erases and (un)protects beside their memory; where a way's own
// defaults part them, the table says so and they must differ there.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QToolButton>
#include <random>
#include <string>
#include <vector>

#include "base/messages.h"
#include "fusebay/app/tests/offline_journey.h"
#include "fusebay/controls/ui/line_memo.h"
#include "fusebay/link/feedback.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/mainwindow/ui/tests/family_catalog.h"
#include "fusebay/operations/guide_run.h"
#include "fusebay/operations/ui/frm_one_touch.h"
#include "fusebay/operations/ui/frm_program_guide.h"
#include "fusebay/operations/ui/tests/catalogue_chip_runs.h"

namespace fb::testing {
namespace {

struct RouteChip {
  const char* maker;
  const char* chip;
  // Why the window offers no way to program it; empty: it offers the three.
  const char* noProgram = "";
  // Why the batch wizard's defaults refuse every chip of the batch, and the refusal it says at its
  // start; empty: they program it.
  const char* wizardRefuses = "";
  ErrorCode wizardRefusal = ec::Ok;
  // Configuration values the three ways keep to (as the online and offline table keeps them).
  std::vector<Pick> picks = {};
  // Bytes in which the wizard's chip and One Touch's may differ from the program dialog's, and why.
  std::vector<Apart> wizardApart = {};
  std::vector<Apart> oneTouchApart = {};
};

// A GAL's security fuse: the batch wizard's "Encrypt chip" box starts ticked, the program dialog's
// unticked; One Touch hands the PLD engine its second content box, which a GAL's fuse row ticks, as
// the security box.
const Apart kWizardGalFuse{3, 0, 1, "the batch wizard blows the security fuse and the program dialog does not"};
const Apart kOneTouchGalFuse{3, 0, 1, "One Touch blows the security fuse and the program dialog does not"};


const std::vector<RouteChip>& RouteChips() {
  static const std::vector<RouteChip> chips = {
      {.maker = "ATMEL", .chip = "AT27C010"},
      {.maker = "ATMEL", .chip = "AT24C02"},
      {.maker = "ATMEL", .chip = "AT89S52", .picks = {kAt89s52Readable}},
      {.maker = "ATMEL", .chip = "AT89S52@PLCC44", .picks = {kAt89s52Readable}},
      {.maker = "WINBOND", .chip = "W25Q64JV"},
      {.maker = "MXIC", .chip = "MX25L25645G"},
      {.maker = "MICROCHIP", .chip = "PIC16F628A"},
      {.maker = "MICROCHIP", .chip = "HCS301"},
      {.maker = "SAMSUNG", .chip = "K9F1G08U0D"},
      {.maker = "MAXIM", .chip = "DS2460", .picks = {kDs2460SecretInUse}},
      {.maker = "MAXIM", .chip = "DS28E01"},
      {.maker = "HITACHI", .chip = "HM62256", .noProgram = "an SRAM holds nothing once powered off: the window offers its Test"},
      {.maker = "NXP", .chip = "P89LV51RD2", .picks = {{"cmbField0_0", {"3"}}}},
      {.maker = "NXP", .chip = "P89V51RD2"},
      {.maker = "NXP", .chip = "LPC2103"},
      {.maker = "NXP", .chip = "74HC00", .noProgram = "a logic chip holds nothing to program: the window offers its Test"},
      {.maker = "NXP", .chip = "P89LPC932A1"},
      {.maker = "NXP", .chip = "P89LPC936"},
      {.maker = "NXP", .chip = "P89LPC972"},
      {.maker = "NXP", .chip = "P89LPC952"},
      {.maker = "NXP", .chip = "P89LPC9151"},
      {.maker = "NXP", .chip = "P89LPC9321"},
      {.maker = "NXP", .chip = "P89LPC9102"},
      {.maker = "NXP", .chip = "P89LPC954"},
      {.maker = "FUSEBAY", .chip = "FB8C05", .picks = {kFb8c05Calibration}},
      {.maker = "LATTICE", .chip = "GAL16V8", .wizardApart = {kWizardGalFuse}, .oneTouchApart = {kOneTouchGalFuse}},
      {.maker = "LATTICE", .chip = "ATF16LV8C", .wizardApart = {kWizardGalFuse}, .oneTouchApart = {kOneTouchGalFuse}},
      {.maker = "LATTICE", .chip = "GAL20V8", .wizardApart = {kWizardGalFuse}, .oneTouchApart = {kOneTouchGalFuse}},
      {.maker = "LATTICE", .chip = "GAL22V10", .wizardApart = {kWizardGalFuse}, .oneTouchApart = {kOneTouchGalFuse}},
      {.maker = "INFINEON", .chip = "XC888"},
      {.maker = "AMIC", .chip = "A25L016"},
      // The batch wizard's "Encrypt chip" box starts ticked (the program dialog's unticked), and a
      // design whose lock bits do not ask for security is not run with it.
      {.maker = "ALTERA", .chip = "EPM3032A", .wizardRefuses = "the design does not ask for the security the wizard's box sets",
       .wizardRefusal = ec::SecurityNotAsked},
  };
  return chips;
}

// A chip as one way left it, with what it got beside its memory.
struct Outcome {
  bool offered = true;  // the window offers the way for the chip
  bool passed = false;
  std::string said;
  sim::SocketState chip;
  ChipWorkSeen work;
};

// The window's side-bar button of a way (whether the window offers it), pressed; the outcome the
// way's dialog left, or why it did not open.
Outcome Pressed(OfflineJourney& journey, const char* name, ModalAnswer& answer, Outcome& out) {
  QToolButton* button = Named<QToolButton>(journey.Window(), name);
  out.offered = button->isVisibleTo(&journey.Window()) && button->isEnabled();
  button->click();
  if (answer.answered() != 1) out.said = std::string(name) + " opened nothing";
  return out;
}

// The chip in the socket and what it got, after a way's run.
void TakeChip(OfflineJourney& journey, Outcome& out) {
  out.chip = journey.Chip();
  out.work = SeenOf(journey.Programmer().ChipWorkDone());
}

// One chip of a batch in the wizard with its defaults: started on its last page, the chip put in,
// and the batch stopped once that chip is done.
Outcome ByBatchWizard(OfflineJourney& journey) {
  Outcome out;
  auto answer = ModalAnswer::For<TfrmProgramGuide>([&](TfrmProgramGuide& d) {
    for (int i = 0; i < 3; ++i) Named<QPushButton>(d, "BtnNext")->click();
    EXPECT_EQ(d.Page(), 4);
    Named<QPushButton>(d, "BtnNext")->click();
    CGuideRun* m = d.Machine();
    EXPECT_NE(m, nullptr);
    if (m) {
      journey.InsertBlankChip();
      out.passed = RunUntil([&] { return m->Succeeded() + m->Failed() >= 1 && m->WaitingForRemoval; }) &&
                   m->Succeeded() == 1;
      if (!out.passed) out.said = "the batch did not program the chip (" + std::to_string(m->Failed()) + " failed)";
      TakeChip(journey, out);
      Named<QPushButton>(d, "BtnNext")->click();
    }
    Named<QPushButton>(d, "BtnClose")->click();
  });
  return Pressed(journey, "BtnBatch", *answer, out);
}

// The batch wizard with its defaults, started with a blank chip already in the socket, for a chip
// whose batch is refused as a whole: the log's last line and what the chip got.
Outcome ByRefusedBatchWizard(OfflineJourney& journey) {
  Outcome out;
  auto answer = ModalAnswer::For<TfrmProgramGuide>([&](TfrmProgramGuide& d) {
    for (int i = 0; i < 3; ++i) Named<QPushButton>(d, "BtnNext")->click();
    EXPECT_EQ(d.Page(), 4);
    journey.InsertBlankChip();
    Named<QPushButton>(d, "BtnNext")->click();
    CGuideRun* m = d.Machine();
    EXPECT_NE(m, nullptr);
    if (m) {
      // A batch that started takes the chip in its first turns.
      static_cast<void>(RunUntil([&] { return !m->Running() || m->Succeeded() + m->Failed() >= 1; }));
      out.passed = m->Succeeded() == 1;
      EXPECT_FALSE(m->Running()) << "the batch started";
      EXPECT_EQ(m->Failed(), 0u) << "a chip was tried";
      EXPECT_EQ(Named<QPushButton>(d, "BtnNext")->text(), QString::fromStdString(Msg(S_ButtonBgn)));
      const LineMemoModel& log = Named<TLineMemo>(d, "LineMemo")->Lines();
      if (log.Count() > 0) out.said = log.At(log.Count() - 1).text;
      TakeChip(journey, out);
    }
    Named<QPushButton>(d, "BtnClose")->click();
  });
  return Pressed(journey, "BtnBatch", *answer, out);
}

// One Touch with its defaults: Run once.
Outcome ByOneTouch(OfflineJourney& journey) {
  Outcome out;
  auto answer = ModalAnswer::For<TfrmOneTouch>([&](TfrmOneTouch& d) {
    journey.InsertBlankChip();
    Named<QPushButton>(d, "BtnRun")->click();
    out.passed = d.ChipNumber() == 1 && journey.Programmer().State().led != kLightFailed;
    if (!out.passed) out.said = "One Touch did not program the chip";
    TakeChip(journey, out);
    Named<QPushButton>(d, "BtnClose")->click();
  });
  return Pressed(journey, "BtnOneTouch", *answer, out);
}

class ProgramRoutes : public ::testing::TestWithParam<RouteChip> {};

TEST_P(ProgramRoutes, TheBatchWizardAndOneTouchGiveTheChipWhatTheProgramDialogGives) {
  const RouteChip& c = GetParam();
  OfflineJourney journey;
  TfrmMain& w = journey.Window();
  {
    ModalWatch notices;  // a chip's notices, read and closed
    ASSERT_EQ(w.SelectChip(c.maker, c.chip), 1);
  }
  std::mt19937 random(ChipSeed(c.chip));
  ASSERT_NO_FATAL_FAILURE(FillBuffer(w, c.picks, random));

  // The three ways are offered together.
  for (const char* way : {"BtnProgram", "BtnBatch", "BtnOneTouch"}) {
    const QToolButton* button = Named<QToolButton>(w, way);
    EXPECT_EQ(button->isVisibleTo(&w) && button->isEnabled(), !*c.noProgram) << way << " " << c.noProgram;
  }
  if (*c.noProgram) return;
  journey.InsertBlankChip();
  journey.Programmer().ClearChipWork();
  const Programmed p = Program(journey.Dialogs());
  ASSERT_TRUE(p.ran);
  ASSERT_TRUE(p.passed) << p.line;
  const sim::SocketState dialog = journey.Chip();
  const ChipWorkSeen dialogWork = SeenOf(journey.Programmer().ChipWorkDone());

  journey.InsertFreshChip();
  journey.Programmer().ClearChipWork();
  const Outcome wizard = *c.wizardRefuses ? ByRefusedBatchWizard(journey) : ByBatchWizard(journey);
  ASSERT_TRUE(wizard.offered) << "the batch wizard is not offered";
  if (*c.wizardRefuses) {
    // Said once at the start, before the operator's chip is touched.
    EXPECT_FALSE(wizard.passed) << "the batch wizard programmed the chip, though " << c.wizardRefuses;
    EXPECT_EQ(wizard.said, ErrorCodeText(w.Context(), c.wizardRefusal)) << c.wizardRefuses;
    EXPECT_EQ(WorkDifference({}, wizard.work, "a chip never touched", "the refused batch's"), "");
  } else {
    ASSERT_TRUE(wizard.passed) << wizard.said;
    EXPECT_EQ(ChipsDifference(c.wizardApart, {}, dialog, wizard.chip, "the program dialog's", "the batch wizard's"), "");
    EXPECT_EQ(WorkDifference(dialogWork, wizard.work, "the program dialog's chip got", "the batch wizard's"), "");
  }

  journey.InsertFreshChip();
  journey.Programmer().ClearChipWork();
  const Outcome oneTouch = ByOneTouch(journey);
  ASSERT_TRUE(oneTouch.offered) << "One Touch is not offered";
  ASSERT_TRUE(oneTouch.passed) << oneTouch.said;
  EXPECT_EQ(ChipsDifference(c.oneTouchApart, {}, dialog, oneTouch.chip, "the program dialog's", "One Touch's"), "");
  EXPECT_EQ(WorkDifference(dialogWork, oneTouch.work, "the program dialog's chip got", "One Touch's"), "");
}

void PrintTo(const RouteChip& c, std::ostream* out) { *out << c.chip; }

INSTANTIATE_TEST_SUITE_P(Chips, ProgramRoutes, ::testing::ValuesIn(RouteChips()), ChipRowName());

// The table is the catalogue: every chip the programmer's catalogue lists, and no other.
TEST(ProgramRoutesTable, ListsEveryChipOfTheCatalogue) {
  EXPECT_EQ(TabledChips(RouteChips()), DefaultCatalogueChips());
}

}  // namespace
}  // namespace fb::testing
