// One table: chips of the catalogue (one row per chip, or per family where chips share a path) by
// the commands a person starts from the main window, each run stopped at each of its steps in
// turn, by the Exit button and by the programmer pulled out, and before its first step, while the
// link is busy with the pin check, the algorithm and the power; and keys pressed during runs.
// After every stopped run: the buffer, the file label and the chip counter are as they were unless
// the run finished, no step began after the stop, the chip holds what the lines say was done, no
// run followed that the person did not start, and the same command then runs in the same window
// as it ran unstopped.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <map>
#include <random>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/messages.h"
#include "fusebay/chiptools/chip_test_kind.h"
#include "fusebay/chiptools/ui/frm_select_ttl.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/controls/ui/line_memo.h"
#include "fusebay/controls/ui/run_guard.h"
#include "fusebay/operations/guide_run.h"
#include "fusebay/operations/ui/frm_auto_inc.h"
#include "fusebay/operations/ui/frm_program_guide.h"
#include "fusebay/operations/ui/frm_result.h"
#include "fusebay/operations/ui/tests/catalogue_chip_runs.h"
#include "fusebay/operations/ui/tests/read_dialog_rig.h"
#include "fusebay/projects/offline_handover.h"
#include "fusebay/projects/ui/frm_off_save_to.h"
#include "libs/handover/vaultdesk_handover.h"
#include "libs/offline_image/image_reader.h"

namespace fb {
namespace {

using testing::Bytes;
using testing::Named;
using testing::Pick;
using testing::ReadDialogRig;

struct Row {
  const char* maker;
  const char* chip;
  std::vector<Pick> picks = {};
};

// Families that share a path keep one chip: the LPC900 chips (and the P89LPC954 with its own
// verify), the GALs of one size each, the 8051s in either package.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"ATMEL", "AT27C010"},
      {"ATMEL", "AT24C02"},
      {"ATMEL", "AT89S52", {testing::kAt89s52Readable}},
      {"WINBOND", "W25Q64JV"},
      {"MXIC", "MX25L25645G"},
      {"MICROCHIP", "PIC16F628A"},
      {"MICROCHIP", "HCS301"},
      {"SAMSUNG", "K9F1G08U0D"},
      {"MAXIM", "DS2460", {testing::kDs2460SecretInUse}},
      {"MAXIM", "DS28E01"},
      {"HITACHI", "HM62256"},
      {"NXP", "P89LV51RD2"},
      {"NXP", "P89V51RD2"},
      {"NXP", "LPC2103"},
      {"NXP", "P89LPC932A1"},
      {"NXP", "P89LPC954"},
      {"FUSEBAY", "FB8C05", {testing::kFb8c05Calibration}},
      {"LATTICE", "GAL16V8"},
      {"LATTICE", "GAL22V10"},
      {"INFINEON", "XC888"},
      {"AMIC", "A25L016"},
      {"ALTERA", "EPM3032A"},
      {"NXP", "74HC00"},
  };
  return rows;
}

// A command of the main window, by its menu item or tool button.
struct Command {
  const char* name;
  const char* menu;    // a menu item's name, or null
  const char* button;  // a tool button's name, or null
  // The command empties the chip: a run that says it succeeded leaves nothing of what the chip held.
  bool erases = false;
};
// Erase last: it empties the chip the runs before it read. Test is the SRAM test of an SRAM and the
// logic chip's own test of a logic chip; the logic test's list is answered with the chip selected.
constexpr Command kCommands[] = {
    {"Program", "menuProgram", nullptr}, {"Verify", "menuVerify", nullptr},
    {"Read", "menuRead", nullptr},       {"Blank", "menuBlank", nullptr},
    {"One Touch", nullptr, "BtnOneTouch"}, {"Erase", "menuErase", nullptr, true},
    {"Test", "menuTest", nullptr},       {"Logic test", "menuTTLCMOS", nullptr},
};

enum class Stop { Exit, Pulled };

// The dialog's button that starts a run and the one that leaves, by the forms' names.
QPushButton* FirstButton(const QWidget& d, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (auto* b = d.findChild<QPushButton*>(n); b && b->isVisibleTo(&d)) return b;
  return nullptr;
}
QPushButton* RunButton(const QWidget& d) {
  return FirstButton(d, {"BtnProgram", "BtnRead", "BtnRun", "BtnVerify", "BtnErase", "BtnTest"});
}
QPushButton* ExitButton(const QWidget& d) { return FirstButton(d, {"BtnCancel", "Button2", "BtnClose"}); }

// Digits out: the time a run took may differ from run to run.
std::string WithoutDigits(std::string s) {
  s.erase(std::remove_if(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); }), s.end());
  return s;
}

// What the dialog has said in this run: its status line's lines, its log's, or its note's.
std::vector<std::string> Said(const QWidget& d) {
  if (auto* bar = d.findChild<THintBar*>("HintBar1")) return testing::Lines(*bar);
  std::vector<std::string> out;
  if (auto* memo = d.findChild<TLineMemo*>("LineMemo"))
    for (std::size_t i = 0; i < memo->Lines().Count(); ++i) out.push_back(memo->Lines().At(i).text);
  else if (auto* note = d.findChild<QLabel*>("lblInfor"))
    for (const QString& l : note->text().split('\n')) out.push_back(l.toStdString());
  return out;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// How a run ended: its last line (a log's runs end with a separator line, which says nothing), the
// time it took left out.
std::string Verdict(const std::vector<std::string>& lines) {
  auto last = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& l) { return l != "-"; });
  return last == lines.rend() ? std::string() : WithoutDigits(*last);
}

// What the window holds that a stopped run must leave alone.
struct Kept {
  std::vector<Bytes> zones;
  std::string fileLabel;
  std::string counter;
  bool operator==(const Kept&) const = default;
};

Kept KeptOf(ReadDialogRig& r, const QWidget* dialog) {
  Kept k;
  for (int z = 0; z < 4; ++z) k.zones.push_back(r.BufferZone(z));
  k.fileLabel = Named<QLabel>(r.main(), "lblFile")->text().toStdString();
  if (dialog)
    if (auto* cnt = dialog->findChild<QLineEdit*>("edCNT")) k.counter = cnt->text().toStdString();
  return k;
}

// One run of the command's dialog. stopAt: the step point (the k-th pump at which the dialog's
// lines changed, from 1) to stop at; 0: unstopped.
struct RunResult {
  bool shown = false;
  int points = 0;                   // step points seen
  std::vector<std::string> atStop;  // the lines when the stop came
  std::vector<std::string> lines;   // at the end
  bool log = false;                 // the dialog says its steps in a log, not a status line
  int pullLeft = 0;                 // the transfers an armed pull still waited for when the run ended
  Kept before, after;
  // The transfers the GUI thread made (RunAtTransfer): before the first step's line showed, in the
  // whole run, and once the run was over; the first step's line; the person's act was made.
  int frame = 0, transfers = 0, transfersAfter = 0;
  std::string firstStep;
  bool acted = false;
};

