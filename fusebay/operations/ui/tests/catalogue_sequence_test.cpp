// Every chip of the default catalogue through the main window, one command after another as a
// person gives them, the chip got as a person gets it and never selected by the test:
// - the chip through the chip browser after a first start (no settings file), or through the
//   browser and a second start that brings it back, in turn over the rows; AT27C010 also as a
//   first start's default chip and through EPROM detection's Select;
// - two designs saved in the chip's type; Open the first, Program, Open the second (into the
//   buffer Program left read-only), Program over the chip that holds the first;
// - a zone's own load (none on a fuse-map chip, which has no zone buttons), Clear All Buffers and
//   Reload, the opened file changed on disk (to the first design) and Reload again, Program: Reload
//   reads the file last opened as its Open read it, whatever the zone's own load read;
// - a project saved; every tool the chip offers that reaches the programmer, opened and closed
//   without acting; the buffer, the file's name, Reload, the program counter and the project as
//   they were; Program;
// - the project opened again, Clear All Buffers, Reload: the file as its Open read it; Program over
//   the chip programmed last;
// - once a chip, a project saved with a password ("Encrypt chip" ticked on a PLD) and opened
//   without it: every command of the menus and the zone buttons, the editing commands refused,
//   none changing the data, the secrets the configuration hides kept out of sight; Program and the
//   batch wizard (One Touch refuses) give a fresh chip the project's data, secured as saved;
//   opened with the password, One Touch does too (the largest chips: Program only); each damaged
//   copy (a data file flipped or cut, a fuse file another design's, the project file cut) is
//   refused with the damaged-data message.
// Each load leaves the buffer as the file holds it (a load rule's bits as the rule gives them);
// each Program says it passed and leaves the chip holding what the buffer holds. Every question
// the window asks is one a person expects there, answered as the person answers it.
// A25L016 goes both ways between a locked chip's image and an unlocked one; the chip the locked
// image went to refuses the unlocked one for its locked sector, and says so.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/testing/test_folder.h"
#include "fusebay/chiptools/ui/frm_detect_eprom.h"
#include "fusebay/controls/ui/line_memo.h"
#include "fusebay/link/tests/chip_rig.h"
#include "fusebay/mainwindow/operation_routes.h"
#include "fusebay/mainwindow/ui/features/project_files.h"
#include "fusebay/mainwindow/ui/frm_secret.h"
#include "fusebay/mainwindow/ui/tests/chip_doors.h"
#include "fusebay/mainwindow/ui/tests/family_catalog.h"
#include "fusebay/mainwindow/ui/tests/load_rig.h"
#include "fusebay/mainwindow/ui/tests/project_steps.h"
#include "fusebay/operations/ui/frm_one_touch.h"
#include "fusebay/operations/ui/frm_program_guide.h"
#include "fusebay/operations/ui/frm_program_pld.h"
#include "fusebay/operations/ui/tests/catalogue_chip_files.h"
#include "fusebay/operations/ui/tests/catalogue_chip_runs.h"
#include "fusebay/projects/project_file.h"
#include "protocol/pld_security.h"
#include "sim/chip/chip_core.h"
#include "sim/chip/pld_chip.h"

