// The HCS301's serial-number counter through each window that ticks it (the program dialog, One
// Touch and the batch wizard) on the simulated programmer: the number the counter shows is the
// number the chip holds, a counting run programs the counter's number or nothing, and the counter
// stays within the serial number the chip's form gives it.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/messages.h"
#include "base/system_reason.h"
#include "fusebay/controls/status_line_model.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/controls/ui/line_memo.h"
#include "fusebay/link/feedback.h"
#include "fusebay/operations/guide_run.h"
#include "fusebay/operations/ui/frm_auto_inc.h"
#include "fusebay/operations/ui/frm_hcs301.h"
#include "fusebay/operations/ui/frm_one_touch.h"
#include "fusebay/operations/ui/frm_program_guide.h"
#include "fusebay/operations/ui/tests/program_dialog_rig.h"
#include "fusebay/projects/option_keeper.h"
#include "fusebay/projects/settings_files.h"
#include "tools/catalog_compiler/tests/default_sources.h"

namespace fb {
namespace {

using testing::Bytes;
using testing::Named;
using testing::RunUntil;

enum class Way { ProgramDialog, OneTouch, Batch };

const char* NameOf(Way way) {
  switch (way) {
    case Way::ProgramDialog: return "program dialog";
    case Way::OneTouch: return "One Touch";
    case Way::Batch: return "batch wizard";
  }
  return "";
}

struct CounterRig : testing::ProgramRig {
  // Opens the window the way names through the main window's command and runs act while it is
  // shown; act must close it. False when it never showed.
  bool With(Way way, const std::function<void(QDialog&)>& act) {
    if (way == Way::ProgramDialog) return WithProgramDialog([&](TfrmProgram& d) { act(d); });
    std::unique_ptr<testing::ModalAnswer> answer;
    if (way == Way::OneTouch) {
      answer = testing::ModalAnswer::For<TfrmOneTouch>([&](TfrmOneTouch& d) { act(d); });
      Named<QToolButton>(main(), "BtnOneTouch")->click();
    } else {
      answer = testing::ModalAnswer::For<TfrmProgramGuide>([&](TfrmProgramGuide& d) { act(d); });
      Named<QToolButton>(main(), "BtnBatch")->click();
    }
    return answer->answered() == 1;
  }

  // The serial-number box ticked by the user, whatever the remembered state left it.
  static void Tick(QDialog& d) {
    auto* inc = Named<QCheckBox>(d, "ckbINC");
    inc->setChecked(false);
    inc->click();
  }

  // Programs chips blank chips one after another (the first is in the socket) and calls each
  // with the chip's zone 3 after its run; the batch starts on its last page.
  void ProgramChips(Way way, QDialog& d, int chips, const std::function<void(int chip, const Bytes& zone3)>& each) {
    if (way == Way::Batch) {
      Named<QPushButton>(d, "BtnNext")->click();
      Named<QCheckBox>(d, "ckbVerifyAft")->setChecked(false);
      for (int i = 0; i < 3; ++i) Named<QPushButton>(d, "BtnNext")->click();
    }
    for (int chip = 1; chip <= chips; ++chip) {
      if (way == Way::Batch) {
        CGuideRun& m = *static_cast<TfrmProgramGuide&>(d).Machine();
        if (chip > 1) {
          RemoveChip();
          ASSERT_TRUE(RunUntil([&] { return !m.WaitingForRemoval; }));
          InsertBlankChip();
        }
        ASSERT_TRUE(RunUntil([&] {
          return m.Succeeded() + m.Failed() == static_cast<std::uint32_t>(chip) && m.WaitingForRemoval;
        }));
      } else {
        if (chip > 1) InsertBlankChip();
        Named<QPushButton>(d, way == Way::OneTouch ? "BtnRun" : "BtnProgram")->click();
      }
      each(chip, SocketZone(3, 24));
    }
    if (way == Way::Batch) Named<QPushButton>(d, "BtnNext")->click();  // the batch ends
  }

  // act for each window in each language, the language switched from the menu; the window is
  // Chinese again at the end.
  void InEveryWindowAndLanguage(const std::function<void(Way)>& act) {
    for (const char* language : {"cnsVersion", "enVersion"}) {
      main().MenuItem(language)->trigger();
      for (const Way way : {Way::ProgramDialog, Way::OneTouch, Way::Batch}) {
        SCOPED_TRACE(std::string(NameOf(way)) + ", " + language);
        act(way);
      }
    }
    main().MenuItem("cnsVersion")->trigger();
  }

  static void Close(Way way, QDialog& d) {
    Named<QPushButton>(d, way == Way::ProgramDialog ? "BtnCancel" : "BtnClose")->click();
  }

