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
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cctype>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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
  };
  return rows;
}

// A command of the main window, by its menu item or tool button.
struct Command {
  const char* name;
  const char* menu;    // a menu item's name, or null
  const char* button;  // a tool button's name, or null
};
constexpr Command kCommands[] = {
    {"Program", "menuProgram", nullptr}, {"Verify", "menuVerify", nullptr},     {"Read", "menuRead", nullptr},
    {"Blank", "menuBlank", nullptr},     {"One Touch", nullptr, "BtnOneTouch"},
};

enum class Stop { Exit, Pulled };

// The dialog's button that starts a run and the one that leaves, by the forms' names.
QPushButton* FirstButton(const QWidget& d, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (auto* b = d.findChild<QPushButton*>(n); b && b->isVisibleTo(&d)) return b;
  return nullptr;
}
QPushButton* RunButton(const QWidget& d) { return FirstButton(d, {"BtnProgram", "BtnRead", "BtnRun", "BtnVerify"}); }
QPushButton* ExitButton(const QWidget& d) { return FirstButton(d, {"BtnCancel", "Button2", "BtnClose"}); }

// Digits out: the time a run took may differ from run to run.
std::string WithoutDigits(std::string s) {
  s.erase(std::remove_if(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); }), s.end());
  return s;
}

// What the dialog has said in this run: its status line's lines or its log's.
std::vector<std::string> Said(const QWidget& d) {
  if (auto* bar = d.findChild<THintBar*>("HintBar1")) return testing::Lines(*bar);
  std::vector<std::string> out;
  if (auto* memo = d.findChild<TLineMemo*>("LineMemo"))
    for (std::size_t i = 0; i < memo->Lines().Count(); ++i) out.push_back(memo->Lines().At(i).text);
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
  Kept before, after;
};

RunResult RunCommand(ReadDialogRig& r, const Command& c, int stopAt, Stop how) {
  RunResult out;
  TfrmMain& w = r.main();
  // The report windows of a blank check or verify that found differences, read and closed.
  QTimer reports;
  QObject::connect(&reports, &QTimer::timeout, [] {
    if (auto* report = qobject_cast<TfrmResult*>(QApplication::activeModalWidget())) report->close();
  });
  reports.start(0);
  auto answer = testing::ModalAnswer::For<QDialog>([&](QDialog& d) {
    out.shown = true;
    QPushButton* run = RunButton(d);
    QPushButton* exit = ExitButton(d);
    if (!run || !exit) {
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
    watch.stop();
    out.lines = Said(d);
    out.after = KeptOf(r, &d);
    if (how == Stop::Pulled && stopped) r.unit().Replug();
    if (d.isVisible()) exit->click();
    if (d.isVisible()) d.reject();
  });
  if (c.menu) {
    QAction* item = w.MenuItem(c.menu);
    if (!item || !item->isEnabled()) return out;
    item->trigger();
  } else {
    auto* button = w.findChild<QToolButton*>(c.button);
    if (!button || !button->isEnabled()) return out;
    button->click();
  }
  return out;
}

class StoppedRuns : public ::testing::TestWithParam<Row> {};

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
