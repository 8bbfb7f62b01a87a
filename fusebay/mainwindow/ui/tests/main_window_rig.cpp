/*
 * Builds the program's forms over a simulated programmer and lets tests drive them through the Qt
 * event loop. Create stacks link layer, counting wrapper and forms on the simulator, Start also
 * shows the window, and Stop takes the stack down again. The watchers poll from zero-interval
 * timers, which keep firing inside a modal dialog's own event loop, so they can act while the code
 * that opened it is blocked.
 */
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"

#include <QCoreApplication>
#include <QWidget>

#include "fusebay/controls/ui/explore_list.h"
#include "fusebay/controls/ui/explorer.h"
#include "fusebay/mainwindow/ui/features/explorer_pane.h"
#include "sim/chip/chip_engine.h"

namespace fb::testing {

MainWindowRig::MainWindowRig(std::vector<sim::UnitConfig> units)
    : sim(std::make_shared<sim::Simulator>(clock, std::move(units))) {
  // As the program's own simulated programmer: the units run the algorithms they are given.
  sim::InstallChipEngines(*sim);
  sim->RecordTraffic();
  // Closing the last window must not end the test program's event loops.
  QApplication::setQuitOnLastWindowClosed(false);
}

MainWindowRig::~MainWindowRig() { Stop(); }

TfrmMain& MainWindowRig::Create() {
  layer = std::make_unique<linkvane::SimLinkvane>(sim, locks);
  link = std::make_unique<CountingLinkvane>(*layer);
  // The rig's options are read here, so a test sets them before Create or Start.
  MainWindowSetup setup;
  setup.link = link.get();
  setup.clock = &clock;
  setup.settingsFolder = settings;
  setup.engineering = engineering;
  setup.english = english;
  setup.handover = handover;
  setup.linkSettingsProblems = linkSettingsProblems;
  forms = std::make_unique<ProgramForms>(setup);
  if (scriptedPrompts) main().SetPrompt(&prompt);
  return main();
}

TfrmMain& MainWindowRig::Start() {
  Create();
  main().show();
  Pump();
  return main();
}

void MainWindowRig::Stop() {
  // Lets a test call Stop itself: the destructor's second call then finds no forms.
  if (!forms) return;
  main().close();
  Pump();
  // Users go before what they use: the forms were given a raw pointer to link, which wraps *layer.
  forms.reset();
  link.reset();
  layer.reset();
}

void Pump(int rounds) {
  for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents();
}

std::string ConfigPaneLines(TfrmMain& w) {
  const TExploreList& list = *w.Explorer().Explorer().List(2);
  std::string lines;
  for (int k = 0; k < list.GetListLines(); ++k) {
    bool title = false;
    // Rows "A", "B" and a continuation "C" give "A\nBC".
    if (k > 0 && !list.Continues(k)) lines += "\n";
    lines += list.Line(k, title).toStdString();
  }
  return lines;
}

WindowWatch::WindowWatch(QString name, std::function<void(QWidget&)> act) : name_(std::move(name)), act_(std::move(act)) {
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (done_) return;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->isVisible() && top->objectName() == name_) {
        // Set before act_ runs, since act_ may spin the event loop and must not be entered twice.
        done_ = true;
        timer_.stop();
        act_(*top);
        return;
      }
    }
    QWidget* modal = QApplication::activeModalWidget();
    // Only ticks with another modal window in front count; the 501st closes it.
    if (modal && modal->objectName() != name_ && ++waited_ > 500) {
      ADD_FAILURE() << "waiting for " << name_.toStdString() << ", closed " << modal->objectName().toStdString()
                    << " (" << modal->metaObject()->className() << ")";
      waited_ = 0;
      modal->close();
    }
  });
  timer_.start(0);
}

ModalWatch::ModalWatch() {
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      ++seen_;
      modal->close();
    }
  });
  timer_.start(0);
}

}  // namespace fb::testing
