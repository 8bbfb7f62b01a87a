/*
 * Drives the main window from a list of text steps, taken one at a time on the Qt event loop. Next
 * splits a step into words and Run acts on them, often by pressing a real menu item or button. A
 * dialog opened that way holds the step in a nested event loop, where a repeating timer runs
 * WatchModals to recognise and answer it. The two sides share member fields: a step such as plugin
 * fills one, the answering code empties it, and one still filled afterwards means no dialog took
 * it. Failures are counted, and the quit step turns the count into the exit code.
 */
#include "fusebay/app/tests/drive_script.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QLineEdit>
#include <QKeyEvent>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "base/messages.h"
#include "fusebay/controls/status_line_model.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/feedback.h"
#include "fusebay/link/hcs301_serial.h"
#include "fusebay/controls/ui/line_memo.h"
#include "fusebay/operations/guide_run.h"
#include "fusebay/mainwindow/ui/features/offline_projects.h"
#include "fusebay/mainwindow/ui/features/project_files.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/mainwindow/ui/frm_setting.h"
#include "fusebay/mainwindow/ui/main_workspace.h"
#include "base/text.h"
#include "fusebay/operations/serial_numbers.h"
#include "fusebay/operations/ui/frm_auto_inc.h"
#include "fusebay/operations/ui/frm_hcs301.h"
#include "fusebay/operations/ui/frm_one_touch.h"
#include "fusebay/operations/ui/frm_program.h"
#include "fusebay/operations/ui/frm_program_guide.h"
#include "fusebay/projects/ui/frm_off_save_to.h"

namespace fb {
namespace {

constexpr int kModalLookMs = 50;
// Also the pace at which files are polled for, and the longest a batch handles events in one pass.
constexpr int kProgrammerLookMs = 100;
constexpr int kRetryMs = 500;
// Bounds only a batch that never programs its chip.
constexpr int kBatchWaitMs = 120000;

// Splits at white space with no quoting, so a name or path in a step cannot contain a space. A
// blank line gives an empty list.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Empty when there are no lines; the test keeps Count() - 1 from wrapping round.
std::string LastLine(const StatusLineModel& h) {
  return h.Count() ? h.At(h.Count() - 1).text : std::string();
}

}  // namespace

DriveScript::DriveScript(TfrmMain& window, std::vector<std::string> steps)
    : window_(window), steps_(std::move(steps)) {
  window_.SetPrompt(this);
  look_.setInterval(0);
  // Records changes only. The text is compared with the last entry alone, so a number that comes
  // back after a different one is listed again.
  connect(&look_, &QTimer::timeout, this, [this] {
    if (std::string n = OnView(); onView_.empty() || onView_.back() != n) onView_.push_back(std::move(n));
  });
  // From before the first showing on: a question there is printed too.
  modals_.setInterval(kModalLookMs);
  connect(&modals_, &QTimer::timeout, this, [this] { WatchModals(); });
  modals_.start();
}

// Appends to steps without clearing it. Blank lines are dropped here, and Run relies on that: it
// reads w[0] without a check.
bool DriveScript::Load(const std::filesystem::path& file, std::vector<std::string>& steps, std::string* error) {
  std::ifstream in(file);
  if (!in) {
    if (error) *error = "cannot read " + file.string();
    return false;
  }
  // A line is a comment when its first non-blank character is '#'. A '#' further along is kept as
  // a word: in "view # x" the first non-blank is at 0 and the '#' at 5, so the step stays, with
  // three words.
  for (std::string line; std::getline(in, line);)
    if (!Words(line).empty() && line.find_first_not_of(" \t") != line.find('#')) steps.push_back(line);
  return true;
}

PromptAnswer DriveScript::Ask(const std::string& title, const std::string& text, PromptButtons buttons,
                              PromptIcon icon) {
  // The numbers step accepts only the three-button question; other kinds go on to the tests below.
  // The numbers-test step leaves numbering_ false, so its questions get the unattended answer.
  if (numbering_ && buttons == PromptButtons::YesNoCancel) {
    Say("prompt: " + text);
    return PromptAnswer::Yes;
  }
  if (plugin_.empty()) return UnattendedPrompt::Ask(title, text, buttons, icon);
  Say("prompt: " + text);
  return buttons == PromptButtons::YesNo || buttons == PromptButtons::YesNoCancel ? PromptAnswer::Yes : PromptAnswer::Ok;
}

void DriveScript::Start() { QTimer::singleShot(0, this, [this] { Next(); }); }

void DriveScript::Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  // Output to a pipe is held back in blocks, so without the flush a test reading along would get a
  // line long after its step.
  std::fflush(stdout);
}

