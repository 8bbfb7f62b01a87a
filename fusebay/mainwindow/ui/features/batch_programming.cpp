/*
 * Registers one wizard factory with both the operation commands and the remembered dialogs; it
 * reads pldEngine_ at each creation, so an engine set after construction still reaches the next
 * wizard.
 */
#include "fusebay/mainwindow/ui/features/batch_programming.h"

#include <memory>

#include "fusebay/mainwindow/ui/features/operation_commands.h"
#include "fusebay/mainwindow/ui/main_workspace.h"

namespace fb {

BatchProgramming::BatchProgramming(MainWorkspace& ws, OperationCommands& operations) {
  auto create = [this, &operations](QWidget* parent) {
    return std::make_unique<TfrmProgramGuide>(operations.ProgramHost(), pldEngine_, parent);
  };
  operations.RegisterDialog(OperationDialog::ProgramGuide, {create, {}, {}});
  ws.dialogs.Register({{foProgramGuide}, create});
}

}  // namespace fb
