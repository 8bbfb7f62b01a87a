// Every tool that reaches the programmer, met with the programmer gone: the tool says why and the
// link light turns red. Once the programmer is back, with no chip selected between: the tool
// itself works again, and then the next Read and Program of the chip in use read and program the
// chip in it and not in another programmer's socket. With one programmer (unplugged), and with two
// (the one in use unplugged, the other attached with a chip of the same kind and other contents).

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <sstream>
#include <thread>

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
#include "fusebay/mainwindow/operation_routes.h"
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

Bytes Contents(unsigned seed, std::size_t size = kContents) {
  Bytes v(size);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint8_t>(i * seed + seed);
  return v;
}

std::vector<std::string> HintLines(const QWidget& dialog) { return testing::Lines(*Named<THintBar>(dialog, "HintBar1")); }

std::string MemoText(const TLineMemo& memo) {
  std::string text;
  for (std::size_t i = 0; i < memo.Lines().Count(); ++i) text += memo.Lines().At(i).text + "\n";
  return text;
}

// A blank chip of the selected kind, its pins seated.
void SeatBlankChip(ReadDialogRig& r) {
  r.pins = r.main().pBasicInfo()->PinCount;
  r.InsertBlankChip();
}

// How much of the code zone the contents fill: the zone's start.
std::size_t ContentsSize(ReadDialogRig& r) { return std::min(kContents, r.BufferZone(0).size()); }

// The chip the next Read reads: the same kind in both programmers, each with contents of its own.
void SeatReadChips(ReadDialogRig& r, int units) {
  SeatBlankChip(r);
  r.SocketWrite(0, 0, Contents(3, ContentsSize(r)));
  if (units < 2) return;
  r.unit(1).UpdateState([&](sim::UnitState& s) {
    s.socket = r.unit(0).State().socket;
    s.pins = r.unit(0).State().pins;
    const Bytes other = Contents(7, ContentsSize(r));
    s.socket.zones[0].memory.Write(0, other);
  });
}

Bytes BufferStart(ReadDialogRig& r) {
  Bytes b = r.BufferZone(0);
  b.resize(ContentsSize(r));
  return b;
}

Bytes SocketStart(ReadDialogRig& r, int unit) {
  Bytes b(ContentsSize(r));
  r.unit(unit).State().socket.zones[0].memory.Read(0, b);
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
  // The first run of a tool meets the programmer gone; the run after it finds it back.
  bool gone = true;
  // The programmer in use goes, at the moment the tool is about to reach it.
  void Away() {
    if (gone) r.unit().Unplug();
  }
};

// What a run of the tool said, and whether it did its work.
struct Outcome {
  std::string said;
  bool worked = false;
};

struct Tool {
  const char* name;
  const char* maker;
  const char* chip;
  // Opens the tool, has it reach the programmer (after Away()), closes it.
  std::function<Outcome(Bench&)> run;
  // What the tool says of a programmer that does not answer, where that is its own line.
  std::function<std::string()> unanswered = [] { return Msg(S_elCommunication); };
  // The chip in the socket for the tool.
  std::function<void(Bench&)> seat = [](Bench& b) { SeatBlankChip(b.r); };
};

// What act gives on the dialog open() shows.
template <typename Dialog, typename Act>
auto WithModal(const std::function<void()>& open, Act act) {
  decltype(act(std::declval<Dialog&>())) out{};
  auto answer = ModalAnswer::For<Dialog>([&](Dialog& d) { out = act(d); });
  open();
  EXPECT_EQ(answer->answered(), 1) << "the tool did not open";
  return out;
}

Outcome FromLines(const std::vector<std::string>& lines) {
  return {lines.empty() ? std::string() : lines.back(), Succeeded(lines)};
}

// The run button of an operation-style dialog opened by a main-window button.
template <typename Dialog>
Tool RunButton(const char* name, const char* maker, const char* chip, const char* command, const char* run) {
  return {name, maker, chip, [command, run](Bench& b) {
            return WithModal<Dialog>([&] { Named<QToolButton>(b.w, command)->click(); },
                                     [&](Dialog& d) {
                                       b.Away();
                                       Named<QPushButton>(d, run)->click();
                                       const Outcome out = FromLines(HintLines(d));
                                       d.reject();
                                       return out;
                                     });
          }};
}

