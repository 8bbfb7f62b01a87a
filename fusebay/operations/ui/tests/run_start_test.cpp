// How a run starts in each dialog that runs the chip on the simulated programmer: the last run's
// lines are gone before the pin check asks about the chip in the socket, so that its question
// never stands under an outcome that belongs to another chip.

#include <QAction>
#include <QPushButton>
#include <functional>
#include <string>
#include <vector>

#include "base/messages.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/operations/ui/frm_erase.h"
#include "fusebay/operations/ui/frm_read.h"
#include "fusebay/operations/ui/tests/read_dialog_rig.h"

namespace fb {
namespace {

using testing::Named;
using testing::ReadDialogRig;

using Act = std::function<void(QDialog&)>;

struct DialogCase {
  const char* what;
  const char* runButton;
  std::function<bool(ReadDialogRig&, const Act&)> open;
};

// The lines of the dialog's status line while the pin check asks its question, and the question.
struct AtQuestion {
  std::vector<std::string> lines;
  std::string question;
};

// Presses the run button with the chip's pins as pins; the pin check's box is answered Abort.
AtQuestion RunAndAbort(ReadDialogRig& r, QDialog& d, const char* runButton, const std::function<void()>& shot = {}) {
  AtQuestion seen;
  const THintBar& bar = *Named<THintBar>(d, "HintBar1");
  r.rig.prompt.onAsk = [&](const testing::ScriptedPrompt::Asked& asked) {
    seen.lines = testing::Lines(bar);
    seen.question = asked.text;
    if (shot) shot();
  };
  r.rig.prompt.answers = {PromptAnswer::Abort};
  Named<QPushButton>(d, runButton)->click();
  r.rig.prompt.onAsk = nullptr;
  return seen;
}

TEST(RunStart, TheLastRunsLinesAreGoneBeforeThePinCheckAsksAboutTheNextChip) {
  const DialogCase cases[] = {
      {"program", "BtnProgram",
       [](ReadDialogRig& r, const Act& act) { return r.WithProgramDialog([&](TfrmProgram& d) { act(d); }); }},
      {"read", "BtnRead",
       [](ReadDialogRig& r, const Act& act) { return r.WithReadDialog(82, [&](TfrmRead& d) { act(d); }); }},
      {"blank check", "BtnRead",
       [](ReadDialogRig& r, const Act& act) { return r.WithReadDialog(66, [&](TfrmRead& d) { act(d); }); }},
      {"verify", "BtnRead",
       [](ReadDialogRig& r, const Act& act) { return r.WithReadDialog(86, [&](TfrmRead& d) { act(d); }); }},
      {"erase", "BtnErase",
       [](ReadDialogRig& r, const Act& act) { return r.WithEraseDialog([&](TfrmErase& d) { act(d); }); }},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.what);
    ReadDialogRig r;
    r.Start("ATMEL", "AT89S52", 40);
    r.FillBuffer(3);
    EXPECT_TRUE(c.open(r, [&](QDialog& d) {
      const THintBar& bar = *Named<THintBar>(d, "HintBar1");
      const std::string head = testing::FirstLine(bar);
      // A run that ends in a red line: the socket is empty and the user gives up.
      r.RemoveChip();
      const AtQuestion first = RunAndAbort(r, d, c.runButton);
      EXPECT_TRUE(first.question.starts_with(Msg(S_NoDevice))) << first.question;
      ASSERT_EQ(testing::Lines(bar).size(), 2u);
      EXPECT_EQ(testing::LastColour(bar), clRed);

      // The next chip sits badly: its question comes with the head line alone above it.
      r.InsertBlankChip();
      r.unit().UpdateState([](sim::UnitState& s) { s.pins.lifted = {12}; });
      const AtQuestion next = RunAndAbort(r, d, c.runButton);
      EXPECT_FALSE(next.question.empty());
      EXPECT_EQ(next.lines, std::vector<std::string>{head});
      d.close();
    }));
  }
}

// The program dialog while the question of a run is up, in both languages (a picture to look at).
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
      EXPECT_GT(testing::Lines(*Named<THintBar>(d, "HintBar1")).size(), 1u);
      r.unit().UpdateState([](sim::UnitState& s) {
        s.overcurrent = 0;
        s.pins.lifted = {12};
      });
      const std::string name = std::string("program-dialog-pin-question-") + (language[0] == 'e' ? "en" : "zh");
      const AtQuestion seen = RunAndAbort(r, d, "BtnProgram", [&] { testing::SaveShot(d, name); });
      EXPECT_EQ(seen.lines.size(), 1u);
      d.close();
    }));
  }
  w.MenuItem("cnsVersion")->trigger();
}

}  // namespace
}  // namespace fb
