// Every chip of the default catalogue numbered through the main window as a person numbers it, the
// chip chosen in the chip browser at a first start:
// - built-in numbers: a design opened, the Serial Numbers dialog's built-in page with an
//   initial-value file typed, then Program with the serial-number box ticked after each command
//   that writes the buffer (Reload, Open again, a zone's own load, Read of the last chip, a fill, a
//   pattern fill, Clear All Buffers), and after a second session with the same design and file;
// - the sample plug-in: chosen on the dialog's other page, then the program dialog, the batch
//   wizard, One Touch, and the program dialog again after the chip was chosen again.
// Every question asked is one the step expects; every chip programmed holds what the window showed
// for it; no number is given twice.

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/atomic_file.h"
#include "base/system_reason.h"
#include "base/text.h"
#include "base/testing/own_program_folder.h"
#include "base/testing/scoped_process.h"
#include "base/testing/test_folder.h"
#include "fusebay/chiptools/lpc900/ui/frm_read900.h"
#include "fusebay/chiptools/ui/frm_select.h"
#include "fusebay/controls/ui/line_memo.h"
#include "fusebay/link/feedback_files.h"
#include "fusebay/mainwindow/ui/buffer_tool_dialogs.h"
#include "fusebay/mainwindow/ui/features/buffer_editing.h"
#include "fusebay/mainwindow/load_report.h"
#include "fusebay/mainwindow/operation_routes.h"
#include "fusebay/mainwindow/ui/features/project_files.h"
#include "fusebay/mainwindow/ui/frm_secret.h"
#include "fusebay/mainwindow/ui/tests/family_catalog.h"
#include "fusebay/mainwindow/ui/tests/load_rig.h"
#include "fusebay/operations/guide_run.h"
#include "fusebay/operations/operation_list.h"
#include "fusebay/operations/serial_number_keeper.h"
#include "fusebay/operations/ui/frm_auto_inc.h"
#include "fusebay/operations/ui/frm_one_touch.h"
#include "fusebay/operations/ui/frm_program_guide.h"
#include "fusebay/operations/ui/tests/catalogue_chip_files.h"
#include "fusebay/operations/ui/tests/catalogue_chip_runs.h"
#include "fusebay/projects/project_file.h"

namespace fb {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::ModalAnswer;
using testing::Named;
using testing::ReadDialogRig;

struct SerialChip {
  const char* maker;
  const char* chip;
  // Why the chip takes no serial numbers; empty: it does.
  const char* noNumbers = "";
  // The type its design is saved and opened in.
  testing::SavedType type = {".hex"};
  // Configuration values the form takes instead of random ones (the form refuses others).
  std::vector<testing::Pick> picks = {};
  // Why the configuration is set again through the chip's form after Clear All Buffers and in the
  // second session, as a person does; empty: it is not.
  const char* configAgain = "";
  // Why Read is left out; empty: it is not.
  const char* noRead = "";
  // Why the sample plug-in cannot number the chip; empty: it can.
  const char* noSample = "";
};

constexpr const char* kFuseMap = "a fuse map: its program dialog has no serial-number box";

const std::vector<SerialChip>& Catalogue() {
  static const std::vector<SerialChip> chips = {
      {.maker = "ATMEL", .chip = "AT27C010", .type = {".bin"}},
      {.maker = "ATMEL", .chip = "AT24C02"},
      {.maker = "ATMEL", .chip = "AT89S52", .type = {".hex", {3}}, .picks = {testing::kAt89s52Readable}},
      {.maker = "ATMEL", .chip = "AT89S52@PLCC44", .type = {".hex", {3}}, .picks = {testing::kAt89s52Readable}},
      {.maker = "WINBOND", .chip = "W25Q64JV", .type = {".bin"}},
      {.maker = "MXIC", .chip = "MX25L25645G", .type = {".bin"}},
      {.maker = "MICROCHIP", .chip = "PIC16F628A"},
      {.maker = "MICROCHIP", .chip = "HCS301",
       .noNumbers = "its serial-number box runs the encoder's own counter, and its code zone is never programmed"},
      {.maker = "SAMSUNG", .chip = "K9F1G08U0D", .type = {".bin", {1}}},
      {.maker = "MAXIM", .chip = "DS2460", .type = {".hex", {3}}, .picks = {testing::kDs2460SecretInUse},
       .configAgain = "Clear All Buffers leaves no secret in use, which Program refuses, and the file holds none",
       .noSample = "its first zone starts at 0x80: the sample's numbers at 0x10 lie outside it"},
      {.maker = "MAXIM", .chip = "DS28E01"},
      {.maker = "HITACHI", .chip = "HM62256"},
      {.maker = "NXP", .chip = "P89LV51RD2", .type = {".hex", {1, 3}}},
      {.maker = "NXP", .chip = "P89V51RD2", .type = {".hex", {1, 3}},
       .noRead = "its programmer reports CRC words only: a read brings no byte of the chip into the buffer"},
      {.maker = "NXP", .chip = "LPC2103", .type = {".hex", {3}}},
      {.maker = "NXP", .chip = "74HC00", .noNumbers = "a logic chip: it is tested, it holds nothing to program"},
      {.maker = "NXP", .chip = "P89LPC932A1"},
      {.maker = "NXP", .chip = "P89LPC936"},
      {.maker = "NXP", .chip = "P89LPC972"},
      {.maker = "NXP", .chip = "P89LPC952"},
      {.maker = "NXP", .chip = "P89LPC9151"},
      {.maker = "NXP", .chip = "P89LPC9321"},
      {.maker = "NXP", .chip = "P89LPC9102"},
      {.maker = "NXP", .chip = "P89LPC954"},
      {.maker = "FUSEBAY", .chip = "FB8C05", .type = {".hex", {3}}, .picks = {testing::kFb8c05Calibration}},
      {.maker = "LATTICE", .chip = "GAL16V8", .noNumbers = kFuseMap},
      {.maker = "LATTICE", .chip = "ATF16LV8C", .noNumbers = kFuseMap},
      {.maker = "LATTICE", .chip = "GAL20V8", .noNumbers = kFuseMap},
      {.maker = "LATTICE", .chip = "GAL22V10", .noNumbers = kFuseMap},
      {.maker = "INFINEON", .chip = "XC888", .type = {".hex", {3}}},
      {.maker = "AMIC", .chip = "A25L016", .type = {".bin", {3}}},
      {.maker = "ALTERA", .chip = "EPM3032A", .noNumbers = kFuseMap},
  };
  return chips;
}

// --- what a person does --------------------------------------------------------------------------

// The chip chosen in the chip browser: every type, its name searched, its maker in the tree, its
// row in the list, Select; the chip's notes that come up then are read and closed.
void ChooseInBrowser(TfrmMain& w, const char* maker, const char* chip) {
  bool listed = false;
  std::optional<testing::ModalWatch> notes;
  auto answer = ModalAnswer::For<TfrmSelect>([&](TfrmSelect& d) {
    Named<QRadioButton>(d, "rbAll")->click();
    Named<QLineEdit>(d, "edtFind")->setText(chip);
    auto* tree = Named<QTreeWidget>(d, "TreeView");
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = tree->topLevelItem(i);
      if (item->text(0) != maker) continue;
      tree->setCurrentItem(item);
      emit tree->itemClicked(item, 0);
    }
    auto* list = Named<QTableView>(d, "lstDevice");
    for (int row = 0; row < list->model()->rowCount(); ++row)
      if (list->model()->index(row, 0).data().toString() == chip) {
        list->setCurrentIndex(list->model()->index(row, 0));
        listed = true;
        break;
      }
    notes.emplace();
    Named<QPushButton>(d, listed ? "BtnOK" : "btn2")->click();
  });
  Named<QToolButton>(w, "BtnSelect")->click();
  notes.reset();
  ASSERT_EQ(answer->answered(), 1);
  ASSERT_TRUE(listed) << chip << " is not in the browser's list";
  ASSERT_EQ(w.pBasicInfo()->ChipName, chip);
}

// The numbers' area: two units of zone 0 from its 17th address, as typed in the dialog.
struct Area {
  std::uint32_t begin = 0, end = 0;  // device addresses
  std::uint32_t offset = 0, length = 0;  // bytes in the zone
};