// The read dialog in the mode of its command: 82 read, 66 blank.
Tool ReadDialog(const char* name, int tag) {
  return {name, "ATMEL", "AT27C010", [tag](Bench& b) {
            Outcome out;
            // A blank check that ran shows its report.
            auto report = ModalAnswer::For<TfrmResult>([](TfrmResult& d) { d.reject(); });
            b.r.WithReadDialog(tag, [&](TfrmRead& d) {
              b.Away();
              Named<QPushButton>(d, "BtnRead")->click();
              out = FromLines(HintLines(d));
              Named<QPushButton>(d, "Button2")->click();
            });
            return out;
          }};
}

Outcome ProgramWithTheDialog(Bench& b) {
  Outcome out;
  b.r.WithProgramDialog([&](TfrmProgram& d) {
    b.Away();
    Named<QPushButton>(d, "BtnProgram")->click();
    std::vector<std::string> lines;
    const StatusLineModel& h = d.StatusLines();
    for (std::size_t i = 0; i < h.Count(); ++i) lines.push_back(h.At(i).text);
    out = FromLines(lines);
    Named<QPushButton>(d, "BtnCancel")->click();
  });
  return out;
}

Outcome Detect(Bench& b, bool autoPins) {
  b.r.rig.prompt.asked.clear();
  std::string found;
  WithModal<TfrmDetectEPROM>([&] { b.w.MenuItem("menuDetectEPROM")->trigger(); },
                             [&](TfrmDetectEPROM& d) {
                               Named<QCheckBox>(d, "ckbAutoPins")->setChecked(autoPins);
                               if (!autoPins) Named<QComboBox>(d, "cmbPins")->setCurrentText("32");
                               b.Away();
                               Named<QPushButton>(d, "BtnDetect")->click();
                               found = Named<QComboBox>(d, "cmbDevice")->currentText().toStdString();
                               Named<QPushButton>(d, "BtnCancel")->click();
                               return Outcome{};
                             });
  const std::string said = b.r.rig.prompt.asked.empty() ? std::string() : b.r.rig.prompt.asked.back().text;
  return {said, said.empty() && found == "ATMEL AT27C010"};
}

// The logic test from the chip menu's list: a chip chosen, tested, the test window and the list
// closed. With the programmer gone the choice itself meets it, no test window opens and the list
// comes back at once.
Outcome LogicList(Bench& b) {
  b.w.State().ChipRequest.TtlGridPosition = 0;
  b.r.rig.prompt.asked.clear();
  std::string result;
  std::unique_ptr<ModalAnswer> again;
  auto list = ModalAnswer::For<TfrmSelectTTL>([&](TfrmSelectTTL& d) {
    again = ModalAnswer::For<TfrmSelectTTL>([](TfrmSelectTTL& d) { Named<QPushButton>(d, "BtnClose")->click(); });
    b.Away();
    Named<QPushButton>(d, "BtnSelect")->click();
  });
  int windows = 0;
  auto window = ModalAnswer::For<TfrmTestWindow>([&](TfrmTestWindow& d) {
    ++windows;
    Named<QPushButton>(d, "BtnTest")->click();
    result = Named<QLabel>(d, "lblInfor")->text().toStdString();
    Named<QPushButton>(d, "BtnClose")->click();
  });
  b.w.MenuItem("menuTTLCMOS")->trigger();
  EXPECT_EQ(list->answered(), 1);
  EXPECT_TRUE(again && again->answered() == 1);
  EXPECT_EQ(windows, b.gone ? 0 : 1);
  const std::string asked = b.r.rig.prompt.asked.empty() ? std::string() : b.r.rig.prompt.asked.back().text;
  if (b.gone) return {asked, false};
  return {result + asked, result == " OK! " + Msg(S_TestSuccessful) && asked.empty()};
}