namespace fb {
namespace {

namespace fs = std::filesystem;
using testing::Contents;
using testing::Expected;
using testing::ExpectHolds;
using testing::Held;
using testing::LoadAsShown;
using testing::ModalAnswer;
using testing::Named;
using testing::Pick;
using testing::ReadDialogRig;
using testing::RuleBits;
using testing::SavedType;
using testing::SetBits;

// How the person gets the row's chip.
enum class Door {
  Browser,     // the chip browser, after a first start
  NextStart,   // the browser, then the program closed and started again: the settings bring it back
  FirstStart,  // a first start's default chip: nothing chosen
  Detection,   // EPROM detection's Select, with another chip chosen in the browser before
};

struct SequenceChip {
  const char* maker;
  const char* chip;
  // A second row of the same chip says what it does otherwise.
  const char* variant = "";
  // Why the chip is not programmed; empty: it is.
  const char* noProgram = "";
  // The type its designs are saved and opened in, with the zones a file of it leaves out.
  SavedType type = {".hex"};
  // Configuration values the form takes instead of random ones (the form refuses others).
  std::vector<Pick> picks = {};
  // The zone a zone's own load goes to; -1: the one that starts highest in the chip's address
  // space (a load there takes the start fields furthest from the whole file's).
  int ownZone = -1;
  testing::KeptBytes kept = {};
  // Why the chip's zones are not compared with the buffer's bytes; empty: they are.
  const char* noDump = "";
  std::vector<RuleBits> rules = {};
  // Bits set in the first design and in the second before they are saved.
  std::vector<SetBits> first = {}, second = {};
  // Why the configuration is set again through the chip's form after the reloads, as a person
  // does; empty: it is not.
  const char* configAgain = "";
  // The zone the first design locks for good on its chip: the second design, programmed on that
  // chip, is refused there for the lock, and the zone keeps the first design's bytes. -1: none.
  int lockedZone = -1;
  // Unset: in turn over the rows, the browser or the next start.
  std::optional<Door> door = std::nullopt;
  // Why the second design goes on a fresh chip, not over the first; empty: over it.
  const char* freshChip = "";
  // The windows every selection of the chip shows (an adapter's notice), and those the chip
  // browser's choice shows after it (the chip's notes).
  std::vector<std::string> notices = {}, notes = {};
  // A NAND window not at 0, set with Chip > Program Range once the chip is chosen (and, through
  // the next start, restored from the settings file).
  bool nandWindow = false;
  // Stretches of the configuration zone its form keeps out of sight: (offset, length).
  std::vector<std::pair<std::uint32_t, std::uint32_t>> hidden = {};
  // Bits set in the protected project's design so that it asks for the security a PLD's
  // "Encrypt chip" gives.
  std::vector<SetBits> secured = {};
  // Why One Touch leaves the chip unsecured where Program secures it; empty: it secures it alike.
  const char* oneTouchUnsecured = "";
  // Why the protected project programs this chip with Program only, not again through the batch
  // wizard and One Touch; empty: through all three.
  const char* programmedOnce = "";
};

inline constexpr const char* kLarge =
    "a chip this large is programmed once in the protected project: the batch wizard and One Touch hand "
    "the project's buffer on alike on every smaller chip";

inline constexpr const char* kEprom = "an EPROM is erased by light, not by the programmer";
inline constexpr const char* kOtpSector = "its OTP sector takes a design once";
// The chip notes' box.
inline constexpr const char* kNotes = "QMessageBox";

// The large chips' designs go as binary files: their Intel HEX files take many times the time.
const std::vector<SequenceChip>& Catalogue() {
  static const std::vector<SequenceChip> chips = {
      {.maker = "ATMEL", .chip = "AT27C010", .door = Door::FirstStart, .freshChip = kEprom},
      {.maker = "ATMEL", .chip = "AT27C010", .variant = "Detected", .door = Door::Detection, .freshChip = kEprom},
      {.maker = "ATMEL", .chip = "AT24C02"},
      {.maker = "ATMEL", .chip = "AT89S52", .type = {".hex", {3}}, .picks = {testing::kAt89s52Readable}},
      {.maker = "ATMEL", .chip = "AT89S52@PLCC44", .type = {".hex", {3}}, .picks = {testing::kAt89s52Readable}},
      {.maker = "WINBOND", .chip = "W25Q64JV", .type = {".bin"}, .programmedOnce = kLarge},
      {.maker = "MXIC", .chip = "MX25L25645G", .type = {".bin"}, .programmedOnce = kLarge},
      {.maker = "MICROCHIP", .chip = "PIC16F628A"},
      // The encoder words hold the key and the seed.
      {.maker = "MICROCHIP", .chip = "HCS301", .hidden = {{0, 0x18}}},
      {.maker = "SAMSUNG", .chip = "K9F1G08U0D", .type = {".bin", {1}}, .programmedOnce = kLarge},
      // A window that does not start at 0: its image holds the spare area after the main window.
      {.maker = "SAMSUNG", .chip = "K9F1G08U0D", .variant = "WindowFromDialog", .type = {".bin"}, .door = Door::Browser,
       .nandWindow = true},
      {.maker = "SAMSUNG", .chip = "K9F1G08U0D", .variant = "WindowFromSettings", .type = {".bin"},
       .door = Door::NextStart, .nandWindow = true},
      // Its configuration picks the secret in use, without which Program refuses; its file does not
      // hold it.
      {.maker = "MAXIM", .chip = "DS2460", .type = {".hex", {3}}, .picks = {testing::kDs2460SecretInUse}, .ownZone = 3,
       .kept = {.secretAt = 8, .secretLength = 24},
       .configAgain = "Clear All Buffers leaves no secret in use, which Program refuses, and the file holds none",
       .hidden = {{8, 24}}},
      {.maker = "MAXIM", .chip = "DS28E01", .kept = {.secretLength = 8, .ownAt = 16, .ownLength = 8}, .hidden = {{0, 8}}},
      {.maker = "HITACHI", .chip = "HM62256"},
      {.maker = "NXP", .chip = "P89LV51RD2", .type = {".hex", {1, 3}}},
      {.maker = "NXP", .chip = "P89V51RD2", .type = {".hex", {1, 3}}, .notes = {kNotes}},
      {.maker = "NXP", .chip = "LPC2103", .type = {".hex", {3}}},
      {.maker = "NXP", .chip = "74HC00", .noProgram = "a logic chip: it is tested, it holds nothing to program"},
      {.maker = "NXP", .chip = "P89LPC932A1"},
      {.maker = "NXP", .chip = "P89LPC936"},
      {.maker = "NXP", .chip = "P89LPC972"},
      {.maker = "NXP", .chip = "P89LPC952"},
      {.maker = "NXP", .chip = "P89LPC9151"},
      {.maker = "NXP", .chip = "P89LPC9321"},
      {.maker = "NXP", .chip = "P89LPC9102"},
      {.maker = "NXP", .chip = "P89LPC954"},
      {.maker = "FUSEBAY", .chip = "FB8C05", .type = {".hex", {3}}, .picks = {testing::kFb8c05Calibration}},
      {.maker = "LATTICE", .chip = "GAL16V8", .type = {".jed"}},
      {.maker = "LATTICE", .chip = "ATF16LV8C", .type = {".jed"}},
      {.maker = "LATTICE", .chip = "GAL20V8", .type = {".jed"}},
      {.maker = "LATTICE", .chip = "GAL22V10", .type = {".jed"}},
      {.maker = "INFINEON", .chip = "XC888", .type = {".hex", {3}}},
      // A locked chip's image opened after an unlocked one was programmed, and the other way.
      {.maker = "AMIC", .chip = "A25L016", .variant = "LockedFirst", .type = {".hex", {3}},
       .kept = {.fixed = {testing::kOtpSectorByteSet}}, .rules = testing::kOtpLock, .first = {testing::kOtpLocked},
       .second = {testing::kOtpUnlocked}, .lockedZone = 1, .freshChip = kOtpSector},
      {.maker = "AMIC", .chip = "A25L016", .variant = "UnlockedFirst", .type = {".hex", {3}},
       .kept = {.fixed = {testing::kOtpSectorByteSet}}, .rules = testing::kOtpLock, .first = {testing::kOtpUnlocked},
       .second = {testing::kOtpLocked}, .freshChip = kOtpSector},
      {.maker = "ALTERA", .chip = "EPM3032A", .type = {".pof", {3}},
       .noDump = "the chip holds the fuse rows its fuse map makes of the data zone, not the zone's bytes",
       .secured = {{3, 0, 0xFF, kPldSecuritySet}},
       .oneTouchUnsecured = "One Touch hands the PLD engine its first content box as the encrypt box, and this chip "
                            "has no zone behind its array to show there"},
  };
  return chips;
}

// --- the steps -----------------------------------------------------------------------------------

// Program with the dialog's default boxes, on a fresh chip or over the one in the socket: it says
// it passed, and the chip holds what the buffer holds.
void ProgramAndCompare(ReadDialogRig& r, const SequenceChip& c, const std::string& step, bool fresh = true) {
  if (*c.noProgram) return;
  if (fresh) r.SeatFreshChip();
  const testing::Programmed p = testing::Program(r);
  ASSERT_TRUE(p.ran) << step;
  EXPECT_TRUE(p.passed) << step << ": " << p.line;
  EXPECT_FALSE(p.zones.empty() && p.items.empty()) << step << ": nothing was ticked";
  ASSERT_NO_FATAL_FAILURE(testing::ExpectChipHolds(r, p, c.kept, !*c.noDump, step));
}

// The zone a zone's own load goes to (see the table), none for a fuse-map chip.
int OwnLoadZone(TfrmMain& w, const SequenceChip& c) {
  const CBasicInfo& chip = *w.pBasicInfo();
  if (chip.Capabilities.fuseMapData) return -1;
  if (c.ownZone >= 0) return c.ownZone;
  int zone = -1;
  for (int k = 0; k < kZoneCount; ++k) {
    const tgZoneInfo& z = chip.Zone[static_cast<std::size_t>(k)];
    if (!z.Present || testing::HexView(w).GetZoneSizes(k) == 0) continue;
    if (zone < 0 || z.Begin > chip.Zone[static_cast<std::size_t>(zone)].Begin) zone = k;
  }
  return zone;
}

// What the window holds for the chip that a tool closed without acting leaves as it was.
struct Window {
  Held contents;
  std::string file;
  bool reload = false;
  std::string lastFile;
  tgFormOption programRecord;  // the program dialog's counter and states
  bool projectOpen = false;
  std::string projectPath;

