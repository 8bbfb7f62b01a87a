// Every dialog of the program opened from the main window with the keyboard alone, and gone
// through as a user without a mouse does: Tab reaches every control the user sees and stops at no
// control the user cannot see; Enter on each button presses that button; Escape on each goes to
// the dialog, and closing it with Escape changes no data (the buffer, the chip, the project, the
// settings the dialogs keep, the chip in the socket and the programmer's card).

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include "fusebay/common/ui/testing/key_walk.h"
#include "fusebay/mainwindow/ui/features/project_files.h"
#include "fusebay/mainwindow/ui/fm_hispeed.h"
#include "fusebay/mainwindow/ui/fm_tiny_interface.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/mainwindow/ui/frm_type.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"
#include "fusebay/mainwindow/ui/tests/project_steps.h"

namespace fb {
namespace {

using testing::MainWindowRig;
using testing::WindowWatch;

// What Escape must leave as it was.
std::string Data(MainWindowRig& rig, TfrmMain& w) {
  std::string crc;
  testing::HexView(w).Buffer().GetCRC(true, crc);
  const MainState& s = w.State();
  std::string out = crc + "|" + s.ChipRequest.Manufactory + "|" + s.ChipRequest.ChipName + "|" +
                    s.ProjectState.ProjectPath + "|" + std::to_string(s.ProjectState.ProjectOpen) + "|" +
                    std::to_string(s.SnSettings.Exist) + "|" + s.OfflineSettings.ProjectName + "|" +
                    std::to_string(s.OfflineSettings.Quantity) + "|";
  for (std::uint8_t op : s.OperationList) out += std::to_string(op) + ",";
  for (std::uint8_t b : s.ConfigDefaults.ConfigDefaultData) out += std::to_string(b) + ",";
  const sim::UnitState unit = rig.unit().State();
  out += "|socket " + std::to_string(std::hash<std::string>{}(sim::SaveUnitState([&] {
           sim::UnitState only;
           only.socket = unit.socket;
           only.cf = unit.cf;
           return only;
         }())));
  return out;
}

// One step on the way to a dialog: the keys pressed in the window shown before it, and the
// name of the window they open.
struct Door {
  const char* form;
  std::string keys;
};

struct KeyCase {
  const char* maker;  // "": the chip chosen last
  const char* chip;
  std::vector<Door> doors;
  // Escape answers a question the command asked on its way (a project's password prompt): what
  // the command then does is its own.
  bool escapeEndsTheCommand = true;
};

// Presses keys as a user does: into the menu that is open, else into the control that has the
// focus. Steps are separated by ';': a key sequence ("Alt+F, S"), "Menu" (the context-menu key),
// "Tab>name" and "Backtab>name" (Tab until that control has the focus), "Tick>name" (Tab to a
// check box and tick it), "Down>name" (down the open menu to that entry) and "Type>text". A step that opens a modal window runs the steps after
// it inside that window's event loop, as the user's next keys go to it.
class KeySteps : public QObject {
 public:
  explicit KeySteps(const std::string& keys) : steps_(QString::fromStdString(keys).split(u';', Qt::SkipEmptyParts)) {}
  void Run() {
    if (next_ >= steps_.size()) return;
    const QString step = steps_[next_++];
    QTimer::singleShot(0, this, [this] { Run(); });
    Do(step);
  }
  bool Done() const { return next_ >= steps_.size(); }

