#pragma once
// The main window's offline-project command (menuOfflineProjectSave): the save dialog, the image
// build from the current chip and buffer, and the hand-over to Vaultdesk.

#include <memory>

#include "fusebay/mainwindow/ui/main_feature.h"

namespace fb {

class QtProgramStarter;
struct MainWorkspace;

class OfflineProjects : public MainFeature {
 public:
  explicit OfflineProjects(MainWorkspace& ws);
  ~OfflineProjects() override;

  void menuOfflineProjectSaveClick();

 private:
  MainWorkspace& ws_;
  std::unique_ptr<QtProgramStarter> starter_;
};

}  // namespace fb