Area AreaOf(TfrmMain& w) {
  const tgZoneInfo& z = w.pBasicInfo()->Zone[0];
  Area a;
  a.begin = static_cast<std::uint32_t>(z.Begin) + 0x10;
  a.end = a.begin + 1;
  const std::uint32_t unit = z.WordMode ? 2 : 1;
  a.offset = 0x10 * unit;
  a.length = 2 * unit;
  return a;
}

Bytes Shown(TfrmMain& w, std::uint32_t offset, std::uint32_t length) {
  Bytes b(length);
  EXPECT_TRUE(testing::HexView(w).GetData(0, offset, length, b.data()));
  return b;
}

// The questions asked since the last look, as their texts; the script forgets them.
std::vector<std::string> Asked(ReadDialogRig& r) {
  std::vector<std::string> texts;
  for (const auto& a : r.rig.prompt.asked) texts.push_back(a.text);
  r.rig.prompt.asked.clear();
  return texts;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }
std::vector<std::string> FirstLines(const std::vector<std::string>& texts) {
  std::vector<std::string> lines;
  for (const std::string& t : texts) lines.push_back(FirstLine(t));
  return lines;
}
// The load dialog's report of a file loaded: its first line names the file.
std::string LoadReported(const fs::path& file) { return FirstLine(HexLoadReport(file.string(), 0, 0, "")); }

// The Serial Numbers dialog from the Chip menu, its built-in page typed and OK pressed.
void NumberBuiltIn(TfrmMain& w, const Area& area, const fs::path& file) {
  auto answer = ModalAnswer::For<TfrmAutoInc>([&](TfrmAutoInc& d) {
    auto* algorithm = Named<QComboBox>(d, "cmbAlgoSelect");
    algorithm->setCurrentIndex(0);
    emit algorithm->activated(0);
    auto* zone = Named<QComboBox>(d, "cmbZone");
    zone->setCurrentIndex(0);
    emit zone->activated(0);
    Named<QLineEdit>(d, "edBgn")->setText(QString::number(area.begin, 16).toUpper());
    Named<QLineEdit>(d, "edEnd")->setText(QString::number(area.end, 16).toUpper());
    Named<QLineEdit>(d, "edStep")->setText("1");
    Named<QRadioButton>(d, "rdbHex")->setChecked(true);
    Named<QLineEdit>(d, "edInitFile")->setText(QString::fromStdString(file.string()));
    Named<QPushButton>(d, "BtnOK")->click();
    if (d.isVisible()) d.reject();
  });
  w.MenuItem("menuAutoINC")->trigger();
  ASSERT_EQ(answer->answered(), 1);
}

// The dialog's other page with the sample plug-in chosen; false when it is not listed.
bool ChooseSample(TfrmAutoInc& d) {
  auto* algorithm = Named<QComboBox>(d, "cmbAlgoSelect");
  algorithm->setCurrentIndex(1);
  emit algorithm->activated(1);
  auto* plugins = Named<QComboBox>(d, "cmbUserAlgo");
  const int at = plugins->findText("ASCII serial number[AsciiSerial.so]");
  if (at < 0) return false;
  plugins->setCurrentIndex(at);
  emit plugins->activated(at);
  return true;
}

// The Serial Numbers dialog with the sample plug-in chosen and OK pressed.
void NumberBySample(TfrmMain& w) {
  bool listed = false;
  auto answer = ModalAnswer::For<TfrmAutoInc>([&](TfrmAutoInc& d) {
    listed = ChooseSample(d);
    if (listed) Named<QPushButton>(d, "BtnOK")->click();
    if (d.isVisible()) d.reject();
  });
  w.MenuItem("menuAutoINC")->trigger();
  ASSERT_EQ(answer->answered(), 1);
  ASSERT_TRUE(listed) << "the sample plug-in is not listed";
}

// A chip programmed: what the window showed at the numbers as the run began, what the buffer held
// in the programmed stretch, and what the chip holds there.
struct Given {
  bool passed = false;
  std::string line;
  std::vector<std::string> lines;  // the status line's, the last one above
  Bytes shown, written, chip;
};

// The end address a person types to program or read only the code zone's first stretch of a large
// chip (the rest takes long and proves nothing more); nullopt: the whole zone (an LPC900 compares
// its sectors whole by their CRCs, a P89V5 its zone).
std::optional<QString> StretchEnd(TfrmMain& w) {
  const tgZoneInfo& z = w.pBasicInfo()->Zone[0];
  const ChipFamily family = w.pBasicInfo()->Rules.family;
  if (testing::HexView(w).GetZoneSizes(0) <= 0x8000 || family == ChipFamily::Lpc900 || family == ChipFamily::P89v5)
    return std::nullopt;
  const auto last = static_cast<std::uint32_t>(z.Begin) + (z.WordMode ? 0x7FF : 0xFFF);
  return QString("%1").arg(last, 8, 16, QChar('0')).toUpper();
}

// Program through the program dialog on a fresh chip with the serial-number box ticked.
Given ProgramNumbered(ReadDialogRig& r, const Area& area) {
  Given g;
  TfrmMain& w = r.main();
  r.SeatFreshChip();
  const tgZoneInfo& z = w.pBasicInfo()->Zone[0];
  const std::optional<QString> end = StretchEnd(w);
  const std::uint32_t last = end ? end->toUInt(nullptr, 16) : static_cast<std::uint32_t>(z.End);
  const std::uint32_t bytes = (last - static_cast<std::uint32_t>(z.Begin) + 1) * (z.WordMode ? 2 : 1);
  EXPECT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    if (!ui.ckbINC->isChecked()) ui.ckbINC->click();
    EXPECT_TRUE(ui.ckbINC->isChecked());
    if (end) ui.edEndAdr->setText(*end);
    g.shown = Shown(w, area.offset, area.length);
    g.written = Shown(w, 0, bytes);
    ui.BtnProgram->click();
    g.line = testing::LastLine(d);
    g.lines = testing::Lines(*ui.HintBar1);
    g.passed = g.line.starts_with(CategoryLine(kCategorySuccess, Msg(S_Time)));
    ui.BtnCancel->click();
  }));
  g.chip = testing::ChipZone(r, 0, 0, bytes);
  return g;
}

// Read through the dialog the chip's Read opens: the read dialog, or an LPC900's own.
void ReadLastChip(ReadDialogRig& r) {
  if (!IsLpc900Chip(*r.main().pBasicInfo())) {
    const std::optional<QString> end = StretchEnd(r.main());
    EXPECT_TRUE(r.WithReadDialog(kTagRead, [&](TfrmRead& d) {
      if (end) Named<QLineEdit>(d, "edEndAdr")->setText(*end);
      Named<QPushButton>(d, "BtnRead")->click();
      EXPECT_TRUE(testing::Succeeded(testing::Lines(*Named<THintBar>(d, "HintBar1"))));
      Named<QPushButton>(d, "Button2")->click();
    }));
    return;
  }
  auto read = ModalAnswer::For<TfrmRead900>([](TfrmRead900& d) {
    Named<QPushButton>(d, "BtnRead")->click();
    Named<QPushButton>(d, "BtnCancel")->click();
  });
  Named<QToolButton>(r.main(), "BtnRead")->click();
  EXPECT_EQ(read->answered(), 1);
}

// --- built-in numbers ----------------------------------------------------------------------------

class CatalogueSerial : public ::testing::TestWithParam<SerialChip> {};

