// Every tool that reaches the programmer, met with the programmer gone: the tool says why and the
// link light turns red. Once the programmer is back, with no chip selected between, the tool is
// used again in the window it kept open, as the user tries it once more: it works again; then the
// next Read and Program of the chip in use read and program the chip in it and not in another
// programmer's socket. With one programmer (unplugged), and with two (the one in use unplugged, the
// other attached with a chip of the same kind and other contents).

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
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
#include "fusebay/chiptools/ui/frm_combine.h"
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

// What a press of a tool said, and whether it did its work.
struct Outcome {
  std::string said;
  bool worked = false;
};

// One press of a tool in its open window.
using Press = std::function<Outcome()>;

struct Bench {
  ReadDialogRig& r;
  TfrmMain& w;
  // Seats the tool's chip.
  std::function<void()> seat;
  // The first press meets the programmer gone; the press after it finds it back.
  bool gone = true;
  Outcome goneOutcome, backOutcome;
  int goneMark = 0;  // the link light after the first press
  int presses = 0;
  // The programmer in use goes, at the moment the tool is about to reach it.
  void Away() {
    if (gone) r.unit().Unplug();
  }
  // The tool's press twice in the window the tool keeps open: first with the programmer going
  // away as it reaches it, then with the programmer plugged in again and the chip seated again.
  void Twice(const Press& press) {
    gone = true;
    goneOutcome = press();
    goneMark = w.Links().LinkMark();
    r.unit().Replug();
    gone = false;
    seat();
    backOutcome = press();
    presses += 2;
  }
};

struct Tool {
  const char* name;
  const char* maker;
  const char* chip;
  // Opens the tool, presses it through Bench::Twice, closes it.
  std::function<void(Bench&)> run;
  // What the tool says of a programmer that does not answer, where that is its own line.
  std::function<std::string()> unanswered = [] { return Msg(S_elCommunication); };
  // The chip in the socket for the tool, again after the replug: a blank chip of the row's chip
  // (a tool's window may have put another chip's header in the record meanwhile).
  std::function<void(ReadDialogRig&)> seat = [](ReadDialogRig& r) { r.InsertBlankChip(); };
};

// Runs act on the dialog open() shows.
template <typename Dialog>
void WithModal(const std::function<void()>& open, const std::function<void(Dialog&)>& act) {
  auto answer = ModalAnswer::For<Dialog>(act);
  open();
  EXPECT_EQ(answer->answered(), 1) << "the tool did not open";
}

Outcome FromLines(const std::vector<std::string>& lines) {
  return {lines.empty() ? std::string() : lines.back(), Succeeded(lines)};
}

// The run button of an operation-style dialog opened by a main-window button.
template <typename Dialog>
Tool RunButton(const char* name, const char* maker, const char* chip, const char* command, const char* run) {
  return {name, maker, chip, [command, run](Bench& b) {
            WithModal<Dialog>([&] { Named<QToolButton>(b.w, command)->click(); },
                              [&](Dialog& d) {
                                b.Twice([&] {
                                  b.Away();
                                  Named<QPushButton>(d, run)->click();
                                  return FromLines(HintLines(d));
                                });
                                d.reject();
                              });
          }};
}

// The read dialog in the mode of its command: 82 read, 66 blank.
Tool ReadDialog(const char* name, int tag) {
  return {name, "ATMEL", "AT27C010", [tag](Bench& b) {
            // A blank check that ran shows its report.
            auto report = ModalAnswer::For<TfrmResult>([](TfrmResult& d) { d.reject(); });
            b.r.WithReadDialog(tag, [&](TfrmRead& d) {
              b.Twice([&] {
                b.Away();
                Named<QPushButton>(d, "BtnRead")->click();
                return FromLines(HintLines(d));
              });
              Named<QPushButton>(d, "Button2")->click();
            });
          }};
}