// A small code range keeps the runs of the large chips short. Only a zone above 64 KiB is cut: the
// microcontrollers that verify by a checksum of their whole flash or of whole sectors (all of 64 KiB
// or less) fail a verify of part of it, and their runs would then check no success.
void ShortenCodeRange(ReadDialogRig& r, QWidget& d) {
  if (r.main().pBasicInfo()->Zone[0].Size <= 0x10000) return;
  if (auto* begin = d.findChild<QLineEdit*>("edBgnAdr"); begin && begin->isEnabled())
    if (auto* end = d.findChild<QLineEdit*>("edEndAdr"); end && end->isEnabled()) {
      bool ok = false;
      const unsigned long b = begin->text().toULong(&ok, 16);
      if (ok) end->setText(QString::number(std::min<unsigned long>(b + 0x3FF, end->text().toULong(nullptr, 16)), 16).toUpper());
    }
}

// The erase dialog's erase goes on on its worker after the click; its timer shows the result.
void FinishErase(QDialog& d) {
  if (auto* erase = qobject_cast<TfrmErase*>(&d))
    while (erase->Erasing()) {
      QApplication::processEvents();
      if (erase->Job().EraseDone())
        erase->Timer().Fire();
      else
        std::this_thread::yield();
    }
}

// The run in the command's dialog d: the run button pressed, the step points watched, the stop made
// at stopAt; the dialog left.
void RunInDialog(ReadDialogRig& r, QDialog& d, int stopAt, Stop how, RunResult& out) {
  out.shown = true;
  QPushButton* run = RunButton(d);
  QPushButton* exit = ExitButton(d);
  if (!run || !exit || !run->isEnabled()) {
    out.shown = false;
    d.reject();
    return;
  }
  ShortenCodeRange(r, d);
  out.before = KeptOf(r, &d);
  out.log = d.findChild<THintBar*>("HintBar1") == nullptr;
  std::vector<std::string> last = Said(d);
  bool stopped = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, &d, [&] {
    std::vector<std::string> now = Said(d);
    if (now == last) return;
    last = now;
    ++out.points;
    if (stopped || out.points != stopAt) return;
    stopped = true;
    out.atStop = now;
    if (how == Stop::Exit)
      exit->click();
    else
      r.unit().Unplug();
  });
  watch.start(0);
  run->click();
  // The erase is no step point: its window cannot stop it, and a pull would race the worker (the
  // erase test pulls the programmer at each transfer instead).
  watch.stop();
  FinishErase(d);
  out.pullLeft = r.unit().CurrentFaults().unplugAtTransfer;
  out.lines = Said(d);
  out.after = KeptOf(r, &d);
  if (how == Stop::Pulled && stopped) r.unit().Replug();
  if (d.isVisible()) exit->click();
  if (d.isVisible()) d.reject();
}

// A list of chips to test (the logic test's) answered as a person does: the selected chip's cell,
// then Select; the list shown again after the test is closed. False when the chip is not listed.
bool PickInList(TfrmSelectTTL& list, const std::string& chip) {
  auto* grid = testing::Named<QTableWidget>(list, "GridChipType");
  for (int col = 0; col < grid->columnCount(); ++col)
    for (int row = 0; row < grid->rowCount(); ++row)
      if (const QTableWidgetItem* item = grid->item(row, col); item && item->text().toStdString() == chip) {
        emit grid->cellClicked(row, col);
        testing::Named<QPushButton>(list, "BtnSelect")->click();
        return true;
      }
  return false;
}

// A logic chip goes into the socket as it is: the socket seats memory chips of the selected kind only.
void SeatLogicChip(ReadDialogRig& r) {
  const CBasicInfo& chip = *r.main().pBasicInfo();
  if (ChipTestOf(chip) != ChipTestKind::Logic) return;
  r.unit().UpdateState([&](sim::UnitState& s) {
    if (s.socket.inserted && s.socket.family == "logic" && s.socket.name == chip.ChipName) return;
    s.socket = {};
    s.socket.inserted = true;
    s.socket.family = "logic";
    s.socket.name = chip.ChipName;
  });
}

// A mark in the chip's first bytes, which an erase takes away.
const testing::Bytes kChipMark = {0x5A, 0x00, 0xA5, 0x12, 0x34, 0x56, 0x78, 0x9A};

// The chip's first bytes, looked at in place (a copy of a large chip's state costs seconds).
testing::Bytes ChipStart(ReadDialogRig& r) {
  testing::Bytes out(kChipMark.size());
  r.unit().ViewState([&](const sim::UnitState& s) { s.socket.zones[0].memory.Read(0, out); });
  return out;
}

// The command started from the main window, its dialog run by inDialog (which leaves it).
using InDialog = std::function<void(QDialog&, RunResult&)>;

RunResult RunCommand(ReadDialogRig& r, const Command& c, const InDialog& inDialog) {
  RunResult out;
  TfrmMain& w = r.main();
  QAction* item = c.menu ? w.MenuItem(c.menu) : nullptr;
  auto* button = c.button ? w.findChild<QToolButton*>(c.button) : nullptr;
  if (item ? !item->isEnabled() || !item->isVisible() : !button || !button->isEnabled()) return out;
  // The report windows of a blank check or verify that found differences, read and closed.
  QTimer reports;
  QObject::connect(&reports, &QTimer::timeout, [] {
    if (auto* report = qobject_cast<TfrmResult*>(QApplication::activeModalWidget())) report->close();
  });
  reports.start(0);
  // The command's dialog, run once; a list before it answered with the chip selected.
  const std::string chip = w.pBasicInfo()->ChipName;
  bool ran = false, picked = false, busy = false;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (busy || !d || qobject_cast<TfrmResult*>(d)) return;
    busy = true;
    if (auto* list = qobject_cast<TfrmSelectTTL*>(d)) {
      // Picked once: the list shown again (the test ran, or its window could not open) is closed.
      if (picked || !(picked = PickInList(*list, chip))) testing::Named<QPushButton>(*list, "BtnClose")->click();
    } else if (!ran) {
      ran = true;
      inDialog(*d, out);
    }
    busy = false;
  });
  answer.start(0);
  SeatLogicChip(r);
  if (c.erases) r.SocketWrite(0, 0, kChipMark);
  if (item)
    item->trigger();
  else
    button->click();
  // The chip holds what the line says. (A pull at the step point of an erase on a worker may come
  // after the erase: the erase test pulls at each transfer to find where no success may be said.)
  if (c.erases && out.shown && testing::Succeeded(out.lines)) {
    EXPECT_NE(ChipStart(r), kChipMark) << "success said over a chip not erased";
  }
  return out;
}