 private:
  static QWidget* Target() {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    if (QWidget* focus = QApplication::focusWidget()) return focus;
    return QApplication::activeWindow();
  }
  static void Do(const QString& step) {
    const qsizetype mark = step.indexOf(u'>');
    const QString how = step.left(mark), what = step.mid(mark + 1);
    if (mark > 0 && (how == "Tab" || how == "Backtab")) {
      for (int i = 0; i < 80 && Target()->objectName() != what; ++i)
        QTest::keyClick(Target(), how == "Tab" ? Qt::Key_Tab : Qt::Key_Backtab);
      ASSERT_EQ(Target()->objectName(), what) << "Tab never reaches " << what.toStdString();
    } else if (mark > 0 && how == "Tick") {
      // Tab to a check box and tick it with Space, unless the user sees it ticked already.
      Do("Tab>" + what);
      if (auto* box = qobject_cast<QCheckBox*>(Target()); box && !box->isChecked()) QTest::keyClick(box, Qt::Key_Space);
    } else if (mark > 0 && how == "Down") {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr) << "no menu is open for " << what.toStdString();
      for (int i = 0; i < 40 && (!menu->activeAction() || menu->activeAction()->objectName() != what); ++i)
        QTest::keyClick(menu, Qt::Key_Down);
      ASSERT_TRUE(menu->activeAction() && menu->activeAction()->objectName() == what) << what.toStdString();
    } else if (mark > 0 && how == "Type") {
      QTest::keyClicks(Target(), what);
    } else if (step == "Menu") {
      // What the keyboard's menu key sends the control that has the focus.
      QWidget* at = Target();
      QContextMenuEvent menu(QContextMenuEvent::Keyboard, at->rect().center(), at->mapToGlobal(at->rect().center()));
      QApplication::sendEvent(at, &menu);
    } else {
      for (const QString& one : step.split(u',', Qt::SkipEmptyParts)) {
        const QKeySequence key(one.trimmed());
        ASSERT_EQ(key.count(), 1) << one.toStdString();
        QTest::keyClick(Target(), key[0].key(), key[0].keyboardModifiers());
      }
    }
  }