TEST_P(CatalogueSerial, BuiltInNumbersAreNeverGivenTwice) {
  const SerialChip& c = GetParam();
  if (*c.noNumbers) GTEST_SKIP() << c.noNumbers;
  ReadDialogRig r(testing::MatchingSocket());
  // A question no step expects is answered the cautious way, and the step says it was asked.
  r.rig.prompt.defaultAnswer = PromptAnswer::Cancel;
  TfrmMain& w = r.rig.Start();
  ASSERT_NO_FATAL_FAILURE(ChooseInBrowser(w, c.maker, c.chip));
  const fs::path dir = testing::FreshTestFolder(std::string("serial-") + testing::ChipTestName(c.chip));
  const fs::path design = dir / (std::string("design") + c.type.extension), zoneFile = dir / "zone.bin";
  const fs::path serial = dir / "serial.bin";
  std::mt19937 random(testing::ChipSeed(c.chip));
  ASSERT_NO_FATAL_FAILURE(testing::FillBuffer(w, c.picks, random));
  testing::SaveThroughTheWindow(r.rig, c.type, design);
  ASSERT_NO_FATAL_FAILURE(testing::ChooseFileFor([&] { w.Editing().ZoneButton(0, 0); }, zoneFile));
  // The window of the session under way.
  auto W = [&]() -> TfrmMain& { return r.main(); };
  auto open = [&] { testing::LoadAsShown([&] { W().MenuItem("menuOpenFile")->trigger(); }, design); };
  ASSERT_NO_FATAL_FAILURE(open());
  Asked(r);

  const Area area = AreaOf(w);
  ASSERT_NO_FATAL_FAILURE(NumberBuiltIn(w, area, serial));
  EXPECT_EQ(Asked(r), std::vector<std::string>{}) << "a new initial-value file";
  ASSERT_EQ(SerialNumberSourceOf(w.State().SnSettings), SerialNumberSource::BuiltIn);

  std::set<Bytes> given;
  auto program = [&](const std::string& step) {
    SCOPED_TRACE(step);
    const Given g = ProgramNumbered(r, area);
    EXPECT_TRUE(g.passed) << g.line;
    EXPECT_EQ(testing::FirstDifference(g.chip, g.written), "") << "the chip holds what the window showed";
    EXPECT_TRUE(given.insert(g.shown).second) << "number " << SnNumberText(W().State().SnSettings.Inc, g.shown)
                                              << " given twice";
    EXPECT_NE(Shown(W(), area.offset, area.length), g.shown) << "the next chip's number";
    EXPECT_EQ(Asked(r), std::vector<std::string>{});
  };
  program("the first chip");

  // Each command that writes the number's area, then the next chip. The buffer a Program left
  // read-only is made editable when a command asks.
  const std::string editable = FirstLine(Msg(S_BuffLockedHint));
  struct Command {
    const char* name;
    std::function<void()> run;
    std::vector<std::string> asked;
  } commands[] = {
      {"Reload", [&] { W().MenuItem("menuReLoad")->trigger(); }, {LoadReported(design)}},
      {"Open again", open, {LoadReported(design)}},
      {"the zone's own load",
       [&] { testing::LoadAsShown([&] { W().Editing().ZoneButton(0, 1); }, zoneFile); }, {LoadReported(zoneFile)}},
      {"Read of the last chip", [&] { ReadLastChip(r); }, {editable}},
      {"Fill buffer",
       [&] {
         auto fill = ModalAnswer::For<TfrmFillData>([](TfrmFillData& d) {
           Named<QLineEdit>(d, "edData")->setText("5A");
           Named<QPushButton>(d, "BtnOK")->click();
         });
         W().MenuItem("menuFillBuff")->trigger();
         EXPECT_EQ(fill->answered(), 1);
       },
       {editable}},
      {"a pattern fill", [&] { W().MenuItem("N9")->trigger(); }, {editable}},
      {"Clear All Buffers", [&] { W().MenuItem("menuClearBuff")->trigger(); }, {editable}},
  };
  for (Command& command : commands) {
    SCOPED_TRACE(command.name);
    if (command.name == std::string("Read of the last chip") && *c.noRead) continue;
    // An LPC900's read takes its configuration and data EEPROM, which the buffer's locks refuse.
    if (command.name == std::string("Read of the last chip") && IsLpc900Chip(*W().pBasicInfo())) command.asked.clear();
    const Bytes next = Shown(w, area.offset, area.length);
    r.rig.prompt.answers.assign(command.asked.size(), PromptAnswer::Yes);
    command.run();
    EXPECT_EQ(FirstLines(Asked(r)), command.asked);
    EXPECT_EQ(Shown(w, area.offset, area.length), next) << "the next number stays in its area";
    if (*c.configAgain && command.name == std::string("Clear All Buffers")) {
      ASSERT_NO_FATAL_FAILURE(testing::FillConfiguration(w, c.picks, random));
    }
    program(std::string("after ") + command.name);
  }

  // A second session: the same design, the same initial-value file.
  r.rig.Stop();
  std::optional<testing::ModalWatch> notices(std::in_place);  // a notice the start shows, read and closed
  TfrmMain& again = r.rig.Start();
  notices.reset();
  ASSERT_EQ(again.pBasicInfo()->ChipName, c.chip);
  ASSERT_NO_FATAL_FAILURE(open());
  if (*c.configAgain) {
    ASSERT_NO_FATAL_FAILURE(testing::FillConfiguration(again, c.picks, random));
  }
  Asked(r);
  Bytes kept(area.length);
  ASSERT_TRUE(ReadFileHead(serial, kept.size(), kept.data()));
  r.rig.prompt.answers = {PromptAnswer::Yes};
  ASSERT_NO_FATAL_FAILURE(NumberBuiltIn(again, area, serial));
  const std::vector<std::string> asked = Asked(r);
  ASSERT_EQ(asked.size(), 1u) << "the file's number against the design's";
  EXPECT_NE(asked[0].find(SnNumberText(again.State().SnSettings.Inc, kept)), std::string::npos) << asked[0];
  EXPECT_EQ(Shown(again, area.offset, area.length), kept) << "the number the file carries";
  program("a second session");
}

// --- the sample plug-in --------------------------------------------------------------------------

// What the sample writes for a chip: eight digits and their sum, from the zone's 17th address.
Bytes SampleNumber(TfrmMain& w) { return Shown(w, AreaOf(w).offset, 10); }