  // The window said text as its run's failure: the status line's last line, or a red line of the
  // log.
  static bool Reported(Way way, QDialog& d, const std::string& text) {
    if (way == Way::ProgramDialog)
      return testing::LastLine(static_cast<TfrmProgram&>(d)) == CategoryLine(kCategoryError, " " + text);
    const LineMemoModel& lines = Named<TLineMemo>(d, "LineMemo")->Lines();
    for (std::size_t i = 0; i < lines.Count(); ++i)
      if (lines.At(i).text == text && lines.At(i).colour == clRed) return true;
    return false;
  }

  // The window's last failure line (status line or the log's last red line).
  static std::string Failure(Way way, QDialog& d) {
    if (way == Way::ProgramDialog) return testing::LastLine(static_cast<TfrmProgram&>(d));
    const LineMemoModel& lines = Named<TLineMemo>(d, "LineMemo")->Lines();
    for (std::size_t i = lines.Count(); i-- > 0;)
      if (lines.At(i).colour == clRed) return lines.At(i).text;
    return {};
  }

  // Every line the window has said: the status line's history, or the log's lines.
  static std::vector<std::string> Said(Way way, QDialog& d) {
    std::vector<std::string> said;
    if (way == Way::ProgramDialog) {
      const StatusLineModel& h = Named<THintBar>(d, "HintBar1")->History();
      for (std::size_t i = 0; i < h.Count(); ++i) said.push_back(h.At(i).text);
      return said;
    }
    const LineMemoModel& lines = Named<TLineMemo>(d, "LineMemo")->Lines();
    for (std::size_t i = 0; i < lines.Count(); ++i) said.push_back(lines.At(i).text);
    return said;
  }
  static bool SaidLine(Way way, QDialog& d, const std::string& text) {
    const std::vector<std::string> said = Said(way, d);
    return std::any_of(said.begin(), said.end(), [&](const std::string& l) { return l.ends_with(text); });
  }

  // The chips the window counted as programmed.
  static int Counted(Way way, QDialog& d) {
    if (way == Way::Batch) return static_cast<int>(static_cast<TfrmProgramGuide&>(d).Machine()->Succeeded());
    return Named<QLineEdit>(d, "edCNT")->text().toInt();
  }

