#pragma once
// The dialogs of memory chips that read, blank-check, verify and erase: the operation commands
// open them for the routes they serve, and the read dialog's three modes keep their remembered
// states.

#include "fusebay/mainwindow/ui/main_feature.h"
#include "fusebay/operations/ui/frm_erase.h"
#include "fusebay/operations/ui/frm_read.h"

namespace fb {

struct MainWorkspace;
class OperationCommands;

class MemoryChipDialogs : public MainFeature {
 public:
  // The read dialog offers the configuration items that operations gives the program dialogs.
  MemoryChipDialogs(MainWorkspace& ws, OperationCommands& operations);

  ReadDialogHost ReadHost();
  EraseDialogHost EraseHost();

 private:
  MainWorkspace& ws_;
  OperationCommands& operations_;
};

}  // namespace fb
