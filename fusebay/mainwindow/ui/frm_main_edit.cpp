// The buffer editing commands of the main window, the caret and lock-key panels, the zones'
// title-bar buttons and the protection of an open project.

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/common/messages.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/ui/frm_input_secret.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/mainwindow/ui/fuse_map_editing.h"
#include "fusebay/mainwindow/ui/status_bar_ex.h"

namespace fb {

// Connects the editing commands to their handlers and starts the timer that refreshes the lock-key
// panels. Handlers work on HexEditCtrl1, or on fuseMap_ when the hex editor is hidden for a PLD
// chip. Undo, redo, paste and clearing the whole buffer first ask whether the project is locked or
// its buffer hidden, and return silently if so. Closing a file or project has no clean-up of its
// own: it selects the requested chip again. The controls and menu items must exist before the
// binding runs, since they are used at once.
void TfrmMain::BindEditCommands() {
  auto bind = [this](QAction* action, auto handler) {
    action->setEnabled(true);
    connect(action, &QAction::triggered, this, handler);
  };
  auto bindButton = [this](QToolButton* button, auto handler) {
    button->setEnabled(true);
    connect(button, &QToolButton::clicked, this, handler);
  };
  bindButton(BtnUndo, &TfrmMain::BtnUndoClick);
  bindButton(BtnRedo, &TfrmMain::BtnRedoClick);
  bindButton(BtnEdit, &TfrmMain::BtnEditClick);
  bind(MenuItem("menuUndo"), &TfrmMain::menuUndoClick);
  bind(MenuItem("menuRedo"), &TfrmMain::menuRedoClick);
  bind(MenuItem("menuCopy"), &TfrmMain::menuCopyClick);
  bind(MenuItem("rmenuCopy"), &TfrmMain::menuCopyClick);
  bind(MenuItem("menuPaste"), &TfrmMain::menuPasteClick);
  bind(MenuItem("rMenuPaste"), &TfrmMain::menuPasteClick);
  bind(MenuItem("menuClearBuff"), &TfrmMain::menuClearBuffClick);
  bind(MenuItem("rmenuClearAll"), &TfrmMain::menuClearBuffClick);
  bind(MenuItem("rmenuClear"), &TfrmMain::rmenuClearZoneBuffClick);
  bind(MenuItem("menuEditBuff"), &TfrmMain::BtnEditClick);
  bind(MenuItem("rmenuEdit"), &TfrmMain::BtnEditClick);
  bind(MenuItem("menuLockBuff"), &TfrmMain::menuLockBuffClick);
  bind(MenuItem("menuCloseFile"), &TfrmMain::menuCloseFileClick);
  bind(MenuItem("menuCloseProject"), &TfrmMain::menuCloseProjectClick);
  // Offered only while a project is open: whoever opens one enables it.
  connect(MenuItem("menuProjectOption"), &QAction::triggered, this, &TfrmMain::menuProjectOptionClick);
  // The five fill items share N9Click and differ only in the tag handed to FillData. The tags do
  // not follow the names: N8 is 3, while N10 is 1. The capture tag = tag gives each lambda its own
  // copy, which outlives the loop.
  const std::pair<const char*, int> fills[] = {{"N7", 0}, {"N10", 1}, {"N11", 2}, {"N8", 3}, {"N9", 4}};
  for (auto [name, tag] : fills) {
    QAction* fill = MenuItem(name);
    fill->setEnabled(true);
    connect(fill, &QAction::triggered, this, [this, tag = tag] { N9Click(tag); });
  }

  HexEditCtrl1->OnPositionChange.Add(
      [this](int zone, std::uint32_t address) { HexEditCtrl1PositionChange(zone, address); });
  HexEditCtrl1->OnZoneToolBar.Add([this](int zone, int button) {
    // Out of the control's mouse handling first: the button opens modal dialogs.
    QTimer::singleShot(0, this, [this, zone, button] { HexEditCtrl1ZoneToolBar(zone, button); });
  });

  // The shared_ptr keeps one CLockKeyLeds alive between polls and leaves the lambda copyable.
  LockKeys = [leds = std::make_shared<CLockKeyLeds>()] { return leds->Read(); };
  idleTimer_ = new QTimer(this);
  idleTimer_->setObjectName("TimerIdle");
  // The lock-key panels are polled, so they can lag behind a key press by about 300 ms.
  idleTimer_->setInterval(300);
  connect(idleTimer_, &QTimer::timeout, this, &TfrmMain::AppIdle);
  idleTimer_->start();
}

// --- editing ---------------------------------------------------------------------------------

void TfrmMain::BtnUndoClick() {
  if (IsProjectLocked() || IsBufferHidden()) return;
  HexEditCtrl1->UndoData();
}

void TfrmMain::BtnRedoClick() {
  if (IsProjectLocked() || IsBufferHidden()) return;
  HexEditCtrl1->RedoData();
}

void TfrmMain::menuCopyClick() { HexEditCtrl1->Copy(); }

void TfrmMain::menuPasteClick() {
  if (IsProjectLocked() || IsBufferHidden()) return;
  HexEditCtrl1->Paste();
}

// Writes the chip's default configuration bytes to zone 3 from address 0. It must run after
// InitBuff, which would otherwise overwrite them. With no defaults the zone stays as InitBuff left
// it.
void TfrmMain::RestoreConfigDefaults() {
  const std::vector<std::uint8_t>& defaults = state_.ConfigDefaults.ConfigDefaultData;
  if (defaults.empty()) return;
  HexEditCtrl1->SetData(3, 0, static_cast<std::uint32_t>(defaults.size()), defaults.data(), clDefault, false);
}

void TfrmMain::menuClearBuffClick() {
  if (IsProjectLocked() || IsBufferHidden()) return;
  HexEditCtrl1->InitBuff(-1, CLEAR_DEFAULT_Style);
  // info_ may still be null here, so it is tested before HasConfigFile is read.
  if (info_ && info_->HasConfigFile) RestoreConfigDefaults();
}

void TfrmMain::rmenuClearZoneBuffClick() {
  int zone = 0;
  std::uint32_t first = 0, last = 0;
  // Only the zone number of the selection is used: the whole zone is cleared, not just the
  // selected range.
  HexEditCtrl1->GetSelectRegion(zone, first, last);
  HexEditCtrl1->InitBuff(zone, CLEAR_DEFAULT_Style);
  if (zone == 3) RestoreConfigDefaults();
}

void TfrmMain::N9Click(int tag) { HexEditCtrl1->FillData(tag); }

void TfrmMain::BtnEditClick() {
  // isHidden() is true only if the editor itself was hidden, as ShowPldInfo does. isVisible()
  // would also be false while the main window is not shown, and would pick the wrong editor.
  if (!HexEditCtrl1->isHidden())
    HexEditCtrl1->SetReadOnly(false);
  else
    fuseMap_->SetReadOnly(false);
}

void TfrmMain::menuLockBuffClick() {
  if (!HexEditCtrl1->isHidden())
    HexEditCtrl1->SetReadOnly(true);
  else
    fuseMap_->SetReadOnly(true);
}

void TfrmMain::menuCloseFileClick() {
  if (IsProjectLocked() || IsBufferHidden()) return;
  // Selecting the same chip again rebuilds the display for it, which stands in for closing the
  // file.
  SelectChip(state_.ChipRequest.Manufactory, state_.ChipRequest.ChipName);
}

// Does not test the lock as menuCloseFileClick does, so a locked project can still be closed.
void TfrmMain::menuCloseProjectClick() { SelectChip(state_.ChipRequest.Manufactory, state_.ChipRequest.ChipName); }

void TfrmMain::menuProjectOptionClick() {
  // A reference, not a copy: if the dialog changes ProtectMode, the SetLocked call after exec()
  // sees the new value.
  const ProjectStateGroup& project = state_.ProjectState;
  // ProjectOptionDialog is a factory that may be unset; the command then does nothing.
  if (!project.ProjectOpen || project.ProjectName.empty() || !ProjectOptionDialog) return;
  try {
    std::unique_ptr<QDialog> dialog = ProjectOptionDialog(this, project.ProjectName);
    dialog->exec();
    HexEditCtrl1->SetReadOnly(false);
    HexEditCtrl1->SetLocked(project.ProtectMode);
  } catch (const std::exception& e) {
    ShowException(e);
  }
  FocusBuffer();
}

// --- panels and title-bar buttons ------------------------------------------------------------

void TfrmMain::HexEditCtrl1PositionChange(int zone, std::uint32_t address) {
  if (!StatusBar || !info_) return;
  std::string text;
  // A zone out of range gets no name, and its address is shown as it came.
  if (zone >= 0 && zone < kZoneCount) {
    const tgZoneInfo& z = info_->Zone[static_cast<std::size_t>(zone)];
    text = z.Name;
    // Addresses arrive in bytes and word zones are shown in words: byte address 0x10 appears as
    // 00000008.
    if (z.WordMode) address /= 2;
  }
  // Eight hex digits and the terminator need 9 characters, so 12 hold any 32-bit address.
  char digits[12];
  std::snprintf(digits, sizeof digits, "%08X", address);
  StatusBar->SetPanelText(1, QString::fromStdString(text + " : " + digits));
}

void TfrmMain::HexEditCtrl1ZoneToolBar(int zone, int button) {
  // This runs from the zero-delay timer set up in BindEditCommands, so the lock is tested when the
  // button takes effect and not at the mouse press.
  if (IsProjectLocked() || IsBufferHidden()) return;
  // Button 0 saves the zone: that command comes with the save commands.
  if (button == 1) LoadZoneFile(zone);
}

void TfrmMain::AppIdle() {
  if (!StatusBar || !LockKeys) return;
  // One reading serves both panels, so they show the keys at the same moment.
  const LockKeyState keys = LockKeys();
  StatusBar->SetPanelText(3, QString::fromStdString(NumPanelText(keys)));
  StatusBar->SetPanelText(2, QString::fromStdString(CapsPanelText(keys)));
}

// --- protected projects ----------------------------------------------------------------------

bool TfrmMain::AskProjectPassword(const QString& caption) {
  // Any way of closing the prompt other than accepting it counts as a refusal and returns false.
  TfrmInputSecret prompt(state_.ProjectState, *ctx_.prompt, this);
  prompt.setWindowTitle(caption);
  return prompt.exec() == QDialog::Accepted;
}

// Changes the project's flags and the editor together so that they agree. The two arguments are
// independent: protect locks the editor, while hidden only stops its vertical scrolling, so a
// project can be locked and still be scrolled through.
void TfrmMain::SetProjectProtection(bool protect, bool hidden) {
  ProjectStateGroup& project = state_.ProjectState;
  project.ProtectMode = protect;
  project.BufferHidden = hidden;
  HexEditCtrl1->SetLocked(protect);
  HexEditCtrl1->DisableVScroll(hidden);
}

}  // namespace fb