void DriveScript::Fail(const std::string& line) {
  // A failure does not stop the script; the following steps still run.
  ++failures_;
  Say(line);
}

void DriveScript::Next() {
  // When the steps run out without a quit, nothing here ends the program.
  if (at_ >= steps_.size()) return;
  // A step may have closed the window, so this is tested before the next one touches it. The exit
  // code is the one quit gives for failed steps.
  if (window_.Closed()) {
    Fail("closed: the window ended before step " + steps_[at_]);
    QApplication::exit(3);
    return;
  }
  // The position moves on before the step runs, which is why the unknown-step message reads at_ -
  // 1.
  const std::vector<std::string> words = Words(steps_[at_++]);
  Run(words);
}

void DriveScript::Run(const std::vector<std::string>& w) {
  const std::string& step = w[0];
  // Goes through the event loop rather than calling Next directly, so pending events get their
  // turn between steps and the call stack does not grow with the script.
  auto next = [this] { QTimer::singleShot(0, this, [this] { Next(); }); };
  if (step == "select" && w.size() == 3) {
    const int r = window_.SelectChip(w[1], w[2]);
    (r == 1 ? Say("select: " + w[2]) : Fail("select: failed " + std::to_string(r)));
  } else if (step == "pattern") {
    THexEditCtrl& hex = window_.Workspace().hexView;
    std::vector<std::uint8_t> bytes(hex.GetZoneSizes(0));
    // Address 3 gets 15. Addresses 0 and 256 both get 0, but 512 gets 2560 + 1, which is 1 in a
    // byte: the shift makes each 512-byte block differ from the one before it.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = DrivePatternByte(i);
    const bool ok = !bytes.empty() && hex.SetData(0, 0, static_cast<std::uint32_t>(bytes.size()), bytes.data(), clDefault, true);
    (ok ? Say("pattern: " + std::to_string(bytes.size())) : Fail("pattern: failed"));
  } else if (step == "handover" && (w.size() == 3 || w.size() == 4)) {
    // A word that is no number reads as 0, which means a single try.
    Handover(w[1], w[2], w.size() == 4 ? std::atoi(w[3].c_str()) : 0);
  } else if (step == "handover-after" && w.size() == 4) {
    Handover(w[2], w[3], 0, w[1]);
  } else if (step == "view") {
    ViewProjects();
  } else if (step == "wait-programmer" && w.size() == 2) {
    // The wait's timer calls Next when it ends. Falling through to next() as well would start the
    // following step during the wait.
    WaitForProgrammer(std::atoi(w[1].c_str()), true);
    return;  // goes on by itself
  } else if (step == "wait-held" && w.size() == 2) {
    WaitForProgrammer(std::atoi(w[1].c_str()), false);
    return;
  } else if (step == "program") {
    Program();
  } else if (step == "program-serial") {
    Program(true);
  } else if (step == "box" && w.size() == 2) {
    // WatchModals empties box_ when it has set the box, so an empty box_ after Program() means the
    // dialog was there. Any word other than "on" unticks.
    box_ = w[1];
    Program();
    (box_.empty() ? Say("box: " + w[1]) : Fail("box: not set " + w[1]));
    box_.clear();
  } else if (step == "onetouch") {
    Open("BtnOneTouch", "onetouch");
  } else if (step == "batch" && w.size() == 2) {
    Open("BtnBatch", "batch " + w[1]);
  } else if (step == "counter" && w.size() == 3) {
    // Opens nothing: both values wait until an HCS301 dialog shows, which may be several steps
    // later.
    counterStart_ = w[1];
    counterLength_ = w[2];
    Say("counter: " + w[1]);
  } else if (step == "plugin" && w.size() == 2) {
    // Names the library for ChoosePlugin and, while it is set, makes Ask accept questions. It is
    // cleared after a failure too, or later questions would still be accepted.
    plugin_ = w[1];
    window_.MenuItem("menuAutoINC")->trigger();
    (plugin_.empty() ? Say("plugin: " + w[1]) : Fail("plugin: not taken " + w[1]));
    plugin_.clear();
  } else if (step == "numbers" && w.size() == 4) {
    // Three entries make AnswerNumbers finish with OK; the fourth one that numbers-test adds makes
    // it press Test and then close.
    numbers_ = {w[1], w[2], w[3]};
    numbering_ = true;
    window_.MenuItem("menuAutoINC")->trigger();
    numbering_ = false;
    // Both are needed: the dialog took the numbers, and the settings now name the built-in source.
    const bool on = numbers_.empty() && SerialNumberSourceOf(window_.State().SnSettings) == SerialNumberSource::BuiltIn;
    numbers_.clear();
    (on ? Say("numbers: " + w[1]) : Fail("numbers: not on"));
  } else if (step == "quantity" && w.size() == 2) {
    // "none" stores an empty text, which blanks the dialog's field, whereas an unset value leaves
    // the field as it is. The value is kept after a handover and applies to later ones until
    // another quantity step.
    quantity_ = w[1] == "none" ? std::string() : w[1];
    Say("quantity: " + w[1]);
  } else if (step == "numbers-test" && w.size() == 5 && (w[4] == "cancel" || w[4] == "escape")) {
    numbers_ = {w[1], w[2], w[3], w[4]};
    window_.MenuItem("menuAutoINC")->trigger();
    const bool taken = numbers_.empty();
    numbers_.clear();
    const bool on = SerialNumberSourceOf(window_.State().SnSettings) != SerialNumberSource::Off;
    (taken ? Say(std::string("numbers-test: ") + (on ? "on" : "off")) : Fail("numbers-test: no dialog"));
  } else if (step == "pins-check" && (w.size() == 1 || (w.size() == 2 && (w[1] == "on" || w[1] == "off")))) {
    // Without a word no dialog opens. pinsCheck_ is then still -1, which counts as taken, and the
    // step only reports the present setting.
    if (w.size() == 2) {
      pinsCheck_ = w[1] == "on";
      window_.MenuItem("menuSetting")->trigger();
    }
    const bool taken = pinsCheck_ < 0;
    pinsCheck_ = -1;
    const std::string now = window_.State().Settings.PinsCheck ? "on" : "off";
    (taken ? Say("pins-check: " + now) : Fail("pins-check: no dialog"));
  } else if ((step == "save-as" || step == "save-project-as") && w.size() == 2) {
    SaveProject(step, w[1]);
  } else if (step == "save-project" && w.size() <= 2) {
    SaveProject(step, w.size() == 2 ? w[1] : std::string());
  } else if (step == "open-project" && w.size() == 2) {
    OpenProject(w[1]);
  } else if (step == "touch" && w.size() == 2) {
    // The temporary stream closes at the end of the statement, so the file exists before the line
    // below is printed. A file already there is emptied.
    std::ofstream(w[1]) << "";
    Say("touch: " + w[1]);
  } else if (step == "wait-file" && w.size() == 3) {
    WaitForFile(w[1], std::atoi(w[2].c_str()));
    return;  // goes on by itself
  } else if (step == "quit") {
    Say("quit: " + std::to_string(failures_));
    // The code first: closing the last window asks for an ordinary end as well.
    QApplication::exit(failures_ == 0 ? 0 : 3);
    window_.MenuItem("menuExit")->trigger();
    return;
  } else {
    Fail("unknown step: " + steps_[at_ - 1]);
  }
  next();
}

