#include "fusebay/mainwindow/ui/tests/project_steps.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

#include "fusebay/mainwindow/ui/features/project_files.h"
#include "fusebay/mainwindow/ui/frm_input_secret.h"
#include "fusebay/mainwindow/ui/frm_secret.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"

namespace fb::testing {

void SaveProjectWithPassword(TfrmMain& w, const std::filesystem::path& file, const std::string& password) {
  w.Projects().ChooseSavePath = [file] { return std::optional<std::string>(file.string()); };
  auto dialog = ModalAnswer::For<TfrmSecret>([&](TfrmSecret& d) {
    Named<QLineEdit>(d, "edS1")->setText(QString::fromStdString(password));
    Named<QLineEdit>(d, "edS2")->setText(QString::fromStdString(password));
    Named<QPushButton>(d, "BtnSet")->click();
  });
  w.MenuItem("menuSaveProjectAs")->trigger();
  ASSERT_EQ(1, dialog->answered());
  ASSERT_TRUE(w.State().ProjectState.ProjectOpen);
}

bool OpenProjectByCommand(TfrmMain& w, const std::filesystem::path& file, const std::string& password) {
  w.Projects().ChooseOpenPath = [file] { return std::optional<std::string>(file.string()); };
  auto prompt = ModalAnswer::For<TfrmInputSecret>([&](TfrmInputSecret& d) {
    if (!password.empty()) {
      Named<QLineEdit>(d, "edSecret")->setText(QString::fromStdString(password));
      Named<QPushButton>(d, "BtnSet")->click();
    }
    if (d.isVisible()) Named<QPushButton>(d, "BtnCancel")->click();
  });
  w.MenuItem("menuOpenProject")->trigger();
  return w.State().ProjectState.ProjectOpen;
}

}  // namespace fb::testing
