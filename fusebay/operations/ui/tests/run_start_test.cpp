// How a run starts in each dialog that runs the chip, opened through the main window's commands on
// the simulated programmer: the pin check comes first and asks under the last run's lines, only a
// check that passes clears them, and a check that cannot reach the programmer says why.

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/mainwindow/operation_routes.h"
#include "fusebay/mainwindow/ui/features/operation_commands.h"
#include "fusebay/operations/ui/frm_erase.h"
#include "fusebay/operations/ui/tests/read_dialog_rig.h"
#include "platform/linkvane/sim_linkvane.h"

namespace fb {
namespace {

using testing::Lines;
using testing::ModalAnswer;
using testing::Named;
using testing::ReadDialogRig;

struct ChipCase {
  const char* maker;
  const char* chip;
  int pins;
};
constexpr ChipCase kMemory{"ATMEL", "AT89S52", 40};
constexpr ChipCase kPld{"LATTICE", "GAL16V8", 20};
constexpr ChipCase kLpc900{"NXP", "P89LPC932A1", 20};

// A dialog as the main window's command opens it for a chip, and the button that runs it.
struct DialogCase {
  const char* what;
  ChipCase chip;
  OperationCommand command;
  const char* runButton;
  // A chip the pin check asked about and the user gave up on: the memory-chip dialogs say so on
  // their status line; the others leave it as it was.
  bool linesAfterAbort;
};

const DialogCase kPinCheckedDialogs[] = {
    {"program", kMemory, OperationCommand::Program, "BtnProgram", true},
    {"read", kMemory, OperationCommand::Read, "BtnRead", true},
    {"blank check", kMemory, OperationCommand::Blank, "BtnRead", true},
    {"verify", kMemory, OperationCommand::Verify, "BtnRead", true},
    {"erase", kMemory, OperationCommand::Erase, "BtnErase", true},
    {"PLD program", kPld, OperationCommand::Program, "BtnProgram", false},
    {"LPC900 read", kLpc900, OperationCommand::Read, "BtnRead", false},
    {"LPC900 verify", kLpc900, OperationCommand::Verify, "BtnVerify", false},
    {"LPC900 erase", kLpc900, OperationCommand::Erase, "BtnErase", false},
};

// Runs each case of the table on one window for each kind of chip, in the table's order.
void OnTheirChips(const std::vector<DialogCase>& dialogs,
                  const std::function<void(ReadDialogRig&, const DialogCase&)>& each) {
  for (const ChipCase& chip : {kMemory, kPld, kLpc900}) {
    ReadDialogRig r;
    r.Start(chip.maker, chip.chip, chip.pins);
    for (const DialogCase& c : dialogs)
      if (std::string_view(c.chip.chip) == chip.chip) each(r, c);
  }
}

// Runs act on the dialog the command opens, then closes it (also after a failed assertion left act
// early). False when none showed.
bool WithDialog(ReadDialogRig& r, OperationCommand command, const std::function<void(QDialog&)>& act) {
  auto answer = ModalAnswer::For<QDialog>([&](QDialog& d) {
    act(d);
    d.close();
  });
  EXPECT_TRUE(r.main().Operations().Run(command));
  return answer->answered() == 1;
}

THintBar& Bar(QDialog& d) { return *Named<THintBar>(d, "HintBar1"); }

// Presses the run button and lets a run that goes on by its timer (the memory-chip erase) end.
void RunToTheEnd(QDialog& d, const char* runButton) {
  Named<QPushButton>(d, runButton)->click();
  if (auto* erase = qobject_cast<TfrmErase*>(&d))
    for (int tick = 0; tick < 10000 && erase->Timer().Active(); ++tick) erase->Timer().Fire();
}

// The status line's lines while the pin check asks its question, and the question.
struct AtQuestion {
  std::vector<std::string> lines;
  std::string question;
};

// Presses the run button; the pin check's box, when it comes, is answered with answer.
AtQuestion RunAnswering(ReadDialogRig& r, QDialog& d, const char* runButton, PromptAnswer answer,
                        const std::function<void()>& shot = {}) {
  AtQuestion seen;
  r.rig.prompt.onAsk = [&](const testing::ScriptedPrompt::Asked& asked) {
    if (!seen.question.empty()) return;
    seen.lines = Lines(Bar(d));
    seen.question = asked.text;
    if (shot) shot();
  };
  r.rig.prompt.answers = {answer};
  RunToTheEnd(d, runButton);
  r.rig.prompt.onAsk = nullptr;
  r.rig.prompt.answers.clear();
  return seen;
}

TEST(RunStart, ThePinCheckAsksUnderTheLastRunsLinesAndOnlyAPassingCheckClearsThem) {
  const std::vector<DialogCase> dialogs(std::begin(kPinCheckedDialogs), std::end(kPinCheckedDialogs));
  OnTheirChips(dialogs, [](ReadDialogRig& r, const DialogCase& c) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(WithDialog(r, c.command, [&](QDialog& d) {
      const std::string head = testing::FirstLine(Bar(d));
      // A blank check or verify stops at its first difference instead of waiting on its report.
      if (auto* toTheEnd = d.findChild<QCheckBox*>("ckbOverResult")) toTheEnd->setChecked(false);
      RunToTheEnd(d, c.runButton);
      const std::vector<std::string> last = Lines(Bar(d));
      ASSERT_GT(last.size(), 1u) << "the run left no lines";

      // The next chip sits badly: the question comes under the last run's lines, and giving up
      // leaves them standing (or, in the memory-chip dialogs, a line that says why).
      r.unit().UpdateState([](sim::UnitState& s) { s.pins.lifted = {12}; });
      const AtQuestion asked = RunAnswering(r, d, c.runButton, PromptAnswer::Abort);
      EXPECT_TRUE(asked.question.starts_with(Msg(S_PoorContact))) << asked.question;
      EXPECT_EQ(asked.lines, last);
      if (c.linesAfterAbort) {
        EXPECT_EQ(Lines(Bar(d)).size(), 2u);
        EXPECT_EQ(testing::LastColour(Bar(d)), clRed);
      } else {
        EXPECT_EQ(Lines(Bar(d)), last);
      }

      // A chip seated well: the check passes and only then do the earlier lines go.
      r.Seat(c.chip.pins);
      const std::string earlier = "the last run's line";
      Bar(d).AddString(earlier);
      RunToTheEnd(d, c.runButton);
      const std::vector<std::string> after = Lines(Bar(d));
      ASSERT_FALSE(after.empty());
      EXPECT_EQ(after.front(), head);
      EXPECT_EQ(std::count(after.begin(), after.end(), earlier), 0);
    }));
  });
}

// The programmer gone at the click, unplugged or held by another program: the pin check cannot
// ask anything, and every dialog says why on its status line, as a failed run does, and turns the
// link light. In both languages, with a picture of each.
TEST(RunStart, AProgrammerGoneOrHeldElsewhereIsSaidAndTurnsTheLight) {
  std::vector<DialogCase> dialogs(std::begin(kPinCheckedDialogs), std::end(kPinCheckedDialogs));
  dialogs.push_back({"PLD read", kPld, OperationCommand::Read, "BtnRead", false});
  OnTheirChips(dialogs, [](ReadDialogRig& r, const DialogCase& c) {
    TfrmMain& w = r.main();
    CBasicComm& comm = *w.pBasicComm();
    for (const char* language : {"cnsVersion", "enVersion"}) {
      w.MenuItem(language)->trigger();
      for (const bool held : {false, true}) {
        const std::string situation = held ? "held" : "unplugged";
        SCOPED_TRACE(std::string(c.what) + ", " + situation + ", " + language);
        linkvane::SimLinkvane vaultdesk(r.rig.sim, r.rig.locks);
        vaultdesk.SetHolderName("vaultdesk");
        EXPECT_TRUE(WithDialog(r, c.command, [&](QDialog& d) {
          const std::string head = testing::FirstLine(Bar(d));
          ASSERT_EQ(w.Links().LinkMark(), 'O');
          if (held) {
            comm.ReleaseProgrammer();
            ASSERT_EQ(vaultdesk.OpenDevice(0), 1);
          } else {
            r.unit().Unplug();
          }
          Named<QPushButton>(d, c.runButton)->click();
          const std::string why = held ? ProgrammerInUseText("vaultdesk") : Msg(S_elCommunication);
          EXPECT_EQ(Lines(Bar(d)), (std::vector<std::string>{head, CategoryLine(kCategoryError, " " + why)}));
          EXPECT_EQ(testing::LastColour(Bar(d)), clRed);
          EXPECT_EQ(w.Links().LinkMark(), 'E');
          EXPECT_TRUE(r.rig.prompt.asked.empty()) << r.rig.prompt.asked.front().text;
          std::string name =
              std::string("refused-run-") + c.what + "-" + situation + "-" + (language[0] == 'e' ? "en" : "zh");
          std::replace(name.begin(), name.end(), ' ', '-');
          testing::SaveShot(d, name);
        }));
        // The programmer back for the next case: the next command takes it again.
        if (held)
          vaultdesk.Destroy();
        else
          r.unit().Replug();
        ASSERT_EQ(comm.Resync(), ec::Ok);
      }
    }
    w.MenuItem("cnsVersion")->trigger();
  });
}

// The program dialog while the pin check asks about the next chip, under the last chip's failure,
// in both languages (a picture to look at).
TEST(RunStart, ProgramDialogUnderThePinQuestionInBothLanguages) {
  ReadDialogRig r;
  TfrmMain& w = r.Start("ATMEL", "AT89S52", 40);
  r.FillBuffer(4);
  for (const char* language : {"cnsVersion", "enVersion"}) {
    SCOPED_TRACE(language);
    w.MenuItem(language)->trigger();
    r.InsertBlankChip();
    EXPECT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
      // Over-current: the run fails at power-on.
      r.unit().UpdateState([](sim::UnitState& s) { s.overcurrent = 1; });
      Named<QPushButton>(d, "BtnProgram")->click();
      const std::vector<std::string> failed = Lines(Bar(d));
      EXPECT_GT(failed.size(), 1u);
      r.unit().UpdateState([](sim::UnitState& s) {
        s.overcurrent = 0;
        s.pins.lifted = {12};
      });
      const std::string name = std::string("program-dialog-pin-question-") + (language[0] == 'e' ? "en" : "zh");
      const AtQuestion seen =
          RunAnswering(r, d, "BtnProgram", PromptAnswer::Abort, [&] { testing::SaveShot(d, name); });
      EXPECT_EQ(seen.lines, failed);
      d.close();
    }));
  }
  w.MenuItem("cnsVersion")->trigger();
}

}  // namespace
}  // namespace fb