// The filling happens in a callback that runs as the dialog shows, inside the trigger() call
// below. The outcome is read from shown and accepted once that call has returned, which also
// covers an OK pressed later by one of the timers.
void DriveScript::Handover(const std::string& name, const std::string& medium, int retrySeconds,
                           const std::string& okAfter) {
  OfflineProjects& offline = window_.Offline();
  bool shown = false, accepted = false;
  offline.onDialogShown = [&](QDialog& d) {
    shown = true;
    auto& dialog = static_cast<TfrmOffSaveTo&>(d);
    connect(&dialog, &QDialog::accepted, this, [&accepted] { accepted = true; });
    if (quantity_) dialog.findChild<QLineEdit*>("editMultiCtrl")->setText(QString::fromStdString(*quantity_));
    // Holds its own copies of name and medium, since the timers call it after the callback has
    // returned. Any medium other than "CF" is passed as false.
    auto ok = [&dialog, name, medium] { dialog.SaveAs(QString::fromStdString(name), medium == "CF"); };
    if (!okAfter.empty()) {
      Say("handover: dialog " + name);
      // A child of the dialog, so it goes away with it. The dialog stays open for as long as the
      // file is missing.
      auto* look = new QTimer(&dialog);
      connect(look, &QTimer::timeout, &dialog, [&dialog, look, ok, okAfter] {
        if (!std::filesystem::exists(okAfter)) return;
        look->stop();
        ok();
        if (dialog.isVisible()) dialog.reject();  // refused: said, and the steps go on
      });
      look->start(kProgrammerLookMs);
      return;
    }
    ok();
    if (accepted || retrySeconds <= 0) return;
    // Refused (a Vaultdesk still busy, say): OK again every half second, as a person would.
    auto* timer = new QTimer(&dialog);
    // Shared because the timer's handler outlives this callback. With 2 seconds, OK is tried at
    // once and then about every 500 ms, and the first tick past 2000 ms rejects the dialog, which
    // ends trigger() with accepted still false.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    connect(timer, &QTimer::timeout, &dialog, [&dialog, ok, clock, retrySeconds] {
      if (clock->elapsed() > retrySeconds * 1000LL) dialog.reject();
      else ok();
    });
    timer->start(kRetryMs);
  };
  window_.MenuItem("menuOfflineProjectSave")->trigger();
  // The callback refers to locals of this function, so it must not stay set after the return.
  offline.onDialogShown = nullptr;
  if (!shown) Fail("handover: no dialog");
  else if (!accepted) Fail("handover: refused");
  else Say("handover: " + name + " " + medium);
}