TEST_P(CatalogueSerial, TheSamplePluginGivesEachChipItsOwnNumberFromEveryDialog) {
  const SerialChip& c = GetParam();
  if (*c.noNumbers) GTEST_SKIP() << c.noNumbers;
  if (*c.noSample) GTEST_SKIP() << c.noSample;
  // The sample keeps its counter beside itself: a copy of the test's own.
  const testing::OwnProgramFolder folder({"SerialNumber"});
  ReadDialogRig r(testing::MatchingSocket());
  r.rig.prompt.defaultAnswer = PromptAnswer::Cancel;
  TfrmMain& w = r.rig.Start();
  ASSERT_NO_FATAL_FAILURE(ChooseInBrowser(w, c.maker, c.chip));
  std::mt19937 random(testing::ChipSeed(c.chip));
  ASSERT_NO_FATAL_FAILURE(testing::FillBuffer(w, c.picks, random));
  Asked(r);
  // Made for no chip in particular: both warnings, then it is taken.
  const std::vector<std::string> warnings = {Msg(S_SN_EroDevice), Msg(S_SN_EroManufactory)};
  r.rig.prompt.answers = {PromptAnswer::Ok, PromptAnswer::Ok};
  ASSERT_NO_FATAL_FAILURE(NumberBySample(w));
  EXPECT_EQ(Asked(r), warnings);
  ASSERT_EQ(SerialNumberSourceOf(w.State().SnSettings), SerialNumberSource::Plugin);

  const Area area = AreaOf(w);
  std::set<Bytes> given;
  // The chip holds the number the window shows after the run (the plug-in writes it first), and
  // the window's line names it: the digits, then their sum; in a word zone, where the sample's
  // bytes do not fill its ranges as it marks them, byte by byte.
  std::vector<std::string> said;
  auto check = [&](const std::string& how) {
    SCOPED_TRACE(how);
    const Bytes shown = SampleNumber(w);
    EXPECT_EQ(testing::ChipZone(r, 0, area.offset, 10), shown);
    EXPECT_TRUE(given.insert(shown).second) << std::string(shown.begin(), shown.begin() + 8) << " given twice";
    EXPECT_EQ(Asked(r), std::vector<std::string>{});
    std::string bytes;
    for (std::size_t i = 0; i < shown.size(); ++i) bytes += (i ? " " : "") + HexUpper(shown[i], 2);
    const std::string named =
        Txt(T_SnChipGot, {w.pBasicInfo()->Zone[0].WordMode ? bytes
                                                            : "\"" + std::string(shown.begin(), shown.begin() + 8) + "\" " +
                                                                  HexUpper(shown[8], 2) + " " + HexUpper(shown[9], 2)});
    EXPECT_TRUE(std::any_of(said.begin(), said.end(), [&](const std::string& l) { return l.ends_with(named); }))
        << named << " in " << ::testing::PrintToString(said);
  };
  auto logOf = [](QDialog& d) {
    std::vector<std::string> texts;
    const LineMemoModel& lines = Named<TLineMemo>(d, "LineMemo")->Lines();
    for (std::size_t i = 0; i < lines.Count(); ++i) texts.push_back(lines.At(i).text);
    return texts;
  };
  Given g = ProgramNumbered(r, area);
  ASSERT_TRUE(g.passed);
  said = g.lines;
  check("the program dialog");

  // The batch wizard and One Touch, where the chip offers them.
  if (Named<QToolButton>(w, "BtnBatch")->isEnabled()) {
    r.SeatFreshChip();
    const std::optional<QString> end = StretchEnd(w);
    auto guide = ModalAnswer::For<TfrmProgramGuide>([&](TfrmProgramGuide& d) {
      if (end) Named<QLineEdit>(d, "edEndAdr")->setText(*end);
      for (int i = 0; i < 3; ++i) Named<QPushButton>(d, "BtnNext")->click();
      EXPECT_TRUE(Named<QCheckBox>(d, "ckbINC")->isChecked()) << "ticked by the serial-number dialog";
      Named<QPushButton>(d, "BtnNext")->click();
      CGuideRun& m = *d.Machine();
      EXPECT_TRUE(testing::RunUntil([&] { return m.Succeeded() == 1 && m.WaitingForRemoval; }));
      said = logOf(d);
      Named<QPushButton>(d, "BtnNext")->click();
      Named<QPushButton>(d, "BtnClose")->click();
    });
    Named<QToolButton>(w, "BtnBatch")->click();
    ASSERT_EQ(guide->answered(), 1);
    check("the batch wizard");
  }

  if (Named<QToolButton>(w, "BtnOneTouch")->isEnabled()) {
    r.SeatFreshChip();
    auto oneTouch = ModalAnswer::For<TfrmOneTouch>([&](TfrmOneTouch& d) {
      auto* box = Named<QCheckBox>(d, "ckbINC");
      if (!box->isChecked()) box->click();
      Named<QPushButton>(d, "BtnRun")->click();
      said = logOf(d);
      Named<QPushButton>(d, "BtnClose")->click();
    });
    Named<QToolButton>(w, "BtnOneTouch")->click();
    ASSERT_EQ(oneTouch->answered(), 1);
    check("One Touch");
  }

  // The chip chosen again switches the numbers off; chosen again, the plug-in goes on counting.
  ASSERT_NO_FATAL_FAILURE(ChooseInBrowser(w, c.maker, c.chip));
  Asked(r);
  r.rig.prompt.answers = {PromptAnswer::Ok, PromptAnswer::Ok};
  ASSERT_NO_FATAL_FAILURE(NumberBySample(w));
  EXPECT_EQ(Asked(r), warnings);
  g = ProgramNumbered(r, area);
  ASSERT_TRUE(g.passed);
  said = g.lines;
  check("the program dialog after the chip was chosen again");
}

void PrintTo(const SerialChip& c, std::ostream* out) { *out << c.chip; }

// A plug-in made for no chip in particular is taken only once the user has read the warnings:
// backed out of either, the dialog stays open, and its Cancel leaves the numbers as they were.
TEST(SerialNumbersDialog, APluginBackedOutOfAtItsWarningChangesNothing) {
  for (const std::vector<PromptAnswer>& answers :
       {std::vector<PromptAnswer>{PromptAnswer::Cancel}, std::vector<PromptAnswer>{PromptAnswer::Ok, PromptAnswer::Cancel}}) {
    SCOPED_TRACE(answers.size());
    const testing::OwnProgramFolder folder({"SerialNumber"});
    ReadDialogRig r(testing::MatchingSocket());
    r.rig.prompt.defaultAnswer = PromptAnswer::Cancel;
    TfrmMain& w = r.rig.Start();
    ASSERT_NO_FATAL_FAILURE(ChooseInBrowser(w, "INFINEON", "XC888"));
    Asked(r);
    r.rig.prompt.answers.assign(answers.begin(), answers.end());
    bool stayed = false;
    auto answer = ModalAnswer::For<TfrmAutoInc>([&](TfrmAutoInc& d) {
      EXPECT_TRUE(ChooseSample(d));
      Named<QPushButton>(d, "BtnOK")->click();
      stayed = d.isVisible();
      Named<QPushButton>(d, "BtnClose")->click();
    });
    w.MenuItem("menuAutoINC")->trigger();
    ASSERT_EQ(answer->answered(), 1);
    const std::vector<std::string> warnings = {Msg(S_SN_EroDevice), Msg(S_SN_EroManufactory)};
    EXPECT_EQ(Asked(r), std::vector<std::string>(warnings.begin(), warnings.begin() + static_cast<long>(answers.size())));
    EXPECT_TRUE(stayed) << "the dialog stays open";
    EXPECT_EQ(SerialNumberSourceOf(w.State().SnSettings), SerialNumberSource::Off);
    EXPECT_TRUE(testing::HexView(w).Buffer().GetSolidSections().empty()) << "no range marked";
    EXPECT_TRUE(w.Workspace().snPlugins.LoadedPath().empty()) << "no plug-in in use";
  }
}

// --- the initial-value file through a kill, a full disk and a cut file --------------------------

// An AT24C02 chosen in the browser with a design in the buffer, built-in numbers on with no file
// of the user's, saved as a project: the project's own file keeps the number.
struct NumberedProject {
  ReadDialogRig r{testing::MatchingSocket()};
  fs::path dir = testing::FreshTestFolder("numbered");
  fs::path project = dir / "line7.opj";
  fs::path file = dir / "line7_sn0.oda";
  Area area;

  void Start() {
    r.rig.prompt.defaultAnswer = PromptAnswer::Cancel;
    TfrmMain& w = r.rig.Start();
    ASSERT_NO_FATAL_FAILURE(ChooseInBrowser(w, "ATMEL", "AT24C02"));
    std::mt19937 random(7);
    ASSERT_NO_FATAL_FAILURE(testing::FillBuffer(w, {}, random));
    area = AreaOf(w);
    ASSERT_NO_FATAL_FAILURE(NumberBuiltIn(w, area, {}));
    w.Projects().ChooseSavePath = [this] { return std::optional<std::string>(project.string()); };
    auto secret = ModalAnswer::For<TfrmSecret>([](TfrmSecret& d) { Named<QPushButton>(d, "BtnSet")->click(); });
    w.MenuItem("menuSaveProjectAs")->trigger();
    ASSERT_EQ(secret->answered(), 1);
    ASSERT_EQ(w.State().SnSettings.InitFile, file.string());
    Asked(r);
  }
  // Closed and started again; the project opened as a person opens it.
  void Reopen(const std::vector<PromptAnswer>& answers = {}) {
    r.rig.Stop();
    TfrmMain& w = r.rig.Start();
    Asked(r);
    r.rig.prompt.answers.assign(answers.begin(), answers.end());
    w.Projects().ChooseOpenPath = [this] { return std::optional<std::string>(project.string()); };
    w.MenuItem("menuOpenProject")->trigger();
    ASSERT_TRUE(w.State().ProjectState.ProjectOpen);
  }
  Bytes OnDisk() {
    Bytes b(area.length);
    EXPECT_TRUE(ReadFileHead(file, b.size(), b.data()));
    return b;
  }
  Bytes ChipNumber() { return testing::ChipZone(r, 0, area.offset, area.length); }
};

