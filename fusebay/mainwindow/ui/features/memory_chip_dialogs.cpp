/*
 * Registers the read and erase dialogs of memory chips and fills in the host structures they work
 * from. The factories build a host on each opening, so a dialog gets the chip and link current at
 * that time.
 */
#include "fusebay/mainwindow/ui/features/memory_chip_dialogs.h"

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/ui/features/operation_commands.h"
#include "fusebay/mainwindow/ui/main_workspace.h"

namespace fb {

MemoryChipDialogs::MemoryChipDialogs(MainWorkspace& ws, OperationCommands& operations)
    : ws_(ws), operations_(operations) {
  auto read = [this](QWidget* parent) { return std::make_unique<TfrmRead>(ReadHost(), parent); };
  // The first status line names the mode the command has just given the dialog.
  auto showOperation = [](QDialog& dialog) {
    // The hook receives a plain QDialog, so the cast checks the type and leaves any other dialog
    // untouched.
    if (auto* d = qobject_cast<TfrmRead*>(&dialog)) d->ShowOperation();
  };
  operations.RegisterDialog(OperationDialog::Read, {read, showOperation, {}});
  // One factory serves three form ids, since reading, verifying and blank checking are modes of
  // the same dialog class.
  ws_.dialogs.Register({{foRead, foVerify, foBlank}, read});
  operations.RegisterDialog(OperationDialog::Erase,
                            {[this](QWidget* parent) { return std::make_unique<TfrmErase>(EraseHost(), parent); }, {}, {}});
}

ReadDialogHost MemoryChipDialogs::ReadHost() {
  ReadDialogHost host;
  host.app = &ws_.app;
  host.chip = ws_.chip.get();
  host.comm = ws_.link.get();
  host.buffer = &ws_.hexView.Buffer();
  // Passed as a callback, so the items are fetched when the dialog asks and not when the host is
  // built.
  host.configItems = [this] { return operations_.ConfigItems(); };
  host.formOptions = &ws_.dialogs.Records();
  return host;
}

EraseDialogHost MemoryChipDialogs::EraseHost() {
  EraseDialogHost host;
  host.app = &ws_.app;
  host.chip = ws_.chip.get();
  host.comm = ws_.link.get();
  return host;
}

}  // namespace fb