// Both save-as and save-project-as use the Save Project As item. The answer to the file dialog is
// put in place only for the length of the trigger, because it refers to locals here.
void DriveScript::SaveProject(const std::string& command, const std::string& path) {
  ProjectFiles& projects = window_.Projects();
  // Save Project As, or Save Project asking where (a project never saved, or one refused): the
  // path given; the project dialog that asks for a password is closed as it shows.
  bool asked = false;
  projects.ChooseSavePath = [&] {
    asked = true;
    // No path answers as a cancelled file dialog does, so a save-project that has to ask ends as
    // not saved.
    return path.empty() ? std::nullopt : std::optional<std::string>(path);
  };
  window_.MenuItem(command == "save-project" ? "menuSaveProjectX" : "menuSaveProjectAs")->trigger();
  projects.ChooseSavePath = nullptr;
  const ProjectStateGroup& project = window_.State().ProjectState;
  // A save counts when a project is open, its file exists and, if a path was given, the project's
  // name equals it letter for letter. Another spelling of the same path fails.
  const bool saved = project.ProjectOpen && std::filesystem::exists(project.ProjectName) &&
                     (path.empty() || project.ProjectName == path);
  if (!saved) Fail(command + ": not saved " + path);
  else Say(command + ": " + (asked ? "asked " : "saved ") + project.ProjectName);
}