RunResult RunCommand(ReadDialogRig& r, const Command& c, int stopAt, Stop how) {
  return RunCommand(r, c, [&](QDialog& d, RunResult& out) { RunInDialog(r, d, stopAt, how, out); });
}

class StoppedRuns : public ::testing::TestWithParam<Row> {};

// The window started, the row's chip chosen and the buffer filled, as every run of the table begins.
// Questions are answered yes (a buffer left read-only by a program run is made editable).
void StartRow(ReadDialogRig& r, const Row& row) {
  r.rig.prompt.defaultAnswer = PromptAnswer::Yes;
  TfrmMain& w = r.rig.Start();
  {
    testing::ModalWatch notices;
    ASSERT_EQ(w.SelectChip(row.maker, row.chip), 1);
  }
  std::mt19937 random(testing::ChipSeed(row.chip));
  ASSERT_NO_FATAL_FAILURE(testing::FillBuffer(w, row.picks, random));
}

// An erase cannot be stopped from its window, and its window's one step point comes when the chip is
// already being erased; so the programmer is pulled at each transfer of the command in turn
// instead: the pin check, the algorithm, the power, the erase, the power off and the light. No run
// says it succeeded over a chip it did not erase, none touches the buffer, and the next erase in the
// same window erases the chip.
TEST_P(StoppedRuns, EraseWithTheProgrammerPulledAtEachTransferSaysNoSuccessAndTheNextEraseWorks) {
  const Row& row = GetParam();
  ReadDialogRig r(testing::MatchingSocket());
  ASSERT_NO_FATAL_FAILURE(StartRow(r, row));
  const Command& erase = *std::find_if(std::begin(kCommands), std::end(kCommands), [](const Command& c) { return c.erases; });

  // The transfers of an unstopped erase: a pull armed far off, and what is left of it.
  constexpr int kFar = 1 << 30;
  r.unit().ArmFaults([](sim::Faults& f) { f.unplugAtTransfer = kFar; });
  const RunResult reference = RunCommand(r, erase, 0, Stop::Exit);
  const int transfers = kFar - r.unit().CurrentFaults().unplugAtTransfer;
  r.unit().ArmFaults([](sim::Faults& f) { f.unplugAtTransfer = 0; });
  if (!reference.shown) GTEST_SKIP() << "no erase for this chip";
  ASSERT_TRUE(testing::Succeeded(reference.lines)) << Joined(reference.lines);

  // One run pulled at transfer n, then the next erase in the same window; whether the pull left
  // the chip erased. No success over a chip not erased: RunCommand looks.
  std::map<int, bool> pulled;
  const auto pullAt = [&](int n) {
    if (auto done = pulled.find(n); done != pulled.end()) return done->second;
    SCOPED_TRACE("pulled at transfer " + std::to_string(n) + " of " + std::to_string(transfers));
    r.unit().ArmFaults([n](sim::Faults& f) { f.unplugAtTransfer = n; });
    const RunResult stopped = RunCommand(r, erase, 0, Stop::Pulled);
    EXPECT_TRUE(stopped.shown);
    EXPECT_FALSE(r.unit().Plugged()) << "the run made fewer transfers than the unstopped one";
    const bool erased = ChipStart(r) != kChipMark;
    EXPECT_TRUE(stopped.after == stopped.before) << "the buffer or the file label changed";
    r.unit().ArmFaults([](sim::Faults& f) { f.unplugAtTransfer = 0; });
    r.unit().Replug();
    const RunResult next = RunCommand(r, erase, 0, Stop::Exit);
    EXPECT_TRUE(next.shown);
    EXPECT_TRUE(testing::Succeeded(next.lines)) << Joined(next.lines);
    return pulled[n] = erased;
  };
  // Many transfers (the pin check, the algorithm, power, the erase, power off, the light): the
  // first, the transfer that erases found by halving with those around it, and the last ones.
  EXPECT_FALSE(pullAt(1)) << "erased with the programmer gone";
  int kept = 1, erasing = transfers;
  ASSERT_TRUE(pullAt(erasing)) << "the unstopped erase's last transfer is after the erase";
  while (erasing - kept > 1) {
    const int mid = (kept + erasing) / 2;
    (pullAt(mid) ? erasing : kept) = mid;
  }
  for (int n = std::max(1, erasing - 3); n <= std::min(transfers, erasing + 3); ++n) pullAt(n);
  for (int n = std::max(1, transfers - 5); n <= transfers; ++n) pullAt(n);
  // Once erased, every later pull finds the chip erased.
  for (const auto& [n, erased] : pulled) EXPECT_EQ(erased, n >= erasing) << "pulled at transfer " << n;
}

// The chip tests show few step points (the logic test one, before its vectors): the programmer is
// pulled at the first transfer of each and at a quarter, half and three quarters of the transfers an
// unstopped test makes up to its verdict. None of those runs passes, none touches the buffer, and the next test in the
// same window passes.
TEST_P(StoppedRuns, ChipTestWithTheProgrammerPulledHalfWayDoesNotPassAndTheNextTestDoes) {
  const Row& row = GetParam();
  ReadDialogRig r(testing::MatchingSocket());
  ASSERT_NO_FATAL_FAILURE(StartRow(r, row));
  bool any = false;
  for (const Command& c : kCommands) {
    if (std::string_view(c.name) != "Test" && std::string_view(c.name) != "Logic test") continue;
    constexpr int kFar = 1 << 30;
    r.unit().ArmFaults([](sim::Faults& f) { f.unplugAtTransfer = kFar; });
    const RunResult reference = RunCommand(r, c, 0, Stop::Exit);
    r.unit().ArmFaults([](sim::Faults& f) { f.unplugAtTransfer = 0; });
    if (!reference.shown) continue;
    any = true;
    // The transfers up to the test's verdict (the logic test's program is put back after it).
    const int transfers = kFar - reference.pullLeft;
    const std::string verdict = Verdict(reference.lines);
    for (const int n : std::set<int>{1, transfers / 4, transfers / 2, transfers * 3 / 4}) {
      if (n < 1) continue;
      SCOPED_TRACE(std::string(c.name) + ", pulled at transfer " + std::to_string(n) + " of " + std::to_string(transfers));
      r.unit().ArmFaults([n](sim::Faults& f) { f.unplugAtTransfer = n; });
      // Pulled while the logic test's program goes in, the test window does not open (a box says why).
      const RunResult stopped = RunCommand(r, c, 0, Stop::Pulled);
      EXPECT_FALSE(r.unit().Plugged()) << "the run made fewer transfers than the unstopped one";
      if (stopped.shown) {
        EXPECT_NE(Verdict(stopped.lines), verdict) << Joined(stopped.lines);
      }
      EXPECT_TRUE(stopped.after == stopped.before) << "the buffer or the file label changed";
      r.unit().ArmFaults([](sim::Faults& f) { f.unplugAtTransfer = 0; });
      r.unit().Replug();
      const RunResult next = RunCommand(r, c, 0, Stop::Exit);
      ASSERT_TRUE(next.shown);
      EXPECT_EQ(Verdict(next.lines), verdict) << Joined(next.lines);
    }
  }
  if (!any) GTEST_SKIP() << "no chip test for this chip";
}

