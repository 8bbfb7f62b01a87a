/*
 * Holds the state the main window's features share and passes window events on to them. Commands
 * ask it first whether the project or the buffer may be changed, and these tests show the refusal
 * themselves. The four notifications at the end walk the features in the order they were added.
 */
#include "fusebay/mainwindow/ui/main_workspace.h"

#include "fusebay/buffer/ui/bin_edit.h"
#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "base/messages.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/buffer_tools.h"

namespace fb {

// Members are built in their declared order, so dialogs gets a workspace whose plug-in and
// data-source members do not exist yet. context.state must already be set, as it is dereferenced
// here.
MainWorkspace::MainWorkspace(QMainWindow& form, AppContext& context, THexEditCtrl& hex, TBinEdit& fuse)
    : window(form),
      app(context),
      state(*context.state),
      hexView(hex),
      fuseView(fuse),
      gui(form),
      commands(form),
      dialogs(*this),
      snPlugins(context),
      externData(context) {}

// Defined here because the header only forward-declares the chip and link types, which unique_ptr
// needs complete to delete.
MainWorkspace::~MainWorkspace() = default;

void MainWorkspace::FocusBuffer() {
  if (hexView.isVisible())
    hexView.setFocus();
  else if (fuseView.isVisible())
    fuseView.setFocus();
}

bool MainWorkspace::IsProjectLocked() {
  const bool locked = state.ProjectState.ProtectMode;
  if (locked) Prompt().Ask(Msg(S_Hint), Msg(S_ProjectReadonly), PromptButtons::Ok, PromptIcon::Information);
  return locked;
}

bool MainWorkspace::IsBufferHidden() {
  const bool hidden = state.ProjectState.BufferHidden;
  if (hidden) Prompt().Ask(Msg(S_Hint), Msg(S_ProjectReadonly), PromptButtons::Ok, PromptIcon::Information);
  return hidden;
}

bool MainWorkspace::MakeBufferEditable(EditableThen then) {
  if (hexView.GetReadOnly() && AskToMakeEditable(Prompt(), then)) hexView.SetReadOnly(false);
  // Read back from the editor, not taken from the user's answer.
  return !hexView.GetReadOnly();
}

void MainWorkspace::SetEditorsLocked(bool locked) {
  hexView.SetLocked(locked);
  fuseView.SetLocked(locked);
}

void MainWorkspace::ShowException(const std::exception& e) {
  Prompt().Ask("", e.what(), PromptButtons::Ok, PromptIcon::Error);
}

void MainWorkspace::ChipLoaded() {
  // The list holds bare pointers, so features must outlive these calls, and none may add a feature
  // from inside one: growing the vector would invalidate the loop.
  for (MainFeature* f : features_) f->ChipLoaded();
}

void MainWorkspace::ChipSettled() {
  for (MainFeature* f : features_) f->ChipSettled();
}

void MainWorkspace::ModelChanged() {
  for (MainFeature* f : features_) f->ModelChanged();
}

void MainWorkspace::LanguageChanged() {
  for (MainFeature* f : features_) f->LanguageChanged();
}

}  // namespace fb
