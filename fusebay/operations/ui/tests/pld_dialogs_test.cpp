// The PLD program dialog and the PLD read/blank/verify dialog, opened through the main window's
// commands on chips of the default catalogue, on the simulated programmer, offscreen.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <random>

#include "fusebay/buffer/ui/bin_edit.h"
#include "base/messages.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "fusebay/operations/pld_program_run.h"
#include "fusebay/operations/ui/frm_one_touch.h"
#include "fusebay/operations/ui/frm_program_pld.h"
#include "fusebay/operations/ui/frm_read_pld.h"
#include "fusebay/operations/ui/tests/read_dialog_rig.h"

namespace fb {
namespace {

using testing::ModalAnswer;
using testing::Named;
using testing::ProgramRig;

// One byte per fuse, 0 or 1, taken from the lowest bit of the generator. A fixed seed gives the
// same fuses on every run, so a failure can be repeated.
std::vector<std::uint8_t> RandomFusesOf(std::int64_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> fuses(static_cast<std::size_t>(n));
  for (auto& f : fuses) f = random() & 1;
  return fuses;
}

// A reference to the editor's own map, not a copy: what a test writes here is what the dialogs
// program, read into or compare with.
CFuseMap& Fuses(TfrmMain& w) { return Named<TBinEdit>(w, "BinEdit1")->Map(); }

// A program dialog opened by the program command; act closes it.
bool WithProgramPld(TfrmMain& w, const std::function<void(TfrmProgramPLD&)>& act) {
  // Put in place before the command is triggered, because the dialog is shown and closed within
  // trigger().
  auto answer = ModalAnswer::For<TfrmProgramPLD>(act);
  w.MenuItem("menuProgram")->trigger();
  return answer->answered() == 1;
}

// The read dialog of a command: "menuRead", "menuBlank" or "menuVerify".
bool WithReadPld(TfrmMain& w, const char* menu, const std::function<void(TfrmReadPLD&)>& act) {
  // Three commands open the same dialog class, so the caller names the command and the dialog's
  // mode follows from it.
  auto answer = ModalAnswer::For<TfrmReadPLD>(act);
  w.MenuItem(menu)->trigger();
  return answer->answered() == 1;
}

// Goes from the opened dialog through its step boxes to a full run, and then compares single fuses
// in the socket with the editor.
TEST(PldProgramDialog, StepsLineListRunAndCounter) {
  ProgramRig r;
  TfrmMain& w = r.Start("LATTICE", "GAL16V8", 20);
  EXPECT_TRUE(Named<QToolButton>(w, "BtnProgram")->isEnabled());
  const std::vector<std::uint8_t> fuses = RandomFusesOf(Fuses(w).Size(), 4);
  ASSERT_TRUE(Fuses(w).SetBinData(0, Fuses(w).Size(), fuses.data(), false));
  ASSERT_TRUE(WithProgramPld(w, [&](TfrmProgramPLD& d) {
    EXPECT_EQ(Named<QLineEdit>(d, "edBgnAdr")->text(), "0000");
    // The end address is inclusive: 0000 to 2193 are the 2194 fuses of this chip.
    EXPECT_EQ(Named<QLineEdit>(d, "edEndAdr")->text(), "2193");
    EXPECT_FALSE(Named<QLineEdit>(d, "edEndAdr")->isEnabled());
    EXPECT_TRUE(Named<QCheckBox>(d, "ckbReadID")->isHidden()) << "a GAL has no ID to check";
    // The list the main window holds must be the one that the three boxes give as they stand on
    // opening.
    EXPECT_EQ(w.Context().state->OperationList,
              ComposePldOperationList({Named<QCheckBox>(d, "ckbEraseFir")->isChecked(), Named<QCheckBox>(d, "ckbBeforeBlank")->isChecked(), Named<QCheckBox>(d, "ckbVerifyAft")->isChecked()}))
        << "the main window's list";
    // The operation line follows the step boxes.
    struct Step {
      QCheckBox* box;
      const char* line;
    };
    // Starting from no ticks, each click below adds one step. They are clicked in the order
    // verify, erase, blank, while the line shows them in the order in which they run.
    for (QCheckBox* b : {Named<QCheckBox>(d, "ckbEraseFir"), Named<QCheckBox>(d, "ckbBeforeBlank"), Named<QCheckBox>(d, "ckbVerifyAft")}) b->setChecked(false);
    for (const Step& s : {Step{Named<QCheckBox>(d, "ckbVerifyAft"), "操作|Program -> Verify"},
                          Step{Named<QCheckBox>(d, "ckbEraseFir"), "操作|Erase -> Program -> Verify"},
                          Step{Named<QCheckBox>(d, "ckbBeforeBlank"), "操作|Erase -> Blank -> Program -> Verify"}}) {
      s.box->click();
      EXPECT_EQ(testing::FirstLine(*Named<THintBar>(d, "HintBar1")), s.line);
    }
    // Asks for the security fuse, which is checked in the socket at the end.
    Named<QCheckBox>(d, "ckbParameter1")->setChecked(true);
    Named<QPushButton>(d, "BtnProgram")->click();
    EXPECT_EQ(Named<QLineEdit>(d, "edCNT")->text(), "1");
    EXPECT_EQ(testing::FirstLine(*Named<THintBar>(d, "HintBar1")), "操作|Erase -> Blank -> Program -> Verify");
    // rfind with position 0 finds a match only at the very start, so this tests a prefix; the time
    // behind it differs from run to run.
    EXPECT_EQ(testing::LastLine(*Named<THintBar>(d, "HintBar1")).rfind(CategoryLine(kCategorySuccess, Msg(S_Time)), 0), 0u)
        << testing::LastLine(*Named<THintBar>(d, "HintBar1"));
    EXPECT_EQ(Named<TProBar>(d, "ProgressBar")->Progress(), Named<TProBar>(d, "ProgressBar")->MaxValue());
    EXPECT_EQ(r.Light(), testing::kLightEnded);
    testing::SaveShot(d, "pld-program-success");
    EXPECT_TRUE(testing::CaptionsFitWhenWide(d));
    // A counter that is no number: refused before anything is sent, the counter kept.
    Named<QLineEdit>(d, "edCNT")->setText("1a");
    const std::size_t asked = r.rig.prompt.asked.size();
    Named<QPushButton>(d, "BtnProgram")->click();
    EXPECT_EQ(r.rig.prompt.asked.size(), asked + 1);
    EXPECT_EQ(Named<QLineEdit>(d, "edCNT")->text(), "1a");
    d.reject();
  }));
  // Zone 3 holds the security fuse in its first byte, and 0 means that it was programmed.
  EXPECT_EQ(r.SocketZone(3, 1), std::vector<std::uint8_t>{0}) << "the security fuse";
  std::vector<std::uint8_t> column(64);
  ASSERT_TRUE(Fuses(w).GetBinColData(5, 0, 64, column.data()));
  // The chip stores the editor's column 5 as 64 fuses in a row, so row 7 of it lies at 5 * 64 + 7
  // = 327.
  EXPECT_EQ(r.unit().State().socket.zones[0].memory.Get(5 * 64 + 7), column[7]);
}

// Two cases on one rig: a wrong chip stopped by the ID check, then protect mode, in which the
// settings are locked but chips can still be programmed.
TEST(PldProgramDialog, IdBoxOfTheEpm3032aAndProtectMode) {
  ProgramRig r;
  TfrmMain& w = r.Start("ALTERA", "EPM3032A", 44);
  ASSERT_TRUE(WithProgramPld(w, [&](TfrmProgramPLD& d) {
    EXPECT_TRUE(Named<QCheckBox>(d, "ckbReadID")->isVisible());
    EXPECT_TRUE(Named<QCheckBox>(d, "ckbReadID")->isChecked());
    EXPECT_TRUE(Named<QWidget>(d, "pnlProgram")->isEnabled());
    // Another chip in the socket: the ID check stops the run, the dialog stays usable.
    r.unit().UpdateState([](sim::UnitState& s) { s.socket.id = {0x01, 0x70, 0x64}; });
    Named<QPushButton>(d, "BtnProgram")->click();
    EXPECT_EQ(Named<QLineEdit>(d, "edCNT")->text(), "0");
    EXPECT_TRUE(Named<QPushButton>(d, "BtnProgram")->isEnabled());
    EXPECT_FALSE(d.EroTimer.Active()) << "no error sound after the ID check";
    d.reject();
  }));
  // Set between the two dialogs, because the panels are already disabled when the second one
  // opens.
  w.Context().state->ProjectState.ProtectMode = true;
  ASSERT_TRUE(WithProgramPld(w, [&](TfrmProgramPLD& d) {
    EXPECT_FALSE(Named<QWidget>(d, "pnlProgram")->isEnabled());
    EXPECT_FALSE(Named<QWidget>(d, "pnlCNT")->isEnabled());
    // Takes the place of the chip whose ID was changed above, so that this run can succeed.
    r.InsertBlankChip();
    Named<QPushButton>(d, "BtnProgram")->click();
    EXPECT_EQ(Named<QLineEdit>(d, "edCNT")->text(), "1") << "programming still works";
    // Checked again after the run: a run enables controls when it ends, and it must not unlock the
    // protected panels in doing so.
    EXPECT_FALSE(Named<QWidget>(d, "pnlProgram")->isEnabled());
    EXPECT_FALSE(Named<QWidget>(d, "pnlCNT")->isEnabled());
    d.reject();
  }));
  w.Context().state->ProjectState.ProtectMode = false;
}

// The one-touch dialog of a PLD chip runs the PLD engine: the chip's rows are the editor's columns.
TEST(PldOneTouch, RunsThePldEngine) {
  ProgramRig r;
  TfrmMain& w = r.Start("LATTICE", "GAL22V10", 24);
  const std::vector<std::uint8_t> fuses = RandomFusesOf(Fuses(w).Size(), 12);
  ASSERT_TRUE(Fuses(w).SetBinData(0, Fuses(w).Size(), fuses.data(), false));
  auto answer = ModalAnswer::For<TfrmOneTouch>([&](TfrmOneTouch& d) {
    EXPECT_NE(d.PldEngine(), nullptr);
    // The dialog holds one engine or the other, never both here. Code that asks for Engine() on a
    // PLD chip gets null.
    EXPECT_EQ(d.Engine(), nullptr);
    auto* counter = Named<QLineEdit>(d, "edCNT");
    // A known start, so that the 1 after the run is this chip alone and not a remembered count.
    counter->setText("0");
    Named<QPushButton>(d, "BtnRun")->click();
    EXPECT_EQ(counter->text(), "1");
    d.reject();
  });
  Named<QToolButton>(w, "BtnOneTouch")->click();
  ASSERT_EQ(answer->answered(), 1);
  std::vector<std::uint8_t> column(132);
  ASSERT_TRUE(Fuses(w).GetBinColData(43, 0, 132, column.data()));
  const sim::UnitState state = r.unit().State();
  const auto& chip = state.socket.zones[0].memory;
  // Tries the first, an inner and the last row of column 43. With 132 fuses to a column, row 77
  // lies at 43 * 132 + 77 = 5753.
  for (std::uint32_t k : {0u, 77u, 131u}) EXPECT_EQ(chip.Get(43 * 132 + k), column[k]) << k;
}

// One chip stays in the socket for the whole test. It is programmed first, then the editor is
// cleared, so that a read which is stopped and a verify which fails can both be told apart from
// success.
TEST(PldReadDialog, ModesReadBackStopAndDifference) {
  ProgramRig r;
  TfrmMain& w = r.Start("LATTICE", "GAL16V8", 20);
  const std::vector<std::uint8_t> fuses = RandomFusesOf(Fuses(w).Size(), 8);
  ASSERT_TRUE(Fuses(w).SetBinData(0, Fuses(w).Size(), fuses.data(), false));
  // Gives the chip the same fuses as the editor; the later parts need it to hold data.
  ASSERT_TRUE(WithProgramPld(w, [](TfrmProgramPLD& d) {
    Named<QPushButton>(d, "BtnProgram")->click();
    d.reject();
  }));

  struct Mode {
    const char* menu;
    int tag;
    MsgId caption, range;
    const char* line;
    const char* mnemonic;
  };
  const Mode modes[] = {{"menuRead", 82, S_ReadCaption, S_ReadRange, "操作|Read ", "(&R)"},
                        {"menuBlank", 66, S_BlankCaption, S_BlankRange, "操作|Blank", "(&B)"},
                        {"menuVerify", 86, S_VerifyCaption, S_VerifyRange, "操作|Verify", "(&V)"}};
  // Opens the dialog in each mode and closes it without a run, to check just what the mode
  // changes: tag, captions, title of the range and the operation line.
  for (const Mode& m : modes) {
    ASSERT_TRUE(WithReadPld(w, m.menu, [&](TfrmReadPLD& d) {
      EXPECT_EQ(d.Tag(), m.tag);
      EXPECT_EQ(d.windowTitle().toStdString(), Msg(m.caption));
      EXPECT_EQ(Named<QPushButton>(d, "BtnRead")->text().toStdString(), Msg(m.caption) + m.mnemonic);
      EXPECT_EQ(Named<QGroupBox>(d, "GroupBox")->title().toStdString(), Msg(m.range));
      EXPECT_EQ(testing::FirstLine(*Named<THintBar>(d, "HintBar1")), m.line);
      EXPECT_TRUE(Named<QCheckBox>(d, "ckbParameter1")->isHidden());
      d.reject();
    })) << m.menu;
  }

  // Read into a cleared editor, stopped by the exit button during the run: the rows read so far
  // are not kept, and the checksum shown is the editor's as before.
  Fuses(w).FillValues(0);
  // The checksum label is to show the cleared map before its text is remembered below.
  Fuses(w).NotifyChanged();
  auto* checksum = w.findChild<QLabel*>("lblAddSum");
  ASSERT_NE(checksum, nullptr);
  const QString checksumBefore = checksum->text();
  int rowsRead = 0;
  ASSERT_TRUE(WithReadPld(w, "menuRead", [&](TfrmReadPLD& d) {
    // The dialog calls this function as it works, so it is a way into the middle of a run. The
    // fourth call presses the exit button, and the former function is still called each time.
    const auto pump = w.Context().pump;
    int pumps = 0;
    w.Context().pump = [&] {
      if (++pumps == 4) Named<QPushButton>(d, "BtnCancel")->click();
      if (pump) pump();
    };
    Named<QPushButton>(d, "BtnRead")->click();
    // Has to be put back before act returns: the replacement refers to the dialog and to local
    // variables that are gone afterwards.
    w.Context().pump = pump;
    EXPECT_TRUE(d.isVisible()) << "the exit button stopped the run, it did not close the dialog";
    EXPECT_TRUE(Named<QPushButton>(d, "BtnRead")->isEnabled());
    EXPECT_FALSE(d.EroTimer.Active()) << "no error sound for a stop";
    // Taken before the dialog closes; it says how far the read had come when it was stopped.
    rowsRead = Named<TProBar>(d, "ProgressBar")->Progress();
    d.reject();
  }));
  // Both limits matter: at 0 nothing had been read that could be kept, and at 32 the stop would
  // have come too late.
  ASSERT_GT(rowsRead, 0);
  ASSERT_LT(rowsRead, 32);
  std::vector<std::uint8_t> column(64);
  // Goes one column past the count, which takes in the row that was being read when the stop came.
  for (int col = 0; col <= rowsRead; ++col) {
    ASSERT_TRUE(Fuses(w).GetBinColData(col, 0, 64, column.data()));
    EXPECT_EQ(column, std::vector<std::uint8_t>(64, 0)) << col;
  }
  EXPECT_EQ(checksum->text(), checksumBefore);

  // Verify against a changed editor: the red difference line naming the chip's first fuse that
  // is 1 (the cleared editor holds 0 there), the failed light, the error sound.
  std::int64_t differs = -1;
  // Walks the fuses in the chip's order, 64 rows of column 0, then column 1, while the editor
  // counts along the rows of 32. For k = 65 that is row 1, column 1, so fuse 1 * 32 + 1 = 33. The
  // verify stops at the first difference in the chip's order, which need not be the lowest fuse
  // number.
  for (int k = 0; k < 64 * 32 && differs < 0; ++k)
    if (fuses[static_cast<std::size_t>((k % 64) * 32 + k / 64)]) differs = (k % 64) * 32 + k / 64;
  ASSERT_GE(differs, 0);
  ASSERT_TRUE(WithReadPld(w, "menuVerify", [&](TfrmReadPLD& d) {
    Named<QPushButton>(d, "BtnRead")->click();
    EXPECT_EQ(testing::LastLine(*Named<THintBar>(d, "HintBar1")),
              "效验错!|熔丝区 熔丝 " + std::to_string(differs) + ": 芯片为 1, 熔丝图为 0");
    EXPECT_EQ(testing::LastColour(*Named<THintBar>(d, "HintBar1")), 255);
    EXPECT_EQ(r.Light(), testing::kLightFailed);
    EXPECT_TRUE(d.EroTimer.Active());
    testing::SaveShot(d, "pld-read-verify-difference");
    EXPECT_TRUE(testing::CaptionsFitWhenWide(d));
    d.reject();
  }));
}

}  // namespace
}  // namespace fb
