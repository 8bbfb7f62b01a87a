#pragma once
// Projects in the main window on the simulated programmer: a window with a chip selected, a
// project folder of the test's own, and the open command with its file dialog answered.

#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <filesystem>
#include <optional>
#include <string>

#include "base/testing/test_folder.h"
#include "fusebay/mainwindow/ui/features/project_files.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"

namespace fb::testing {

class ProjectWindowTest : public ::testing::Test {
 protected:
  // Starts the window and selects the chip.
  TfrmMain& Start(const char* maker, const char* chip) {
    TfrmMain& w = rig_.Start();
    EXPECT_EQ(1, w.SelectChip(maker, chip));
    return w;
  }
  ProjectFiles& Projects() { return rig_.main().Projects(); }
  // Whether a message holding text was shown.
  bool Asked(const std::string& text) const {
    for (const auto& a : rig_.prompt.asked)
      if (a.text.find(text) != std::string::npos) return true;
    return false;
  }
  // Opens through the command, answering the file dialog; whether a project is open then.
  bool OpenByCommand(const std::filesystem::path& file) {
    Projects().ChooseOpenPath = [file] { return std::optional<std::string>(file.string()); };
    rig_.main().findChild<QAction*>("menuOpenProject")->trigger();
    return rig_.main().State().ProjectState.ProjectOpen;
  }

  // Saves through Save Project As, answering the file dialog and the project dialog with OK.
  bool SaveProjectByCommand(const std::filesystem::path& file) {
    Projects().ChooseSavePath = [file] { return std::optional<std::string>(file.string()); };
    auto secret = ModalAnswer::For<QDialog>([](QDialog& d) { d.findChild<QPushButton*>("BtnSet")->click(); });
    rig_.main().findChild<QAction*>("menuSaveProjectAs")->trigger();
    return secret->answered() == 1 && rig_.main().State().ProjectState.ProjectOpen;
  }

  MainWindowRig rig_;
  std::filesystem::path dir_ = FreshTestFolder("projects");
};

}  // namespace fb::testing