  static Window Of(TfrmMain& w) {
    return {Contents(w),
            Named<QLabel>(w, "lblFile")->text().toStdString(),
            w.MenuItem("menuReLoad")->isEnabled(),
            w.State().Folders.LastDataFile,
            w.FormOptions()[foProgram],
            w.State().ProjectState.ProjectOpen,
            w.State().ProjectState.ProjectPath};
  }
};

void ExpectSame(TfrmMain& w, const Window& before, const std::string& step) {
  ExpectHolds(w, before.contents, step);
  const Window now = Window::Of(w);
  EXPECT_EQ(before.file, now.file) << step << ": the file's name";
  EXPECT_EQ(before.reload, now.reload) << step << ": Reload";
  EXPECT_EQ(before.lastFile, now.lastFile) << step << ": the file Reload loads";
  EXPECT_TRUE(before.programRecord == now.programRecord) << step << ": the program counter and states";
  EXPECT_EQ(before.projectOpen, now.projectOpen) << step << ": the project";
  EXPECT_EQ(before.projectPath, now.projectPath) << step << ": the project's file";
}

// A tool the main window opens, and how a person closes it without acting.
struct Tool {
  const char* name;
  std::function<bool(TfrmMain&)> offered;
  std::function<void(TfrmMain&)> open;
  std::function<void(QWidget&)> close = [](QWidget& d) { d.close(); };
  // Asks to make a read-only buffer editable, which the person, only looking, declines.
  bool asksEditable = false;
};

bool Offered(TfrmMain& w, const char* item) { return w.MenuItem(item)->isVisible(); }

Tool ByItem(const char* name, const char* item, std::function<bool(TfrmMain&)> also = {}) {
  return {name, [item, also](TfrmMain& w) { return Offered(w, item) && (!also || also(w)); },
          [item](TfrmMain& w) { w.MenuItem(item)->trigger(); }};
}

bool Lpc900(TfrmMain& w) { return w.pBasicInfo()->Rules.family == ChipFamily::Lpc900; }

std::vector<Tool> Tools() {
  Tool cancel = ByItem("EPROM detection, Cancel", "menuDetectEPROM");
  cancel.close = [](QWidget& d) { Named<QPushButton>(d, "BtnCancel")->click(); };
  Tool detect = ByItem("EPROM detection, Detect, then its close box", "menuDetectEPROM");
  detect.close = [](QWidget& d) {
    Named<QPushButton>(d, "BtnDetect")->click();
    d.close();
  };
  Tool lpcConfig = ByItem("LPC900 configuration", "menuConfig", Lpc900);
  lpcConfig.asksEditable = true;
  return {
      cancel,
      detect,
      ByItem("the logic list", "menuTTLCMOS"),
      // The SRAM test, or a logic chip's own test.
      ByItem("the chip test", "menuTest"),
      ByItem("LPC900 read", "menuRead", Lpc900),
      ByItem("LPC900 verify", "menuVerify", Lpc900),
      ByItem("LPC900 erase", "menuErase", Lpc900),
      lpcConfig,
      ByItem("the batch wizard", "menuBatchProgram"),
      {"One Touch", [](TfrmMain& w) { return Named<QToolButton>(w, "BtnOneTouch")->isEnabled(); },
       [](TfrmMain& w) { Named<QToolButton>(w, "BtnOneTouch")->click(); }},
      ByItem("the engineering console", "menuTestP"),
  };
}

// Saves the project as a person does: Save Project As, the file named, the project dialog set.
void SaveProject(TfrmMain& w, const fs::path& file) {
  w.Projects().ChooseSavePath = [file] { return std::optional<std::string>(file.string()); };
  auto secret = ModalAnswer::For<TfrmSecret>([](TfrmSecret& d) { Named<QPushButton>(d, "BtnSet")->click(); });
  w.MenuItem("menuSaveProjectAs")->trigger();
  ASSERT_EQ(1, secret->answered());
  ASSERT_TRUE(w.State().ProjectState.ProjectOpen);
}

// The question that makes a read-only buffer editable.
std::vector<std::string> AskedEditable() { return {Msg(S_BuffLockedHint)}; }

// What the window asked in a step against what a person expects there: its questions (a box with
// a choice), and no warning. A question nobody expects is answered the cautious way (No), and fails
// the row; what the window only tells (a load's report) is read and closed.
class Questions {
 public:
  explicit Questions(testing::ScriptedPrompt& prompt) : prompt_(prompt) { prompt_.defaultAnswer = PromptAnswer::No; }
  // The answers the person gives in the next step, in order.
  void Answer(std::deque<PromptAnswer> answers) { prompt_.answers = std::move(answers); }
  void Expect(const std::string& step, const std::vector<std::string>& questions = {}) {
    std::vector<std::string> asked, warned;
    for (const auto& a : prompt_.asked) {
      if (a.buttons != PromptButtons::Ok)
        asked.push_back(a.text);
      else if (a.icon == PromptIcon::Warning || a.icon == PromptIcon::Error)
        warned.push_back(a.text);
    }
    EXPECT_EQ(questions, asked) << step << ": the questions";
    EXPECT_EQ(std::vector<std::string>{}, warned) << step << ": the warnings";
    EXPECT_TRUE(prompt_.answers.empty()) << step << ": a question the person expected was not asked";
    prompt_.asked.clear();
    prompt_.answers.clear();
  }