// The number after a chip's reaches the disk before the chip is written, so a kill at any moment
// of the run leaves a file that never gives the chip's number again; a chip that fails once written
// keeps its number to itself, and the next session goes on after it.
TEST(SerialNumbersOnDisk, AKilledOrFailedRunNeverGivesTheChipsNumberAgain) {
  NumberedProject p;
  ASSERT_NO_FATAL_FAILURE(p.Start());
  const Bytes blank(p.area.length, 0xFF);
  std::vector<Bytes> chipAtFlush;
  // Armed, the chip's run fails at its fourth block (of 8 bytes) once its number is kept: past the
  // third one, which holds the number.
  bool failNext = false;
  SetFileSyncObserverForTesting([&](const fs::path& flushed) {
    if (flushed.filename().string().find("line7_sn0") == std::string::npos) return;
    chipAtFlush.push_back(p.ChipNumber());
    if (std::exchange(failNext, false)) p.r.unit().ArmFaults([](sim::Faults& f) { f.blockFailure = {4, -1}; });
  });
  struct Restore {
    ~Restore() { SetFileSyncObserverForTesting(nullptr); }
  } restore;
  const Given first = ProgramNumbered(p.r, p.area);
  ASSERT_TRUE(first.passed) << first.line;
  ASSERT_FALSE(chipAtFlush.empty()) << "the next number was saved";
  for (const Bytes& chip : chipAtFlush) EXPECT_EQ(chip, blank) << "saved before the chip got its number";
  EXPECT_EQ(p.OnDisk(), Shown(p.r.main(), p.area.offset, p.area.length));

  // The second chip fails after its bytes went in.
  failNext = true;
  const Given second = ProgramNumbered(p.r, p.area);
  p.r.unit().ArmFaults([](sim::Faults& f) { f.blockFailure = {}; });
  ASSERT_FALSE(second.passed);
  ASSERT_EQ(p.ChipNumber(), second.shown) << "the failed chip holds its number";
  EXPECT_NE(Shown(p.r.main(), p.area.offset, p.area.length), second.shown) << "the next chip gets another";

  // Killed there: nothing but the disk is left. The next session's chip gets a third number.
  ASSERT_NO_FATAL_FAILURE(p.Reopen());
  EXPECT_EQ(Asked(p.r), std::vector<std::string>{Msg(S_SN_ConfirmSNValid)});
  const Given third = ProgramNumbered(p.r, p.area);
  ASSERT_TRUE(third.passed) << third.line;
  EXPECT_NE(third.shown, first.shown);
  EXPECT_NE(third.shown, second.shown) << "the failed chip's number given again";
}

// A disk that takes no more (or a folder that cannot be written): the chip is not written, and
// the line names the file and the cause.
TEST(SerialNumbersOnDisk, AFullDiskStopsTheChipBeforeItIsWrittenAndSaysWhy) {
  NumberedProject p;
  ASSERT_NO_FATAL_FAILURE(p.Start());
  ASSERT_TRUE(ProgramNumbered(p.r, p.area).passed);
  const Bytes next = Shown(p.r.main(), p.area.offset, p.area.length);
  Given refused;
  {
    const testing::FullDisk disk(1);
    refused = ProgramNumbered(p.r, p.area);
  }
  EXPECT_FALSE(refused.passed);
  EXPECT_TRUE(refused.line.starts_with(testing::ErrorLineStart(ec::SnBeforeProgram))) << refused.line;
  EXPECT_NE(refused.line.find(p.file.string()), std::string::npos) << refused.line;
  EXPECT_NE(refused.line.find(SystemReason(EFBIG)), std::string::npos) << refused.line;
  EXPECT_EQ(p.ChipNumber(), Bytes(p.area.length, 0xFF)) << "nothing written";
  EXPECT_EQ(Shown(p.r.main(), p.area.offset, p.area.length), next) << "the number waits for the next chip";
  const Given after = ProgramNumbered(p.r, p.area);
  EXPECT_TRUE(after.passed) << after.line;
  EXPECT_EQ(after.shown, next);
}

// An initial-value file cut short: the project's own number (of its last save) would give every
// number since again. Asked, a person refuses: no chip is numbered until the file is mended.
TEST(SerialNumbersOnDisk, ACutFileNumbersNoChipUntilItIsMended) {
  NumberedProject p;
  ASSERT_NO_FATAL_FAILURE(p.Start());
  const Given first = ProgramNumbered(p.r, p.area);
  ASSERT_TRUE(first.passed) << first.line;
  const Bytes next = p.OnDisk();
  fs::resize_file(p.file, 1);

  ASSERT_NO_FATAL_FAILURE(p.Reopen({PromptAnswer::No}));
  const std::vector<std::string> asked = Asked(p.r);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_NE(asked[0].find(p.file.string() + " holds 1 bytes; the serial-number area needs 2"), std::string::npos) << asked[0];
  EXPECT_EQ(asked[1], Msg(S_SN_ConfirmSNValid));
  const Given refused = ProgramNumbered(p.r, p.area);
  EXPECT_TRUE(refused.line.starts_with(testing::ErrorLineStart(ec::SnBeforeProgram))) << refused.line;
  EXPECT_NE(refused.line.find(p.file.string()), std::string::npos) << refused.line;
  EXPECT_EQ(p.ChipNumber(), Bytes(p.area.length, 0xFF));

  // Mended (the number written back as it was): the numbers go on from it.
  ASSERT_TRUE(WriteFileAtomically(p.file, next.data(), next.size()));
  const Given mended = ProgramNumbered(p.r, p.area);
  EXPECT_TRUE(mended.passed) << mended.line;
  EXPECT_EQ(p.ChipNumber(), next);
}


// Numbering whose file can no longer be kept (its project's folder removed after Save Project) is
// refused before the run's first step that changes the chip: the chip keeps what it held.
TEST(SerialNumbersOnDisk, AFileThatCannotBeKeptStopsTheRunBeforeTheChipIsErased) {
  ReadDialogRig r{testing::MatchingSocket()};
  const fs::path lot = testing::FreshTestFolder("gone") / "lot";
  fs::create_directories(lot);
  r.rig.prompt.defaultAnswer = PromptAnswer::Cancel;
  TfrmMain& w = r.rig.Start();
  ASSERT_NO_FATAL_FAILURE(ChooseInBrowser(w, "ATMEL", "AT89S52"));
  ASSERT_TRUE(ListHasOperation(w.State().OperationList, opErase)) << "a run that erases first";
  std::mt19937 random(11);
  ASSERT_NO_FATAL_FAILURE(testing::FillBuffer(w, {}, random));
  const Area area = AreaOf(w);
  ASSERT_NO_FATAL_FAILURE(NumberBuiltIn(w, area, {}));
  w.Projects().ChooseSavePath = [&] { return std::optional<std::string>((lot / "p.opj").string()); };
  auto secret = ModalAnswer::For<TfrmSecret>([](TfrmSecret& d) { Named<QPushButton>(d, "BtnSet")->click(); });
  w.MenuItem("menuSaveProjectAs")->trigger();
  ASSERT_EQ(secret->answered(), 1);
  const Given first = ProgramNumbered(r, area);
  ASSERT_TRUE(first.passed) << first.line;
  Asked(r);

  fs::remove_all(lot);
  std::string line;
  EXPECT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    EXPECT_TRUE(ui.ckbINC->isChecked());
    ui.BtnProgram->click();
    line = testing::LastLine(d);
    ui.BtnCancel->click();
  }));
  EXPECT_TRUE(line.starts_with(testing::ErrorLineStart(ec::SnBeforeProgram))) << line;
  EXPECT_NE(line.find((lot / "p_sn0.oda").string()), std::string::npos) << line;
  EXPECT_EQ(testing::FirstDifference(testing::ChipZone(r, 0, 0, static_cast<std::uint32_t>(first.chip.size())), first.chip), "")
      << "the chip was changed";
}

// --- numbering through projects, its end, a new chip, One Touch and a range -------------------

Bytes FileHead(const fs::path& file, std::size_t length) {
  Bytes b(length);
  EXPECT_TRUE(ReadFileHead(file, b.size(), b.data())) << file;
  return b;
}

// An AT24C02 chosen in the browser, its design (the same in every session) saved through the
// window and open, built-in numbers set on it with the file typed in the Serial Numbers dialog.
struct NumberedRun {
  ReadDialogRig r{testing::MatchingSocket()};
  fs::path dir = testing::FreshTestFolder("numbered-run");
  fs::path design = dir / "design.hex";
  Area area;
  std::set<Bytes> given;

