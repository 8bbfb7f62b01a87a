// How a failed chip ends in the program dialog's status line on the simulated programmer, with the
// faults armed as the simulator tool arms them: one red line that names the failure, after a
// chip that went well before it.

#include <functional>

#include "base/messages.h"
#include "base/testing/scoped_process.h"
#include "base/testing/test_folder.h"
#include "fusebay/operations/ui/tests/program_dialog_rig.h"
#include "sim/chip/chip_engine.h"
#include "sim/core/simulator.h"

namespace fb {
namespace {

using testing::Bytes;
using testing::ProgramRig;

constexpr int kFailedLight = 2;

std::vector<std::string> BarLines(const TfrmProgram& d) {
  const testing::ProgramControls ui(d);
  std::vector<std::string> out;
  const StatusLineModel& h = ui.HintBar1->History();
  for (std::size_t i = 0; i < h.Count(); ++i) out.push_back(h.At(i).text);
  return out;
}

std::string RedLine(const std::string& text) { return CategoryLine(kCategoryError, " " + text); }

TEST(ErrorLines, AFailedChipEndsWithOneLineThatNamesItNeverWithTheLastChipsId) {
  struct Case {
    const char* what;
    std::function<void(ProgramRig&)> arrange;
    PromptAnswer answer;  // to the pin check's box, when it asks
    std::string line;
  } cases[] = {
      {"the socket looks empty and the pin check is ignored",
       [](ProgramRig& r) { r.unit().ArmFaults([](sim::Faults& f) { f.noChip = true; }); }, PromptAnswer::Ignore,
       RedLine(Msg(S_elNoChip))},
      {"a chip of another kind, refused at power-on before its ID was read",
       [](ProgramRig& r) { r.unit().UpdateState([](sim::UnitState& s) { s.socket.id = {0x1E, 0x77, 0x06}; }); },
       PromptAnswer::Ok, RedLine(Msg(S_elID) + "(? / 1E 52 06).")},
      {"poor contact and the run aborted",
       [](ProgramRig& r) { r.unit().UpdateState([](sim::UnitState& s) { s.pins.lifted = {12}; }); },
       PromptAnswer::Abort, RedLine(Msg(S_elContact1) + " <12> " + Msg(S_elContact2))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramRig r;
    r.Start("ATMEL", "AT89S52", 40);
    r.FillBuffer(5);
    r.WithProgramDialog([&](TfrmProgram& d) {
      const testing::ProgramControls ui(d);
      // The chip before reads its ID "1E 52 06".
      ui.BtnProgram->click();
      EXPECT_EQ(ui.edCNT->text(), "1");
      r.InsertBlankChip();
      c.arrange(r);
      r.rig.prompt.answers = {c.answer};
      ui.BtnProgram->click();
      // The list line and the failure.
      EXPECT_EQ(BarLines(d), (std::vector<std::string>{BarLines(d)[0], c.line}));
      EXPECT_EQ(testing::LastColour(d), clRed);
      EXPECT_EQ(ui.edCNT->text(), "1");
      EXPECT_EQ(r.Light(), kFailedLight);
      ui.BtnCancel->click();
    });
  }
}

// A command the programmer refuses (status 0xA5) names the work it was part of: the run's first
// command (its resynchronisation), the bulk program, the verify's bulk read; never only "An error
// occurred".
TEST(ErrorLines, ACommandTheProgrammerRefusesNamesItsStep) {
  ProgramRig r;
  r.Start("ATMEL", "AT89S52", 40);
  r.FillBuffer(5);
  const sim::Descriptor chip = r.Descriptor();
  auto opcodeOf = [&](sim::Role role) {
    for (const auto& o : chip.opcodes)
      if (o.role == role && o.zone == 0) return static_cast<int>(o.opcode);
    ADD_FAILURE() << "no opcode";
    return 0;
  };
  const struct {
    const char* what;
    int code;  // the command refused: the first one of the run (-1), or the chip opcode
    std::string line;
  } cases[] = {
      {"the run's first command", -1, RedLine(Txt(T_RunStartRefused))},
      {"the bulk program", opcodeOf(sim::Role::Program), RedLine(Msg(S_elProgram))},
      {"the verify's bulk read", opcodeOf(sim::Role::Read), RedLine(Msg(S_elVerify))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    r.WithProgramDialog([&](TfrmProgram& d) {
      const testing::ProgramControls ui(d);
      r.InsertBlankChip();
      r.unit().ArmFaults([&](sim::Faults& f) { f.override = {c.code, sim::kStatusRefused, 1}; });
      ui.BtnProgram->click();
      r.unit().ArmFaults([](sim::Faults& f) { f.override = {}; });
      EXPECT_EQ(testing::LastLine(d), c.line);
      EXPECT_EQ(ui.edCNT->text(), "0");
      EXPECT_EQ(r.Light(), kFailedLight);
      ui.BtnCancel->click();
    });
  }
}

// The programmer pulled at each of the last transfers of a Program run (the power-off that ends the
// run among them): the line says the link was lost, never "Power-off failed." over a programmer
// that is gone.
TEST(ErrorLines, AProgramWithTheProgrammerPulledAtItsEndSaysTheLinkIsLost) {
  ProgramRig r;
  TfrmMain& w = r.Start("ATMEL", "AT24C02", 8);
  r.FillBuffer(9);
  auto programPulledAt = [&](int n) {
    std::string line;
    r.WithProgramDialog([&](TfrmProgram& d) {
      r.unit().ArmFaults([n](sim::Faults& f) { f.unplugAtTransfer = n; });
      testing::ProgramControls(d).BtnProgram->click();
      line = testing::LastLine(d);
      testing::ProgramControls(d).BtnCancel->click();
    });
    const int left = r.unit().CurrentFaults().unplugAtTransfer;
    r.unit().ArmFaults([](sim::Faults& f) { f.unplugAtTransfer = 0; });
    r.unit().Replug();
    EXPECT_EQ(w.pBasicComm()->Resync(), ec::Ok);
    return std::pair(line, left);
  };
  constexpr int kFar = 1 << 30;
  const int transfers = kFar - programPulledAt(kFar).second;
  for (int n = transfers - 5; n <= transfers; ++n) {
    SCOPED_TRACE("pulled at transfer " + std::to_string(n) + " of " + std::to_string(transfers));
    const auto [line, notReached] = programPulledAt(n);
    ASSERT_EQ(notReached, 0);
    EXPECT_EQ(line, RedLine(Msg(S_elCommunication)));
  }
}

TEST(ErrorLines, AnOverCurrentFailsTheRunAndSaysWhichSupplyTripped) {
  ProgramRig r;
  TfrmMain& w = r.Start("ATMEL", "AT89S52", 40);
  const Bytes data = r.FillBuffer(6);
  const Bytes blank = r.SocketZone(0, data.size());
  r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    ui.edCNT->setText("3");
    r.unit().UpdateState([](sim::UnitState& s) { s.overcurrent = 1; });
    const int buzzes = r.Buzzes();
    ui.BtnProgram->click();
    const MsgId over = w.State().ModelFlags.OvercurrentTextAlt ? S_elOvercurrent2 : S_elOvercurrent1;
    EXPECT_EQ(BarLines(d),
              (std::vector<std::string>{BarLines(d)[0], RedLine(Msg(S_elPowerOn)), RedLine(Msg(over) + "(1).")}));
    EXPECT_TRUE(ui.HintBar1->History().Flash()) << "the over-current line flashes";
    EXPECT_EQ(ui.edCNT->text(), "3") << "not counted";
    EXPECT_EQ(r.Light(), kFailedLight);
    EXPECT_EQ(r.SocketZone(0, data.size()), blank) << "nothing programmed";
    EXPECT_FALSE(r.unit().State().chipPowered);
    EXPECT_TRUE(d.EroTimer.Active());
    d.EroTimer.Fire();
    EXPECT_EQ(r.Buzzes(), buzzes + 1) << "the error sound";

    // Cleared (the tool's clear-faults): the next press programs the chip.
    r.unit().UpdateState([](sim::UnitState& s) { s.overcurrent = 0; });
    ui.BtnProgram->click();
    EXPECT_EQ(ui.edCNT->text(), "4");
    EXPECT_EQ(r.SocketZone(0, data.size()), data);
    ui.BtnCancel->click();
  });
}


// A programmer kept in a state folder on a full disk cannot keep what it is given: the run fails,
// never "Program OK!" over a chip the next session (fusebay-sim dump, the next program) finds
// blank, and the main window's status line says why. With room again the next press programs the
// chip, and the next session finds it programmed.
TEST(ErrorLines, AProgrammerThatCannotKeepItsStateFailsTheRunAndSaysWhy) {
  ProgramRig r;
  const auto folder = testing::FreshTestFolder("full-state-folder");
  r.rig.sim = std::make_shared<sim::Simulator>(r.rig.clock, folder);
  sim::InstallChipEngines(*r.rig.sim);
  TfrmMain& w = r.Start("ATMEL", "AT89S52", 40);
  const Bytes data = r.FillBuffer(7);
  const Bytes blank = r.SocketZone(0, data.size());
  auto nextSession = [&] {
    VirtualClock clock;
    sim::Simulator next(clock, folder);
    Bytes chip(data.size());
    next.GetUnit(0).State().socket.zones[0].memory.Read(0, chip);
    return chip;
  };
  r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    {
      testing::FullDisk full(4096);
      ui.BtnProgram->click();
    }
    EXPECT_EQ(testing::LastColour(d), clRed) << testing::LastLine(d);
    EXPECT_EQ(testing::LastLine(d).find(Msg(S_ProgramOK)), std::string::npos) << testing::LastLine(d);
    EXPECT_EQ(ui.edCNT->text(), "0") << "not counted";
    EXPECT_EQ(nextSession(), blank);
    w.TimerStatusTimer();
    EXPECT_TRUE(testing::StatusBarOf(w).PanelText(0).contains("cannot write"))
        << testing::StatusBarOf(w).PanelText(0).toStdString();

    ui.BtnProgram->click();
    EXPECT_EQ(ui.edCNT->text(), "1") << testing::LastLine(d);
    EXPECT_EQ(nextSession(), data);
    ui.BtnCancel->click();
  });
}

}  // namespace
}  // namespace fb
