/*
 * Carries out the main window's edit, clear, fill and close commands on the hex view and keeps the
 * caret and lock-key panels of the status bar current. Commands that change data first pass the
 * project's refusal, MakeBufferEditable or both, and return quietly when stopped. The project's
 * flags live in ws_.state.ProjectState: ChipLoaded clears them and SetProjectProtection sets them
 * together with the editors' lock. Closing files or a project is done by selecting the same chip
 * again through the host.
 */
#include "fusebay/mainwindow/ui/features/buffer_editing.h"

#include <QAction>
#include <QDialog>
#include <QTimer>
#include <algorithm>

#include "fusebay/buffer/ui/bin_edit.h"
#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "base/messages.h"
#include "base/text.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/ui/frm_input_secret.h"
#include "fusebay/mainwindow/ui/main_workspace.h"
#include "fusebay/mainwindow/ui/status_bar_ex.h"

namespace fb {

BufferEditing::BufferEditing(MainWorkspace& ws, TStatusBarEx& statusBar) : ws_(ws), statusBar_(statusBar) {
  CommandTable& c = ws_.commands;
  c.Bind({"BtnUndo", "menuUndo"}, [this] { Undo(); });
  c.Bind({"BtnRedo", "menuRedo"}, [this] { Redo(); });
  c.Bind({"menuCopy", "rmenuCopy"}, [this] { Copy(); });
  c.Bind({"menuPaste", "rMenuPaste"}, [this] { Paste(); });
  c.Bind({"menuClearBuff", "rmenuClearAll"}, [this] { ClearBuffer(); });
  c.Bind({"rmenuClear"}, [this] { ClearZone(); });
  c.Bind({"BtnEdit", "menuEditBuff", "rmenuEdit"}, [this] { MakeEditable(); });
  c.Bind({"menuLockBuff"}, [this] { Lock(); });
  c.Bind({"menuCloseFile"}, [this] { CloseFiles(); });
  c.Bind({"menuCloseProject"}, [this] { CloseProject(); });
  // Offered only while a project is open: whoever opens one makes it usable.
  c.Connect({"menuProjectOption"}, [this] { ShowProjectOptions(); });
  // The names do not run in style order: N11 gives style 2 but N8 gives style 3, so this table
  // decides which fill a command runs.
  const std::pair<const char*, int> fills[] = {{"N7", 0}, {"N10", 1}, {"N11", 2}, {"N8", 3}, {"N9", 4}};
  for (auto [name, style] : fills) c.Bind({name}, [this, style = style] { Fill(style); });

  // Both handles are kept for the destructor: the lambdas hold this, and the view would otherwise
  // go on calling a destroyed object.
  caretWatch_ = ws_.hexView.OnPositionChange.Add([this](int zone, std::uint32_t address) { ShowCaret(zone, address); });
  zoneButtonWatch_ = ws_.hexView.OnZoneToolBar.Add([this](int zone, int button) {
    // Out of the control's mouse handling first: the buttons open modal dialogs.
    QTimer::singleShot(0, &ws_.window, [this, zone, button] { ZoneButton(zone, button); });
  });

  // std::function needs a copyable callable, so the reader is held by a shared_ptr; it is released
  // once SetLockKeys puts another source in its place.
  lockKeys_ = [leds = std::make_shared<CLockKeyLeds>()] { return leds->Read(); };
  idleTimer_ = new QTimer(&ws_.window);
  idleTimer_->setObjectName("TimerIdle");
  idleTimer_->setInterval(300);
  QObject::connect(idleTimer_, &QTimer::timeout, &ws_.window, [this] { AppIdle(); });
  idleTimer_->start();
}

// The hex view and the idle timer outlive the window's features.
BufferEditing::~BufferEditing() {
  ws_.hexView.OnPositionChange.Remove(caretWatch_);
  ws_.hexView.OnZoneToolBar.Remove(zoneButtonWatch_);
  // The timer is the window's child and would outlive this object; its lambda would then run
  // AppIdle on freed memory.
  delete idleTimer_;
}

void BufferEditing::ChipLoaded() {
  ProjectStateGroup& project = ws_.state.ProjectState;
  project.ProjectKeyHash.clear();
  project.PasswordGiven = false;
  project.ProjectDescription.clear();
  project.ProtectMode = false;
  project.BufferHidden = false;
  project.UseExternData = false;
  // SetProjectProtection turns vertical scrolling off for a hidden buffer, so clearing
  // BufferHidden has to turn it on again.
  ws_.hexView.DisableVScroll(false);
  project.ProjectOpen = false;
  project.ProjectPath.clear();
  project.ProjectName.clear();
  ws_.commands.SetUsable("menuProjectOption", false);
  ws_.commands.SetUsable("menuCloseProject", false);
}

// --- editing ---------------------------------------------------------------------------------

void BufferEditing::Undo() {
  if (ws_.ProjectRefuses()) return;
  ws_.hexView.UndoData();
}

void BufferEditing::Redo() {
  if (ws_.ProjectRefuses()) return;
  ws_.hexView.RedoData();
}

void BufferEditing::Copy() { ws_.hexView.Copy(); }

void BufferEditing::Paste() {
  if (ws_.ProjectRefuses()) return;
  // A read-only buffer (as a run leaves it) would refuse the paste without a word, as a fill.
  if (!ws_.MakeBufferEditable()) return;
  ws_.hexView.Paste();
}

void BufferEditing::RestoreConfigDefaults() {
  const std::vector<std::uint8_t>& defaults = ws_.state.ConfigDefaults.ConfigDefaultData;
  // Without kept defaults, or on a chip with no zone 3, there is nothing to write and the zone
  // stays as the clear left it. Otherwise the shorter length counts: 64 bytes of defaults for a
  // 32-byte zone write 32.
  const std::uint32_t room = ws_.hexView.GetZoneSizes(3);
  if (defaults.empty() || room == kNoZone) return;
  // Defaults may be longer than this chip's zone 3: the zone takes what fits.
  const auto n = std::min(static_cast<std::uint32_t>(defaults.size()), room);
  static_cast<void>(ws_.hexView.SetData(3, 0, n, defaults.data(), clDefault, false));
}

void BufferEditing::ClearBuffer() {
  if (ws_.ProjectRefuses()) return;
  // A locked buffer would refuse the clear without a word, as it would a fill. No Undo brings the
  // zones back: Enter on the question keeps them.
  if (!ws_.MakeBufferEditable(EditableThen::Wipes)) return;
  // The clear comes first because it blanks zone 3 too; defaults written before it would be lost.
  ws_.hexView.InitBuff(-1, CLEAR_DEFAULT_Style);
  if (ws_.chip && ws_.chip->HasConfigFile) RestoreConfigDefaults();
}

void BufferEditing::ClearZone() {
  if (!ws_.MakeBufferEditable(EditableThen::Wipes)) return;
  int zone = 0;
  std::uint32_t first = 0, last = 0;
  // Only the zone number is used: the whole zone holding the selection is cleared, not just the
  // selected range. first and last are there because the call fills them.
  ws_.hexView.GetSelectRegion(zone, first, last);
  ws_.hexView.InitBuff(zone, CLEAR_DEFAULT_Style);
  if (zone == 3) RestoreConfigDefaults();
}

void BufferEditing::Fill(int style) {
  // A locked buffer would refuse the fill without a word.
  if (!ws_.MakeBufferEditable()) return;
  ws_.hexView.FillData(style);
}

void BufferEditing::MakeEditable() { SetReadOnly(false); }

void BufferEditing::Lock() { SetReadOnly(true); }

void BufferEditing::SetReadOnly(bool on) {
  // One of the two editors is shown at a time. isHidden reports an explicit hide, so the choice is
  // right even while the window itself is not on screen, when isVisible would be false for both.
  if (!ws_.hexView.isHidden())
    ws_.hexView.SetReadOnly(on);
  else
    ws_.fuseView.SetReadOnly(on);
}

void BufferEditing::CloseFiles() {
  if (ws_.ProjectRefuses()) return;
  ws_.app.host->SelectChip(ws_.state.ChipRequest.Manufactory, ws_.state.ChipRequest.ChipName);
}

void BufferEditing::CloseProject() {
  // There is no ProjectRefuses test as in CloseFiles, so a protected project can still be closed.
  ws_.app.host->SelectChip(ws_.state.ChipRequest.Manufactory, ws_.state.ChipRequest.ChipName);
}

void BufferEditing::ShowProjectOptions() {
  const ProjectStateGroup& project = ws_.state.ProjectState;
  if (!project.ProjectOpen || project.ProjectName.empty() || !projectDialog_) return;
  try {
    std::unique_ptr<QDialog> dialog = projectDialog_(&ws_.window, project.ProjectName);
    dialog->exec();
    // Read-only is lifted on both editors first, then the lock follows ProtectMode. project refers
    // to the live state, so a mode changed while the dialog was open is the one applied.
    ws_.hexView.SetReadOnly(false);
    ws_.fuseView.SetReadOnly(false);
    ws_.SetEditorsLocked(project.ProtectMode);
  } catch (const std::exception& e) {
    ws_.ShowException(e);
  }
  ws_.FocusBuffer();
}

// --- panels and title-bar buttons ------------------------------------------------------------

void BufferEditing::ShowCaret(int zone, std::uint32_t address) {
  if (!ws_.chip) return;
  // The byte address is kept, before the halving below; LanguageChanged passes it in again, and a
  // halved one would be halved twice.
  caret_ = {zone, address};
  QString text;
  if (zone >= 0 && zone < kZoneCount) {
    const tgZoneInfo& z = ws_.chip->Zone[static_cast<std::size_t>(zone)];
    text = QString::fromStdString(ZoneName(z.Name));
    // Word zones count words: byte address 0x20 is shown as 00000010.
    if (z.WordMode) address /= 2;
  }
  statusBar_.SetPanelText(1, text + QString::fromStdString(" : " + HexUpper(address, 8)));
}

void BufferEditing::ChipSettled() {
  // The caret panel names the new chip's zone where the caret now is; a fuse map has no caret.
  caret_.reset();
  // With caret_ empty, a language switch cannot bring back the old chip's caret. The panel is
  // blanked when the hex view is hidden, no chip is set, or the focused zone is out of range or
  // absent.
  const int zone = ws_.hexView.GetFocusZone();
  if (ws_.hexView.isHidden() || !ws_.chip || zone < 0 || zone >= kZoneCount ||
      !ws_.chip->Zone[static_cast<std::size_t>(zone)].Present) {
    statusBar_.SetPanelText(1, {});
    return;
  }
  // ShowCaret takes an address that includes the zone's base: InitAdr 0x100 with the focus at 0x10
  // gives 0x110, shown as 00000088 in a word zone.
  ShowCaret(zone, ws_.hexView.Buffer().GetZoneOption(zone).InitAdr + ws_.hexView.GetCurrentFocusAdr());
}

void BufferEditing::LanguageChanged() {
  if (caret_) ShowCaret(caret_->first, caret_->second);
}

void BufferEditing::ZoneButton(int zone, int button) {
  if (ws_.ProjectRefuses()) return;
  // A button for which SetZoneButton was not called does nothing.
  if (auto found = zoneButtons_.find(button); found != zoneButtons_.end()) found->second(zone);
}

void BufferEditing::AppIdle() {
  // With an empty source the panels keep their last text; calling an empty std::function would
  // throw.
  if (!lockKeys_) return;
  const LockKeyState keys = lockKeys_();
  statusBar_.SetPanelText(3, QString::fromStdString(NumPanelText(keys)));
  statusBar_.SetPanelText(2, QString::fromStdString(CapsPanelText(keys)));
}

// --- protected projects ----------------------------------------------------------------------

bool BufferEditing::AskProjectPassword(const QString& caption) {
  TfrmInputSecret prompt(ws_.state.ProjectState, ws_.Prompt(), &ws_.window);
  prompt.setWindowTitle(caption);
  return prompt.exec() == QDialog::Accepted;
}

void BufferEditing::SetProjectProtection(bool protect, bool hidden) {
  ProjectStateGroup& project = ws_.state.ProjectState;
  // The state is set before the editors, since ShowProjectOptions later reads ProtectMode from it
  // to lock them again.
  project.ProtectMode = protect;
  project.BufferHidden = hidden;
  ws_.SetEditorsLocked(protect);
  ws_.hexView.DisableVScroll(hidden);
}

}  // namespace fb