// The tool compares the chip with the buffer: the blank chip with a blank buffer (the
// configuration as the read before it took it from a blank chip).
Tool WithBlankBuffer(Tool tool) {
  tool.seat = [](Bench& b) {
    SeatBlankChip(b.r);
    for (int zone = 0; zone < 3; ++zone) {
      const Bytes blank(b.r.BufferZone(zone).size(), 0xFF);
      if (!blank.empty()) b.r.SetBuffer(zone, blank);
    }
  };
  return tool;
}

std::vector<Tool> Tools() {
  auto logicChip = [](Bench& b) { InsertLogicChip(b.r); };
  return {
      ReadDialog("Read", kReadTag),
      ReadDialog("Blank", kBlankTag),
      {"Program", "ATMEL", "AT27C010", ProgramWithTheDialog},
      {"Erase", "ATMEL", "AT24C02",
       [](Bench& b) {
         return WithModal<TfrmErase>([&] { Named<QToolButton>(b.w, "BtnErase")->click(); },
                                     [&](TfrmErase& d) {
                                       b.Away();
                                       Named<QPushButton>(d, "BtnErase")->click();
                                       // An erase that started runs on the worker; the dialog's next
                                       // tick sees its end.
                                       if (d.Erasing()) {
                                         while (!d.Job().EraseDone()) std::this_thread::yield();
                                         b.r.rig.clock.Advance(TfrmErase::kTimerMs);
                                         d.Timer().Fire();
                                       }
                                       const Outcome out = FromLines(HintLines(d));
                                       d.reject();
                                       return out;
                                     });
       }},
      {"the pin check", "ATMEL", "AT27C010",
       [](Bench& b) {
         // A lifted pin stops the read with the check's box; the programmer goes before Retry.
         // With the programmer back, the pins are good: the check passes and the read goes on.
         if (b.gone) {
           b.r.unit().UpdateState([](sim::UnitState& s) { s.pins.lifted = {5}; });
           b.r.rig.prompt.answers = {PromptAnswer::Retry};
           b.r.rig.prompt.onAsk = [&](const testing::ScriptedPrompt::Asked&) {
             b.r.rig.prompt.onAsk = nullptr;
             b.Away();
           };
         }
         b.r.rig.prompt.asked.clear();
         Outcome out;
         b.r.WithReadDialog(kReadTag, [&](TfrmRead& d) {
           Named<QPushButton>(d, "BtnRead")->click();
           out = FromLines(HintLines(d));
           Named<QPushButton>(d, "Button2")->click();
         });
         if (!b.gone) out.worked = out.worked && b.r.rig.prompt.asked.empty();
         b.r.unit().UpdateState([](sim::UnitState& s) { s.pins.lifted.clear(); });
         return out;
       }},
      {"One Touch", "ATMEL", "AT24C02",
       [](Bench& b) {
         return WithModal<TfrmOneTouch>([&] { Named<QToolButton>(b.w, "BtnOneTouch")->click(); },
                                        [&](TfrmOneTouch& d) {
                                          auto* counter = Named<QLineEdit>(d, "edCNT");
                                          const int before = counter->text().toInt();
                                          b.Away();
                                          Named<QPushButton>(d, "BtnRun")->click();
                                          const Outcome out{MemoText(*Named<TLineMemo>(d, "LineMemo")),
                                                            counter->text().toInt() == before + 1};
                                          Named<QPushButton>(d, "BtnClose")->click();
                                          return out;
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
                                              // Gone: the run stops; back: the chip in the socket is
                                              // programmed and the run waits for it to be taken out.
                                              EXPECT_TRUE(testing::RunUntil(
                                                  [&] { return !m.Running() || (m.Succeeded() == 1 && m.WaitingForRemoval); }));
                                              const Outcome out{MemoText(*Named<TLineMemo>(d, "LineMemo")), m.Succeeded() == 1};
                                              if (m.Running()) Named<QPushButton>(d, "BtnNext")->click();
                                              Named<QPushButton>(d, "BtnClose")->click();
                                              return out;
                                            });
       }},
      {"EPROM detection", "ATMEL", "AT27C010", [](Bench& b) { return Detect(b, true); }},
      {"EPROM detection, pin count chosen", "ATMEL", "AT27C010", [](Bench& b) { return Detect(b, false); }},
      {"the logic list", "ATMEL", "AT27C010", LogicList, [] { return Msg(S_elCommunication); }, logicChip},
      {"the logic test", "ATMEL", "AT27C010",
       [](Bench& b) {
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
         return Outcome{said, said == " OK! " + Msg(S_TestSuccessful)};
       },
       [] { return Msg(S_Communication_Ero); }, logicChip},
      RunButton<TfrmTestSRAM>("the SRAM test", "HITACHI", "HM62256", "BtnTest", "BtnTest"),
      RunButton<TfrmRead900>("LPC900 read", "NXP", "P89LPC932A1", "BtnRead", "BtnRead"),
      WithBlankBuffer(RunButton<TfrmVerify900>("LPC900 verify", "NXP", "P89LPC932A1", "BtnVerify", "BtnVerify")),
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
                                      return Outcome{said, said.find(Txt(T_ConsoleBuzzOk)) != std::string::npos &&
                                                               said.find(Txt(T_ConsoleBuzzFailed)) == std::string::npos};
                                    });
       }},
      {"the firmware board", "ATMEL", "AT27C010",
       [](Bench& b) {
         b.Away();
         return WithModal<TfrmUpgrade>([&] { b.w.MenuItem("menuUpgrade")->trigger(); },
                                       [](TfrmUpgrade& d) {
                                         testing::Pump();
                                         auto* link = Named<QLabel>(d, "lblLink");
                                         const Outcome out{link->text().toStdString(), link->isHidden()};
                                         d.reject();
                                         return out;
                                       });
       },
       [] { return Txt(T_UpgradeNoProgrammer); }},
  };
}

