#pragma once
// The program's forms on a simulated programmer, on virtual time, with a settings folder of the
// test's own; and helpers that answer the modal dialogs the program opens.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <functional>
#include <memory>

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/common/testing/fakes.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "base/testing/test_folder.h"
#include "fusebay/link/tests/link_rig.h"
#include "fusebay/mainwindow/ui/features/buffer_editing.h"
#include "fusebay/mainwindow/ui/features/chip_pane.h"
#include "fusebay/mainwindow/ui/features/chip_selection.h"
#include "fusebay/mainwindow/ui/features/data_loading.h"
#include "fusebay/mainwindow/ui/features/link_binding.h"
#include "fusebay/mainwindow/ui/features/operation_commands.h"
#include "fusebay/mainwindow/ui/features/serial_number_commands.h"
#include "fusebay/mainwindow/ui/main_workspace.h"
#include "fusebay/mainwindow/ui/program_forms.h"
#include "fusebay/mainwindow/ui/status_bar_ex.h"
#include "platform/linkvane/sim_linkvane.h"

namespace fb::testing {

struct MainWindowRig {
  VirtualClock clock;
  std::shared_ptr<sim::Simulator> sim;
  std::filesystem::path settings = FreshTestFolder("settings");
  std::filesystem::path locks = FreshTestFolder("locks");
  std::unique_ptr<linkvane::SimLinkvane> layer;
  std::unique_ptr<CountingLinkvane> link;
  std::unique_ptr<ProgramForms> forms;
  ScriptedPrompt prompt;
  // Questions go to the script instead of message boxes.
  bool scriptedPrompts = true;
  // Started with the engineering console reachable.
  bool engineering = false;
  // Started in English, as in an English environment.
  bool english = false;
  // Where offline projects go (see MainWindowSetup); null: as in the program.
  const HandoverSetup* handover = nullptr;
  // What Linkvane.ini held that the link could not use, as the program hands it over.
  std::vector<std::string> linkSettingsProblems;

  explicit MainWindowRig(std::vector<sim::UnitConfig> units = {});
  ~MainWindowRig();

  // Creates the forms (the main window's creation runs) without showing them.
  TfrmMain& Create();
  // Creates and shows them: the first showing runs; pending events are processed.
  TfrmMain& Start();
  // Closes the window (the shut-down runs) and deletes the forms.
  void Stop();
  TfrmMain& main() { return *forms->frmMain; }
  sim::Unit& unit(int i = 0) { return sim->GetUnit(i); }
};

// The window's buffer editor and status bar (by their form names).
inline THexEditCtrl& HexView(TfrmMain& w) { return *Named<THexEditCtrl>(w, "HexEditCtrl1"); }
inline TStatusBarEx& StatusBarOf(TfrmMain& w) { return *Named<TStatusBarEx>(w, "StatusBar"); }

// Lets queued calls and timers run.
void Pump(int rounds = 3);

// Every line of the information pane's configuration section, broken lines joined again.
std::string ConfigPaneLines(TfrmMain& w);

// Acts on the next modal dialog of type T as soon as it is shown; says whether it did.
class ModalAnswer {
 public:
  template <typename T>
  static std::unique_ptr<ModalAnswer> For(std::function<void(T&)> act) {
    auto answer = std::make_unique<ModalAnswer>();
    ModalAnswer* self = answer.get();
    QObject::connect(&self->timer_, &QTimer::timeout, [self, act] {
      if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
        self->timer_.stop();
        ++self->answered_;
        act(*dialog);
      }
    });
    self->timer_.start(0);
    return answer;
  }
  int answered() const { return answered_; }

 private:
  QTimer timer_;
  int answered_ = 0;
};

// Acts once on the first window of that name that shows while it exists. A modal window of
// another name that waits too long is closed (and named), so that a wrong guess cannot hang the test.
class WindowWatch {
 public:
  WindowWatch(QString name, std::function<void(QWidget&)> act);
  bool done() const { return done_; }

 private:
  QString name_;
  std::function<void(QWidget&)> act_;
  QTimer timer_;
  bool done_ = false;
  int waited_ = 0;
};

// Counts (and closes) every modal window that appears while it exists.
class ModalWatch {
 public:
  ModalWatch();
  int seen() const { return seen_; }

 private:
  QTimer timer_;
  int seen_ = 0;
};

}  // namespace fb::testing
