/*
 * Runs the main window's project commands through their menu actions. Each helper sets the file
 * path answer, arms a handler for the modal dialogs, and only then triggers the action, since the
 * dialogs come up while trigger() runs. Both finish on ProjectState.ProjectOpen: the save asserts
 * it, the open returns it.
 */
#include "fusebay/mainwindow/ui/tests/project_steps.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

#include "fusebay/mainwindow/ui/features/project_files.h"
#include "fusebay/mainwindow/ui/frm_input_secret.h"
#include "fusebay/mainwindow/ui/frm_secret.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"

namespace fb::testing {

void SaveProjectWithPassword(TfrmMain& w, const std::filesystem::path& file, const std::string& password) {
  // Captures the path by value because the chooser stays set after this function returns.
  w.Projects().ChooseSavePath = [file] { return std::optional<std::string>(file.string()); };
  auto dialog = ModalAnswer::For<TfrmSecret>([&](TfrmSecret& d) {
    Named<QLineEdit>(d, "edS1")->setText(QString::fromStdString(password));
    Named<QLineEdit>(d, "edS2")->setText(QString::fromStdString(password));
    Named<QPushButton>(d, "BtnSet")->click();
  });
  w.MenuItem("menuSaveProjectAs")->trigger();
  // A failed ASSERT leaves only this helper; a caller that must stop too needs
  // ASSERT_NO_FATAL_FAILURE.
  ASSERT_EQ(1, dialog->answered());
  ASSERT_TRUE(w.State().ProjectState.ProjectOpen);
}

bool OpenProjectByCommand(TfrmMain& w, const std::filesystem::path& file, const std::string& password) {
  w.Projects().ChooseOpenPath = [file] { return std::optional<std::string>(file.string()); };
  // The password prompt gets the password or Cancel; the chip's notices on the way are closed, as
  // a person reads and closes them.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    auto* prompt = qobject_cast<TfrmInputSecret*>(modal);
    if (!prompt) {
      modal->close();
      return;
    }
    if (!password.empty()) {
      Named<QLineEdit>(*prompt, "edSecret")->setText(QString::fromStdString(password));
      Named<QPushButton>(*prompt, "BtnSet")->click();
    }
    // Still visible means no password was given or BtnSet did not close the prompt; Cancel then
    // ends it instead of retrying on each tick.
    if (prompt->isVisible()) Named<QPushButton>(*prompt, "BtnCancel")->click();
  });
  // A zero interval fires whenever the event loop is idle, including a modal dialog's nested loop
  // inside trigger().
  answer.start(0);
  w.MenuItem("menuOpenProject")->trigger();
  return w.State().ProjectState.ProjectOpen;
}

}  // namespace fb::testing
