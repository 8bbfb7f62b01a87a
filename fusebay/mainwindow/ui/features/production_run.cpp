/*
 * Registers the setup and one-touch dialogs as factories and then has no further part. The
 * closures hold the workspace and the operation commands by reference, not this object, so both
 * must outlive the registrations.
 */
#include "fusebay/mainwindow/ui/features/production_run.h"

#include <memory>
#include <string>

#include "fusebay/mainwindow/ui/features/operation_commands.h"
#include "fusebay/mainwindow/ui/main_workspace.h"
#include "fusebay/operations/ui/frm_one_touch.h"
#include "fusebay/operations/ui/frm_program_setup.h"

namespace fb {

ProductionRun::ProductionRun(MainWorkspace& ws, OperationCommands& operations) {
  ws.dialogs.Register({{foProgramSetup}, [&ws](QWidget* parent) {
                         return std::make_unique<TfrmProgramSetup>(ws.state, *ws.chip, parent);
                       }});
  operations.SetOperationSetup([&ws](QWidget* parent, const std::string& caption) {
    // Uses the record the dialog above is registered under. The chip is dereferenced, so one must
    // be loaded by then.
    return RunProgramSetup(parent, caption, ws.state, *ws.chip, ws.dialogs.Records()[foProgramSetup]);
  });
  // Memory chips; a PLD chip's one-touch run routes to a dialog of its own.
  auto oneTouch = [&operations](QWidget* parent) {
    return std::make_unique<TfrmOneTouch>(operations.ProgramHost(), parent);
  };
  operations.RegisterDialog(OperationDialog::OneTouch, {oneTouch, {}, {}});
  ws.dialogs.Register({{foOneTouch}, oneTouch});
}

}  // namespace fb