// One press of the program dialog's Program.
Outcome PressProgram(TfrmProgram& d) {
  Named<QPushButton>(d, "BtnProgram")->click();
  std::vector<std::string> lines;
  const StatusLineModel& h = d.StatusLines();
  for (std::size_t i = 0; i < h.Count(); ++i) lines.push_back(h.At(i).text);
  return FromLines(lines);
}

Outcome ProgramWithTheDialog(ReadDialogRig& r) {
  Outcome out;
  r.WithProgramDialog([&](TfrmProgram& d) {
    out = PressProgram(d);
    Named<QPushButton>(d, "BtnCancel")->click();
  });
  return out;
}

void Detect(Bench& b, bool autoPins) {
  WithModal<TfrmDetectEPROM>([&] { b.w.MenuItem("menuDetectEPROM")->trigger(); },
                             [&](TfrmDetectEPROM& d) {
                               Named<QCheckBox>(d, "ckbAutoPins")->setChecked(autoPins);
                               if (!autoPins) Named<QComboBox>(d, "cmbPins")->setCurrentText("32");
                               b.Twice([&] {
                                 b.r.rig.prompt.asked.clear();
                                 b.Away();
                                 Named<QPushButton>(d, "BtnDetect")->click();
                                 const std::string found = Named<QComboBox>(d, "cmbDevice")->currentText().toStdString();
                                 const std::string said =
                                     b.r.rig.prompt.asked.empty() ? std::string() : b.r.rig.prompt.asked.back().text;
                                 return Outcome{said, said.empty() && found == "ATMEL AT27C010"};
                               });
                               Named<QPushButton>(d, "BtnCancel")->click();
                             });
}

// The logic test from the chip menu's list, the list kept open: with the programmer gone the
// choice itself meets it, no test window opens and the list comes back at once; chosen again from
// that list, the chip is tested. The test window and the list are then closed.
void LogicList(Bench& b) {
  b.w.State().ChipRequest.TtlGridPosition = 0;
  int windows = 0;
  std::string result;
  auto window = ModalAnswer::For<TfrmTestWindow>([&](TfrmTestWindow& d) {
    ++windows;
    Named<QPushButton>(d, "BtnTest")->click();
    result = Named<QLabel>(d, "lblInfor")->text().toStdString();
    Named<QPushButton>(d, "BtnClose")->click();
  });
  auto choose = [&](TfrmSelectTTL& list) {
    b.r.rig.prompt.asked.clear();
    b.Away();
    Named<QPushButton>(list, "BtnSelect")->click();
  };
  auto said = [&] { return b.r.rig.prompt.asked.empty() ? std::string() : b.r.rig.prompt.asked.back().text; };
  // The list after the choice the programmer was gone for; the list after the test window.
  std::unique_ptr<ModalAnswer> back, last;
  auto list = ModalAnswer::For<TfrmSelectTTL>([&](TfrmSelectTTL& first) {
    back = ModalAnswer::For<TfrmSelectTTL>([&](TfrmSelectTTL& again) {
      EXPECT_EQ(&again, &first) << "the list that was kept open";
      last = ModalAnswer::For<TfrmSelectTTL>([](TfrmSelectTTL& d) { Named<QPushButton>(d, "BtnClose")->click(); });
      b.goneOutcome = {said(), false};
      b.goneMark = b.w.Links().LinkMark();
      EXPECT_EQ(windows, 0);
      b.r.unit().Replug();
      b.gone = false;
      b.seat();
      choose(again);
    });
    choose(first);
  });
  b.w.MenuItem("menuTTLCMOS")->trigger();
  EXPECT_EQ(list->answered(), 1);
  EXPECT_TRUE(back && back->answered() == 1);
  EXPECT_TRUE(last && last->answered() == 1);
  EXPECT_EQ(windows, 1);
  b.backOutcome = {result + said(), result == " OK! " + Msg(S_TestSuccessful) && said().empty()};
  b.presses += 2;
}