 private:
  testing::ScriptedPrompt& prompt_;
};

// The program started, with the engineering menu shown as an engineer does; the windows the start
// showed go to notices.
TfrmMain& StartProgram(ReadDialogRig& r, std::vector<std::string>& notices) {
  testing::NoticeWatch watch;
  TfrmMain& w = r.rig.Start();
  notices.insert(notices.end(), watch.seen().begin(), watch.seen().end());
  QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_TRUE(Offered(w, "menuTestP"));
  return w;
}

// The row's chip through its door; the windows its selection showed go to notices.
TfrmMain& Reach(ReadDialogRig& r, const SequenceChip& c, Door door, std::vector<std::string>& notices) {
  TfrmMain* w = &StartProgram(r, notices);
  std::vector<std::string> chosen;
  switch (door) {
    case Door::FirstStart: break;
    case Door::Browser:
      testing::ChooseInBrowser(*w, c.maker, c.chip, &chosen);
      notices.insert(notices.end(), chosen.begin(), chosen.end());
      if (c.nandWindow) {
        EXPECT_NO_FATAL_FAILURE(testing::ChooseNandWindow(*w));
      }
      break;
    case Door::NextStart:
      testing::ChooseInBrowser(*w, c.maker, c.chip, &chosen);
      notices.insert(notices.end(), chosen.begin(), chosen.end());
      // The window set now comes back from the settings file at the next start.
      if (c.nandWindow) {
        EXPECT_NO_FATAL_FAILURE(testing::ChooseNandWindow(*w));
      }
      r.rig.Stop();
      w = &StartProgram(r, notices);
      break;
    case Door::Detection: {
      // The chip in hand is a first start's default; another chip was chosen before it went in.
      const std::string algorithm = w->pBasicInfo()->AlgorithmFile;
      EXPECT_EQ(c.chip, w->pBasicInfo()->ChipName);
      testing::ChooseInBrowser(*w, "NXP", "P89LPC932A1");
      const sim::Descriptor eprom = testing::DescriptorOf(w->Context(), algorithm);
      r.unit().UpdateState([&](sim::UnitState& s) { sim::SeatBlankChip(s, eprom); });
      testing::SelectDetected(*w, std::string(c.maker) + " " + c.chip);
      break;
    }
  }
  EXPECT_EQ(c.chip, w->pBasicInfo()->ChipName);
  EXPECT_EQ(c.maker, w->pBasicInfo()->Maker);
  return *w;
}

// The row's door: its own, or in turn over the rows.
Door DoorOf(const SequenceChip& c) {
  if (c.door) return *c.door;
  const std::vector<SequenceChip>& rows = Catalogue();
  const auto at = std::find_if(rows.begin(), rows.end(), [&](const SequenceChip& row) {
    return std::string(row.chip) == c.chip && std::string(row.variant) == c.variant;
  });
  return (at - rows.begin()) % 2 ? Door::NextStart : Door::Browser;
}

// The windows a person sees on the way to the chip through the door.
std::vector<std::string> NoticesThrough(const SequenceChip& c, Door door) {
  std::vector<std::string> seen = c.notices;
  if (door == Door::Browser || door == Door::NextStart) seen.insert(seen.end(), c.notes.begin(), c.notes.end());
  if (door == Door::NextStart) seen.insert(seen.end(), c.notices.begin(), c.notices.end());
  return seen;
}

// --- a protected project ------------------------------------------------------------------------

// The chip in the socket is secured: a PLD's security fuse, another chip's protection.
bool Secured(ReadDialogRig& r) {
  const sim::SocketState s = r.unit().State().socket;
  return r.main().pBasicInfo()->Rules.Pld() ? sim::PldSecured(r.Descriptor(), s) : s.protect;
}

// The window's data as a short mark: the buffer's CRC and the fuse map's values.
std::string DataMark(TfrmMain& w) {
  std::string crc;
  testing::HexView(w).GetCRC(true, crc);
  const CFuseMap& map = Named<TBinEdit>(w, "BinEdit1")->Map();
  std::string fuses(static_cast<std::size_t>(map.Size()), '\0');
  map.GetBinData(0, map.Size(), reinterpret_cast<std::uint8_t*>(fuses.data()));
  return crc + "|" + fuses;
}

// The lines of a window's log.
std::string LogOf(QDialog& d) {
  std::string text;
  const LineMemoModel& lines = Named<TLineMemo>(d, "LineMemo")->Lines();
  for (std::size_t i = 0; i < lines.Count(); ++i) text += lines.At(i).text + "\n";
  return text;
}

// One chip through the batch wizard, its pages as they come: whether the run passed.
bool ProgramByBatch(ReadDialogRig& r) {
  bool passed = false;
  auto answer = ModalAnswer::For<TfrmProgramGuide>([&](TfrmProgramGuide& d) {
    for (int i = 0; i < 4; ++i) Named<QPushButton>(d, "BtnNext")->click();
    if (CGuideRun* m = d.Machine()) {
      passed = testing::RunUntil([&] { return m->Succeeded() + m->Failed() == 1 && m->WaitingForRemoval; }) &&
               m->Succeeded() == 1;
      EXPECT_TRUE(passed) << LogOf(d);
      Named<QPushButton>(d, "BtnNext")->click();
    }
    Named<QPushButton>(d, "BtnClose")->click();
  });
  Named<QToolButton>(r.main(), "BtnBatch")->click();
  return answer->answered() == 1 && passed;
}

// One chip through One Touch with its boxes as they come: whether the counter counted it.
bool ProgramByOneTouch(ReadDialogRig& r) {
  bool passed = false;
  auto answer = ModalAnswer::For<TfrmOneTouch>([&](TfrmOneTouch& d) {
    QLineEdit* counter = Named<QLineEdit>(d, "edCNT");
    const int before = counter->text().toInt();
    Named<QPushButton>(d, "BtnRun")->click();
    passed = counter->text().toInt() == before + 1;
    EXPECT_TRUE(passed) << LogOf(d);
    Named<QPushButton>(d, "BtnClose")->click();
  });
  Named<QToolButton>(r.main(), "BtnOneTouch")->click();
  return answer->answered() == 1 && passed;
}

// The menus' commands and the buffer's pop-up menu, by name. Left out: those that end the
// project or the program, switch the language or reach outside the program.
std::vector<QAction*> MenuCommands(TfrmMain& w) {
  static const std::set<std::string> kLeftOut = {"menuExit",  "menuCloseProject", "menuOpenProject", "cnsVersion",
                                                 "enVersion", "menuHelp",         "menuAutoUpdate",  "menuUpdate"};
  std::vector<QAction*> out;
  std::function<void(QMenu&)> walk = [&](QMenu& menu) {
    for (QAction* a : menu.actions()) {
      if (a->menu()) {
        walk(*a->menu());
      } else if (!a->isSeparator() && !a->objectName().isEmpty() && !kLeftOut.contains(a->objectName().toStdString())) {
        out.push_back(a);
      }
    }
  };
  for (QAction* head : w.menuBar()->actions())
    if (head->menu()) walk(*head->menu());
  walk(*Named<QMenu>(w, "PopupMenu1"));
  return out;
}

// A byte of the chip's data changed: the other design a project's files may be swapped for. The
// zone (-1: the fuse map).
int ChangeOneByte(TfrmMain& w) {
  if (w.pBasicInfo()->Capabilities.fuseMapData) {
    CFuseMap& map = Named<TBinEdit>(w, "BinEdit1")->Map();
    const std::uint8_t fuse = map.Value(0) ? 0 : 1;
    EXPECT_TRUE(map.SetBinData(0, 1, &fuse, true));
    return -1;
  }
  THexEditCtrl& hex = testing::HexView(w);
  for (int z = 0; z < kZoneCount; ++z) {
    if (hex.GetZoneSizes(z) < 2 || hex.GetZoneSizes(z) == kNoZone) continue;
    std::uint8_t byte = 0;
    EXPECT_TRUE(hex.GetData(z, 1, 1, &byte));
    byte ^= 0x01;
    EXPECT_TRUE(hex.SetData(z, 1, 1, &byte, clDefault, true));
    return z;
  }
  return -2;
}

void ProtectedProject(ReadDialogRig& r, const SequenceChip& c, const fs::path& dir) {
  TfrmMain& w = r.main();
  const bool fuseMap = w.pBasicInfo()->Capabilities.fuseMapData;
  const fs::path file = dir / "protected.opj", other = dir / "other.opj";
  const bool pld = w.pBasicInfo()->Rules.Pld();
  ASSERT_NO_FATAL_FAILURE(testing::SetBitsIn(w, c.secured));
  if (pld) {
    // The program dialog keeps its boxes when it closes: the project keeps them so.
    auto program = ModalAnswer::For<TfrmProgramPLD>([](TfrmProgramPLD& d) {
      Named<QCheckBox>(d, "ckbParameter1")->setChecked(true);
      d.reject();
    });
    w.MenuItem("menuProgram")->trigger();
    ASSERT_EQ(1, program->answered());
  }
  // Another design's files only for a fuse map, whose file carries checks of its own; a zone file
  // of another design is a flipped one to the project's CRC, which the flipped copy below shows.
  const int changed = ChangeOneByte(w);
  if (changed == -1) {
    ASSERT_NO_FATAL_FAILURE(testing::SaveProjectWithPassword(w, other, ""));
  }
  if (changed > -2) ChangeOneByte(w);
  const Held design = Contents(w);
  const std::string mark = DataMark(w);
  ASSERT_NO_FATAL_FAILURE(testing::SaveProjectWithPassword(w, file, "pw"));

  // Opened without the password.
  ASSERT_TRUE(testing::OpenProjectCancellingThePassword(w, file));
  ASSERT_TRUE(w.State().ProjectState.ProtectMode);
  ExpectHolds(w, design, "opened protected");
  for (const auto& [offset, length] : c.hidden) {
    EXPECT_TRUE(testing::HexView(w).ShowsAsSecret(3, offset) && testing::HexView(w).ShowsAsSecret(3, offset + length - 1))
        << "a secret in sight at " << offset;
    EXPECT_FALSE(testing::HexView(w).ShowsAsSecret(3, offset + length));
  }
  const auto refusals = [&] {
    int n = 0;
    for (const auto& a : r.rig.prompt.asked) n += a.text == Msg(S_ProjectReadonly);
    return n;
  };
  // The buffer's commands a protected project refuses, with one message each.
  const std::set<std::string> refused = {"menuUndo", "menuRedo", "menuPaste", "rMenuPaste", "menuClearBuff",
                                         "rmenuClearAll", "menuCloseFile", "menuOpenFile"};
  for (QAction* command : MenuCommands(w)) {
    const std::string name = command->objectName().toStdString();
    SCOPED_TRACE(name);
    const int before = refusals();
    {
      testing::ModalWatch closed;
      command->trigger();
    }
    if (refused.contains(name)) {
      EXPECT_EQ(before + 1, refusals());
    }
    EXPECT_TRUE(w.State().ProjectState.ProtectMode && w.State().ProjectState.ProjectOpen);
  }
  for (int zone = 0; zone < kZoneCount && !fuseMap; ++zone) {
    if (testing::HexView(w).GetZoneSizes(zone) == kNoZone) continue;
    for (int button : {0, 1}) {
      const int before = refusals();
      w.Editing().ZoneButton(zone, button);
      EXPECT_EQ(before + 1, refusals()) << "zone " << zone << ", button " << button;
    }
  }
  EXPECT_EQ(mark, DataMark(w)) << "no command changed the data";

  // Program on a fresh chip, then each other way on another: every chip holds what Program wrote,
  // secured as Program secured it.
  testing::Programmed programmed;
  bool secured = false;
  if (!*c.noProgram) {
    r.SeatFreshChip();
    programmed = testing::Program(r);
    ASSERT_TRUE(programmed.ran);
    EXPECT_TRUE(programmed.passed) << programmed.line;
    ASSERT_NO_FATAL_FAILURE(testing::ExpectChipHolds(r, programmed, c.kept, !*c.noDump, "program, protected"));
    secured = Secured(r);
    if (pld) {
      EXPECT_TRUE(secured) << "Encrypt chip as saved";
    }
  }
  auto programAlike = [&](const char* way, const char* button, const std::function<bool()>& run, bool unsecured) {
    if (*c.noProgram || *c.programmedOnce || !Named<QToolButton>(w, button)->isEnabled()) return;
    SCOPED_TRACE(way);
    r.SeatFreshChip();
    if (!run()) return ADD_FAILURE() << "not programmed";
    ASSERT_NO_FATAL_FAILURE(testing::ExpectChipHolds(r, programmed, c.kept, !*c.noDump, way));
    EXPECT_EQ(secured && !unsecured, Secured(r));
  };
  programAlike("the batch wizard, protected", "BtnBatch", [&] { return ProgramByBatch(r); }, false);
  EXPECT_EQ(mark, DataMark(w));

  // Opened with the password: editable; One Touch programs as Program did.
  ASSERT_TRUE(testing::OpenProjectByCommand(w, file, "pw"));
  EXPECT_FALSE(w.State().ProjectState.ProtectMode);
  EXPECT_EQ(mark, DataMark(w));
  programAlike("One Touch", "BtnOneTouch", [&] { return ProgramByOneTouch(r); }, *c.oneTouchUnsecured);

  // Damaged copies, each refused: a cut project file before anything changed (the project open
  // before stays open), damaged data on the project's chip, which is then selected afresh: no
  // project open.
  auto bytesOf = [](const fs::path& f) {
    std::string bytes(fs::file_size(f), '\0');
    std::ifstream(f, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  };
  auto write = [](const fs::path& f, const std::string& bytes) {
    std::ofstream(f, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  const fs::path data = ProjectZoneFile(file, std::max(changed, 0));
  const std::string project = bytesOf(file), held = changed > -2 ? bytesOf(data) : std::string();
  // Where the zone's bytes lie in its file (a fuse file: the first fuse list's first fuse).
  std::size_t first = 0, length = held.size();
  if (changed == -1) {
    first = held.find("L000000 ") + 8;
  } else if (changed >= 0) {
    const TZoneOption zone = testing::HexView(w).Buffer().GetZoneOption(changed);
    first = zone.InitAdr;
    length = zone.Size;
  }
  std::string flipped = held;
  if (changed > -2)
    flipped[first + 1] = changed == -1 ? (held[first + 1] == '0' ? '1' : '0') : static_cast<char>(held[first + 1] ^ 0x01);
  struct Damage {
    const char* what;
    std::string project, data;
    bool changesNothing = false;
  };
  std::vector<Damage> damages = {{"the project file cut", project.substr(0, project.size() / 2), held, true}};
  if (changed > -2) {
    damages.push_back({"a data file flipped", project, flipped});
    damages.push_back({"a data file cut", project, held.substr(0, first + length / 2)});
    if (changed == -1) damages.push_back({"another design's fuse file", project, bytesOf(ProjectZoneFile(other, 0))});
  }
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    write(file, d.project);
    if (changed > -2) write(data, d.data);
    r.rig.prompt.asked.clear();
    EXPECT_EQ(testing::OpenProjectCancellingThePassword(w, file), d.changesNothing);
    bool told = false;
    for (const auto& a : r.rig.prompt.asked) told |= a.text == Msg(S_WrongCRC);
    EXPECT_TRUE(told);
    EXPECT_EQ(c.chip, w.pBasicInfo()->ChipName);
    EXPECT_FALSE(w.State().ProjectState.ProtectMode);
    EXPECT_EQ(w.MenuItem("menuProjectOption")->isEnabled(), d.changesNothing);
    if (d.changesNothing) {
      EXPECT_EQ(mark, DataMark(w));
    }
  }
}

bool FirstRowOfItsChip(const SequenceChip& c) {
  const std::vector<SequenceChip>& rows = Catalogue();
  const auto first = std::find_if(rows.begin(), rows.end(), [&](const SequenceChip& row) {
    return std::string(row.maker) == c.maker && std::string(row.chip) == c.chip;
  });
  return first != rows.end() && std::string(first->variant) == c.variant;
}

class CatalogueSequence : public ::testing::TestWithParam<SequenceChip> {};

TEST_P(CatalogueSequence, EachCommandTakesWhatTheOneBeforeLeft) {
  const SequenceChip& c = GetParam();
  ReadDialogRig r(testing::MatchingSocket());
  r.rig.engineering = true;
  Questions questions(r.rig.prompt);
  std::vector<std::string> notices;
  TfrmMain& w = Reach(r, c, DoorOf(c), notices);
  ASSERT_FALSE(::testing::Test::HasFailure());
  EXPECT_EQ(NoticesThrough(c, DoorOf(c)), notices) << "the windows shown on the way to the chip";
  questions.Expect("the chip reached");
  const bool fuseMap = w.pBasicInfo()->Capabilities.fuseMapData;
  const Held blank = Contents(w);
  const int zone = OwnLoadZone(w, c);
  const std::set<int> held = testing::HeldZones(c.type);
  const fs::path dir = testing::FreshTestFolder(std::string("sequence-") + testing::ChipTestName(c.chip) + c.variant);
  const fs::path files[] = {dir / (std::string("first") + c.type.extension), dir / (std::string("second") + c.type.extension)};
  const fs::path zoneFile = dir / "zone.bin";

  // Two designs, each saved whole and the first's zone with the zone's own button.
  std::mt19937 random(testing::ChipSeed(c.chip));
  Held designs[2];
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NO_FATAL_FAILURE(testing::FillBuffer(w, c.picks, random, i == 1));
    ASSERT_NO_FATAL_FAILURE(testing::SetBitsIn(w, i == 0 ? c.first : i == 1 ? c.second : std::vector<SetBits>{}));
    questions.Expect("the design filled");
    designs[i] = Contents(w);
    const testing::SaveSeen saved = testing::SaveThroughTheWindow(r.rig, c.type, files[i]);
    EXPECT_TRUE(!c.type.notHeld.empty() || saved.said.empty()) << saved.said.front();
    if (c.nandWindow) {
      ASSERT_NO_FATAL_FAILURE(testing::ExpectNandImage(w, files[i]));
    }
    r.rig.prompt.asked.clear();
    if (zone >= 0 && i == 0) {
      ASSERT_NO_FATAL_FAILURE(testing::ChooseFileFor([&] { w.Editing().ZoneButton(zone, 0); }, zoneFile));
      questions.Expect("the zone saved");
    }
  }
  auto open = [&](const fs::path& file) {
    ASSERT_NO_FATAL_FAILURE(LoadAsShown([&] { w.MenuItem("menuOpenFile")->trigger(); }, file, fuseMap));
  };
  const std::deque<PromptAnswer> editable{PromptAnswer::Yes};
  // A memory chip's Program leaves the buffer read-only (a PLD's leaves it as it was): Clear All
  // Buffers then asks to make it editable, and the person says yes.
  const bool locks = !*c.noProgram && !w.pBasicInfo()->Rules.Pld();

  // Open, Program, Open another, Program over the chip that holds the first.
  Held before = Contents(w);
  ASSERT_NO_FATAL_FAILURE(open(files[0]));
  questions.Expect("open");
  ExpectHolds(w, Expected(c.rules, designs[0], before, held, true), "open");
  ASSERT_NO_FATAL_FAILURE(ProgramAndCompare(r, c, "program"));
  questions.Expect("program");
  before = Contents(w);
  ASSERT_NO_FATAL_FAILURE(open(files[1]));
  questions.Expect("open after program");
  ExpectHolds(w, Expected(c.rules, designs[1], before, held, true), "open after program");
  if (c.lockedZone >= 0) {
    // On the chip the first design locked: the run says why it fails, and the zone is as it was.
    const std::uint32_t size = static_cast<std::uint32_t>(r.BufferZone(c.lockedZone).size());
    const testing::Bytes locked = testing::ChipZone(r, c.lockedZone, 0, size);
    const testing::Programmed p = testing::Program(r);
    ASSERT_TRUE(p.ran);
    EXPECT_FALSE(p.passed);
    EXPECT_NE(p.line.find(Msg(S_elChipProtected)), std::string::npos) << p.line;
    EXPECT_EQ(testing::ChipZone(r, c.lockedZone, 0, size), locked);
    questions.Expect("program on the locked chip");
  }
  ASSERT_NO_FATAL_FAILURE(ProgramAndCompare(r, c, "program after open", *c.freshChip != 0));
  questions.Expect("program after open");

  // A zone's own load, then Reload after Clear All Buffers and after the opened file changed on
  // disk. Clear All Buffers leaves a fuse map as it is: this one blanks it as well.
  if (zone >= 0) {
    SCOPED_TRACE("zone " + std::to_string(zone));
    before = Contents(w);
    ASSERT_NO_FATAL_FAILURE(LoadAsShown([&] { w.Editing().ZoneButton(zone, 1); }, zoneFile));
    questions.Expect("zone load");
    ExpectHolds(w, Expected(c.rules, designs[0], before, {zone}, false), "zone load");
  }
  if (locks) questions.Answer(editable);
  w.MenuItem("menuClearBuff")->trigger();
  questions.Expect("clear all buffers", locks ? AskedEditable() : std::vector<std::string>{});
  if (fuseMap) {
    ASSERT_NO_FATAL_FAILURE(testing::Restore(w, {{}, blank.fuses}));
  }
  before = Contents(w);
  ASSERT_TRUE(w.MenuItem("menuReLoad")->isEnabled());
  auto reload = [&](const std::string& step) {
    testing::ModalWatch unseen;
    w.MenuItem("menuReLoad")->trigger();
    EXPECT_EQ(0, unseen.seen()) << step << ": the reload shows no dialog";
    questions.Expect(step);
  };
  reload("reload after clear all buffers");
  ExpectHolds(w, Expected(c.rules, designs[1], before, held, true), "reload after clear all buffers");
  fs::copy_file(files[0], files[1], fs::copy_options::overwrite_existing);
  before = Contents(w);
  reload("reload of the changed file");
  ExpectHolds(w, Expected(c.rules, designs[0], before, held, true), "reload of the changed file");
  // Program after Clear All Buffers and Reload, the configuration set again where the row says.
  auto programReloaded = [&](const std::string& step, bool fresh) {
    if (*c.configAgain) {
      ASSERT_NO_FATAL_FAILURE(testing::FillConfiguration(w, c.picks, random));
      questions.Expect(step + ": the configuration set again");
    }
    ASSERT_NO_FATAL_FAILURE(ProgramAndCompare(r, c, step, fresh));
    questions.Expect(step);
  };
  ASSERT_NO_FATAL_FAILURE(programReloaded("program after reload", true));

  // Every tool closed without acting, in an open project.
  const fs::path project = dir / "sequence.opj";
  ASSERT_NO_FATAL_FAILURE(SaveProject(w, project));
  questions.Expect("project saved");
  for (const Tool& tool : Tools()) {
    if (!tool.offered(w)) continue;
    SCOPED_TRACE(tool.name);
    const Window window = Window::Of(w);
    const bool asks = tool.asksEditable && testing::HexView(w).GetReadOnly();
    if (asks) questions.Answer({PromptAnswer::No});
    auto shown = ModalAnswer::For<QWidget>(tool.close);
    tool.open(w);
    EXPECT_EQ(1, shown->answered()) << "the tool did not open";
    ExpectSame(w, window, tool.name);
    questions.Expect(tool.name, asks ? AskedEditable() : std::vector<std::string>{});
  }
  ASSERT_NO_FATAL_FAILURE(ProgramAndCompare(r, c, "program after the tools"));
  questions.Expect("program after the tools");

  // The project opened again, Clear All Buffers and Reload: the file as its Open read it, which
  // Program writes over the chip programmed last.
  w.Projects().ChooseOpenPath = [project] { return std::optional<std::string>(project.string()); };
  {
    testing::NoticeWatch watch;
    w.MenuItem("menuOpenProject")->trigger();
    EXPECT_EQ(c.notices, watch.seen()) << "the windows the project's chip showed";
  }
  ASSERT_TRUE(w.State().ProjectState.ProjectOpen);
  questions.Expect("project opened");
  // The project's Open selected the chip: its buffer is editable again.
  w.MenuItem("menuClearBuff")->trigger();
  questions.Expect("clear all buffers in the project");
  if (fuseMap) {
    ASSERT_NO_FATAL_FAILURE(testing::Restore(w, {{}, blank.fuses}));
  }
  before = Contents(w);
  reload("reload in the project");
  ExpectHolds(w, Expected(c.rules, designs[0], before, held, true), "reload in the project");
  // A chip the design locked for good takes no design again: that row goes on a fresh one.
  ASSERT_NO_FATAL_FAILURE(programReloaded("program in the project", c.lockedZone >= 0));

  // Once a chip: its other rows' projects hold the same kind of data.
  if (FirstRowOfItsChip(c)) {
    ASSERT_NO_FATAL_FAILURE(ProtectedProject(r, c, dir));
    r.rig.prompt.asked.clear();
  }

  // The files of a row that passed are not kept: a large chip's take hundreds of megabytes.
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

void PrintTo(const SequenceChip& c, std::ostream* out) { *out << c.chip << c.variant; }

INSTANTIATE_TEST_SUITE_P(Chips, CatalogueSequence, ::testing::ValuesIn(Catalogue()), testing::ChipVariantRowName());

// The table is the catalogue: every chip the programmer's catalogue lists, and no other.
TEST(CatalogueSequenceTable, ListsEveryChipOfTheCatalogue) {
  EXPECT_EQ(testing::TabledChips(Catalogue()), testing::DefaultCatalogueChips());
}

}  // namespace
}  // namespace fb