  QStringList steps_;
  qsizetype next_ = 0;
};

// A small data file the open door loads.
std::string SmallHexFile() {
  const auto path = testing::FreshTestFolder("keyboard-walk") / "small.hex";
  std::ofstream(path) << ":0400000001020304F2\n:00000001FF\n";
  return path.string();
}

// Every dialog of the program, each behind the keys that open it. A new dialog is one more line.
std::vector<KeyCase> Cases(const std::string& hexFile, const std::string& lockedProject, const std::string& newProject) {
  return {
      {"ATMEL", "AT89S52", {{"frmSelect", "F2"}}},
      {"", "", {{"OpenDialog", "Ctrl+O"}}},
      {"", "", {{"OpenDialog", "Ctrl+O"}, {"frmLoadOption", "Type>" + hexFile + ";Return"}}},
      {"", "", {{"SaveDialog", "Alt+F, S"}}},
      {"", "", {{"frmFillData", "Ctrl+I"}}},
      {"", "", {{"frmFindData", "Ctrl+F"}}},
      {"", "", {{"frmLocate", "Ctrl+L"}}},
      {"", "", {{"frmExchange", "Menu;Down>N20;Return"}}},
      {"", "", {{"frmRead", "F4"}}},
      {"", "", {{"frmRead", "F6"}}},
      {"", "", {{"frmRead", "F7"}}},
      {"", "", {{"frmProgram", "F5"}}},
      {"", "", {{"frmProgram", "F5"}, {"frmProgramSetup", "Tab>BtnSetup;Return"}}},
      {"", "", {{"frmErase", "F8"}}},
      {"", "", {{"frmOneTouch", "F11"}}},
      {"", "", {{"frmProgramGuide", "F9"}}},
      {"", "", {{"frmAutoInc", "Ctrl+N"}}},
      {"", "", {{"frmSetting", "Ctrl+S"}}},
      {"", "", {{"frmUpgrade", "Alt+H, F"}}},
      {"", "", {{"frmAppUpgrade", "Alt+H, U"}}},
      {"", "", {{"frmAbout", "F12"}}},
      {"", "", {{"SaveDialogProject", "Alt+P, A"}}},
      {"", "", {{"SaveDialogProject", "Alt+P, A"}, {"frmSecret", "Type>" + newProject + ";Return"}}, false},
      {"", "", {{"frmOffSaveTo", "Alt+P;Down>menuOfflineProjectSave;Return"}}},
      {"", "", {{"frmDetectEPROM", "Alt+C;Down>menuDetectEPROM;Return"}}},
      {"", "", {{"frmTest", "Ctrl+Alt+T;Alt+C;Down>menuTestP;Return"}}},
      {"", "", {{"frmTest", "Ctrl+Alt+T;Alt+C;Down>menuTestP;Return"}, {"frmCombine", "Tab>BtnCombine;Return"}}},
      {"", "", {{"OpenDialogProject", "Alt+P, O"}, {"frmInputSecret", "Type>" + lockedProject + ";Return"}}, false},
      {"MICROCHIP", "HCS301", {{"frmProgram", "F5"}, {"frmHCS301", "Tab>ckbINC;Space"}}},
      {"SAMSUNG", "K9F1G08U0D", {{"frmNandBgnEnd", "Alt+C;Down>menuSetNandBuff;Return"}}},
      {"HITACHI", "HM62256", {{"frmTestSRAM", "Backtab>BtnTest;Return"}}},
      {"NXP", "74HC00", {{"frmSelectTTL", "Alt+C, M"}}},
      {"", "", {{"frmSelectTTL", "Alt+C, M"}, {"frmTestWindow", "Tab>BtnSelect;Return"}}},
      {"LATTICE", "GAL16V8", {{"frmProgramPLD", "F5"}}},
      {"", "", {{"frmReadPLD", "F4"}}},
      {"", "", {{"frmOneTouch", "F11"}}},
      {"NXP", "P89LPC932A1", {{"frmRead900", "F4"}}},
      {"", "", {{"frmVerify900", "F7"}}},
      {"", "", {{"frmErase900", "F8"}}},
      {"", "", {{"TfrmConfig900", "Ctrl+G"}}},
      {"NXP", "P89LPC954", {{"frmVerifyLPC954", "F7"}}},
      {"INFINEON", "XC888", {{"frmProtect", "Backtab>BtnProtect;Return"}}},
      {"", "", {{"frmUnprotect", "Backtab>BtnUnprotect;Return"}}},
      {"NXP", "P89V51RD2", {{"frmRavelinRead", "F4"}}},
      {"", "", {{"frmRavelinVerify", "F7"}}},
      {"MICROCHIP", "PIC16F628A", {{"frmSetform", "Ctrl+E;Ctrl+G"}}},
      {"NXP", "P89LV51RD2", {{"frmSetform", "Ctrl+E;Ctrl+G"}, {"frmCorvane", "Tab>btnPlugin0;Return"}}},
  };
}

class KeyboardWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.engineering = true;
    w = &rig.Start();
    rig.unit().UpdateState([](sim::UnitState& s) { s.socketMode = sim::SocketMode::Match; });
    ASSERT_EQ(w->SelectChip("ATMEL", "AT89S52"), 1);
    testing::Pump();
  }

  void ChooseChip(const char* maker, const char* chip) {
    if (!*chip) return;
    ASSERT_EQ(w->SelectChip(maker, chip), 1) << chip;
    testing::Pump();
  }

  // Opens the doors with their keys from the main window: each door's keys go to the window the
  // door before opened (which may close it first), and the last window is given to last; windows
  // left open on the way are closed with Escape.
  void Open(const std::vector<Door>& doors, const std::function<void(QWidget&)>& last) {
    std::vector<std::unique_ptr<WindowWatch>> watches;
    bool lastClosed = false;
    for (std::size_t level = 0; level < doors.size(); ++level)
      watches.push_back(std::make_unique<WindowWatch>(QString::fromUtf8(doors[level].form), [&, level](QWidget& form) {
        // The window shown is the one the user's keys go to.
        QApplication::setActiveWindow(&form);
        if (level + 1 == doors.size()) {
          last(form);
          lastClosed = true;
          return;
        }
        Keys(doors[level + 1].keys);
        if (form.isVisible()) Close(form);
      }));
    // A window on the way that shows again once the last one has closed (the logic-chip list
    // after its test window) is closed as the user closes it.
    QTimer again;
    QObject::connect(&again, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || !lastClosed) return;
      for (const Door& d : doors)
        if (modal->objectName() == d.form) return Close(*modal);
    });
    again.start(0);
    QApplication::setActiveWindow(w);
    Keys(doors[0].keys);
    for (int i = 0; i < 20 && !watches.back()->done(); ++i) testing::Pump(1);
    for (std::size_t level = 0; level < doors.size(); ++level)
      EXPECT_TRUE(watches[level]->done()) << doors[level].form << " never showed after " << doors[level].keys;
  }

  static void Keys(const std::string& keys) {
    KeySteps steps(keys);
    steps.Run();
    for (int i = 0; i < 20 && !steps.Done(); ++i) testing::Pump(1);
  }

  static void Close(QWidget& form) {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form, Qt::Key_Escape);
    if (form.isVisible()) form.close();
  }

  // The walk, then Escape; what Escape left is compared once the command that opened the dialog
  // has ended.
  void Walk(const KeyCase& c) {
    SCOPED_TRACE(std::string(c.doors.back().form) + " " + c.chip);
    ChooseChip(c.maker, c.chip);
    std::string before;
    Open(c.doors, [&](QWidget& form) {
      before = Data(rig, *w);
      const testing::KeyWalk walk = testing::WalkWithKeys(form);
      std::vector<std::string> faults = walk.faults;
      for (const std::string& shared : testing::SharedMnemonics(form)) faults.push_back("shared mnemonic " + shared);
      EXPECT_TRUE(faults.empty()) << form.objectName().toStdString() << Lines(faults);
      Close(form);
      ++walked;
    });
    testing::Pump();
    if (c.escapeEndsTheCommand && !before.empty()) {
      EXPECT_EQ(Data(rig, *w), before) << "Escape changed data";
    }
  }

  static std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += "\n  " + l;
    return out;
  }

  MainWindowRig rig;
  TfrmMain* w = nullptr;
  int walked = 0;
};