void DriveScript::OpenProject(const std::string& path) {
  ProjectFiles& projects = window_.Projects();
  projects.ChooseOpenPath = [path] { return std::optional<std::string>(path); };
  window_.MenuItem("menuOpenProject")->trigger();
  projects.ChooseOpenPath = nullptr;
  const ProjectStateGroup& project = window_.State().ProjectState;
  const bool opened = project.ProjectOpen && project.ProjectName == path;
  // A refusal is printed but not counted as a failure, so a script can open a project that is
  // expected to be refused.
  Say(std::string("open-project: ") + (opened ? "opened " : "refused ") + path);
}

void DriveScript::ViewProjects() {
  OfflineProjects& offline = window_.Offline();
  bool shown = false;
  // The dialog is rejected within the callback, otherwise trigger() would not return.
  offline.onDialogShown = [&](QDialog& d) {
    shown = true;
    d.findChild<QPushButton*>("BtnPreview")->click();
    d.reject();
  };
  window_.MenuItem("menuOfflineProjectSave")->trigger();
  offline.onDialogShown = nullptr;
  (shown ? Say("view: started") : Fail("view: no dialog"));
}

// With back set, waits for this window to hold the programmer; otherwise for a holder to be
// reported. It returns at once, and the timer carries the script on, after a timeout as well.
void DriveScript::WaitForProgrammer(int seconds, bool back) {
  auto* timer = new QTimer(this);
  auto* clock = new QElapsedTimer;
  clock->start();
  connect(timer, &QTimer::timeout, this, [this, timer, clock, seconds, back] {
    CBasicComm* comm = window_.pBasicComm();
    // No comm object counts as not there yet, so the polling goes on until the time is up.
    const bool there = comm && (back ? comm->HoldsProgrammer() : comm->ProgrammerHolder().has_value());
    // The state is tested before the time, so one reached by the last tick still counts.
    if (!there && clock->elapsed() < seconds * 1000LL) return;
    timer->stop();
    // Deleted later because this handler is running on the timer's own signal. The clock is no
    // QObject and has no parent, so it is deleted by hand.
    timer->deleteLater();
    delete clock;
    const std::string what = back ? "back" : "held";
    (there ? Say("programmer: " + what) : Fail("programmer: not " + what));
    Next();
  });
  timer->start(kProgrammerLookMs);
}

// Works like WaitForProgrammer: it returns at once, and the timer calls Next when the file is
// there or the time is up.
void DriveScript::WaitForFile(const std::string& path, int seconds) {
  auto* timer = new QTimer(this);
  auto* clock = new QElapsedTimer;
  clock->start();
  connect(timer, &QTimer::timeout, this, [this, timer, clock, seconds, path] {
    const bool there = std::filesystem::exists(path);
    if (!there && clock->elapsed() < seconds * 1000LL) return;
    timer->stop();
    timer->deleteLater();
    delete clock;
    (there ? Say("file: " + path) : Fail("file: never came " + path));
    Next();
  });
  timer->start(kProgrammerLookMs);
}

void DriveScript::Program(bool serial) {
  // Set before the click, since WatchModals acts on the dialog while click() is still running. It
  // clears the flag on taking the dialog, so a flag still set afterwards means none showed.
  programming_ = true;
  serial_ = serial;
  window_.findChild<QToolButton*>("BtnProgram")->click();
  if (programming_) Fail("program: no dialog");
  programming_ = false;
}

void DriveScript::Open(const char* button, const std::string& what) {
  // WatchModals compares this text to know which window to run, and empties it after the run. It
  // also becomes part of the printed result, as in "batch on".
  opened_ = what;
  window_.findChild<QToolButton*>(button)->click();
  if (!opened_.empty()) Fail("program: no dialog " + what);
  opened_.clear();
}