  TfrmMain& W() { return r.main(); }
  // A session: the chip chosen, the design typed and saved, or opened when it is there.
  void Session() {
    r.rig.prompt.defaultAnswer = PromptAnswer::Cancel;
    TfrmMain& w = r.rig.Start();
    ASSERT_NO_FATAL_FAILURE(ChooseInBrowser(w, "ATMEL", "AT24C02"));
    if (!fs::exists(design)) {
      std::mt19937 random(7);
      ASSERT_NO_FATAL_FAILURE(testing::FillBuffer(w, {}, random));
      testing::SaveThroughTheWindow(r.rig, {".hex"}, design);
    }
    testing::LoadAsShown([&] { w.MenuItem("menuOpenFile")->trigger(); }, design);
    area = AreaOf(w);
    Asked(r);
  }
  // The Serial Numbers dialog with the file; answers to the questions it asks.
  std::vector<std::string> Number(const fs::path& file, const std::vector<PromptAnswer>& answers = {}) {
    r.rig.prompt.answers.assign(answers.begin(), answers.end());
    NumberBuiltIn(W(), area, file);
    return Asked(r);
  }
  // Program with the box ticked: the chip holds what the window showed, a number no chip got.
  Given Program(const std::string& step, std::set<Bytes>* seen = nullptr) {
    SCOPED_TRACE(step);
    const Given g = ProgramNumbered(r, area);
    EXPECT_TRUE(g.passed) << g.line;
    EXPECT_EQ(testing::FirstDifference(g.chip, g.written), "") << "the chip holds what the window showed";
    EXPECT_TRUE((seen ? *seen : given).insert(g.shown).second)
        << "number " << SnNumberText(W().State().SnSettings.Inc, g.shown) << " given twice";
    EXPECT_EQ(Asked(r), std::vector<std::string>{});
    return g;
  }
  Bytes Next() { return Shown(W(), area.offset, area.length); }
  // Save Project As, or Save Project (which asks where only the first time).
  void SaveProject(const char* command, const fs::path& project) {
    const bool asks = command == std::string("menuSaveProjectAs") || W().State().ProjectState.ProjectPath.empty();
    W().Projects().ChooseSavePath = [project] { return std::optional<std::string>(project.string()); };
    auto secret = ModalAnswer::For<TfrmSecret>([](TfrmSecret& d) { Named<QPushButton>(d, "BtnSet")->click(); });
    W().MenuItem(command)->trigger();
    ASSERT_EQ(secret->answered(), asks ? 1 : 0);
    ASSERT_EQ(W().State().ProjectState.ProjectName, project.string());
  }
  void OpenProject(const fs::path& project) {
    W().Projects().ChooseOpenPath = [project] { return std::optional<std::string>(project.string()); };
    W().MenuItem("menuOpenProject")->trigger();
    ASSERT_TRUE(W().State().ProjectState.ProjectOpen);
    Asked(r);
  }
};

// The number as the area counts it (its first byte lowest).
std::uint64_t NumberOf(const Bytes& b) {
  std::uint64_t n = 0;
  for (std::size_t i = b.size(); i-- > 0;) n = n << 8 | b[i];
  return n;
}

// A project saved in the middle of a numbered run numbers from the file the user named, and so
// does one saved from it with Save Project As: one number kept in one place. Later sessions take
// turns between that file and the two projects, in either order, three of them and four: no
// number is given twice and the file never goes down.
TEST(SerialNumbersAcrossSessions, SessionsTakingTurnsBetweenTheFileAndTheProjectsGiveNoNumberTwice) {
  enum class From { File, First, Second };
  const std::vector<From> orders[] = {{From::First, From::File}, {From::File, From::Second, From::First}};
  for (const std::vector<From>& order : orders) {
    SCOPED_TRACE(order.size() + 1);
    NumberedRun n;
    ASSERT_NO_FATAL_FAILURE(n.Session());
    const fs::path serial = n.dir / "serial.bin", first = n.dir / "sn1.opj", second = n.dir / "sn2.opj";
    EXPECT_EQ(n.Number(serial), std::vector<std::string>{});
    n.Program("chip 1");
    n.Program("chip 2");
    ASSERT_NO_FATAL_FAILURE(n.SaveProject("menuSaveProjectX", first));
    EXPECT_EQ(Asked(n.r), std::vector<std::string>{});
    EXPECT_EQ(n.W().State().SnSettings.InitFile, serial.string()) << "the file the user named";
    n.Program("chip 3, the first project open");
    ASSERT_NO_FATAL_FAILURE(n.SaveProject("menuSaveProjectAs", second));
    EXPECT_EQ(n.W().State().SnSettings.InitFile, serial.string());
    n.Program("chip 4, the second project open");
    EXPECT_FALSE(fs::exists(ProjectSnFile(first))) << "no second place for the number";
    std::uint64_t kept = NumberOf(FileHead(serial, n.area.length));
    EXPECT_EQ(kept, NumberOf(n.Next()));

    for (const From from : order) {
      SCOPED_TRACE(static_cast<int>(from));
      n.r.rig.Stop();
      ASSERT_NO_FATAL_FAILURE(n.Session());
      if (from == From::File) {
        const std::vector<std::string> asked = n.Number(serial, {PromptAnswer::Yes});
        ASSERT_EQ(asked.size(), 1u) << "the file's number against the design's";
        EXPECT_NE(asked[0].find(SnNumberText(n.W().State().SnSettings.Inc, FileHead(serial, n.area.length))),
                  std::string::npos);
      } else {
        ASSERT_NO_FATAL_FAILURE(n.OpenProject(from == From::First ? first : second));
        EXPECT_EQ(n.W().State().SnSettings.InitFile, serial.string());
      }
      n.Program("a later session's first chip");
      n.Program("its second chip");
      const std::uint64_t now = NumberOf(FileHead(serial, n.area.length));
      EXPECT_GT(now, kept) << "the file went down";
      kept = now;
    }
  }
}

