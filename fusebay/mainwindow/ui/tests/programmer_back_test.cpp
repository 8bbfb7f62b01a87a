// Every tool that reaches the programmer, met with the programmer gone: the tool says why and the
// link light turns red; once the programmer is back, the next Read reads the chip in it and not in
// another programmer's socket. With one programmer (unplugged), and with two (the one in use
// unplugged, the other attached with a chip of the same kind and other contents).

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <sstream>

#include "base/messages.h"
#include "base/testing/test_folder.h"
#include "fusebay/chiptools/lpc900/ui/frm_erase900.h"
#include "fusebay/chiptools/lpc900/ui/frm_read900.h"
#include "fusebay/chiptools/lpc900/ui/frm_verify900.h"
#include "fusebay/chiptools/ui/console_button.h"
#include "fusebay/chiptools/ui/frm_detect_eprom.h"
#include "fusebay/chiptools/ui/frm_select_ttl.h"
#include "fusebay/chiptools/ui/frm_test.h"
#include "fusebay/chiptools/ui/frm_test_sram.h"
#include "fusebay/controls/ui/ez_rgn_btn.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/controls/ui/line_memo.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/feedback.h"
#include "fusebay/mainwindow/ui/features/link_binding.h"
#include "fusebay/mainwindow/ui/frm_upgrade.h"
#include "fusebay/operations/guide_run.h"
#include "fusebay/operations/ui/frm_one_touch.h"
#include "fusebay/operations/ui/frm_program_guide.h"
#include "fusebay/operations/ui/tests/read_dialog_rig.h"
#include "sim/chip/chip_engine.h"
#include "tools/fusebay_sim/sim_tool.h"