std::string DriveScript::OnView() const {
  CZoneBuffer& buffer = window_.Workspace().hexView.Buffer();
  // An HCS301 chip takes its number from the buffer and shows "-" when none is found there. For
  // other chips the text is empty unless the built-in numbers are on.
  if (window_.pBasicInfo() && window_.pBasicInfo()->Rules.Has(ChipRule::Hcs301)) {
    const std::optional<std::uint32_t> n = Hcs301SerialIn(buffer, window_.State().Hcs301Settings);
    return n ? HexUpper(*n, 8) : "-";
  }
  std::string text;
  if (SerialNumberSourceOf(window_.State().SnSettings) == SerialNumberSource::BuiltIn)
    for (std::uint8_t b : SnInitFileBytes(buffer, window_.State().SnSettings.Inc, nullptr).value_or(std::vector<std::uint8_t>{}))
      text += HexUpper(b, 2);
  return text;
}

void DriveScript::StartLooking() {
  // Starts with the number on view before the run, so the list has an entry even if nothing
  // changes.
  onView_ = {OnView()};
  // An interval of 0 fires on each pass of the event loop, so a number replaced before events are
  // handled again is not seen.
  look_.start(0);
}

std::string DriveScript::StopLooking() {
  look_.stop();
  std::string text = " shown ";
  for (std::size_t i = 0; i < onView_.size(); ++i) text += (i ? "," : "") + onView_[i];
  return text;
}

void DriveScript::SetSerialBox(QCheckBox& box, bool on) {
  // An unticked box can stand beside a counter that is on. A click is what switches the counter,
  // so the box is ticked first and the click below then unticks it.
  if (!on && !box.isChecked() && window_.State().Hcs301Settings.Hcs301On) SetSerialBox(box, true);
  if (box.isChecked() == on) return;
  // The HCS301 dialog a tick opens, answered as it shows: the modal look's own timer does not fire
  // again while its handler runs.
  QTimer answer;
  connect(&answer, &QTimer::timeout, this, [this, &answer] {
    if (auto* d = qobject_cast<TfrmHCS301*>(QApplication::activeModalWidget())) {
      // Stopped first, so that events handled while answering cannot answer the same dialog twice.
      answer.stop();
      AnswerHcs301(*d);
    }
  });
  answer.start(kModalLookMs);
  box.click();
}

void DriveScript::RunOneTouch(QDialog& d) {
  // Keeps WatchModals away from this dialog and from any other window until the run is over.
  running_ = true;
  StartLooking();
  d.findChild<QPushButton*>("BtnRun")->click();
  const std::string shown = StopLooking();
  running_ = false;
  const LineMemoModel& lines = d.findChild<TLineMemo*>("LineMemo")->Lines();
  std::string said;
  bool failed = false;
  for (std::size_t i = 0; i < lines.Count(); ++i) {
    said += " | " + lines.At(i).text;
    // One red line makes the whole run a failure, whatever the lines after it say.
    failed = failed || lines.At(i).colour == clRed;
  }
  (failed ? Fail("program: failed onetouch" + shown + said) : Say("program: ok onetouch" + shown + said));
  d.findChild<QPushButton*>("BtnClose")->click();
}

void DriveScript::RunBatch(QDialog& d) {
  auto& guide = static_cast<TfrmProgramGuide&>(d);
  auto* next = guide.findChild<QPushButton*>("BtnNext");
  // opened_ is read here and again for the result line, so WatchModals empties it only after this
  // function returns.
  SetSerialBox(*guide.findChild<QCheckBox*>("ckbINC"), opened_ == "batch on");
  next->click();
  guide.findChild<QCheckBox*>("ckbVerifyAft")->setChecked(false);
  running_ = true;
  StartLooking();
  for (int i = 0; i < 3; ++i) next->click();  // the last starts the batch
  const CGuideRun& m = *guide.Machine();
  QElapsedTimer clock;
  clock.start();
  // Ends when one chip has been counted, good or bad, and the batch waits for its removal. Events
  // are handled by hand here because the batch advances through them; at the time limit the
  // success count is still 0 and the step fails.
  while (!(m.Succeeded() + m.Failed() >= 1 && m.WaitingForRemoval) && clock.elapsed() < kBatchWaitMs)
    QApplication::processEvents(QEventLoop::AllEvents, kProgrammerLookMs);
  const std::string shown = StopLooking();
  running_ = false;
  const std::string what = opened_ + shown;
  (m.Succeeded() == 1 ? Say("program: ok " + what) : Fail("program: failed " + what));
  next->click();  // the batch ends
  guide.findChild<QPushButton*>("BtnClose")->click();
}