// Another copy numbering from the same file moves it on while this window shows an older number:
// Save Project and Save Project As (from the file the user named, or from the project's own)
// keep the file where it is and give the window its number, so no chip gets a number twice.
TEST(SerialNumbersAcrossSessions, SavingAProjectNeverMovesTheFileBack) {
  struct Case {
    const char* what;
    bool named;            // numbering from a file the user named, else from the project's own
    const char* command;   // the save after the other copy's chips
  } cases[] = {{"the project's own file, Save Project", false, "menuSaveProjectX"},
               {"the project's own file, Save Project As", false, "menuSaveProjectAs"},
               {"the file named, Save Project", true, "menuSaveProjectX"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NumberedRun n;
    ASSERT_NO_FATAL_FAILURE(n.Session());
    const fs::path project = n.dir / "line.opj";
    EXPECT_EQ(n.Number(c.named ? n.dir / "serial.bin" : fs::path()), std::vector<std::string>{});
    ASSERT_NO_FATAL_FAILURE(n.SaveProject("menuSaveProjectAs", project));
    const fs::path file = n.W().State().SnSettings.InitFile;
    ASSERT_EQ(file, c.named ? n.dir / "serial.bin" : ProjectSnFile(project));
    n.Program("chip 1");
    // The other copy's chips: three numbers from the file, the file left past them.
    Bytes moved = FileHead(file, n.area.length);
    for (int chip = 0; chip < 3; ++chip) {
      EXPECT_TRUE(n.given.insert(moved).second);
      moved[0] = static_cast<std::uint8_t>(moved[0] + 1);
    }
    ASSERT_TRUE(WriteFileAtomically(file, moved.data(), moved.size()));
    const bool as = c.command == std::string("menuSaveProjectAs");
    ASSERT_NO_FATAL_FAILURE(n.SaveProject(c.command, as ? n.dir / "copy.opj" : project));
    EXPECT_EQ(Asked(n.r), std::vector<std::string>{});
    EXPECT_EQ(FileHead(file, n.area.length), moved) << "the file moved back";
    EXPECT_EQ(n.Next(), moved) << "the window shows the number its next chip gets";
    EXPECT_EQ(n.Program("chip 2").shown, moved);
  }
}

// The file a project names outside itself may be named by a project file from anyone: it is
// written only as numbering left it (there, of the area's length). Gone, or another kind of file,
// the user is asked; refused, no chip is numbered and the file is left as it is until it is
// mended; accepted, the file gets the buffer's number.
TEST(SerialNumbersAcrossSessions, AFileAProjectNamesIsWrittenOnlyAsNumberingLeftIt) {
  struct Case {
    const char* what;
    std::optional<std::string> content;  // nullopt: the file is gone
    PromptAnswer answer;
  } cases[] = {{"gone, refused", std::nullopt, PromptAnswer::No},
               {"another file, refused", std::string(100, 'x'), PromptAnswer::No},
               {"another file, accepted", std::string(100, 'x'), PromptAnswer::Yes}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NumberedRun n;
    ASSERT_NO_FATAL_FAILURE(n.Session());
    const fs::path serial = n.dir / "serial.bin", project = n.dir / "sn.opj";
    EXPECT_EQ(n.Number(serial), std::vector<std::string>{});
    n.Program("chip 1");
    ASSERT_NO_FATAL_FAILURE(n.SaveProject("menuSaveProjectAs", project));
    const Bytes next = n.Next();
    fs::remove(serial);
    if (c.content) std::ofstream(serial, std::ios::binary) << *c.content;

    n.r.rig.Stop();
    ASSERT_NO_FATAL_FAILURE(n.Session());
    n.r.rig.prompt.answers = {c.answer};
    n.W().Projects().ChooseOpenPath = [project] { return std::optional<std::string>(project.string()); };
    n.W().MenuItem("menuOpenProject")->trigger();
    const std::vector<std::string> asked = Asked(n.r);
    const std::string why = c.content ? Txt(T_SnSharedFileOdd, {serial.string(), "2"})
                                      : Txt(T_SnSharedFileMissing, {serial.string()});
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0], Txt(T_SnFileUnusableOnOpen, {why, SnNumberText(n.W().State().SnSettings.Inc, next)}));
    if (c.answer == PromptAnswer::Yes) {
      EXPECT_EQ(FileHead(serial, n.area.length), next);
      EXPECT_EQ(fs::file_size(serial), n.area.length);
      n.Program("chip 2");
      continue;
    }
    const Given refused = ProgramNumbered(n.r, n.area);
    EXPECT_TRUE(refused.line.starts_with(testing::ErrorLineStart(ec::SnBeforeProgram))) << refused.line;
    EXPECT_NE(refused.line.find(serial.string()), std::string::npos) << refused.line;
    EXPECT_EQ(fs::exists(serial), c.content.has_value());
    if (c.content) {
      EXPECT_EQ(fs::file_size(serial), c.content->size()) << "the file was written";
    }
    // Mended: the numbers go on from it.
    ASSERT_TRUE(WriteFileAtomically(serial, next.data(), next.size()));
    EXPECT_EQ(n.Program("chip 2, the file mended").shown, next);
  }
}

// A save of an initial-value file the user named, killed half-way, left its temporary beside it:
// the next turn at the file sweeps it, project or none.
TEST(SerialNumbersAcrossSessions, ATemporaryAKillLeftBesideANamedFileIsSwept) {
  NumberedRun n;
  ASSERT_NO_FATAL_FAILURE(n.Session());
  const fs::path file = n.dir / "serial.bin";
  fs::path left;
  const int fd = CreateTemporaryFor(file, &left);
  ASSERT_GE(fd, 0);
  ::close(fd);
  fs::last_write_time(left, fs::file_time_type::clock::now() - 2 * kStaleTemporaryAge);
  EXPECT_EQ(n.Number(file), std::vector<std::string>{});
  n.Program("chip 1");
  EXPECT_FALSE(fs::exists(left)) << left;
}

// Numbering ended (Clear Serial Numbers, or the sample plug-in chosen) and set again with the same
// file: the file's number is offered as in a new session, never written over unasked.
TEST(SerialNumbersAcrossSessions, NumberingSetAgainOffersTheFilesNumber) {
  const std::vector<std::string> warnings = {Msg(S_SN_EroDevice), Msg(S_SN_EroManufactory)};
  struct Case {
    const char* what;
    std::function<void(NumberedRun&)> end;
    std::vector<std::string> asked;
  } cases[] = {
      {"Clear Serial Numbers",
       [](NumberedRun& n) {
         auto reset = ModalAnswer::For<TfrmAutoInc>([](TfrmAutoInc& d) {
           Named<QPushButton>(d, "BtnResetNormal")->click();
           if (d.isVisible()) d.reject();
         });
         n.W().MenuItem("menuAutoINC")->trigger();
         EXPECT_EQ(reset->answered(), 1);
       },
       {Msg(S_SN_ClearSerialNumber)}},
      {"the sample plug-in",
       [](NumberedRun& n) {
         n.r.rig.prompt.answers = {PromptAnswer::Ok, PromptAnswer::Ok};
         NumberBySample(n.W());
       },
       warnings},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::OwnProgramFolder folder({"SerialNumber"});
    NumberedRun n;
    ASSERT_NO_FATAL_FAILURE(n.Session());
    const fs::path file = n.dir / "no.bin";
    const Bytes designs = n.Next();
    EXPECT_EQ(n.Number(file), std::vector<std::string>{});
    n.Program("chip 1");
    n.Program("chip 2");
    const Bytes next = FileHead(file, n.area.length);
    c.end(n);
    EXPECT_EQ(Asked(n.r), c.asked);
    // The design again, as Reload brings it.
    n.r.rig.prompt.answers = {PromptAnswer::Yes, PromptAnswer::Yes};
    n.W().MenuItem("menuReLoad")->trigger();
    n.r.rig.prompt.answers.clear();
    Asked(n.r);
    ASSERT_EQ(n.Next(), designs);

    const std::vector<std::string> asked = n.Number(file, {PromptAnswer::Yes});
    ASSERT_EQ(asked.size(), 1u) << "the file's number against the design's";
    EXPECT_NE(asked[0].find(SnNumberText(n.W().State().SnSettings.Inc, next)), std::string::npos) << asked[0];
    EXPECT_EQ(n.Program("chip 3").shown, next);
    n.Program("chip 4");
  }
}