// The next Read of the chip in use, where its chip offers one: the contents of the chip in the
// programmer in use come into the buffer.
void ExpectTheNextReadReadsTheProgrammerInUse(Bench& b, int units) {
  if (!b.w.MenuItem("menuRead")->isVisible()) return;
  SeatReadChips(b.r, units);
  // A Program leaves the buffer read-only: the Read asks to make it editable, and the user agrees.
  b.r.rig.prompt.defaultAnswer = PromptAnswer::Yes;
  struct Back {
    testing::ScriptedPrompt& prompt;
    ~Back() { prompt.defaultAnswer = PromptAnswer::Ok; }
  } back{b.r.rig.prompt};
  if (IsLpc900Chip(*b.w.pBasicInfo())) {
    // The family's read reads the chip's checksums and configuration, not its code.
    const Outcome read = RunButton<TfrmRead900>("", "", "", "BtnRead", "BtnRead").run(b);
    EXPECT_TRUE(read.worked) << read.said;
  } else {
    const std::vector<std::string> lines = b.r.ReadThroughTheWindow();
    EXPECT_TRUE(Succeeded(lines)) << (lines.empty() ? "" : lines.back());
    EXPECT_EQ(BufferStart(b.r), Contents(3, ContentsSize(b.r))) << "read where the programmer in use is";
  }
  EXPECT_EQ(b.w.Links().LinkMark(), 'O');
}

// The next Program, where the chip offers one: the buffer goes into the blank chip of the
// programmer in use, and the other programmer's chip is left alone.
void ExpectTheNextProgramProgramsTheProgrammerInUse(Bench& b, int units) {
  if (!b.w.MenuItem("menuProgram")->isVisible()) return;
  const Bytes data = b.r.FillBuffer(11);
  SeatBlankChip(b.r);
  const Outcome programmed = ProgramWithTheDialog(b);
  EXPECT_TRUE(programmed.worked) << programmed.said;
  EXPECT_EQ(b.r.SocketZone(0, data.size()), data);
  if (units > 1) {
    EXPECT_EQ(SocketStart(b.r, 1), Contents(7, ContentsSize(b.r))) << "programmed where the programmer in use is not";
  }
  EXPECT_EQ(b.w.Links().LinkMark(), 'O');
}