void DriveScript::AnswerHcs301(QDialog& d) {
  if (!counterStart_.empty()) {
    d.findChild<QLineEdit*>("Edit2")->setText(QString::fromStdString(counterLength_));
    d.findChild<QLineEdit*>("Edit3")->setText(QString::fromStdString(counterStart_));
    d.findChild<QLineEdit*>("Edit4")->setText("1");
    d.findChild<QRadioButton*>("RadioButton1")->click();  // hexadecimal
    // Used once: a later HCS301 dialog keeps the values it shows unless another counter step comes
    // first.
    counterStart_.clear();
  }
  Say("hcs301: " + d.findChild<QLineEdit*>("Edit3")->text().toStdString());
  d.findChild<QPushButton*>("Button1")->click();
}

void DriveScript::ChoosePlugin(QDialog& d) {
  auto& dialog = static_cast<TfrmAutoInc&>(d);
  auto* page = dialog.findChild<QComboBox*>("cmbAlgoSelect");
  page->setCurrentIndex(1);
  // Setting the index from code does not emit activated in Qt, so the signal a person's choice
  // would send is emitted by hand. The same goes for the list below.
  emit page->activated(1);
  auto* list = dialog.findChild<QComboBox*>("cmbUserAlgo");
  // Matches entries by the bracketed library name at their end: for a plugin named lot.so the
  // entry must end in "[lot.so]".
  const int item = list->findText(QString::fromStdString("[" + plugin_ + "]"), Qt::MatchEndsWith);
  if (item < 0) {
    // plugin_ stays filled, which the plugin step reports as not taken.
    dialog.reject();
    return;
  }
  list->setCurrentIndex(item);
  emit list->activated(item);
  dialog.BtnOKClick();
  if (dialog.result() == QDialog::Accepted) plugin_.clear();
  else dialog.reject();
}

void DriveScript::AnswerSettings(QDialog& d) {
  d.findChild<QCheckBox*>("ckbCheckPin")->setChecked(pinsCheck_ == 1);
  // Marks the box as taken. The step then prints the setting the window holds, not the one asked
  // for.
  pinsCheck_ = -1;
  d.findChild<QPushButton*>("BtnOK")->click();
  // An OK that was refused leaves the dialog open, and the step would hang in trigger().
  if (d.isVisible()) d.reject();
}

void DriveScript::AnswerNumbers(QDialog& d) {
  auto* algorithm = d.findChild<QComboBox*>("cmbAlgoSelect");
  algorithm->setCurrentIndex(0);
  emit algorithm->activated(0);
  d.findChild<QLineEdit*>("edBgn")->setText(QString::fromStdString(numbers_[1]));
  d.findChild<QLineEdit*>("edEnd")->setText(QString::fromStdString(numbers_[2]));
  d.findChild<QLineEdit*>("edStep")->setText("1");
  d.findChild<QRadioButton*>("rdbHex")->click();
  d.findChild<QLineEdit*>("edInitFile")->setText(QString::fromStdString(numbers_[0]));
  // Copied before numbers_ is emptied. It is emptied before any button is pressed, so the dialog
  // is not filled again if events run during the click.
  const std::string close = numbers_.size() > 3 ? numbers_[3] : "";
  numbers_.clear();
  if (close.empty()) {
    d.findChild<QPushButton*>("BtnOK")->click();
  } else {
    d.findChild<QPushButton*>("BtnTestNormal")->click();
    if (close == "cancel") {
      d.findChild<QPushButton*>("BtnClose")->click();
    } else {
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      // Delivered at once through the dialog's own key handling, so this tests the Escape key
      // itself and not just a rejected dialog.
      QApplication::sendEvent(&d, &escape);
    }
  }
  if (d.isVisible()) d.reject();
}