  // The box ticked, the counter set in the HCS301 dialog to 1234 (two words, the low one first),
  // one chip programmed with it, then seen (while the window is open) and the window closed.
  void CountFirstChip(Way way, const std::function<void(QDialog&)>& seen = {});
  // A first start with HCS301 chosen and its counter off, then the first chip counted in the
  // window: the counter stands at 1235.
  void StartCounting(Way way) {
    Start("MICROCHIP", "HCS301", 8).State().Hcs301Settings.Hcs301On = false;
    CountFirstChip(way);
  }
};

// Word i of zone 3 as the chip holds it: high byte first.
std::uint16_t Word(const Bytes& zone3, std::size_t i) {
  return static_cast<std::uint16_t>(zone3[2 * i] << 8 | zone3[2 * i + 1]);
}

// The serial number's words 6 and 7 as the counter should leave them: the low word first when
// it counts from the high address.
std::pair<std::uint16_t, std::uint16_t> SerialWords(std::uint32_t value, bool up) {
  const auto low = static_cast<std::uint16_t>(value), high = static_cast<std::uint16_t>(value >> 16);
  return up ? std::pair{low, high} : std::pair{high, low};
}

std::string Hex8(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// Fills the HCS301 settings dialog and presses OK.
void SetCounter(TfrmHCS301& s, const char* start, const char* length, bool up) {
  Named<QLineEdit>(s, "Edit2")->setText(length);
  Named<QLineEdit>(s, "Edit3")->setText(start);
  Named<QLineEdit>(s, "Edit4")->setText("1");
  Named<QRadioButton>(s, "RadioButton1")->click();  // hexadecimal
  Named<QCheckBox>(s, "CheckBox1")->setChecked(up);
  Named<QPushButton>(s, "Button1")->click();
}

void CounterRig::CountFirstChip(Way way, const std::function<void(QDialog&)>& seen) {
  auto settings = testing::ModalAnswer::For<TfrmHCS301>([](TfrmHCS301& s) { SetCounter(s, "1234", "2", true); });
  ASSERT_TRUE(With(way, [&](QDialog& d) {
    CounterRig::Tick(d);
    ProgramChips(way, d, 1, [](int, const Bytes& zone3) { EXPECT_EQ(Word(zone3, 6), 0x1234); });
    if (seen) seen(d);
    CounterRig::Close(way, d);
  }));
  ASSERT_EQ(settings->answered(), 1);
}

// The counter's number as zone 3's words hold it, the low word first.
std::uint32_t Number(const Bytes& zone3) { return Word(zone3, 6) | std::uint32_t{Word(zone3, 7)} << 16; }

// The numbers the window showed in zone 3, each once and in order, at every turn of the message
// loop from its making on (a run lets the window repaint once per block).
class OnView {
 public:
  explicit OnView(testing::ProgramRig& r) {
    QObject::connect(&timer_, &QTimer::timeout, [this, &r] {
      const std::uint32_t n = Number(r.BufferZone(3));
      if (seen.empty() || seen.back() != n) seen.push_back(n);
    });
    timer_.start(0);
  }
  std::vector<std::uint32_t> seen;

 private:
  QTimer timer_;
};

// The number as the lines and the pane write it.
std::string Shown(std::uint32_t n) { return Hex8(n); }

// A file's bytes; none for a file that is not there.
Bytes FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Encoder words the test can tell apart from a counter's bytes: A0 A1 .. B7.
Bytes FillZone3(TfrmMain& w) {
  Bytes words(24);
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::uint8_t>(0xA0 + i);
  EXPECT_TRUE(testing::HexView(w).Buffer().SetData(3, 0, 24, words.data(), false));
  return words;
}

// A serial number typed or counted as 0x1234 is 0x1234 in the buffer's words, in the pane and on
// every chip, whichever window counts and whichever word comes first.
TEST(Hcs301Counter, EachWindowPutsTheNumberItShowsOnTheChip) {
  struct Row {
    Way way;
    const char* start;
    std::uint32_t value;
    bool up;  // the settings file's default
  } rows[] = {
      {Way::ProgramDialog, "1234", 0x1234, true},   {Way::OneTouch, "1234", 0x1234, true},
      {Way::Batch, "1234", 0x1234, true},           {Way::ProgramDialog, "ABCDEF", 0xABCDEF, true},
      {Way::OneTouch, "ABCDEF", 0xABCDEF, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(NameOf(row.way)) + " from " + row.start + (row.up ? ", low word first" : ", high word first"));
    CounterRig r;
    TfrmMain& w = r.Start("MICROCHIP", "HCS301", 8);
    Hcs301SettingsGroup& hcs = w.State().Hcs301Settings;
    hcs.Hcs301On = false;
    const Bytes words = FillZone3(w);
    auto settings = testing::ModalAnswer::For<TfrmHCS301>([&](TfrmHCS301& s) { SetCounter(s, row.start, "2", row.up); });
    ASSERT_TRUE(r.With(row.way, [&](QDialog& d) {
      CounterRig::Tick(d);
      ASSERT_TRUE(hcs.Hcs301On);
      const Bytes placed = r.BufferZone(3);
      EXPECT_EQ(std::pair(Word(placed, 6), Word(placed, 7)), SerialWords(row.value, row.up)) << "in the hex view";
      EXPECT_NE(testing::ConfigPaneLines(w).find("序列号\n" + Hex8(row.value)), std::string::npos) << testing::ConfigPaneLines(w);
      r.ProgramChips(row.way, d, 2, [&](int chip, const Bytes& zone3) {
        SCOPED_TRACE("chip " + std::to_string(chip));
        EXPECT_EQ(std::pair(Word(zone3, 6), Word(zone3, 7)), SerialWords(row.value + chip - 1, row.up));
        // The next chip's number is on disk before the next chip: a kill now gives no number twice.
        EXPECT_EQ(static_cast<std::uint32_t>(ReadOptionFile(r.rig.settings / kOptionFile).Hcs301Data), row.value + chip);
        Bytes rest = zone3;
        std::copy(words.begin() + 12, words.begin() + 16, rest.begin() + 12);
        EXPECT_EQ(rest, words) << "the other words as the buffer held them";
      });
      CounterRig::Close(row.way, d);
    }));
    EXPECT_EQ(settings->answered(), 1);
    EXPECT_EQ(static_cast<std::uint32_t>(hcs.Hcs301Data), row.value + 2) << "the next chip's number";
    EXPECT_NE(testing::ConfigPaneLines(w).find(Hex8(row.value + 2)), std::string::npos) << testing::ConfigPaneLines(w);
  }
}

// A chip cut off after it took its number (its write fails, as a kill or a power cut would cut it
// short) keeps that number: the number after it is on disk before the chip is written, and the
// next chip skips it, in every window.
TEST(Hcs301Counter, AChipCutOffKeepsItsNumberAndTheNextChipSkipsIt) {
  for (const Way way : {Way::ProgramDialog, Way::OneTouch, Way::Batch}) {
    SCOPED_TRACE(NameOf(way));
    CounterRig r;
    TfrmMain& w = r.Start("MICROCHIP", "HCS301", 8);
    w.State().Hcs301Settings.Hcs301On = false;
    auto settings = testing::ModalAnswer::For<TfrmHCS301>([](TfrmHCS301& s) { SetCounter(s, "1234", "2", true); });
    auto kept = [&] { return ReadOptionFile(r.rig.settings / kOptionFile).Hcs301Data; };
    ASSERT_TRUE(r.With(way, [&](QDialog& d) {
      CounterRig::Tick(d);
      r.unit().ArmFaults([](sim::Faults& f) { f.blockFailure = {1, -1, -1, 0xE1, 0}; });
      r.ProgramChips(way, d, 2, [&](int chip, const Bytes& zone3) {
        SCOPED_TRACE("chip " + std::to_string(chip));
        if (chip == 1) {
          EXPECT_EQ(kept(), 0x1235) << "the next number was kept before the chip";
          r.unit().ArmFaults([](sim::Faults& f) { f.blockFailure = {}; });
          return;
        }
        EXPECT_EQ(Word(zone3, 6), 0x1235) << "the cut-off chip's number is not given again";
        EXPECT_EQ(kept(), 0x1236);
      });
      CounterRig::Close(way, d);
    }));
    EXPECT_EQ(settings->answered(), 1);
  }
}

// After a counting run the chip is selected again: zone 3 holds the form's defaults and the
// counter runs on. Ticking the box opens no dialog and puts the counter's number back, so the
// chip gets the number the counter stands at, not zeros.
TEST(Hcs301Counter, ACountingRunProgramsTheCountersNumberWhateverWasSelectedBetween) {
  for (const Way way : {Way::ProgramDialog, Way::OneTouch, Way::Batch}) {
    SCOPED_TRACE(NameOf(way));
    CounterRig r;
    ASSERT_NO_FATAL_FAILURE(r.StartCounting(way));
    TfrmMain& w = r.main();
    Hcs301SettingsGroup& hcs = w.State().Hcs301Settings;
    ASSERT_EQ(hcs.Hcs301Data, 0x1235);

    ASSERT_EQ(w.SelectChip("MICROCHIP", "HCS301"), 1);
    ASSERT_TRUE(hcs.Hcs301On);
    EXPECT_EQ(Word(r.BufferZone(3), 6), 0);
    EXPECT_NE(testing::ConfigPaneLines(w).find("序列号\n0x00000000"), std::string::npos) << testing::ConfigPaneLines(w);
    r.InsertBlankChip();
    auto again = testing::ModalAnswer::For<TfrmHCS301>([](TfrmHCS301& s) { Named<QPushButton>(s, "Button2")->click(); });
    ASSERT_TRUE(r.With(way, [&](QDialog& d) {
      CounterRig::Tick(d);
      EXPECT_TRUE(Named<QCheckBox>(d, "ckbINC")->isChecked());
      EXPECT_EQ(Word(r.BufferZone(3), 6), 0x1235) << "the counter's number back in zone 3";
      r.ProgramChips(way, d, 1, [](int, const Bytes& zone3) {
        EXPECT_EQ(std::pair(Word(zone3, 6), Word(zone3, 7)), SerialWords(0x1235, true));
      });
      CounterRig::Close(way, d);
    }));
    EXPECT_EQ(again->answered(), 0) << "the running counter keeps its settings";
    EXPECT_EQ(hcs.Hcs301Data, 0x1236);
  }
}

// The serial-number box unticked, then ticked again (One Touch has no box of its own for the
// counter: the program dialog's): the chip programmed unticked gets the number zone 3 shows,
// uncounted, and the run says so and where the counter goes on; the counter skips that number, on
// disk before the chip, so the chip counted next gets another.
TEST(Hcs301Counter, AnUntickedChipIsSaidAndNoCountedChipGetsItsNumberAgain) {
  for (const Way way : {Way::ProgramDialog, Way::OneTouch, Way::Batch}) {
    SCOPED_TRACE(NameOf(way));
    CounterRig r;
    ASSERT_NO_FATAL_FAILURE(r.StartCounting(way));
    TfrmMain& w = r.main();
    Hcs301SettingsGroup& hcs = w.State().Hcs301Settings;
    std::vector<std::uint32_t> chips = {0x1234};
    auto kept = [&] { return static_cast<std::uint32_t>(ReadOptionFile(r.rig.settings / kOptionFile).Hcs301Data); };
    // The box set in the window, or in the program dialog for One Touch; then act in the window.
    const Way boxIn = way == Way::OneTouch ? Way::ProgramDialog : way;
    auto withBox = [&](const std::function<void(QDialog&)>& set, const std::function<void(QDialog&)>& act) {
      r.InsertBlankChip();
      if (boxIn == way) return r.With(way, [&](QDialog& d) {
        set(d);
        act(d);
      });
      return r.With(boxIn, [&](QDialog& d) {
        set(d);
        CounterRig::Close(boxIn, d);
      }) && r.With(way, act);
    };
    auto untick = [](QDialog& d) {
      auto* inc = Named<QCheckBox>(d, "ckbINC");
      inc->setChecked(true);
      inc->click();
    };
    ASSERT_TRUE(withBox(untick, [&](QDialog& d) {
      ASSERT_FALSE(hcs.Hcs301On);
      r.ProgramChips(way, d, 1, [&](int, const Bytes& zone3) { chips.push_back(Number(zone3)); });
      EXPECT_EQ(chips.back(), 0x1235u) << "the number zone 3 showed";
      EXPECT_TRUE(CounterRig::SaidLine(way, d, Txt(T_Hcs301NotCounted, {Shown(0x1235), Shown(0x1236)})))
          << ::testing::PrintToString(CounterRig::Said(way, d));
      EXPECT_EQ(kept(), 0x1236u) << "skipped on disk";
      CounterRig::Close(way, d);
    }));

    auto settings = testing::ModalAnswer::For<TfrmHCS301>([](TfrmHCS301& s) {
      EXPECT_EQ(Named<QLineEdit>(s, "Edit3")->text(), "1236");
      Named<QPushButton>(s, "Button1")->click();
    });
    ASSERT_TRUE(withBox(CounterRig::Tick, [&](QDialog& d) {
      ASSERT_TRUE(hcs.Hcs301On);
      r.ProgramChips(way, d, 1, [&](int, const Bytes& zone3) { chips.push_back(Number(zone3)); });
      EXPECT_TRUE(CounterRig::SaidLine(way, d, Txt(T_SnChipGot, {Shown(chips.back())})))
          << ::testing::PrintToString(CounterRig::Said(way, d));
      CounterRig::Close(way, d);
    }));
    EXPECT_EQ(settings->answered(), 1);
    EXPECT_EQ(chips, (std::vector<std::uint32_t>{0x1234, 0x1235, 0x1236}));
    EXPECT_EQ(kept(), 0x1237u);
  }
}

// The counter off and zone 3 holding a number typed by the user: one behind the counter is written
// as it is and moves nothing; one the counter would give later moves the counter past it.
TEST(Hcs301Counter, AnUntickedChipTakesANumberAheadOutOfTheCountersReach) {
  CounterRig r;
  ASSERT_NO_FATAL_FAILURE(r.StartCounting(Way::ProgramDialog));
  TfrmMain& w = r.main();
  Hcs301SettingsGroup& hcs = w.State().Hcs301Settings;
  ASSERT_TRUE(r.With(Way::ProgramDialog, [](QDialog& d) {
    auto* inc = Named<QCheckBox>(d, "ckbINC");
    inc->setChecked(true);
    inc->click();
    CounterRig::Close(Way::ProgramDialog, d);
  }));
  struct Row {
    const char* what;
    std::uint16_t low;   // the number's low word as typed (the high word 0)
    std::uint32_t next;  // the counter's next number afterwards
  } rows[] = {{"behind the counter", 0x1000, 0x1235}, {"ahead of it", 0x1300, 0x1301}, {"its own next", 0x1301, 0x1302}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Bytes typed = {static_cast<std::uint8_t>(row.low >> 8), static_cast<std::uint8_t>(row.low), 0, 0};
    // Typed after the buffer was made editable again, as the hex view offers after a run.
    testing::HexView(w).SetReadOnly(false);
    ASSERT_TRUE(testing::HexView(w).Buffer().SetData(3, 12, 4, typed.data(), false));
    r.InsertBlankChip();
    ASSERT_TRUE(r.With(Way::ProgramDialog, [&](QDialog& d) {
      r.ProgramChips(Way::ProgramDialog, d, 1, [&](int, const Bytes& zone3) { EXPECT_EQ(Number(zone3), row.low); });
      EXPECT_TRUE(CounterRig::SaidLine(Way::ProgramDialog, d, Txt(T_Hcs301NotCounted, {Shown(row.low), Shown(row.next)})))
          << ::testing::PrintToString(CounterRig::Said(Way::ProgramDialog, d));
      CounterRig::Close(Way::ProgramDialog, d);
    }));
    EXPECT_EQ(static_cast<std::uint32_t>(hcs.Hcs301Data), row.next);
    EXPECT_EQ(static_cast<std::uint32_t>(ReadOptionFile(r.rig.settings / kOptionFile).Hcs301Data), row.next);
  }
}

// The number the window showed last before the counter's next number came (the next number left
// after the chip), or the last it showed.
std::uint32_t ShownForTheChip(const std::vector<std::uint32_t>& seen, std::uint32_t next) {
  if (seen.size() >= 2 && seen.back() == next) return seen[seen.size() - 2];
  return seen.empty() ? 0 : seen.back();
}

// Another copy of the program on this installation counts on while this window shows its number:
// as the run starts, the window shows the number the settings file gives, the chip gets that one,
// and the run's line names it, in every window.
TEST(Hcs301Counter, EachRunShowsTheNumberTheFileGivesAndNamesTheNumberTheChipGot) {
  for (const Way way : {Way::ProgramDialog, Way::OneTouch, Way::Batch}) {
    SCOPED_TRACE(NameOf(way));
    CounterRig r;
    ASSERT_NO_FATAL_FAILURE(r.StartCounting(way));
    TfrmMain& w = r.main();
    Hcs301SettingsGroup& hcs = w.State().Hcs301Settings;
    ASSERT_EQ(Number(r.BufferZone(3)), 0x1235u);
    // The other copy's chips take 1235 and 1236 through its own keeping of the settings file.
    const std::filesystem::path file = r.rig.settings / kOptionFile;
    COptionKeeper other(r.rig.settings, file);
    const OptionValues read = other.Load(nullptr);
    Hcs301SettingsGroup counter{.Hcs301On = true, .Hcs301Up = read.Hcs301Up, .Hcs301Hex = read.Hcs301Hex,
                                .Hcs301Step = read.Hcs301Step, .Hcs301Data = read.Hcs301Data, .Hcs301Len = read.Hcs301Len};
    for (const std::uint32_t taken : {0x1235u, 0x1236u}) {
      auto number = static_cast<std::uint32_t>(counter.Hcs301Data);
      ASSERT_TRUE(other.ReserveHcs301Number(counter, number, [](std::uint32_t n) { return n + 1; }));
      ASSERT_EQ(number, taken);
      counter.Hcs301Data = static_cast<int>(number + 1);
    }
    r.InsertBlankChip();
    ASSERT_TRUE(r.With(way, [&](QDialog& d) {
      OnView view(r);
      r.ProgramChips(way, d, 1, [&](int, const Bytes& zone3) { EXPECT_EQ(Number(zone3), 0x1237u); });
      EXPECT_EQ(ShownForTheChip(view.seen, 0x1238), 0x1237u) << ::testing::PrintToString(view.seen);
      EXPECT_TRUE(CounterRig::SaidLine(way, d, Txt(T_SnChipGot, {Shown(0x1237)})))
          << ::testing::PrintToString(CounterRig::Said(way, d));
      CounterRig::Close(way, d);
    }));
    EXPECT_EQ(hcs.Hcs301Data, 0x1238);
    EXPECT_EQ(ReadOptionFile(file).Hcs301Data, 0x1238);
  }
}

// The reasons a run gives for an HCS301 show whole on the program dialog's four rows, in either
// language: what the user is to do comes last and must not be cut.
TEST(Hcs301Counter, ItsReasonsShowWholeOnTheProgramDialogsStatusLine) {
  CounterRig r;
  TfrmMain& w = r.Start("MICROCHIP", "HCS301", 8);
  for (const char* language : {"cnsVersion", "enVersion"}) {
    SCOPED_TRACE(language);
    w.MenuItem(language)->trigger();
    ASSERT_TRUE(r.With(Way::ProgramDialog, [&](QDialog& d) {
      const THintBar& bar = *Named<THintBar>(d, "HintBar1");
      for (const std::string& text :
           {Txt(T_Hcs301NumberingClash), Txt(T_Hcs301SerialMissing),
            Txt(T_Hcs301CounterNotKept, {"/home/operator/.config/fusebay/Option.ini: another copy of the program "
                                         "(process 12345) holds /home/operator/.config/fusebay"}),
            Txt(T_Hcs301NotCounted, {Shown(0x12345678), Shown(0x12345679)})}) {
        const std::string line = CategoryLine(kCategoryError, " " + text);
        EXPECT_LE(bar.MessageRows(QString::fromStdString(line)).size(), static_cast<std::size_t>(bar.Rows())) << text;
      }
      CounterRig::Close(Way::ProgramDialog, d);
    }));
  }
  w.MenuItem("cnsVersion")->trigger();
}

// The counter on while zone 3 holds another number (the chip selected again, the window's box
// left as it was): the run programs and counts nothing, the counter keeps its number, and the
// window says why and how to go on, in either language.
TEST(Hcs301Counter, ARunWithoutTheCountersNumberProgramsAndCountsNothingAndSaysWhy) {
  CounterRig r;
  TfrmMain& w = r.Start("MICROCHIP", "HCS301", 8);
  Hcs301SettingsGroup& hcs = w.State().Hcs301Settings;
  r.InEveryWindowAndLanguage([&](Way way) {
    // Left on by an earlier run at 0x1235; this chip's zone 3 is the form's.
    hcs = {.Hcs301On = true, .Hcs301Up = true, .Hcs301Hex = true, .Hcs301Step = 1, .Hcs301Data = 0x1235, .Hcs301Len = 2};
    ASSERT_EQ(w.SelectChip("MICROCHIP", "HCS301"), 1);
    r.InsertBlankChip();
    const Bytes blank = r.SocketZone(3, 24);
    ASSERT_TRUE(r.With(way, [&](QDialog& d) {
      ASSERT_FALSE(Named<QCheckBox>(d, "ckbINC")->isChecked());
      r.ProgramChips(way, d, 1, [&](int, const Bytes& zone3) { EXPECT_EQ(zone3, blank) << "nothing reached the chip"; });
      EXPECT_TRUE(CounterRig::Reported(way, d, Txt(T_Hcs301SerialMissing))) << Txt(T_Hcs301SerialMissing);
      EXPECT_EQ(CounterRig::Counted(way, d), 0);
      CounterRig::Close(way, d);
    }));
    EXPECT_EQ(hcs.Hcs301Data, 0x1235);
  });
}

// The chip's form keeps the serial number in words 6 and 7: a longer counter would overwrite the
// seed and the configuration word. The settings dialog refuses it with the reason, and a tick
// with a length a settings file kept from before starts no counter; zone 3 stays as it was.
TEST(Hcs301Counter, TheCounterStaysInTheSerialNumberTheChipsFormGivesIt) {
  CounterRig r;
  TfrmMain& w = r.Start("MICROCHIP", "HCS301", 8);
  Hcs301SettingsGroup& hcs = w.State().Hcs301Settings;
  r.InEveryWindowAndLanguage([&](Way way) {
    hcs = {.Hcs301On = false, .Hcs301Up = true, .Hcs301Hex = true, .Hcs301Step = 1, .Hcs301Data = 0x1234, .Hcs301Len = 4};
    const Bytes words = FillZone3(w);
    r.rig.prompt.asked.clear();
    const std::string why = Txt(T_Hcs301LengthRange, {"2"});
    auto settings = testing::ModalAnswer::For<TfrmHCS301>([&](TfrmHCS301& s) {
      EXPECT_EQ(Named<QLineEdit>(s, "Edit2")->text(), "4");
      SetCounter(s, "1234", "3", true);
      EXPECT_TRUE(s.isVisible()) << "OK refused";
      Named<QPushButton>(s, "Button2")->click();
    });
    ASSERT_TRUE(r.With(way, [&](QDialog& d) {
      CounterRig::Tick(d);
      EXPECT_FALSE(Named<QCheckBox>(d, "ckbINC")->isChecked());
      CounterRig::Close(way, d);
    }));
    EXPECT_EQ(settings->answered(), 1);
    EXPECT_FALSE(hcs.Hcs301On);
    EXPECT_EQ(hcs.Hcs301Len, 4) << "the refused length is not stored";
    EXPECT_EQ(r.BufferZone(3), words);
    std::vector<std::string> texts;
    for (const auto& a : r.rig.prompt.asked) texts.push_back(a.text);
    EXPECT_EQ(texts, (std::vector<std::string>{why, why})) << "the dialog's OK, then the tick";
  });
}

// A counter that cannot be kept on disk (a settings folder that cannot be written): the chip is
// not programmed and nothing is counted, since a restart would give its number again; the run
// says why, naming the settings file, with the system's reason where the Program dialog's status
// line shows it without paging.
TEST(Hcs301Counter, ACounterThatCannotBeSavedIsSaidByTheRun) {
  for (const Way way : {Way::ProgramDialog, Way::OneTouch, Way::Batch}) {
    SCOPED_TRACE(NameOf(way));
    CounterRig r;
    const std::filesystem::path blocked = r.rig.settings / "a-file";
    std::ofstream(blocked) << "x";
    r.rig.settings = blocked / "fusebay";
    TfrmMain& w = r.Start("MICROCHIP", "HCS301", 8);
    // The Program dialog in English, whose text is the longer.
    if (way == Way::ProgramDialog) w.MenuItem("enVersion")->trigger();
    Hcs301SettingsGroup& hcs = w.State().Hcs301Settings;
    hcs.Hcs301On = false;
    const Bytes blank = r.SocketZone(3, 24);
    auto settings = testing::ModalAnswer::For<TfrmHCS301>([](TfrmHCS301& s) { SetCounter(s, "1234", "2", true); });
    ASSERT_TRUE(r.With(way, [&](QDialog& d) {
      CounterRig::Tick(d);
      r.ProgramChips(way, d, 1, [&](int, const Bytes& zone3) { EXPECT_EQ(zone3, blank) << "nothing reached the chip"; });
      const std::string file = (r.rig.settings / kOptionFile).string();
      const std::string reason = SystemReason(ENOTDIR);
      const std::string said = CounterRig::Failure(way, d);
      const std::string text = Txt(T_Hcs301CounterNotKept, {file});
      EXPECT_NE(said.find(text.substr(0, text.find(file))), std::string::npos) << said;
      EXPECT_NE(said.find(file), std::string::npos) << said;
      EXPECT_NE(said.find(reason), std::string::npos) << said;
      if (way == Way::ProgramDialog) {
        const THintBar& bar = *Named<THintBar>(d, "HintBar1");
        const std::vector<QString> rows = bar.MessageRows(QString::fromStdString(said));
        QString shown;
        for (int i = 0; i < std::min<int>(bar.Rows(), static_cast<int>(rows.size())); ++i) shown += rows[static_cast<std::size_t>(i)];
        EXPECT_TRUE(shown.remove(u' ').contains(QString::fromStdString(reason).remove(u' '))) << said;
      }
      EXPECT_EQ(CounterRig::Counted(way, d), 0);
      CounterRig::Close(way, d);
    }));
    EXPECT_EQ(settings->answered(), 1);
    EXPECT_EQ(hcs.Hcs301Data, 0x1234) << "nothing counted";
    w.MenuItem("cnsVersion")->trigger();
  }
}

// HCS301's own counter on while built-in serial numbers lie over its words (the Serial Numbers
// dialog's area): each window refuses the chip and says which numbering is in the way; neither
// the built-in number, its file nor the counter moves.
TEST(Hcs301Counter, BuiltInNumbersOverTheCountersWordsAreSaidAndNothingMoves) {
  for (const Way way : {Way::ProgramDialog, Way::OneTouch, Way::Batch}) {
    SCOPED_TRACE(NameOf(way));
    CounterRig r;
    TfrmMain& w = r.Start("MICROCHIP", "HCS301", 8);
    Hcs301SettingsGroup& hcs = w.State().Hcs301Settings;
    hcs.Hcs301On = false;
    const std::filesystem::path file = r.rig.settings / "hcs-numbers.bin";
    auto numbering = testing::ModalAnswer::For<TfrmAutoInc>([&](TfrmAutoInc& d) {
      // The dialog's own area for this chip.
      Named<QLineEdit>(d, "edInitFile")->setText(QString::fromStdString(file.string()));
      d.BtnOKClick();
      if (!d.isVisible()) return;
      std::string asked;
      for (const auto& a : r.rig.prompt.asked) asked += a.text + "\n";
      ADD_FAILURE() << "the Serial Numbers dialog refused OK: " << asked
                    << Named<QComboBox>(d, "cmbZone")->currentText().toStdString();
      d.reject();
    });
    w.MenuItem("menuAutoINC")->trigger();
    ASSERT_EQ(numbering->answered(), 1);
    ASSERT_TRUE(testing::HexView(w).Buffer().IfINCOn());
    auto settings = testing::ModalAnswer::For<TfrmHCS301>([](TfrmHCS301& s) { SetCounter(s, "1234", "2", true); });
    const Bytes blank = r.SocketZone(3, 24);
    Bytes area, kept;
    ASSERT_TRUE(r.With(way, [&](QDialog& d) {
      CounterRig::Tick(d);
      area = r.BufferZone(3);
      kept = FileBytes(file);
      // The batch says it before the first chip, and takes none.
      r.ProgramChips(way, d, way == Way::Batch ? 0 : 2,
                     [&](int, const Bytes& zone3) { EXPECT_EQ(zone3, blank) << "nothing reached the chip"; });
      EXPECT_EQ(r.SocketZone(3, 24), blank);
      EXPECT_TRUE(CounterRig::Reported(way, d, Txt(T_Hcs301NumberingClash))) << CounterRig::Failure(way, d);
      EXPECT_EQ(CounterRig::Counted(way, d), 0);
      CounterRig::Close(way, d);
    }));
    EXPECT_EQ(settings->answered(), 1);
    EXPECT_EQ(r.BufferZone(3), area) << "neither number moved in the buffer";
    EXPECT_EQ(FileBytes(file), kept) << "nor in the initial-value file";
    EXPECT_EQ(hcs.Hcs301Data, 0x1234);
  }
}

// HCS301 keeps twelve words in zone 3 and nothing else: the pane gives their size, in either
// language, where it said "0K Bytes". No chip of the catalogue that keeps anything is called
// empty.
TEST(ChipSize, EveryChipOfTheCatalogueIsGivenWhatItKeeps) {
  CounterRig r;
  TfrmMain& w = r.Start("MICROCHIP", "HCS301", 8);
  for (const char* language : {"cnsVersion", "enVersion"}) {
    w.MenuItem(language)->trigger();
    EXPECT_EQ(Named<QLabel>(w, "lblSize")->text().toStdString(), Msg(S_ChipSize) + "12 Words") << language;
  }
  w.MenuItem("cnsVersion")->trigger();
  testing::ModalWatch notices;  // the adapter notices some chips show when selected
  for (const catalog::ChipSource& c : catalog::testing::DefaultCatalogChips("B3K")) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(w.SelectChip(c.maker, c.name), 1);
    const CBasicInfo& chip = *w.pBasicInfo();
    const bool keeps = std::any_of(chip.Zone.begin(), chip.Zone.end(), [](const tgZoneInfo& z) { return z.Present; });
    if (!keeps || chip.Capabilities.fuseMapData) continue;
    EXPECT_EQ(Named<QLabel>(w, "lblSize")->text().toStdString().find(Msg(S_ChipSize) + "0K "), std::string::npos);
  }
}

}  // namespace
}  // namespace fb