TEST_F(KeyboardWalk, EveryDialogWorksFromTheKeyboardAlone) {
  // A project whose password a prompt asks for, and one that is open (its properties).
  const auto folder = testing::FreshTestFolder("keyboard-walk-projects");
  const auto own = w->Projects().ChooseSavePath;
  testing::SaveProjectWithPassword(*w, folder / "locked.opj", "123456");
  testing::SaveProjectWithPassword(*w, folder / "open.opj", "");
  w->Projects().ChooseSavePath = own;
  Walk({"", "", {{"frmProjectOption", "Alt+P, P"}}});
  const std::vector<KeyCase> cases =
      Cases(SmallHexFile(), (folder / "locked.opj").string(), (folder / "new.opj").string());
  for (const KeyCase& c : cases) Walk(c);
  // The blank check's result window, of a chip that is not blank.
  ChooseChip("ATMEL", "AT89S52");
  rig.unit().UpdateState([](sim::UnitState& s) { s.socket.zones[0].memory.Set(0, 0x46); });
  Walk({"", "", {{"frmRead", "F6"}, {"frmResult", "Tick>ckbOverResult;Tab>BtnRead;Return"}}});
  // The windows the program shows at moments of its own (the model choice of a start without a
  // programmer, the adapter notices, a connector chip's pin-out) are gone through the same way.
  const std::pair<const char*, std::function<void()>> shown[] = {
      {"frmType", [this] { TfrmType(w).exec(); }},
      {"fmHispeed", [this] { TfmHispeed notice(w); notice.SetNoticeKind(0); notice.exec(); }},
      {"fmHispeed", [this] { TfmHispeed notice(w); notice.SetNoticeKind(1); notice.exec(); }},
      {"fmTinyInterface", [this] { TfmTinyInterface pins(w); pins.SetConnector(1, "IDC10_ICP900"); pins.exec(); }},
  };
  for (const auto& [form, show] : shown) {
    SCOPED_TRACE(form);
    WindowWatch watch(form, [&](QWidget& window) {
      QApplication::setActiveWindow(&window);
      const testing::KeyWalk walk = testing::WalkWithKeys(window);
      EXPECT_TRUE(walk.faults.empty()) << Lines(walk.faults);
      Close(window);
      EXPECT_FALSE(window.isVisible());
      ++walked;
    });
    show();
    EXPECT_TRUE(watch.done());
  }
  EXPECT_EQ(walked, static_cast<int>(cases.size() + std::size(shown)) + 2);
}