// Runs on each tick and handles one dialog at most. The type alone is not enough for most windows:
// the field of the step that expects them must be set too, otherwise they fall through to the end.
void DriveScript::WatchModals() {
  QWidget* modal = QApplication::activeModalWidget();
  // The hand-over fills its own dialog; a run pumps events, and its dialog stays while it runs.
  if (!modal || running_ || qobject_cast<TfrmOffSaveTo*>(modal)) return;
  if (auto* serials = qobject_cast<TfrmAutoInc*>(modal); serials && !plugin_.empty()) {
    ChoosePlugin(*serials);
    return;
  }
  if (auto* hcs301 = qobject_cast<TfrmHCS301*>(modal)) {
    AnswerHcs301(*hcs301);
    return;
  }
  if (auto* numbers = qobject_cast<TfrmAutoInc*>(modal); numbers && !numbers_.empty()) {
    AnswerNumbers(*numbers);
    return;
  }
  if (auto* settings = qobject_cast<TfrmSetting*>(modal); settings && pinsCheck_ >= 0) {
    AnswerSettings(*settings);
    return;
  }
  if (auto* oneTouch = qobject_cast<TfrmOneTouch*>(modal); oneTouch && opened_ == "onetouch") {
    RunOneTouch(*oneTouch);
    opened_.clear();
    return;
  }
  if (auto* guide = qobject_cast<TfrmProgramGuide*>(modal); guide && opened_.starts_with("batch ")) {
    RunBatch(*guide);
    opened_.clear();
    return;
  }
  auto* program = qobject_cast<TfrmProgram*>(modal);
  // Must come before the plain program case: programming_ is set for the box step as well, and
  // that case would program the chip.
  if (program && programming_ && !box_.empty()) {
    programming_ = false;
    SetSerialBox(*program->findChild<QCheckBox*>("ckbINC"), box_ == "on");
    box_.clear();
    program->BtnCancelClick();
    return;
  }
  if (program && programming_) {
    programming_ = false;
    std::string serial;
    if (serial_) {
      SetSerialBox(*program->findChild<QCheckBox*>("ckbINC"), true);
      char text[16];
      // Read before the run, so it is the number this chip gets. Eight digits and the end mark fit
      // in the 16 bytes.
      std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(window_.State().Hcs301Settings.Hcs301Data));
      serial = std::string(" serial ") + text;
    }
    running_ = true;
    StartLooking();
    program->BtnProgramClick();
    serial += StopLooking();
    running_ = false;
    if (serial_ && SerialNumberSourceOf(window_.State().SnSettings) == SerialNumberSource::BuiltIn) {
      // Another copy may have moved the number on during the run: what is left is the next one.
      const auto next = SnInitFileBytes(window_.Workspace().hexView.Buffer(), window_.State().SnSettings.Inc, nullptr);
      serial = " next ";
      for (std::uint8_t b : next.value_or(std::vector<std::uint8_t>{})) serial += HexUpper(b, 2);
    }
    const StatusLineModel& lines = program->StatusLines();
    const std::string line = LastLine(lines);
    // The "|" makes the match cover the whole message, so a longer one with the same beginning is
    // not taken for success.
    const bool ok = line.starts_with(Msg(S_HintBar_Success) + "|");
    // The lines before the last: what the run said of the chip's number.
    std::string said;
    // The first line is left out too. Of four lines, the second and third are joined. Written as i
    // + 1 so that an empty list does not wrap round.
    for (std::size_t i = 1; i + 1 < lines.Count(); ++i) said += " | " + lines.At(i).text;
    (ok ? Say("program: ok" + serial + " " + line + said) : Fail("program: failed" + serial + " " + line + said));
    program->BtnCancelClick();
    return;
  }
  // Printed but not counted as a failure. A window that stays open is printed again on the next
  // tick.
  Say(std::string("modal: ") + modal->metaObject()->className());
  modal->close();
}

}  // namespace fb
