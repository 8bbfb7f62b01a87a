#pragma once
// The main window's offline-project command (menuOfflineProjectSave): the save dialog, the image
// build from the current chip and buffer, and the hand-over to Vaultdesk, for which the window
// lets go of the programmer.

#include <functional>
#include <memory>

#include "fusebay/mainwindow/ui/main_feature.h"

class QDialog;

namespace fb {

class IProgrammerShare;
class QtProgramStarter;
struct MainWorkspace;

class OfflineProjects : public MainFeature {
 public:
  // programmer: let go while Vaultdesk has it.
  OfflineProjects(MainWorkspace& ws, IProgrammerShare& programmer);
  ~OfflineProjects() override;

  void menuOfflineProjectSaveClick();
  // The dialog of the command, while it shows (a driver of the window fills it in).
  std::function<void(QDialog&)> onDialogShown;

 private:
  MainWorkspace& ws_;
  IProgrammerShare& programmer_;
  std::unique_ptr<QtProgramStarter> starter_;
};

}  // namespace fb