TEST_P(StoppedRuns, EveryStepStoppedLeavesTheWindowAsItWasAndTheNextRunWorks) {
  const Row& row = GetParam();
  ReadDialogRig r(testing::MatchingSocket());
  ASSERT_NO_FATAL_FAILURE(StartRow(r, row));

  for (const Command& c : kCommands) {
    const RunResult reference = RunCommand(r, c, 0, Stop::Exit);
    if (!reference.shown) continue;
    const std::string verdict = Verdict(reference.lines);
    const std::set<std::string> stepLines(reference.lines.begin(), reference.lines.end());
    for (const Stop how : {Stop::Exit, Stop::Pulled})
      for (int k = 1; k <= reference.points; ++k) {
        SCOPED_TRACE(std::string(c.name) + (how == Stop::Exit ? ", Exit" : ", pulled") + " at step point " +
                     std::to_string(k) + " of " + std::to_string(reference.points));
        const RunResult stopped = RunCommand(r, c, k, how);
        ASSERT_TRUE(stopped.shown);
        const bool finished = Verdict(stopped.lines) == verdict;
        // Exit with two more steps to come: the one after the step under way never runs, so the run
        // cannot end as an unstopped one did.
        if (how == Stop::Exit && k + 1 < reference.points) {
          EXPECT_FALSE(finished) << "the run went on after Exit\n" << Joined(stopped.lines);
        }
        if (!finished) {
          EXPECT_TRUE(stopped.after == stopped.before) << "the buffer, the file label or the counter changed";
          // Lines the stop left: the end of the step under way (a log adds its result and its time,
          // a status line edits the step's own line), the verdict, and no step that began after it.
          int stepsAfter = 0;
          for (std::size_t i = stopped.atStop.size(); i + 1 < stopped.lines.size(); ++i)
            if (stepLines.contains(stopped.lines[i])) ++stepsAfter;
          EXPECT_LE(stepsAfter, stopped.log ? 2 : 0) << Joined(stopped.atStop) << "--- then\n" << Joined(stopped.lines);
        }
        // The same command in the same window, unstopped, ends as it did.
        const RunResult next = RunCommand(r, c, 0, Stop::Exit);
        ASSERT_TRUE(next.shown);
        EXPECT_EQ(Verdict(next.lines), verdict) << Joined(next.lines);
      }
  }
}

// --- the run's first moment, and keys during a run ------------------------------------------------

const Command& CommandNamed(std::string_view name) {
  return *std::find_if(std::begin(kCommands), std::end(kCommands), [&](const Command& c) { return c.name == name; });
}

// The lines steps begin with, the ones that write the chip first.
constexpr MsgId kWritingSteps[] = {S_Erasing, S_ProgrammingZero, S_Programming};
constexpr MsgId kOtherSteps[] = {S_ReadingID, S_Reading, S_Blanking, S_Verifying, S_OffProtecting, S_Protecting};

bool Cancelled(const std::vector<std::string>& lines) {
  return Verdict(lines).find(Msg(S_elUserCancel)) != std::string::npos;
}

// What the person does at a transfer of the run, counted on the GUI thread from the press of the
// run button (an erase worker's and the status listener's are not counted): at the n-th, or at the
// first once the lines end in the verdict given (the run's last stretch); neither: nothing.
struct AtTransfer {
  int n = 0;
  std::string verdict;
  std::function<void(QDialog&)> act;
};

// The run in the command's dialog d with the link watched: prepare sets the dialog's boxes, the
// person acts at a transfer; then the window settles, and what the link does meanwhile is counted.
void RunAtTransfer(ReadDialogRig& r, QDialog& d, const std::function<void(QDialog&)>& prepare, const AtTransfer& at,
                   RunResult& out) {
  QPushButton* run = RunButton(d);
  QPushButton* exit = ExitButton(d);
  if (!run || !exit || !run->isEnabled()) {
    d.reject();
    return;
  }
  out.shown = true;
  if (prepare) prepare(d);
  ShortenCodeRange(r, d);
  out.before = KeptOf(r, &d);
  out.log = d.findChild<THintBar*>("HintBar1") == nullptr;
  const std::vector<std::string> start = Said(d);
  bool running = true, settled = false;
  testing::GuiTransfers watch(r, [&](int) {
    if (settled) return;
    if (!running) {
      ++out.transfersAfter;
      return;
    }
    ++out.transfers;
    if (out.firstStep.empty()) {
      // The lines the run added: those after what it began with.
      const std::vector<std::string> now = Said(d);
      const auto added = std::mismatch(start.begin(), start.end(), now.begin(), now.end()).second;
      for (auto line = added; line != now.end() && out.firstStep.empty(); ++line)
        for (const auto& steps : {std::span<const MsgId>(kWritingSteps), std::span<const MsgId>(kOtherSteps)})
          for (const MsgId step : steps)
            if (out.firstStep.empty() && line->find(Msg(step)) != std::string::npos) {
              out.firstStep = Msg(step);
              out.frame = out.transfers - 1;
            }
    }
    const bool due = at.n ? out.transfers == at.n : !at.verdict.empty() && Verdict(Said(d)) == at.verdict;
    if (due && !out.acted && at.act) {
      out.acted = true;
      at.act(d);
    }
  });
  run->click();
  FinishErase(d);
  running = false;
  out.lines = Said(d);
  // What the run left queued acts now, if at all; a run it starts is counted and ended.
  testing::Pump();
  FinishErase(d);
  settled = true;
  out.after = KeptOf(r, &d);
  if (d.isVisible()) exit->click();
  if (d.isVisible()) d.reject();
}

int CounterMoved(const RunResult& run) {
  if (run.before.counter.empty() || run.after.counter.empty()) return 0;
  return std::stoi(run.after.counter) - std::stoi(run.before.counter);
}

