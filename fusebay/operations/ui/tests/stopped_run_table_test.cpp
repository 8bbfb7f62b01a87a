// One table: chips of the catalogue (one row per chip, or per family where chips share a path) by
// the commands a person starts from the main window, each run stopped at each of its steps in
// turn, by the Exit button and by the programmer pulled out. After every stopped run: the buffer,
// the file label and the chip counter are as they were unless the run finished, no step began
// after the stop, and the same command then runs in the same window as it ran unstopped.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fusebay/chiptools/chip_test_kind.h"
#include "fusebay/chiptools/ui/frm_select_ttl.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/controls/ui/line_memo.h"
#include "fusebay/controls/ui/run_guard.h"
#include "fusebay/operations/ui/frm_result.h"
#include "fusebay/operations/ui/tests/catalogue_chip_runs.h"
#include "fusebay/operations/ui/tests/read_dialog_rig.h"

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
  // Commands whose next run after the programmer was pulled and put back does not yet end as an
  // unstopped one (said in the table with what it does instead).
  std::set<std::string> openAfterPull = {};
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
};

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
  // A small code range keeps the runs of the large chips short.
  if (auto* begin = d.findChild<QLineEdit*>("edBgnAdr"); begin && begin->isEnabled())
    if (auto* end = d.findChild<QLineEdit*>("edEndAdr"); end && end->isEnabled()) {
      bool ok = false;
      const unsigned long b = begin->text().toULong(&ok, 16);
      if (ok) end->setText(QString::number(std::min<unsigned long>(b + 0x3FF, end->text().toULong(nullptr, 16)), 16).toUpper());
    }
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
  // The erase dialog's erase goes on on its worker after the click; its timer shows the result. The
  // erase is no step point: its window cannot stop it, and a pull would race the worker (the erase
  // test pulls the programmer at each transfer instead).
  if (auto* erase = qobject_cast<TfrmErase*>(&d))
    for (watch.stop(); erase->Erasing();) {
      QApplication::processEvents();
      if (erase->Job().EraseDone())
        erase->Timer().Fire();
      else
        std::this_thread::yield();
    }
  watch.stop();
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

RunResult RunCommand(ReadDialogRig& r, const Command& c, int stopAt, Stop how) {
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
      RunInDialog(r, *d, stopAt, how, out);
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

class StoppedRuns : public ::testing::TestWithParam<Row> {};

// An erase cannot be stopped from its window, and its window's one step point comes when the chip is
// already being erased; so the programmer is pulled at each transfer of the command in turn
// instead: the pin check, the algorithm, the power, the erase, the power off and the light. No run
// says it succeeded over a chip it did not erase, none touches the buffer, and the next erase in the
// same window erases the chip.
TEST_P(StoppedRuns, EraseWithTheProgrammerPulledAtEachTransferSaysNoSuccessAndTheNextEraseWorks) {
  const Row& row = GetParam();
  ReadDialogRig r(testing::MatchingSocket());
  r.rig.prompt.defaultAnswer = PromptAnswer::Yes;
  TfrmMain& w = r.rig.Start();
  {
    testing::ModalWatch notices;
    ASSERT_EQ(w.SelectChip(row.maker, row.chip), 1);
  }
  std::mt19937 random(testing::ChipSeed(row.chip));
  ASSERT_NO_FATAL_FAILURE(testing::FillBuffer(w, row.picks, random));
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
  TfrmMain& w = r.rig.Start();
  {
    testing::ModalWatch notices;
    ASSERT_EQ(w.SelectChip(row.maker, row.chip), 1);
  }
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
  // A buffer left read-only by a program run is made editable for a Read, as the person answers.
  r.rig.prompt.defaultAnswer = PromptAnswer::Yes;
  TfrmMain& w = r.rig.Start();
  {
    testing::ModalWatch notices;
    ASSERT_EQ(w.SelectChip(row.maker, row.chip), 1);
  }
  std::mt19937 random(testing::ChipSeed(row.chip));
  ASSERT_NO_FATAL_FAILURE(testing::FillBuffer(w, row.picks, random));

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
        if (how == Stop::Pulled && row.openAfterPull.contains(c.name)) continue;
        EXPECT_EQ(Verdict(next.lines), verdict) << Joined(next.lines);
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Chips, StoppedRuns, ::testing::ValuesIn(Rows()), [](const auto& info) {
  std::string name = info.param.chip;
  std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
  return name;
});

}  // namespace
}  // namespace fb