// Enter on a focused Cancel cancels, with the dialogs' own actions: the chip is not selected
// again (the buffer keeps its byte), the file is not loaded over the buffer, the configuration
// changed in the form is not applied. The user goes to Cancel with Tab, as without a mouse.
TEST_F(KeyboardWalk, EnterOnAFocusedCancelCancels) {
  const std::string hex = SmallHexFile();
  const struct {
    KeyCase open;
    std::string keys;  // in the dialog
  } rows[] = {
      {{"ATMEL", "AT89S52", {{"frmSelect", "F2"}}}, "Backtab>btn2;Return"},
      {{"", "", {{"OpenDialog", "Ctrl+O"}, {"frmLoadOption", "Type>" + hex + ";Return"}}}, "Backtab>BtnCancel;Return"},
      {{"MICROCHIP", "PIC16F628A", {{"frmSetform", "Ctrl+E;Ctrl+G"}}}, "Tab>cmbField2_0;Down;Tab>BtnCancel;Return"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.open.doors.back().form);
    ChooseChip(r.open.maker, r.open.chip);
    const std::uint8_t marked = 0x5A;
    static_cast<void>(testing::HexView(*w).SetData(0, 0, 1, &marked, clDefault, true));
    const std::string before = Data(rig, *w);
    bool closed = false;
    Open(r.open.doors, [&](QWidget& form) {
      Keys(r.keys);
      closed = !form.isVisible();
      if (!closed) form.close();
    });
    testing::Pump();
    EXPECT_TRUE(closed) << "Enter on Cancel left the dialog open";
    EXPECT_EQ(Data(rig, *w), before);
  }
}

// Every entry of the main menu has a letter of its own in its menu, in both languages, so that
// Alt and the menu's letter, then the entry's letter, reach each command. The programmers found
// at run time in the device menu are numbered, not lettered.
TEST_F(KeyboardWalk, EveryMenuEntryHasALetterOfItsOwn) {
  for (const char* language : {"cnsVersion", "enVersion"}) {
    w->MenuItem(language)->trigger();
    for (const char* chip : {"AT89S52", "K9F1G08U0D"}) {
      ASSERT_EQ(w->SelectChip(chip[0] == 'K' ? "SAMSUNG" : "ATMEL", chip), 1);
      for (QAction* head : w->menuBar()->actions()) {
        std::map<QChar, std::string> letters;
        for (QAction* entry : head->menu()->actions()) {
          if (entry->isSeparator() || !entry->isVisible() || head->menu()->objectName() == "hmenuDevice") continue;
          const QKeySequence key = QKeySequence::mnemonic(entry->text());
          const std::string where = std::string(language) + " " + chip + " " + head->text().toStdString() + ": " +
                                    entry->text().toStdString();
          if (key.isEmpty()) {
            ADD_FAILURE() << where << " has no letter";
            continue;
          }
          const QChar letter = QChar(static_cast<char16_t>(key[0].key())).toUpper();
          if (letters.count(letter)) ADD_FAILURE() << where << " shares its letter with " << letters[letter];
          letters[letter] = entry->text().toStdString();
        }
      }
    }
  }
  w->MenuItem("cnsVersion")->trigger();
}

}  // namespace
}  // namespace fb