// The run's first moment: Exit pressed while the pin check, the algorithm and the power go on (at
// their first transfer, half-way and at their last) in Program where its list starts with a step
// that writes, in One Touch with its ID check and Unprotect unticked, and in Erase: the chip keeps
// what it held, the line says the run was cancelled with no step done, the window keeps all. And
// keys pressed during a run (Tab, Space, Enter, Escape), half-way and at its last transfer, in
// those and in Read: they act then (a stop) or not at all, and start no run after it. Then the
// command, unstopped, ends as it did.
TEST_P(StoppedRuns, AStopBeforeTheFirstStepTouchesNoChipAndKeysDuringARunStartNoOther) {
  const Row& row = GetParam();
  ReadDialogRig r(testing::MatchingSocket());
  ASSERT_NO_FATAL_FAILURE(StartRow(r, row));
  const auto noIdCheck = [](QDialog& d) {
    for (const char* name : {"ckbID", "ckbUnProtect"})
      if (auto* box = d.findChild<QCheckBox*>(name)) box->setChecked(false);
  };
  const struct {
    const char* command;
    std::function<void(QDialog&)> prepare;
    bool stopped;  // stopped before its first step, when that step writes
  } cases[] = {{"Program", nullptr, true}, {"One Touch", noIdCheck, true}, {"Erase", nullptr, true}, {"Read", nullptr, false}};
  bool any = false;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.command);
    const Command& c = CommandNamed(k.command);
    // Each run on a fresh chip holding a mark where the runs begin.
    const auto runAt = [&](const AtTransfer& at) {
      r.SeatFreshChip();
      r.SocketWrite(0, 0, kChipMark);
      return RunCommand(r, c, [&](QDialog& d, RunResult& out) { RunAtTransfer(r, d, k.prepare, at, out); });
    };
    const RunResult reference = runAt({});
    if (!reference.shown) continue;
    any = true;
    const std::string verdict = Verdict(reference.lines);
    const Bytes done = ChipStart(r);
    EXPECT_EQ(reference.transfersAfter, 0) << "the link was used after the run";
    const bool writesFirst = std::ranges::any_of(kWritingSteps, [&](MsgId s) { return Msg(s) == reference.firstStep; });
    // A chip whose zone 0 holds no mark there (its code zone is a counter's) shows no change.
    r.SocketWrite(0, 0, kChipMark);
    const bool marked = ChipStart(r) == kChipMark;

    if (k.stopped) {
      EXPECT_FALSE(reference.firstStep.empty()) << "no step began\n" << Joined(reference.lines);
    }
    if (k.stopped && writesFirst && marked) {
      ASSERT_NE(done, kChipMark) << "the unstopped run left the chip's first bytes as they were\n" << Joined(reference.lines);
      for (const int n : std::set<int>{1, reference.frame / 2, reference.frame}) {
        if (n < 1) continue;
        SCOPED_TRACE("Exit at transfer " + std::to_string(n) + " of the " + std::to_string(reference.frame) +
                     " before the first step");
        const RunResult stopped = runAt({n, {}, [](QDialog& d) { testing::QueueClick(*ExitButton(d)); }});
        ASSERT_TRUE(stopped.shown);
        EXPECT_TRUE(stopped.acted);
        EXPECT_EQ(ChipStart(r), kChipMark) << "the chip was changed\n" << Joined(stopped.lines);
        EXPECT_TRUE(Cancelled(stopped.lines)) << Joined(stopped.lines);
        EXPECT_TRUE(stopped.after == stopped.before) << "the buffer, the file label or the counter changed";
        EXPECT_EQ(stopped.transfersAfter, 0);
      }
    }

    // Once the run has said how it ended (a space there would press the run button it gives back),
    // then half-way (a space toggles a box the next runs keep).
    const struct {
      AtTransfer at;
      std::vector<Qt::Key> keys;
    } presses[] = {{{0, verdict, nullptr}, {Qt::Key_Space, Qt::Key_Return, Qt::Key_Tab, Qt::Key_Space, Qt::Key_Escape}},
                   {{reference.transfers / 2, {}, nullptr}, {Qt::Key_Tab, Qt::Key_Space, Qt::Key_Return, Qt::Key_Escape}}};
    for (const auto& p : presses) {
      SCOPED_TRACE(p.at.n ? "keys at transfer " + std::to_string(p.at.n) + " of " + std::to_string(reference.transfers)
                          : std::string("keys once the run said how it ended"));
      AtTransfer at = p.at;
      at.act = [&p](QDialog& d) { testing::QueueKeys(d, p.keys); };
      const RunResult keyed = runAt(at);
      ASSERT_TRUE(keyed.shown);
      // A run whose lines are its last exchange's work has no last stretch to press keys in.
      EXPECT_TRUE(keyed.acted || (p.at.n == 0 && Verdict(keyed.lines) == verdict)) << Joined(keyed.lines);
      EXPECT_EQ(keyed.transfersAfter, 0) << "a run the person did not start\n" << Joined(keyed.lines);
      const bool finished = Verdict(keyed.lines) == verdict;
      EXPECT_TRUE(finished || Cancelled(keyed.lines)) << Joined(keyed.lines);
      EXPECT_EQ(CounterMoved(keyed), finished && CounterMoved(reference) == 1 ? 1 : 0);
      if (finished) {
        EXPECT_EQ(ChipStart(r), done) << "the chip holds other than the run said";
      }
    }

    const RunResult next = runAt({});
    ASSERT_TRUE(next.shown);
    EXPECT_EQ(Verdict(next.lines), verdict) << Joined(next.lines);
  }
  if (!any) GTEST_SKIP() << "none of the commands for this chip";
}

INSTANTIATE_TEST_SUITE_P(Chips, StoppedRuns, ::testing::ValuesIn(Rows()), [](const auto& info) {
  std::string name = info.param.chip;
  std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
  return name;
});

// --- the batch wizard --------------------------------------------------------------------------