// The tool compares the chip with the buffer: the blank chip with a blank buffer (the
// configuration as the read before it took it from a blank chip).
Tool WithBlankBuffer(Tool tool) {
  tool.seat = [](ReadDialogRig& r) {
    r.InsertBlankChip();
    for (int zone = 0; zone < 3; ++zone) {
      const Bytes blank(r.BufferZone(zone).size(), 0xFF);
      if (!blank.empty()) r.SetBuffer(zone, blank);
    }
  };
  return tool;
}

// What the console's log holds after one of its buttons, pressed with the log cleared first: it
// worked when it holds every success line and none of the failures.
Outcome ConsolePress(Bench& b, TfrmTest& console, const std::function<void()>& press,
                     const std::vector<std::pair<TextId, TextId>>& lines) {
  Named<TEzRgnBtn>(console, "BtnClear")->Click();
  b.Away();
  press();
  const std::string said = Named<QPlainTextEdit>(console, "Memo1")->toPlainText().toStdString();
  auto holds = [&](TextId id) { return said.find(Txt(id)) != std::string::npos; };
  return {said, std::ranges::all_of(lines, [&](const auto& l) { return holds(l.first) && !holds(l.second); })};
}

std::vector<Tool> Tools() {
  auto logicChip = [](ReadDialogRig& r) { InsertLogicChip(r); };
  auto console = [](Bench& b, const std::function<void(TfrmTest&)>& act) {
    b.w.SetEngineeringMenuShown(true);
    WithModal<TfrmTest>([&] { b.w.MenuItem("menuTestP")->trigger(); },
                        [&](TfrmTest& d) {
                          act(d);
                          QTest::keyClick(&d, Qt::Key_Escape);
                        });
  };
  return {
      ReadDialog("Read", kReadTag),
      ReadDialog("Blank", kBlankTag),
      {"Program", "ATMEL", "AT27C010",
       [](Bench& b) {
         b.r.WithProgramDialog([&](TfrmProgram& d) {
           b.Twice([&] {
             b.Away();
             return PressProgram(d);
           });
           Named<QPushButton>(d, "BtnCancel")->click();
         });
       }},
      {"Erase", "ATMEL", "AT24C02",
       [](Bench& b) {
         WithModal<TfrmErase>([&] { Named<QToolButton>(b.w, "BtnErase")->click(); },
                              [&](TfrmErase& d) {
                                b.Twice([&] {
                                  b.Away();
                                  Named<QPushButton>(d, "BtnErase")->click();
                                  // An erase that started runs on the worker; the dialog's next
                                  // tick sees its end.
                                  if (d.Erasing()) {
                                    while (!d.Job().EraseDone()) std::this_thread::yield();
                                    b.r.rig.clock.Advance(TfrmErase::kTimerMs);
                                    d.Timer().Fire();
                                  }
                                  return FromLines(HintLines(d));
                                });
                                d.reject();
                              });
       }},
      {"the pin check", "ATMEL", "AT27C010",
       [](Bench& b) {
         b.r.WithReadDialog(kReadTag, [&](TfrmRead& d) {
           b.Twice([&] {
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
             Named<QPushButton>(d, "BtnRead")->click();
             Outcome out = FromLines(HintLines(d));
             if (!b.gone) out.worked = out.worked && b.r.rig.prompt.asked.empty();
             b.r.unit().UpdateState([](sim::UnitState& s) { s.pins.lifted.clear(); });
             return out;
           });
           Named<QPushButton>(d, "Button2")->click();
         });
       }},
      {"One Touch", "ATMEL", "AT24C02",
       [](Bench& b) {
         WithModal<TfrmOneTouch>([&] { Named<QToolButton>(b.w, "BtnOneTouch")->click(); },
                                 [&](TfrmOneTouch& d) {
                                   auto* counter = Named<QLineEdit>(d, "edCNT");
                                   b.Twice([&] {
                                     const int before = counter->text().toInt();
                                     b.Away();
                                     Named<QPushButton>(d, "BtnRun")->click();
                                     return Outcome{MemoText(*Named<TLineMemo>(d, "LineMemo")),
                                                    counter->text().toInt() == before + 1};
                                   });
                                   Named<QPushButton>(d, "BtnClose")->click();
                                 });
       }},
      {"the batch wizard", "ATMEL", "AT24C02",
       [](Bench& b) {
         WithModal<TfrmProgramGuide>([&] { Named<QToolButton>(b.w, "BtnBatch")->click(); },
                                     [&](TfrmProgramGuide& d) {
                                       for (int i = 0; i < 3; ++i) Named<QPushButton>(d, "BtnNext")->click();
                                       EXPECT_EQ(d.Page(), 4);
                                       b.Twice([&] {
                                         const std::uint64_t before = d.Machine()->Succeeded();
                                         b.Away();
                                         Named<QPushButton>(d, "BtnNext")->click();
                                         CGuideRun& m = *d.Machine();
                                         // Gone: the run stops; back: the chip in the socket is
                                         // programmed and the run waits for it to be taken out.
                                         EXPECT_TRUE(testing::RunUntil([&] {
                                           return !m.Running() || (m.Succeeded() == before + 1 && m.WaitingForRemoval);
                                         }));
                                         const Outcome out{MemoText(*Named<TLineMemo>(d, "LineMemo")),
                                                           m.Succeeded() == before + 1};
                                         if (m.Running()) Named<QPushButton>(d, "BtnNext")->click();
                                         return out;
                                       });
                                       Named<QPushButton>(d, "BtnClose")->click();
                                     });
       }},
      {"EPROM detection", "ATMEL", "AT27C010", [](Bench& b) { Detect(b, true); }},
      {"EPROM detection, pin count chosen", "ATMEL", "AT27C010", [](Bench& b) { Detect(b, false); }},
      {"the logic list", "ATMEL", "AT27C010", LogicList, [] { return Msg(S_elCommunication); }, logicChip},
      {"the logic test", "ATMEL", "AT27C010",
       [](Bench& b) {
         b.w.State().ChipRequest.TtlGridPosition = 0;
         ModalScript script;
         script.Then<TfrmSelectTTL>([](TfrmSelectTTL& list) { Named<QPushButton>(list, "BtnSelect")->click(); })
             .Then<TfrmTestWindow>([&](TfrmTestWindow& window) {
               b.Twice([&] {
                 b.Away();
                 Named<QPushButton>(window, "BtnTest")->click();
                 const std::string said = Named<QLabel>(window, "lblInfor")->text().toStdString();
                 return Outcome{said, said == " OK! " + Msg(S_TestSuccessful)};
               });
               Named<QPushButton>(window, "BtnClose")->click();
             })
             .Then<TfrmSelectTTL>([](TfrmSelectTTL& list) { Named<QPushButton>(list, "BtnClose")->click(); });
         b.w.MenuItem("menuTTLCMOS")->trigger();
         EXPECT_EQ(script.done(), 3u);
       },
       [] { return Msg(S_Communication_Ero); }, logicChip},
      RunButton<TfrmTestSRAM>("the SRAM test", "HITACHI", "HM62256", "BtnTest", "BtnTest"),
      RunButton<TfrmRead900>("LPC900 read", "NXP", "P89LPC932A1", "BtnRead", "BtnRead"),
      WithBlankBuffer(RunButton<TfrmVerify900>("LPC900 verify", "NXP", "P89LPC932A1", "BtnVerify", "BtnVerify")),
      RunButton<TfrmErase900>("LPC900 erase", "NXP", "P89LPC932A1", "BtnErase", "BtnErase"),
      {"the engineering console", "ATMEL", "AT27C010",
       [console](Bench& b) {
         console(b, [&](TfrmTest& d) {
           b.Twice([&] {
             return ConsolePress(b, d, [&] { Named<TEzRgnBtn>(d, "BtnBeepH")->Click(); },
                                 {{T_ConsoleBuzzOk, T_ConsoleBuzzFailed}});
           });
         });
       }},
      {"the command-sequence window", "ATMEL", "AT27C010",
       [console](Bench& b) {
         console(b, [&](TfrmTest& d) {
           Named<TEzRgnBtn>(d, "BtnCombine")->Click();
           auto* sequence = d.findChild<TfrmCombine*>("frmCombine");
           ASSERT_NE(sequence, nullptr);
           for (SequenceStep step : {SequenceStep::PowerOn, SequenceStep::PowerOff}) {
             Named<QListWidget>(*sequence, "lstSource")->setCurrentRow(static_cast<int>(step));
             Named<QLineEdit>(*sequence, "edTime")->setText("0");
             Named<QPushButton>(*sequence, "BtnAdd")->click();
           }
           b.Twice([&] {
             return ConsolePress(b, d, [&] { Named<TEzRgnBtn>(*sequence, "BtnDo")->Click(); },
                                 {{T_ConsolePowerOnOk, T_ConsolePowerOnFailed},
                                  {T_ConsolePowerOffOk, T_ConsolePowerOffFailed}});
           });
           Named<TEzRgnBtn>(*sequence, "BtnClose")->Click();
         });
       }},
      {"the firmware board", "ATMEL", "AT27C010",
       [](Bench& b) {
         // The upgrade dialog reads the board when it is shown: it is opened again for each press.
         auto open = [&] {
           b.Away();
           Outcome out;
           WithModal<TfrmUpgrade>([&] { b.w.MenuItem("menuUpgrade")->trigger(); },
                                  [&](TfrmUpgrade& d) {
                                    testing::Pump();
                                    auto* link = Named<QLabel>(d, "lblLink");
                                    out = {link->text().toStdString(), link->isHidden()};
                                    d.reject();
                                  });
           return out;
         };
         b.Twice(open);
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
    Outcome read;
    WithModal<TfrmRead900>([&] { Named<QToolButton>(b.w, "BtnRead")->click(); },
                           [&](TfrmRead900& d) {
                             Named<QPushButton>(d, "BtnRead")->click();
                             read = FromLines(HintLines(d));
                             d.reject();
                           });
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
  const Outcome programmed = ProgramWithTheDialog(b.r);
  EXPECT_TRUE(programmed.worked) << programmed.said;
  EXPECT_EQ(b.r.SocketZone(0, data.size()), data);
  if (units > 1) {
    EXPECT_EQ(SocketStart(b.r, 1), Contents(7, ContentsSize(b.r))) << "programmed where the programmer in use is not";
  }
  EXPECT_EQ(b.w.Links().LinkMark(), 'O');
}

TEST(ProgrammerBack, EveryToolWorksAgainInItsOpenWindowAndTheNextReadAndProgramReachTheProgrammerInUse) {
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
      Bench bench{.r = r, .w = w, .seat = [&] { tool.seat(r); }, .goneOutcome = {}, .backOutcome = {}};
      SeatReadChips(r, units);
      tool.seat(r);
      ASSERT_EQ(w.Links().LinkMark(), 'O');

      tool.run(bench);
      ASSERT_EQ(bench.presses, 2) << "the tool was not pressed in its window";
      const std::string why = units == 1 ? tool.unanswered() : Txt(T_ProgrammerGone);
      EXPECT_NE(bench.goneOutcome.said.find(why), std::string::npos) << bench.goneOutcome.said;
      EXPECT_FALSE(bench.goneOutcome.worked);
      EXPECT_EQ(bench.goneMark, 'E');
      // Back: the tool again in the same window, as the user tries it once more.
      EXPECT_TRUE(bench.backOutcome.worked) << bench.backOutcome.said;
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
