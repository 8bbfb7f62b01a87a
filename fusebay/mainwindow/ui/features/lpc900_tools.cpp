/*
 * Registers factories for the LPC900 dialogs and gives each dialog its surroundings through Host.
 * Nothing is created at registration: a factory calls Host when a dialog is opened, so it picks up
 * the chip and link of that moment. The factories capture this object, which must therefore live
 * as long as they can be called.
 */
#include "fusebay/mainwindow/ui/features/lpc900_tools.h"

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/chiptools/lpc900/ui/frm_config900.h"
#include "fusebay/chiptools/lpc900/ui/frm_erase900.h"
#include "fusebay/chiptools/lpc900/ui/frm_read900.h"
#include "fusebay/chiptools/lpc900/ui/frm_verify900.h"
#include "base/messages.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/config_words.h"
#include "fusebay/mainwindow/ui/config_words_ui.h"
#include "fusebay/mainwindow/ui/features/config_words.h"
#include "fusebay/mainwindow/ui/features/explorer_pane.h"
#include "fusebay/mainwindow/ui/features/link_binding.h"
#include "fusebay/mainwindow/ui/features/operation_commands.h"
#include "fusebay/mainwindow/ui/main_workspace.h"

namespace fb {
namespace {

// Config900 leaves the switch by break and shares the final return with any value outside the
// enumeration. The switch has no default label, so a compiler can warn when a new kind lacks a
// case.
Lpc900Form FormOf(Lpc900ConfigDialog kind) {
  switch (kind) {
    case Lpc900ConfigDialog::Lpc98x: return Lpc900Form::Lpc98x;
    case Lpc900ConfigDialog::Lpc952: return Lpc900Form::Lpc952;
    case Lpc900ConfigDialog::Lpc9151: return Lpc900Form::Lpc9151;
    case Lpc900ConfigDialog::Lpc9102: return Lpc900Form::Lpc9102;
    case Lpc900ConfigDialog::Config900: break;
  }
  return Lpc900Form::Config900;
}

}  // namespace

Lpc900Tools::Lpc900Tools(MainWorkspace& ws, OperationCommands& operations, ConfigWords& config, LinkBinding& links,
                         ExplorerPane& explorer)
    : ws_(ws), links_(links), explorer_(explorer) {
  operations.RegisterDialog(OperationDialog::Read900,
                            {[this](QWidget* parent) { return std::make_unique<TfrmRead900>(Host(), parent); }, {}, {}});
  // Kept in a variable because the same factory is registered twice, for the operation route here
  // and for the form id below.
  auto verify = [this](QWidget* parent) { return std::make_unique<TfrmVerify900>(Host(), parent); };
  operations.RegisterDialog(OperationDialog::Verify900, {verify, {}, {}});
  operations.RegisterDialog(OperationDialog::VerifyLPC954,
                            {[this](QWidget* parent) { return std::make_unique<TfrmVerifyLPC954>(Host(), parent); }, {}, {}});
  operations.RegisterDialog(OperationDialog::Erase900,
                            {[this](QWidget* parent) { return std::make_unique<TfrmErase900>(Host(), parent); }, {}, {}});
  // Read and verify can also be opened by form id; the LPC954 verify and the erase dialog are
  // registered for their operation routes only.
  ws_.dialogs.Register({{foRead900}, [this](QWidget* parent) { return std::make_unique<TfrmRead900>(Host(), parent); }});
  ws_.dialogs.Register({{foVerify900}, verify});
  for (Lpc900ConfigDialog kind : {Lpc900ConfigDialog::Config900, Lpc900ConfigDialog::Lpc98x, Lpc900ConfigDialog::Lpc952,
                                  Lpc900ConfigDialog::Lpc9151, Lpc900ConfigDialog::Lpc9102}) {
    // Each pass captures its own copy of kind, so the five factories differ only in the form they
    // ask for. They dereference the current chip, so one must be selected before any of them runs.
    config.Words().RegisterLpc900Dialog(kind, [this, kind](QWidget* parent, int family) -> std::unique_ptr<QDialog> {
      const Lpc900Form form = FormOf(kind);
      // A chip with more sectors than the dialog has rows would lose settings: say so instead.
      if (const auto refusal = Lpc900ConfigRefusal(*ws_.chip, form)) {
        ws_.Prompt().Ask(Msg(S_Hint), *refusal, PromptButtons::Ok, PromptIcon::Warning);
        // Null tells the caller that there is no dialog to show; the user has already seen the
        // reason.
        return nullptr;
      }
      return std::make_unique<TfrmLpc900Config>(Host(), form, family, parent);
    });
  }
}

Lpc900DialogHost Lpc900Tools::Host() {
  Lpc900DialogHost host;
  host.app = &ws_.app;
  // Chip and link are borrowed and null when absent. A host describes the moment it was made, so
  // make a new one for each dialog instead of storing it.
  host.chip = ws_.chip.get();
  host.comm = ws_.link.get();
  host.buffer = &ws_.hexView.Buffer();
  // A read writes zone 3: the side pane's configuration section shows what it now holds.
  host.showConfigInfo = [this] { explorer_.ShowConfigInfo(); };
  // The call returns only when the erase has finished. It gives ec::BadRequest without running
  // anything off the GUI thread, while the window closes or while another erase runs.
  host.runOnWorker = [this](std::function<ErrorCode()> erase) { return links_.RunOnEraseWorker(std::move(erase)); };
  return host;
}

}  // namespace fb