// Built-in serial numbers from the Chip menu's dialog, two units of the code zone from its 17th
// address, kept in file: whether the chip takes them (the dialog is offered and took them).
struct NumberArea {
  std::uint32_t offset = 0, length = 0;  // bytes in zone 0
};
std::optional<NumberArea> NumberBuiltIn(TfrmMain& w, const std::filesystem::path& file) {
  QAction* item = w.MenuItem("menuAutoINC");
  if (!item || !item->isEnabled() || w.pBasicInfo()->Rules.Pld()) return std::nullopt;
  const tgZoneInfo& z = w.pBasicInfo()->Zone[0];
  const std::uint32_t begin = static_cast<std::uint32_t>(z.Begin) + 0x10, unit = z.WordMode ? 2 : 1;
  auto answer = testing::ModalAnswer::For<TfrmAutoInc>([&](TfrmAutoInc& d) {
    for (const char* box : {"cmbAlgoSelect", "cmbZone"}) {
      auto* list = Named<QComboBox>(d, box);
      list->setCurrentIndex(0);
      emit list->activated(0);
    }
    Named<QLineEdit>(d, "edBgn")->setText(QString::number(begin, 16));
    Named<QLineEdit>(d, "edEnd")->setText(QString::number(begin + 1, 16));
    Named<QLineEdit>(d, "edStep")->setText("1");
    Named<QRadioButton>(d, "rdbHex")->setChecked(true);
    Named<QLineEdit>(d, "edInitFile")->setText(QString::fromStdString(file.string()));
    Named<QPushButton>(d, "BtnOK")->click();
    if (d.isVisible()) d.reject();
  });
  item->trigger();
  if (SerialNumberSourceOf(w.State().SnSettings) != SerialNumberSource::BuiltIn) return std::nullopt;
  return NumberArea{0x10 * unit, 2 * unit};
}

// The window kept all but the serial number's bytes.
bool KeptButTheNumber(const Kept& a, const Kept& b, const std::optional<NumberArea>& area) {
  if (a.fileLabel != b.fileLabel || a.counter != b.counter || a.zones.size() != b.zones.size()) return false;
  for (std::size_t z = 0; z < a.zones.size(); ++z) {
    const Bytes &x = a.zones[z], &y = b.zones[z];
    if (x.size() != y.size()) return false;
    const bool skips = z == 0 && area && x.size() >= area->offset + area->length;
    const auto from = static_cast<std::ptrdiff_t>(skips ? area->offset : x.size());
    const auto to = static_cast<std::ptrdiff_t>(skips ? area->offset + area->length : x.size());
    if (!std::equal(x.begin(), x.begin() + from, y.begin()) || !std::equal(x.begin() + to, x.end(), y.begin() + to))
      return false;
  }
  return true;
}

// One batch of the wizard (menuBatchProgram) over chips fresh chips, the code range small, the
// expected count the batch's size so that it ends by itself; the person takes each finished chip
// out and puts the next one in. stopAt as RunCommand's: the wizard's Stop (Stop::Exit) or the
// programmer pulled at the stopAt-th change of its log. plain: a PLD's "encrypt chip" box unticked.
struct BatchRun {
  RunResult run;
  std::uint32_t finished = 0;  // chips the batch programmed
  int programAt = 0;           // the step point at which the first chip's program step was shown
  int firstDoneAt = 0;         // the step point by which the first chip had been programmed
  int secondChipAt = 0;        // the step point at which the second chip's run began
  std::string programmed;      // the wizard's count of programmed chips, before and after
  std::string programmedBefore;
  Bytes chipBefore, chipAfter;  // the start of the first chip's code zone
};

BatchRun RunBatch(ReadDialogRig& r, int chips, int stopAt, Stop how, bool plain) {
  BatchRun out;
  QAction* item = r.main().MenuItem("menuBatchProgram");
  if (!item || !item->isEnabled()) return out;
  r.SeatFreshChip();
  const auto chipBytes = static_cast<std::size_t>(std::clamp(r.main().pBasicInfo()->Zone[0].Size, 0, 0x400));
  out.chipBefore = r.SocketZone(0, chipBytes);
  auto answer = testing::ModalAnswer::For<TfrmProgramGuide>([&](TfrmProgramGuide& d) {
    auto* next = Named<QPushButton>(d, "BtnNext");
    ShortenCodeRange(r, d);
    if (auto* encrypt = Named<QCheckBox>(d, "ckbParameter1"); plain && encrypt->text().toStdString() == Msg(S_EncryptChip))
      encrypt->setChecked(false);
    Named<QLineEdit>(d, "edWillProgrammed")->setText(QString::number(chips));
    for (int i = 0; i < 3; ++i) next->click();
    CGuideRun* m = d.Machine();
    out.run.shown = m && d.Page() == 4;
    if (!out.run.shown) {
      Named<QPushButton>(d, "BtnClose")->click();
      return;
    }
    out.run.log = true;
    out.run.before = KeptOf(r, &d);
    auto* programmed = Named<QLabel>(d, "lblProgrammed");
    out.programmedBefore = programmed->text().toStdString();
    const std::string secondChip = Msg(S_BatchProgramming1) + "2" + Msg(S_BatchProgramming2);
    std::vector<std::string> last = Said(d);
    bool stopped = false, pulled = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &d, [&] {
      // A chip that failed ends the batch: the next chip would fail as well.
      if (!stopped && m->Failed() > 0 && m->Running()) {
        stopped = true;
        next->click();
      }
      // The person swaps chips: the finished one out, and a fresh one in once the socket is seen
      // empty.
      const bool inserted = r.unit().State().socket.inserted;
      if (!stopped && m->WaitingForRemoval && inserted) r.RemoveChip();
      if (!stopped && !m->WaitingForRemoval && !inserted) r.SeatFreshChip();
      std::vector<std::string> now = Said(d);
      if (now == last) return;
      last = now;
      ++out.run.points;
      if (!out.firstDoneAt && m->Succeeded() > 0) out.firstDoneAt = out.run.points;
      if (!out.programAt && std::find(now.begin(), now.end(), Msg(S_Programming)) != now.end())
        out.programAt = out.run.points;
      if (!out.secondChipAt && std::find(now.begin(), now.end(), secondChip) != now.end()) out.secondChipAt = out.run.points;
      if (stopped || out.run.points != stopAt) return;
      stopped = true;
      out.run.atStop = now;
      if (how == Stop::Exit) {
        next->click();
      } else {
        r.unit().Unplug();
        pulled = true;
      }
    });
    watch.start(0);
    next->click();
    EXPECT_TRUE(testing::RunUntil([&] { return !m->Running() && !m->InHandler(); })) << Joined(Said(d));
    watch.stop();
    out.run.lines = Said(d);
    out.run.after = KeptOf(r, &d);
    out.finished = m->Succeeded();
    out.chipAfter = r.SocketZone(0, chipBytes);
    out.programmed = programmed->text().toStdString();
    if (pulled) r.unit().Replug();
    Named<QPushButton>(d, "BtnClose")->click();
    if (d.isVisible()) d.reject();
  });
  item->trigger();
  return out;
}

