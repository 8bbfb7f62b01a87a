// The main window's operation commands: each opens the dialog that fits the current chip, in its
// mode and with its remembered states, after the command's own checks. Commands whose dialog for
// the chip does not exist yet are not offered.

#include <QAction>
#include <QDialog>
#include <QToolButton>

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/common/messages.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/ui/chip_test_commands.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/operations/ui/frm_program.h"

namespace fb {
namespace {

// The button is a pointer to a member of TfrmMain, not to a widget, so the table can be constant
// and exist before any window does; this->*button then gives the widget of one window.
struct CommandControls {
  OperationCommand command;
  QToolButton* TfrmMain::*button;  // null: a menu item only
  const char* item;                // null: a button only
};

// Both the connecting and the enabling loop run over this table. A command added to the enum but
// not here gets no connection and no enabled state from them.
constexpr CommandControls kCommandControls[] = {
    {OperationCommand::Read, &TfrmMain::BtnRead, "menuRead"},
    {OperationCommand::Program, &TfrmMain::BtnProgram, "menuProgram"},
    {OperationCommand::AutoProgram, nullptr, "menuAutoProgram"},
    {OperationCommand::Blank, &TfrmMain::BtnBlank, "menuBlank"},
    {OperationCommand::Verify, &TfrmMain::BtnVerify, "menuVerify"},
    {OperationCommand::Erase, &TfrmMain::BtnErase, "menuErase"},
    {OperationCommand::OneTouch, &TfrmMain::BtnOneTouch, nullptr},
    {OperationCommand::Batch, &TfrmMain::BtnBatch, "menuBatchProgram"},
};

}  // namespace

// Connects the controls first and registers the program dialog afterwards; the registration itself
// refreshes which controls are enabled.
void TfrmMain::BindOperationCommands() {
  for (const CommandControls& c : kCommandControls) {
    // Copied by value into the lambdas, which run long after this loop has ended.
    const OperationCommand command = c.command;
    if (c.button) connect(this->*c.button, &QToolButton::clicked, this, [this, command] { RunOperationCommand(command); });
    if (c.item) connect(MenuItem(c.item), &QAction::triggered, this, [this, command] { RunOperationCommand(command); });
  }
  // Each call builds a new host, so a dialog gets the chip and the link that are current when it
  // is created.
  auto program = [this](QWidget* parent) { return std::make_unique<TfrmProgram>(ProgramHost(), parent); };
  // Only the creator is filled in, so RunOperationCommand takes the dialog path for this entry and
  // has no extra preparation to call.
  RegisterOperationDialog(OperationDialog::Program, {program, {}, {}});
  RegisterDialogStates({{foProgram}, program});
  BindChipTestCommands(*this);
}

// Lends plain pointers and hands over no ownership. The chip and link pointers are null while the
// window has none, and they must not be used after the window replaces those objects.
ProgramDialogHost TfrmMain::ProgramHost() {
  ProgramDialogHost host;
  host.app = &ctx_;
  host.chip = info_.get();
  host.comm = comm_.get();
  host.buffer = &HexEditCtrl1->Buffer();
  host.serialNumbers = &SerialNumberHooks();
  return host;
}

// Registering the same dialog again replaces its earlier entry.
void TfrmMain::RegisterOperationDialog(OperationDialog dialog, OperationDialogEntry entry) {
  operationDialogs_[dialog] = std::move(entry);
  UpdateOperationCommands();
}

bool TfrmMain::HasOperationDialog(OperationDialog dialog) const { return operationDialogs_.contains(dialog); }

// Uses the same route and lookup as RunOperationCommand. If Verify routes to a dialog that is not
// registered for this chip, both BtnVerify and menuVerify go grey. Without a chip the controls
// keep the state they had.
void TfrmMain::UpdateOperationCommands() {
  if (!info_) return;
  for (const CommandControls& c : kCommandControls) {
    bool usable = HasOperationDialog(RouteFor(c.command, *info_).dialog);
    if (c.command == OperationCommand::OneTouch) usable = usable && oneTouchOffered_;
    if (c.button) (this->*c.button)->setEnabled(usable);
    if (c.item) MenuItem(c.item)->setEnabled(usable);
  }
}

// The second warning line may be empty in the message table; it is then skipped with its line
// break, so no blank line appears. Any answer but Yes counts as a refusal.
bool TfrmMain::ConfirmAutoProgram() {
  std::string text = Msg(S_Warning) + "\n\r" + Msg(S_AutoProgramWarning1_1) + "\n\r";
  if (!Msg(S_AutoProgramWarning1_2).empty()) text += Msg(S_AutoProgramWarning1_2) + "\n\r";
  text += Msg(S_AutoProgramWarning2_1) + "\n\r" + Msg(S_AutoProgramWarning2_2) + "\n\r\n\r" + Msg(S_AutoProgramConfirm);
  return ctx_.prompt->Ask(Msg(S_Warning), text, PromptButtons::YesNo, PromptIcon::Warning) == PromptAnswer::Yes;
}

// True means that the command reached its dialog or its own run function, not that the chip
// operation succeeded; the dialog's result is dropped. False means that a precondition or an
// answer stopped it.
bool TfrmMain::RunOperationCommand(OperationCommand command) {
  if (!info_ || !comm_) return false;
  const OperationRoute route = RouteFor(command, *info_);
  auto found = operationDialogs_.find(route.dialog);
  if (found == operationDialogs_.end()) return false;
  const OperationDialogEntry& entry = found->second;

  if (route.projectTests && (IsProjectLocked() || IsBufferHidden())) return false;
  // Answering No does not stop the command; the buffer only stays read-only. The two questions
  // after this one do stop it.
  if (route.readOnlyQuestion && HexEditCtrl1->GetReadOnly() &&
      ctx_.prompt->Ask(Msg(S_Hint), Msg(S_BuffLockedHint), PromptButtons::YesNo, PromptIcon::Information) ==
          PromptAnswer::Yes)
    HexEditCtrl1->SetReadOnly(false);
  if (route.autoProgramWarning && !ConfirmAutoProgram()) return false;
  // Yes switches the setting on for good, so later commands skip the question until the setting is
  // turned off again.
  if (route.pinCheckQuestion && !state_.Settings.PinsCheck) {
    if (ctx_.prompt->Ask(Msg(S_Hint), Msg(S_StartupCheckPin), PromptButtons::YesNo, PromptIcon::Information) !=
        PromptAnswer::Yes)
      return false;
    state_.Settings.PinsCheck = true;
  }
  // An entry with its own run function takes over completely: the route's record, tag and focus
  // choices below are not applied to it.
  if (entry.run) {
    entry.run();
    return true;
  }

  DialogCommand run;
  // foProgram only fills the field when the route has no record; remembered is then false.
  run.record = route.record.value_or(foProgram);
  run.remembered = route.record.has_value();
  run.focus = !route.focusBuffer          ? DialogCommand::Focus::None
              : route.focusBeforeDelete ? DialogCommand::Focus::BeforeDelete
                                        : DialogCommand::Focus::AfterDelete;
  // The lambdas hold route and entry by reference, so they are valid only until this method
  // returns, and the entry must stay registered while the dialog is open.
  run.create = [&](QWidget* parent) {
    std::unique_ptr<QDialog> dialog = entry.create(parent);
    // The tag is set either here or in prepare, never in both: tagAfterRestore picks prepare. A
    // route without a tag leaves the property unset.
    if (route.tag && !route.tagAfterRestore) dialog->setProperty("Tag", *route.tag);
    return dialog;
  };
  run.prepare = [&](QDialog& dialog) {
    if (route.tag && route.tagAfterRestore) dialog.setProperty("Tag", *route.tag);
    if (route.showOperation && entry.prepare) entry.prepare(dialog);
  };
  RunDialogCommand(run);
  return true;
}

}  // namespace fb
