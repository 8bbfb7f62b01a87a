#pragma once
// The dialogs of PLD/GAL chips: the program dialog and the read/blank/verify dialog on their
// routes with their four remembered records, and the PLD engines of the one-touch dialog and the
// batch wizard.

#include "fusebay/mainwindow/ui/main_feature.h"
#include "fusebay/operations/program_pld_module.h"
#include "fusebay/operations/ui/frm_pld_dialog.h"

namespace fb {

struct MainWorkspace;
class OperationCommands;
class BatchProgramming;

class PldDialogs : public MainFeature {
 public:
  PldDialogs(MainWorkspace& ws, OperationCommands& operations, BatchProgramming& batch);

  PldDialogHost Host();
  // The engine's links for a log-and-bar caller (one-touch: mode 0; batch: 1, silent).
  PldModuleLinks Links(IProgress* progress, IOperationLog* log, int mode);

 private:
  MainWorkspace& ws_;
};

}  // namespace fb