namespace fb::programmer_back {
namespace {

using testing::Bytes;
using testing::ModalAnswer;
using testing::ModalScript;
using testing::Named;
using testing::ReadDialogRig;
using testing::Succeeded;

constexpr int kReadTag = 82;
constexpr int kBlankTag = 66;
constexpr std::size_t kContents = 0x400;

Bytes Contents(unsigned seed) {
  Bytes v(kContents);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint8_t>(i * seed + seed);
  return v;
}

std::string LastLine(const QWidget& dialog) { return testing::LastLine(*Named<THintBar>(dialog, "HintBar1")); }

std::string MemoText(const TLineMemo& memo) {
  std::string text;
  for (std::size_t i = 0; i < memo.Lines().Count(); ++i) text += memo.Lines().At(i).text + "\n";
  return text;
}

// The chip the next Read reads: the same kind in both programmers, each with contents of its own.
void SeatReadChips(ReadDialogRig& r, int units) {
  r.InsertBlankChip();
  r.Seat(32);
  r.SocketWrite(0, 0, Contents(3));
  if (units < 2) return;
  r.unit(1).UpdateState([&](sim::UnitState& s) {
    s.socket = r.unit(0).State().socket;
    s.pins = r.unit(0).State().pins;
    const Bytes other = Contents(7);
    s.socket.zones[0].memory.Write(0, other);
  });
}

Bytes BufferStart(ReadDialogRig& r) {
  Bytes b = r.BufferZone(0);
  b.resize(kContents);
  return b;
}

void InsertLogicChip(ReadDialogRig& r) {
  r.unit().UpdateState([&](sim::UnitState& s) {
    s.socket = {};
    s.socket.inserted = true;
    s.socket.family = "logic";
    s.socket.name = "74HC00";
  });
  r.Seat(14);
}

struct Bench {
  ReadDialogRig& r;
  TfrmMain& w;
  // The programmer in use goes, at the moment the tool is about to reach it.
  void Away() { r.unit().Unplug(); }
};

struct Tool {
  const char* name;
  const char* maker;
  const char* chip;
  // Opens the tool, has it reach the programmer after Away(), closes it; what the tool said.
  std::function<std::string(Bench&)> reach;
  // What the tool says of a programmer that does not answer, where that is its own line.
  std::function<std::string()> unanswered = [] { return Msg(S_elCommunication); };
};

template <typename Dialog>
std::string WithModal(const std::function<void()> open, const std::function<std::string(Dialog&)>& act) {
  std::string said;
  auto answer = ModalAnswer::For<Dialog>([&](Dialog& d) { said = act(d); });
  open();
  EXPECT_EQ(answer->answered(), 1) << "the tool did not open";
  return said;
}

// The run button of an operation-style dialog opened by a main-window button.
template <typename Dialog>
Tool RunButton(const char* name, const char* maker, const char* chip, const char* command, const char* run) {
  return {name, maker, chip, [command, run](Bench& b) {
            return WithModal<Dialog>([&] { Named<QToolButton>(b.w, command)->click(); },
                                     [&](Dialog& d) {
                                       b.Away();
                                       Named<QPushButton>(d, run)->click();
                                       const std::string said = LastLine(d);
                                       d.reject();
                                       return said;
                                     });
          }};
}

// The read dialog in the mode of its command: 82 read, 66 blank.
Tool ReadDialog(const char* name, int tag) {
  return {name, "ATMEL", "AT27C010", [tag](Bench& b) {
            std::string said;
            b.r.WithReadDialog(tag, [&](TfrmRead& d) {
              b.Away();
              Named<QPushButton>(d, "BtnRead")->click();
              said = LastLine(d);
              Named<QPushButton>(d, "Button2")->click();
            });
            return said;
          }};
}

std::string Detect(Bench& b, bool autoPins) {
  b.r.rig.prompt.asked.clear();
  WithModal<TfrmDetectEPROM>([&] { b.w.MenuItem("menuDetectEPROM")->trigger(); },
                             [&](TfrmDetectEPROM& d) {
                               Named<QCheckBox>(d, "ckbAutoPins")->setChecked(autoPins);
                               b.Away();
                               Named<QPushButton>(d, "BtnDetect")->click();
                               Named<QPushButton>(d, "BtnCancel")->click();
                               return std::string();
                             });
  return b.r.rig.prompt.asked.empty() ? std::string() : b.r.rig.prompt.asked.back().text;
}

std::vector<Tool> Tools() {
  return {
      ReadDialog("Read", kReadTag),
      ReadDialog("Blank", kBlankTag),
      {"Program", "ATMEL", "AT27C010",
       [](Bench& b) {
         std::string said;
         b.r.WithProgramDialog([&](TfrmProgram& d) {
           b.Away();
           Named<QPushButton>(d, "BtnProgram")->click();
           said = testing::LastLine(d);
           Named<QPushButton>(d, "BtnCancel")->click();
         });
         return said;
       }},
      RunButton<TfrmErase>("Erase", "ATMEL", "AT24C02", "BtnErase", "BtnErase"),
      {"the pin check", "ATMEL", "AT27C010",
       [](Bench& b) {
         // A lifted pin stops the read with the check's box; the programmer goes before Retry.
         b.r.unit().UpdateState([](sim::UnitState& s) { s.pins.lifted = {5}; });
         b.r.rig.prompt.answers = {PromptAnswer::Retry};
         b.r.rig.prompt.onAsk = [&](const testing::ScriptedPrompt::Asked&) {
           b.r.rig.prompt.onAsk = nullptr;
           b.Away();
         };
         std::string said;
         b.r.WithReadDialog(kReadTag, [&](TfrmRead& d) {
           Named<QPushButton>(d, "BtnRead")->click();
           said = LastLine(d);
           Named<QPushButton>(d, "Button2")->click();
         });
         b.r.unit().UpdateState([](sim::UnitState& s) { s.pins.lifted.clear(); });
         return said;
       }},
      {"One Touch", "ATMEL", "AT24C02",
       [](Bench& b) {
         return WithModal<TfrmOneTouch>([&] { Named<QToolButton>(b.w, "BtnOneTouch")->click(); },
                                        [&](TfrmOneTouch& d) {
                                          b.Away();
                                          Named<QPushButton>(d, "BtnRun")->click();
                                          const std::string said = MemoText(*Named<TLineMemo>(d, "LineMemo"));
                                          Named<QPushButton>(d, "BtnClose")->click();
                                          return said;
                                        });
       }},
      {"the batch wizard", "ATMEL", "AT24C02",
       [](Bench& b) {
         return WithModal<TfrmProgramGuide>([&] { Named<QToolButton>(b.w, "BtnBatch")->click(); },
                                            [&](TfrmProgramGuide& d) {
                                              for (int i = 0; i < 3; ++i) Named<QPushButton>(d, "BtnNext")->click();
                                              EXPECT_EQ(d.Page(), 4);
                                              b.Away();
                                              Named<QPushButton>(d, "BtnNext")->click();
                                              CGuideRun& m = *d.Machine();
                                              EXPECT_TRUE(testing::RunUntil([&] { return !m.Running(); }));
                                              const std::string said = MemoText(*Named<TLineMemo>(d, "LineMemo"));
                                              if (m.Running()) Named<QPushButton>(d, "BtnNext")->click();
                                              Named<QPushButton>(d, "BtnClose")->click();
                                              return said;
                                            });
       }},
      {"EPROM detection", "ATMEL", "AT27C010", [](Bench& b) { return Detect(b, true); }},
      {"EPROM detection, pin count chosen", "ATMEL", "AT27C010", [](Bench& b) { return Detect(b, false); }},
      {"the logic list", "ATMEL", "AT27C010",
       [](Bench& b) {
         InsertLogicChip(b.r);
         b.w.State().ChipRequest.TtlGridPosition = 0;
         b.r.rig.prompt.asked.clear();
         // No test window opens: the list comes back at once.
         std::unique_ptr<ModalAnswer> again;
         auto list = ModalAnswer::For<TfrmSelectTTL>([&](TfrmSelectTTL& d) {
           again = ModalAnswer::For<TfrmSelectTTL>([](TfrmSelectTTL& d) { Named<QPushButton>(d, "BtnClose")->click(); });
           b.Away();
           Named<QPushButton>(d, "BtnSelect")->click();
         });
         // A test window that opens all the same (another programmer reached) is closed, and counted.
         auto window = ModalAnswer::For<TfrmTestWindow>([](TfrmTestWindow& d) { Named<QPushButton>(d, "BtnClose")->click(); });
         b.w.MenuItem("menuTTLCMOS")->trigger();
         EXPECT_EQ(list->answered(), 1);
         EXPECT_TRUE(again && again->answered() == 1);
         EXPECT_EQ(window->answered(), 0);
         return b.r.rig.prompt.asked.empty() ? std::string() : b.r.rig.prompt.asked.back().text;
       }},
      {"the logic test", "ATMEL", "AT27C010",
       [](Bench& b) {
         InsertLogicChip(b.r);
         b.w.State().ChipRequest.TtlGridPosition = 0;
         std::string said;
         ModalScript script;
         script.Then<TfrmSelectTTL>([](TfrmSelectTTL& list) { Named<QPushButton>(list, "BtnSelect")->click(); })
             .Then<TfrmTestWindow>([&](TfrmTestWindow& window) {
               b.Away();
               Named<QPushButton>(window, "BtnTest")->click();
               said = Named<QLabel>(window, "lblInfor")->text().toStdString();
               Named<QPushButton>(window, "BtnClose")->click();
             })
             .Then<TfrmSelectTTL>([](TfrmSelectTTL& list) { Named<QPushButton>(list, "BtnClose")->click(); });
         b.w.MenuItem("menuTTLCMOS")->trigger();
         EXPECT_EQ(script.done(), 3u);
         return said;
       },
       [] { return Msg(S_Communication_Ero); }},
      RunButton<TfrmTestSRAM>("the SRAM test", "HITACHI", "HM62256", "BtnTest", "BtnTest"),
      RunButton<TfrmRead900>("LPC900 read", "NXP", "P89LPC932A1", "BtnRead", "BtnRead"),
      RunButton<TfrmVerify900>("LPC900 verify", "NXP", "P89LPC932A1", "BtnVerify", "BtnVerify"),
      RunButton<TfrmErase900>("LPC900 erase", "NXP", "P89LPC932A1", "BtnErase", "BtnErase"),
      {"the engineering console", "ATMEL", "AT27C010",
       [](Bench& b) {
         b.w.SetEngineeringMenuShown(true);
         return WithModal<TfrmTest>([&] { b.w.MenuItem("menuTestP")->trigger(); },
                                    [&](TfrmTest& d) {
                                      b.Away();
                                      Named<TEzRgnBtn>(d, "BtnBeepH")->Click();
                                      const std::string said = Named<QPlainTextEdit>(d, "Memo1")->toPlainText().toStdString();
                                      QTest::keyClick(&d, Qt::Key_Escape);
                                      return said;
                                    });
       }},
      {"the firmware board", "ATMEL", "AT27C010",
       [](Bench& b) {
         b.Away();
         return WithModal<TfrmUpgrade>([&] { b.w.MenuItem("menuUpgrade")->trigger(); },
                                       [](TfrmUpgrade& d) {
                                         testing::Pump();
                                         const std::string said = Named<QLabel>(d, "lblLink")->text().toStdString();
                                         d.reject();
                                         return said;
                                       });
       },
       [] { return Txt(T_UpgradeNoProgrammer); }},
  };
}

TEST(ProgrammerBack, EveryToolSaysWhyAndTheNextReadReadsTheProgrammerInUse) {
  for (const int units : {1, 2}) {
    ReadDialogRig r(std::vector<sim::UnitConfig>(static_cast<std::size_t>(units)));
    r.rig.engineering = true;
    TfrmMain& w = r.Start("ATMEL", "AT27C010", 32);
    w.State().Settings.PinsCheck = true;
    SeatReadChips(r, units);
    Bench bench{r, w};
    for (const Tool& tool : Tools()) {
      SCOPED_TRACE(std::string(tool.name) + (units == 1 ? ", one programmer" : ", two programmers"));
      if (w.pBasicInfo()->ChipName != tool.chip) {
        ASSERT_EQ(w.SelectChip(tool.maker, tool.chip), 1);
      }
      r.InsertBlankChip();
      r.Seat(w.pBasicInfo()->PinCount);
      ASSERT_EQ(w.Links().LinkMark(), 'O');

      const std::string why = units == 1 ? tool.unanswered() : Txt(T_ProgrammerGone);
      const std::string said = tool.reach(bench);
      EXPECT_NE(said.find(why), std::string::npos) << said;
      EXPECT_EQ(w.Links().LinkMark(), 'E');

      // Back: the next Read, after the user selected the chip again where the tool had another.
      r.unit().Replug();
      if (w.pBasicInfo()->ChipName != std::string("AT27C010")) {
        ASSERT_EQ(w.SelectChip("ATMEL", "AT27C010"), 1);
      }
      SeatReadChips(r, units);
      const std::vector<std::string> lines = r.ReadThroughTheWindow();
      EXPECT_TRUE(Succeeded(lines)) << (lines.empty() ? "" : lines.back());
      EXPECT_EQ(BufferStart(r), Contents(3)) << "read where the programmer in use is";
      EXPECT_EQ(w.Links().LinkMark(), 'O');
    }
  }
}


// The user's way, on a state folder that fusebay-sim works on beside the window: AT27C010 read,
// a second programmer plugged in, the one in use pulled out (fault unplug), EPROM detection meets
// it gone, OK, Cancel, and clear-faults plugs it in again.
class DetectionMeetsItGone : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::UnitConfig unit;  // as the program makes its first one
    unit.socketMode = sim::SocketMode::Match;
    r.rig.sim = std::make_shared<sim::Simulator>(r.rig.clock, folder, std::vector{unit});
    sim::InstallChipEngines(*r.rig.sim);
    r.Start("ATMEL", "AT27C010", 32);
    // As the chip browser leaves it.
    w().State().ChipRequest.Manufactory = "ATMEL";
    w().State().ChipRequest.ChipName = "AT27C010";
    r.SocketWrite(0, 0, Contents(3));
    ASSERT_TRUE(Succeeded(r.ReadThroughTheWindow()));
    FusebaySim({"add-unit"});
  }
  TfrmMain& w() { return r.main(); }
  void FusebaySim(std::vector<std::string> args) {
    args.insert(args.begin(), {"--state", folder.string()});
    std::ostringstream out, err;
    ASSERT_EQ(simtool::RunSimTool(args, out, err), simtool::kExitDone) << err.str();
  }
  // Detect with the programmer in use pulled out; what the box said and the light then.
  std::pair<std::string, int> DetectWhileGone(bool autoPins) {
    FusebaySim({"fault", "unplug"});
    r.rig.prompt.asked.clear();
    int mark = 0;
    WithModal<TfrmDetectEPROM>([&] { w().MenuItem("menuDetectEPROM")->trigger(); },
                               [&](TfrmDetectEPROM& d) {
                                 Named<QCheckBox>(d, "ckbAutoPins")->setChecked(autoPins);
                                 Named<QPushButton>(d, "BtnDetect")->click();
                                 mark = w().Links().LinkMark();
                                 Named<QPushButton>(d, "BtnCancel")->click();
                                 return std::string();
                               });
    FusebaySim({"clear-faults"});
    return {r.rig.prompt.asked.empty() ? std::string() : r.rig.prompt.asked.back().text, mark};
  }
  void ExpectReadsTheChipInUse() {
    const std::vector<std::string> lines = r.ReadThroughTheWindow();
    EXPECT_TRUE(Succeeded(lines)) << (lines.empty() ? "" : lines.back());
    EXPECT_EQ(BufferStart(r), Contents(3));
    EXPECT_EQ(w().Links().LinkMark(), 'O');
  }