// The batch wizard over two chips, stopped by its Stop and by the programmer pulled at every step
// point of the first chip and at the start of the second (the second's own steps are the first's
// again, and a batch of many chips only repeats them). After each: no chip counted, no success line
// and no step begun after the stop unless that chip had finished, the buffer and the file label as
// they were, a chip stopped before its program step unwritten and, stopped two steps before it,
// its built-in serial number not used up; then the next batch, in the same window, programs both chips as the first did.
TEST_P(StoppedRuns, TheBatchWizardStoppedAtEveryStepOfAChipKeepsTheWindowAndTheNextBatchWorks) {
  const Row& row = GetParam();
  ReadDialogRig r(testing::MatchingSocket());
  ASSERT_NO_FATAL_FAILURE(StartRow(r, row));
  const std::filesystem::path numberFile = testing::FreshTestFolder("numbers") / "serial.bin";
  const std::optional<NumberArea> numbers = NumberBuiltIn(r.main(), numberFile);

  constexpr int kChips = 2;
  bool plain = false;
  BatchRun reference = RunBatch(r, kChips, 0, Stop::Exit, plain);
  if (!reference.run.shown) GTEST_SKIP() << "no batch for this chip";
  // A design whose security bits ask for no encryption is refused with the box ticked (the batch
  // says so): the person unticks it.
  if (reference.finished == 0 && reference.run.lines.size() <= 2) reference = RunBatch(r, kChips, 0, Stop::Exit, plain = true);
  ASSERT_EQ(reference.finished, static_cast<std::uint32_t>(kChips)) << Joined(reference.run.lines);
  ASSERT_GT(reference.secondChipAt, reference.firstDoneAt) << Joined(reference.run.lines);
  if (numbers) {
    EXPECT_FALSE(reference.run.after == reference.run.before) << "the batch gave no serial numbers";
  }
  const std::string verdict = Verdict(reference.run.lines);
  // The lines of steps, digits out (a time, a chip's number): a separator says nothing.
  std::set<std::string> stepLines;
  for (const std::string& l : reference.run.lines)
    if (l != "-") stepLines.insert(WithoutDigits(l));

  for (const Stop how : {Stop::Exit, Stop::Pulled})
    for (int k = 1; k <= reference.secondChipAt; ++k) {
      SCOPED_TRACE(std::string(how == Stop::Exit ? "Stop" : "pulled") + " at step point " + std::to_string(k) + " of " +
                   std::to_string(reference.secondChipAt));
      const BatchRun stopped = RunBatch(r, kChips, k, how, plain);
      ASSERT_TRUE(stopped.run.shown);
      EXPECT_LT(stopped.finished, static_cast<std::uint32_t>(kChips)) << Joined(stopped.run.lines);
      // Stopped with two more steps of the first chip to come: the one after the step under way
      // never runs, so that chip is not programmed.
      if (k + 1 < reference.firstDoneAt) {
        EXPECT_EQ(stopped.finished, 0u) << "the chip's run went on after the stop\n" << Joined(stopped.run.lines);
      }
      EXPECT_NE(Verdict(stopped.run.lines), verdict) << Joined(stopped.run.lines);
      // The serial number moves on for a chip that finished, or that may hold it (its program step
      // began, which takes the number before it shows its line): never one given twice. Stopped
      // with two steps to come before the program step, the chip keeps the window's number.
      EXPECT_TRUE(KeptButTheNumber(stopped.run.after, stopped.run.before, numbers)) << "the buffer or the file label changed";
      const auto& lines = stopped.run.lines;
      const bool programBegan = std::find(lines.begin(), lines.end(), Msg(S_Programming)) != lines.end();
      if (numbers && stopped.finished > 0) {
        EXPECT_FALSE(stopped.run.after == stopped.run.before) << "a chip programmed, the number stayed";
      }
      if (numbers && stopped.finished == 0 && k + 1 < reference.programAt) {
        EXPECT_TRUE(stopped.run.after == stopped.run.before) << "the number of a chip not programmed moved on";
      }
      if (stopped.finished == 0) {
        EXPECT_EQ(stopped.programmed, stopped.programmedBefore) << "a chip not done was counted";
        int stepsAfter = 0;
        for (std::size_t i = stopped.run.atStop.size(); i < stopped.run.lines.size(); ++i)
          if (stepLines.contains(WithoutDigits(stopped.run.lines[i]))) ++stepsAfter;
        EXPECT_LE(stepsAfter, 2) << Joined(stopped.run.atStop) << "--- then\n" << Joined(stopped.run.lines);
        // A chip stopped before its program step is not written.
        if (!programBegan) {
          EXPECT_TRUE(stopped.chipAfter == stopped.chipBefore) << "the chip was written\n" << Joined(lines);
        }
      }
      const BatchRun next = RunBatch(r, kChips, 0, Stop::Exit, plain);
      ASSERT_TRUE(next.run.shown);
      EXPECT_EQ(next.finished, static_cast<std::uint32_t>(kChips)) << Joined(next.run.lines);
      EXPECT_EQ(Verdict(next.run.lines), verdict) << Joined(next.run.lines);
    }
}

// --- Make Offline Project ----------------------------------------------------------------------

// Vaultdesk as the command starts it, from a program folder of the test's own; it is not run: it
// stores the project it was handed on its medium (a folder) under the project's name and removes
// the hand-over file, as Vaultdesk does. refuse: it cannot be started.
struct VaultdeskStandIn : IProgramStarter {
  std::filesystem::path base = testing::FreshTestFolder("handover");
  std::filesystem::path medium = base / "medium";
  HandoverSetup setup;
  int started = 0;
  bool refuse = false;

  VaultdeskStandIn() {
    setup.programFolder = base / "program";
    std::filesystem::create_directories(setup.programFolder);
    std::filesystem::create_directories(medium);
    const std::filesystem::path program = setup.programFolder / handover::kVaultdeskProgram;
    std::ofstream(program) << "#!/bin/sh\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    setup.privateFolder = handover::PrivateFolderIn(base).value_or(std::filesystem::path());
    setup.starter = this;
  }
  bool Start(const std::filesystem::path&, const std::vector<std::string>& args, std::int64_t* process) override {
    if (process) *process = 0;
    const auto request = handover::ParseArguments(args);
    Bytes image;
    offline::OfflineImage read;
    if (refuse || !request || !handover::ReadHandoverFile(request->file, image) ||
        offline::ReadOfflineImage(image, read) != offline::ImageFault::None || !read.name)
      return false;
    std::filesystem::remove(request->file);
    std::ofstream(medium / *read.name, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                                 static_cast<std::streamsize>(image.size()));
    ++started;
    return true;
  }
  // The project stored under that name (empty: none).
  Bytes Stored(const std::string& name) const {
    std::error_code e;
    const std::uintmax_t size = std::filesystem::file_size(medium / name, e);
    if (e) return {};
    Bytes bytes(static_cast<std::size_t>(size));
    std::ifstream(medium / name, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  }
  // Hand-over files in the private folder that nobody took.
  std::vector<std::filesystem::path> Left() const {
    return handover::LeftHandoverFiles(setup.privateFolder, handover::SocketPath(setup.privateFolder));
  }
};

// Two images of one project, made at different times: the same but for the time of the build.
bool SameProject(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size() || a.size() < offline::kInfoBlockSize) return false;
  const std::size_t info = a.size() - offline::kInfoBlockSize;
  offline::ProjectInfo ia = offline::DecodeInfoBlock(a.data() + info), ib = offline::DecodeInfoBlock(b.data() + info);
  ia.time = ib.time = {};
  return std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(info), b.begin()) && ia == ib;
}