TEST(ProgrammerBack, EveryToolWorksAgainAndTheNextReadAndProgramReachTheProgrammerInUse) {
  for (const int units : {1, 2}) {
    ReadDialogRig r(std::vector<sim::UnitConfig>(static_cast<std::size_t>(units)));
    r.rig.engineering = true;
    TfrmMain& w = r.Start("ATMEL", "AT27C010", 32);
    w.State().Settings.PinsCheck = true;
    for (const Tool& tool : Tools()) {
      SCOPED_TRACE(std::string(tool.name) + (units == 1 ? ", one programmer" : ", two programmers"));
      // The tool's chip is chosen before its row starts; nothing is selected again after.
      if (w.pBasicInfo()->ChipName != tool.chip) {
        ASSERT_EQ(w.SelectChip(tool.maker, tool.chip), 1);
      }
      // As the chip browser leaves it.
      w.State().ChipRequest.Manufactory = tool.maker;
      w.State().ChipRequest.ChipName = tool.chip;
      Bench bench{r, w};
      SeatReadChips(r, units);
      tool.seat(bench);
      ASSERT_EQ(w.Links().LinkMark(), 'O');

      const std::string why = units == 1 ? tool.unanswered() : Txt(T_ProgrammerGone);
      const Outcome gone = tool.run(bench);
      EXPECT_NE(gone.said.find(why), std::string::npos) << gone.said;
      EXPECT_FALSE(gone.worked);
      EXPECT_EQ(w.Links().LinkMark(), 'E');

      // Back: the tool again, as the user tries it once more.
      r.unit().Replug();
      bench.gone = false;
      tool.seat(bench);
      const Outcome back = tool.run(bench);
      EXPECT_TRUE(back.worked) << back.said;
      EXPECT_EQ(w.Links().LinkMark(), 'O');

      ExpectTheNextReadReadsTheProgrammerInUse(bench, units);
      ExpectTheNextProgramProgramsTheProgrammerInUse(bench, units);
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

// The user's way with the SRAM test, on a state folder that fusebay-sim works on beside the
// window: HM62256 tested, the programmer in use pulled out (fault unplug), Test says so,
// clear-faults plugs it in again: the next Test in the same window passes, and so does one in a new
// window, with one programmer and with two.
TEST(SramTestMeetsItGone, TheNextTestPassesInTheSameWindowAndInANewOne) {
  for (const int units : {1, 2}) {
    SCOPED_TRACE(units == 1 ? "one programmer" : "two programmers");
    const std::filesystem::path folder = testing::FreshTestFolder("sram-back-state");
    ReadDialogRig r;
    sim::UnitConfig unit;  // as the program makes its first one
    unit.socketMode = sim::SocketMode::Match;
    r.rig.sim = std::make_shared<sim::Simulator>(r.rig.clock, folder, std::vector{unit});
    sim::InstallChipEngines(*r.rig.sim);
    TfrmMain& w = r.Start("HITACHI", "HM62256", 28);
    auto fusebaySim = [&](std::vector<std::string> args) {
      args.insert(args.begin(), {"--state", folder.string()});
      std::ostringstream out, err;
      ASSERT_EQ(simtool::RunSimTool(args, out, err), simtool::kExitDone) << err.str();
    };
    if (units == 2) fusebaySim({"add-unit"});
    auto test = [](TfrmTestSRAM& d) {
      Named<QPushButton>(d, "BtnTest")->click();
      return FromLines(HintLines(d));
    };
    auto open = [&] { Named<QToolButton>(w, "BtnTest")->click(); };
    WithModal<TfrmTestSRAM>(open, [&](TfrmTestSRAM& d) {
      EXPECT_TRUE(test(d).worked);
      fusebaySim({"fault", "unplug"});
      const Outcome gone = test(d);
      EXPECT_NE(gone.said.find(units == 1 ? Msg(S_elCommunication) : Txt(T_ProgrammerGone)), std::string::npos)
          << gone.said;
      EXPECT_EQ(w.Links().LinkMark(), 'E');
      fusebaySim({"clear-faults"});
      for (int again = 0; again < 2; ++again) {
        const Outcome back = test(d);
        EXPECT_TRUE(back.worked) << back.said;
      }
      d.reject();
      return 0;
    });
    WithModal<TfrmTestSRAM>(open, [&](TfrmTestSRAM& d) {
      const Outcome back = test(d);
      EXPECT_TRUE(back.worked) << back.said;
      d.reject();
      return 0;
    });
    EXPECT_EQ(w.Links().LinkMark(), 'O');
  }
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