  std::filesystem::path folder = testing::FreshTestFolder("programmer-back-state");
  ReadDialogRig r;
};

TEST_F(DetectionMeetsItGone, TheProgrammerInUseReadsAgainOnceItIsBack) {
  EXPECT_EQ(DetectWhileGone(true), std::make_pair(Txt(T_ProgrammerGone), int{'E'}));
  for (int again = 0; again < 2; ++again) {
    SCOPED_TRACE(again);
    ExpectReadsTheChipInUse();
  }
  ASSERT_EQ(w().SelectChip("ATMEL", "AT27C010"), 1);
  r.SocketWrite(0, 0, Contents(3));
  ExpectReadsTheChipInUse();
}

// Then with the pin count chosen by hand: the link's reason and the red light, as with the box
// ticked.
TEST_F(DetectionMeetsItGone, APinCountChosenByHandSaysTheLinksReasonToo) {
  ASSERT_EQ(DetectWhileGone(true).second, 'E');
  ExpectReadsTheChipInUse();
  EXPECT_EQ(DetectWhileGone(false), std::make_pair(Txt(T_ProgrammerGone), int{'E'}));
  ExpectReadsTheChipInUse();
}

// The probes ran and left an EPROM reading algorithm in the programmer; it was lent to Vaultdesk
// before Cancel could give the chip its own back. Once Vaultdesk lets go, the programmer still says
// it holds an algorithm: the next Read sets the chip up again rather than run the probe's.
TEST(ProgrammerBack, AProbesAlgorithmLeftInTheProgrammerIsNotTakenForTheChips) {
  ReadDialogRig r;
  TfrmMain& w = r.Start("ATMEL", "AT27C010", 32);
  w.State().ChipRequest.Manufactory = "ATMEL";
  w.State().ChipRequest.ChipName = "AT27C010";
  r.SocketWrite(0, 0, Contents(3));
  std::string found;
  WithModal<TfrmDetectEPROM>([&] { w.MenuItem("menuDetectEPROM")->trigger(); },
                             [&](TfrmDetectEPROM& d) {
                               Named<QPushButton>(d, "BtnDetect")->click();
                               found = Named<QComboBox>(d, "cmbDevice")->currentText().toStdString();
                               r.GoAway(testing::Away::Held);
                               Named<QPushButton>(d, "BtnCancel")->click();
                               return std::string();
                             });
  EXPECT_EQ(found, "ATMEL AT27C010");
  ASSERT_TRUE(r.unit().State().algorithmPresent);
  r.holder->Destroy();
  r.holder.reset();
  const std::vector<std::string> lines = r.ReadThroughTheWindow();
  EXPECT_TRUE(Succeeded(lines)) << (lines.empty() ? "" : lines.back());
  EXPECT_EQ(BufferStart(r), Contents(3));
}

}  // namespace
}  // namespace fb::programmer_back