// Where a make of the project is stopped: none, the dialog's Cancel or its close box, the
// programmer pulled out before the command (the dialog asks the programmer for its card) or while
// the dialog is open and then OK pressed, Vaultdesk not started.
enum class MakeStop { None, Cancel, CloseBox, PulledBefore, PulledInDialog, NotStarted };

struct Made {
  bool shown = false;  // the dialog showed, with a medium to store on
  int handed = 0;      // projects handed over
  Kept before, after;
  std::string valuesBefore, valuesAfter;  // the dialog's values the window remembers
  std::string said;                       // what the window told
};

std::string OfflineValues(TfrmMain& w) {
  const OfflineSettingsGroup& s = w.State().OfflineSettings;
  std::ostringstream out;
  out << s.Quantity << '/' << s.Target << '/' << s.ProjectName << '/' << s.Memo << '/';
  for (const std::uint8_t b : s.PasswordBlock) out << int{b} << ',';
  return out.str();
}

constexpr char kProjectName[] = "Line7";

Made MakeOfflineProject(ReadDialogRig& r, VaultdeskStandIn& v, MakeStop stop) {
  Made out;
  QAction* item = r.main().MenuItem("menuOfflineProjectSave");
  if (!item || !item->isEnabled()) return out;
  out.before = KeptOf(r, nullptr);
  out.valuesBefore = OfflineValues(r.main());
  r.rig.prompt.asked.clear();
  const int before = v.started;
  const bool pulled = stop == MakeStop::PulledBefore || stop == MakeStop::PulledInDialog;
  if (stop == MakeStop::PulledBefore) r.unit().Unplug();
  v.refuse = stop == MakeStop::NotStarted;
  auto answer = testing::ModalAnswer::For<TfrmOffSaveTo>([&](TfrmOffSaveTo& d) {
    out.shown = Named<QPushButton>(d, "BtnOK")->isEnabled();
    if (stop == MakeStop::Cancel) Named<QPushButton>(d, "BtnClose")->click();
    if (stop == MakeStop::CloseBox) d.close();
    if (stop == MakeStop::PulledInDialog) r.unit().Unplug();
    // The programmer's own flash where the chip may go there, else its card.
    if (d.isVisible()) d.SaveAs(kProjectName, !Named<QRadioButton>(d, "rdbInnerFlash")->isEnabled());
    if (d.isVisible()) d.reject();
  });
  item->trigger();
  if (pulled) r.unit().Replug();
  v.refuse = false;
  out.handed = v.started - before;
  out.after = KeptOf(r, nullptr);
  out.valuesAfter = OfflineValues(r.main());
  for (const auto& a : r.rig.prompt.asked) out.said += a.text + "\n";
  return out;
}

// Make Offline Project stopped at each of its steps: the dialog left by Cancel or its close box,
// the programmer pulled out before it or while it is open, Vaultdesk not started. After each: no
// hand-over file left behind, the project stored earlier under the name is whole (a make that went
// on stored the same project), the buffer, the file label and the dialog's remembered values as
// they were; then the next make stores the same project as the first.
TEST_P(StoppedRuns, MakeOfflineProjectStoppedAtEachStepLeavesNoProjectBehindAndTheNextMakeIsTheSame) {
  const Row& row = GetParam();
  VaultdeskStandIn v;
  ReadDialogRig r(testing::MatchingSocket());
  r.rig.handover = &v.setup;
  ASSERT_NO_FATAL_FAILURE(StartRow(r, row));

  const Made reference = MakeOfflineProject(r, v, MakeStop::None);
  if (!reference.shown) GTEST_SKIP() << "no offline project for this chip (its dialog offers no medium)";
  // A chip the programmer cannot program offline is refused with its reason, every time.
  const bool refused = reference.handed == 0;
  if (refused) {
    EXPECT_NE(reference.said, "");
  }
  const Bytes project = v.Stored(kProjectName);
  ASSERT_EQ(project.empty(), refused) << reference.said;
  const struct {
    MakeStop stop;
    const char* name;
  } stops[] = {{MakeStop::Cancel, "Cancel"},
               {MakeStop::CloseBox, "the close box"},
               {MakeStop::PulledBefore, "pulled before the dialog"},
               {MakeStop::PulledInDialog, "pulled in the dialog"},
               {MakeStop::NotStarted, "Vaultdesk not started"}};
  for (const auto& s : stops) {
    SCOPED_TRACE(s.name);
    const Bytes earlier = v.Stored(kProjectName);
    const Made stopped = MakeOfflineProject(r, v, s.stop);
    ASSERT_TRUE(stopped.shown);
    EXPECT_EQ(v.Left(), std::vector<std::filesystem::path>{});
    if (stopped.handed == 0) {
      EXPECT_TRUE(v.Stored(kProjectName) == earlier) << "the project stored earlier under its name changed";
    } else {
      EXPECT_TRUE(s.stop == MakeStop::PulledBefore || s.stop == MakeStop::PulledInDialog);
      EXPECT_TRUE(SameProject(v.Stored(kProjectName), project)) << stopped.said;
    }
    EXPECT_TRUE(stopped.after == stopped.before) << "the buffer or the file label changed";
    // The same values were typed as for the first make, and a dialog left keeps none of its own.
    EXPECT_EQ(stopped.valuesAfter, stopped.valuesBefore);
    const Made next = MakeOfflineProject(r, v, MakeStop::None);
    if (refused) {
      EXPECT_EQ(next.handed, 0);
      EXPECT_EQ(next.said, reference.said);
      continue;
    }
    EXPECT_EQ(next.handed, 1) << next.said;
    EXPECT_TRUE(SameProject(v.Stored(kProjectName), project));
    EXPECT_EQ(v.Left(), std::vector<std::filesystem::path>{});
  }
}

}  // namespace
}  // namespace fb