// A chip chosen after a numbered run (another in the chip browser, or the same by Close All Files)
// starts as a first start gives it: its blank buffer, numbering off; Program writes it as shown.
TEST(SerialNumbersAcrossSessions, ANewChipAfterANumberedRunStartsBlank) {
  struct Case {
    const char* what;
    const char* chip;
    bool closeAll;
  } cases[] = {{"the chip browser", "AT27C010", false}, {"Close All Files", "AT24C02", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NumberedRun n;
    n.r.rig.prompt.defaultAnswer = PromptAnswer::Cancel;
    ASSERT_NO_FATAL_FAILURE(ChooseInBrowser(n.r.rig.Start(), "ATMEL", c.chip));
    const std::uint32_t size = testing::HexView(n.W()).GetZoneSizes(0);
    const Bytes blank = Shown(n.W(), 0, size);
    n.r.rig.Stop();
    ASSERT_NO_FATAL_FAILURE(n.Session());
    EXPECT_EQ(n.Number(n.dir / "serial.bin"), std::vector<std::string>{});
    n.Program("chip 1");
    n.Program("chip 2");

    if (c.closeAll)
      n.W().MenuItem("menuCloseFile")->trigger();
    else
      ASSERT_NO_FATAL_FAILURE(ChooseInBrowser(n.W(), "ATMEL", c.chip));
    Asked(n.r);
    EXPECT_EQ(SerialNumberSourceOf(n.W().State().SnSettings), SerialNumberSource::Off);
    EXPECT_EQ(testing::FirstDifference(Shown(n.W(), 0, size), blank), "") << "the chip's own blank buffer";
    n.r.SeatFreshChip();
    EXPECT_TRUE(n.r.WithProgramDialog([&](TfrmProgram& d) {
      const testing::ProgramControls ui(d);
      ui.BtnProgram->click();
      ui.BtnCancel->click();
    }));
    EXPECT_EQ(testing::FirstDifference(testing::ChipZone(n.r, 0, 0, size), blank), "");
  }
}

// While numbering is on, One Touch's serial-number box starts ticked, as the program dialog's and
// the batch wizard's do; a chip programmed with it unticked gets the area's number uncounted, and
// the log says so.
TEST(SerialNumbersAcrossSessions, OneTouchCountsTheNumberOrSaysItDidNot) {
  NumberedRun n;
  ASSERT_NO_FATAL_FAILURE(n.Session());
  const fs::path file = n.dir / "serial.bin";
  EXPECT_EQ(n.Number(file), std::vector<std::string>{});
  const Bytes first = n.Next();
  Bytes counted, uncounted, onDisk;
  std::vector<std::string> log;
  auto oneTouch = ModalAnswer::For<TfrmOneTouch>([&](TfrmOneTouch& d) {
    auto* box = Named<QCheckBox>(d, "ckbINC");
    EXPECT_TRUE(box->isChecked()) << "ticked while numbering is on";
    n.r.SeatFreshChip();
    Named<QPushButton>(d, "BtnRun")->click();
    counted = testing::ChipZone(n.r, 0, n.area.offset, n.area.length);
    onDisk = FileHead(file, n.area.length);
    box->click();
    n.r.SeatFreshChip();
    const std::size_t before = Named<TLineMemo>(d, "LineMemo")->Lines().Count();
    Named<QPushButton>(d, "BtnRun")->click();
    uncounted = testing::ChipZone(n.r, 0, n.area.offset, n.area.length);
    const LineMemoModel& lines = Named<TLineMemo>(d, "LineMemo")->Lines();
    for (std::size_t i = before; i < lines.Count(); ++i) log.push_back(lines.At(i).text);
    Named<QPushButton>(d, "BtnClose")->click();
  });
  Named<QToolButton>(n.W(), "BtnOneTouch")->click();
  ASSERT_EQ(oneTouch->answered(), 1);
  EXPECT_EQ(counted, first);
  EXPECT_EQ(uncounted, n.Next()) << "the area's number";
  EXPECT_NE(uncounted, first);
  EXPECT_TRUE(std::find(log.begin(), log.end(), Txt(T_SnNotCounted)) != log.end()) << ::testing::PrintToString(log);
  EXPECT_TRUE(std::find(log.begin(), log.end(), Msg(S_SN_OKINCDefaultAlgo)) == log.end());
  EXPECT_EQ(FileHead(file, n.area.length), onDisk) << "nothing counted";
}

// Another copy of the program numbering from the same file moves it on while this window still
// shows its number: as the run starts, the window shows the number the file gives, the chip gets
// it, and the run's line names it.
TEST(SerialNumbersAcrossSessions, ARunShowsTheNumberTheFileGivesAndNamesTheNumberTheChipGot) {
  NumberedRun n;
  ASSERT_NO_FATAL_FAILURE(n.Session());
  const fs::path file = n.dir / "serial.bin";
  EXPECT_EQ(n.Number(file), std::vector<std::string>{});
  n.Program("chip 1");
  const CZoneBuffer& buffer = testing::HexView(n.W()).Buffer();
  // The other copy's two chips took the file's number and the one after it.
  Bytes theirs = FileHead(file, n.area.length), chips = theirs;
  ASSERT_TRUE(buffer.NextNumberAfter(theirs));
  ASSERT_TRUE(buffer.NextNumberAfter(theirs));
  ASSERT_TRUE(WriteFileAtomically(file, theirs.data(), theirs.size()));
  ASSERT_NE(n.Next(), theirs);
  Bytes next = theirs;
  ASSERT_TRUE(buffer.NextNumberAfter(next));

  std::vector<Bytes> seen;  // the numbers on view, each once, at every turn of the message loop
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (const Bytes shown = n.Next(); seen.empty() || seen.back() != shown) seen.push_back(shown);
  });
  std::vector<std::string> lines;
  n.r.SeatFreshChip();
  EXPECT_TRUE(n.r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    if (!ui.ckbINC->isChecked()) ui.ckbINC->click();
    look.start(0);
    ui.BtnProgram->click();
    look.stop();
    lines = testing::Lines(*ui.HintBar1);
    ui.BtnCancel->click();
  }));
  EXPECT_EQ(testing::ChipZone(n.r, 0, n.area.offset, n.area.length), theirs);
  ASSERT_FALSE(seen.empty());
  const Bytes shownForTheChip = seen.back() == next && seen.size() >= 2 ? seen[seen.size() - 2] : seen.back();
  EXPECT_EQ(shownForTheChip, theirs) << "on view as the run began";
  const std::string named = Txt(T_SnChipGot, {SnNumberText(n.W().State().SnSettings.Inc, theirs)});
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.ends_with(named); }))
      << ::testing::PrintToString(lines);
  EXPECT_EQ(FileHead(file, n.area.length), next);
}

// A Program range that leaves out the number's area writes no number: none is used up, and the
// dialog says so instead of "Serial number incremented!".
TEST(SerialNumbersAcrossSessions, ARangeLeavingOutTheAreaCountsNoNumber) {
  NumberedRun n;
  ASSERT_NO_FATAL_FAILURE(n.Session());
  const fs::path file = n.dir / "serial.bin";
  EXPECT_EQ(n.Number(file), std::vector<std::string>{});
  const Bytes next = n.Next(), onDisk = FileHead(file, n.area.length);
  std::vector<std::string> lines;
  auto program = [&](const char* end) {
    n.r.SeatFreshChip();
    EXPECT_TRUE(n.r.WithProgramDialog([&](TfrmProgram& d) {
      const testing::ProgramControls ui(d);
      if (!ui.ckbINC->isChecked()) ui.ckbINC->click();
      ui.edEndAdr->setText(end);
      ui.BtnProgram->click();
      lines = testing::Lines(*Named<THintBar>(d, "HintBar1"));
      ui.BtnCancel->click();
    }));
    EXPECT_TRUE(testing::Succeeded(lines)) << ::testing::PrintToString(lines);
  };
  auto said = [&](const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  program("0000000F");
  EXPECT_FALSE(said(Msg(S_SN_OKINCDefaultAlgo))) << ::testing::PrintToString(lines);
  EXPECT_TRUE(said(Txt(T_SnAreaNotProgrammed))) << ::testing::PrintToString(lines);
  EXPECT_EQ(testing::ChipZone(n.r, 0, n.area.offset, n.area.length), Bytes(n.area.length, 0xFF));
  EXPECT_EQ(n.Next(), next);
  EXPECT_EQ(FileHead(file, n.area.length), onDisk);

  // The whole chip: the number nobody got.
  program("000000FF");
  EXPECT_TRUE(said(Msg(S_SN_OKINCDefaultAlgo))) << ::testing::PrintToString(lines);
  EXPECT_EQ(testing::ChipZone(n.r, 0, n.area.offset, n.area.length), next);
  EXPECT_NE(n.Next(), next);
}

// A number pasted into the area is the next number, as one typed there is.
TEST(SerialNumbersAcrossSessions, ANumberPastedIntoTheAreaIsTheNextNumber) {
  NumberedRun n;
  ASSERT_NO_FATAL_FAILURE(n.Session());
  EXPECT_EQ(n.Number(n.dir / "serial.bin"), std::vector<std::string>{});
  n.Program("chip 1");
  testing::HexView(n.W()).Buffer().SetSelectBlock(0, n.area.offset, 1);
  QGuiApplication::clipboard()->setText("0x55,0x66");
  n.r.rig.prompt.answers = {PromptAnswer::Yes};  // the buffer a Program left read-only made editable
  n.W().MenuItem("menuPaste")->trigger();
  n.r.rig.prompt.answers.clear();
  Asked(n.r);
  EXPECT_EQ(n.Next(), (Bytes{0x55, 0x66}));
  EXPECT_EQ(n.Program("the pasted number").shown, (Bytes{0x55, 0x66}));
  EXPECT_EQ(n.Next(), (Bytes{0x56, 0x66}));
}


INSTANTIATE_TEST_SUITE_P(Chips, CatalogueSerial, ::testing::ValuesIn(Catalogue()), testing::ChipRowName());

// The table is the catalogue: every chip the programmer's catalogue lists, and no other.
TEST(CatalogueSerialTable, ListsEveryChipOfTheCatalogue) {
  EXPECT_EQ(testing::TabledChips(Catalogue()), testing::DefaultCatalogueChips());
}

}  // namespace
}  // namespace fb
