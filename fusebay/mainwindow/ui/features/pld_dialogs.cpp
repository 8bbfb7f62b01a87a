/*
 * Gives PLD chips their dialogs and engines by registering factories with the operation commands,
 * the remembered dialogs and the batch wizard. The constructor builds no dialog or engine itself:
 * the factories call Host or Links when they are used, and so work with the chip, link, fuse map
 * and buffer of that moment. The program and read dialogs take a Host; one-touch and batch get an
 * engine made from Links, which also carries the caller's progress bar and log.
 */
#include "fusebay/mainwindow/ui/features/pld_dialogs.h"

#include "fusebay/buffer/ui/bin_edit.h"
#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/ui/features/batch_programming.h"
#include "fusebay/mainwindow/ui/features/operation_commands.h"
#include "fusebay/mainwindow/ui/main_workspace.h"
#include "fusebay/operations/program_pld_module.h"
#include "fusebay/operations/ui/frm_one_touch.h"
#include "fusebay/operations/ui/frm_program_pld.h"
#include "fusebay/operations/ui/frm_read_pld.h"

namespace fb {

PldDialogs::PldDialogs(MainWorkspace& ws, OperationCommands& operations, BatchProgramming& batch) : ws_(ws) {
  auto program = [this](QWidget* parent) { return std::make_unique<TfrmProgramPLD>(Host(), parent); };
  auto read = [this](QWidget* parent) { return std::make_unique<TfrmReadPLD>(Host(), parent); };
  operations.RegisterDialog(OperationDialog::ProgramPLD, {program, {}, {}});
  operations.RegisterDialog(OperationDialog::ReadPLD, {read, {}, {}});
  ws_.dialogs.Register({{foProgramPLD}, program});
  // One dialog class serves three records, so reading, blank check and verifying can each keep
  // their own states.
  ws_.dialogs.Register({{foReadPLD, foBlankPLD, foVerifyPLD}, read});
  // The one-touch dialog of PLD chips: the memory dialog with a PLD engine, its log and bar.
  operations.RegisterDialog(OperationDialog::OneTouchPLD,
                            {[this, &operations](QWidget* parent) {
                               // The factory holds operations by reference, so operations must
                               // outlive it.
                               auto dialog = std::make_unique<TfrmOneTouch>(operations.ProgramHost(), parent);
                               dialog->SetPldEngineMaker([this](IProgress& progress, IOperationLog& log) {
                                 return MakePldEngine(Links(&progress, &log, 0));
                               });
                               return dialog;
                             },
                             {},
                             {}});
  // The batch runs silently: contact problems come back as codes, without the link's box.
  batch.SetPldEngine([this](const GuideEngineSinks& sinks) -> std::unique_ptr<IGuideEngine> {
    // Tested before Links, which dereferences the link; the batch gets null instead of an engine.
    // The one-touch path has no such test because OperationCommands::Run refuses earlier.
    if (!ws_.chip || !ws_.link) return nullptr;
    return MakeGuidePldEngine(Links(&sinks.progress, &sinks.log, 1));
  });
}

PldModuleLinks PldDialogs::Links(IProgress* progress, IOperationLog* log, int mode) {
  return PldModuleLinks{.app = ws_.app,
                        .comm = *ws_.link,
                        .fuses = ws_.fuseView.Map(),
                        .buffer = ws_.hexView.Buffer(),
                        .host = *ws_.app.host,
                        .hintBar = nullptr,
                        .progressBar = progress,
                        .logMemo = log,
                        .mode = mode};
}

// The chip and link pointers own nothing and hold only as long as the workspace keeps those
// objects; either is null when the workspace has none.
PldDialogHost PldDialogs::Host() {
  PldDialogHost host;
  host.app = &ws_.app;
  host.chip = ws_.chip.get();
  host.comm = ws_.link.get();
  host.fuses = &ws_.fuseView.Map();
  host.buffer = &ws_.hexView.Buffer();
  return host;
}

}  // namespace fb
