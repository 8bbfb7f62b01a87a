// Loading data files from the main window: the open, reload and zone-open commands around the
// load dialog, the last data file, and the checksum label that follows the buffer.

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <filesystem>

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/common/messages.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/chip_defaults.h"
#include "fusebay/mainwindow/ui/frm_load_option.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/mainwindow/ui/fuse_map_editing.h"

namespace fb {

// What differs between the three commands that show or run the load dialog.
struct TfrmMain::LoadCommand {
  std::string file;
  int zone = 0;
  bool allZones = true;
  bool oldPicZones = false;  // the open command adds the zones an "OldPICStyle" chip keeps in its file
  bool show = true;          // the reload command runs the dialog unseen
};

void TfrmMain::BindFileCommands() {
  BtnOpen->setEnabled(true);
  connect(BtnOpen, &QToolButton::clicked, this, &TfrmMain::BtnOpenClick);
  QAction* open = MenuItem("menuOpenFile");
  open->setEnabled(true);
  connect(open, &QAction::triggered, this, &TfrmMain::BtnOpenClick);
  connect(MenuItem("menuReLoad"), &QAction::triggered, this, &TfrmMain::menuReLoadClick);
  HexEditCtrl1->OnProtectedChange.Add(
      [this](int zone, std::uint32_t address) { HexEditCtrl1ProtectedChange(zone, address); });

  checkSumTimer_ = new QTimer(this);
  checkSumTimer_->setObjectName("TimerCheckSum");
  checkSumTimer_->setSingleShot(true);
  checkSumTimer_->setInterval(kCheckSumGapMs);
  connect(checkSumTimer_, &QTimer::timeout, this, &TfrmMain::FlushCheckSum);

  RegisterDialogStates({{foLoadOption}, [this](QWidget* parent) {
                          LoadOptionHost host{info_.get(), &state_, &HexEditCtrl1->Buffer(), ctx_.prompt, loadRules_};
                          return std::make_unique<TfrmLoadOption>(host, parent);
                        }});
}

// --- the checksum label --------------------------------------------------------------------------

void TfrmMain::UpdateCheckSum() {
  checkSumPending_ = false;
  if (HexEditCtrl1->isHidden()) return;
  ++checkSumRefreshes_;
  std::string text;
  HexEditCtrl1->GetCheckSum(state_.Settings.CheckSumZones.data(), state_.Settings.CheckSumIncludeSN, text);
  lblAddSum->setText(QString::fromStdString(Msg(S_CheckSum) + text));
  lblAddSum->adjustSize();
}

void TfrmMain::HexEditCtrl1ProtectedChange(int, std::uint32_t) {
  // Summing the whole buffer after every block of a chip read or a load would cost more than the
  // read; inside the gap the refresh waits for its end, and the label ends on the same value.
  if (checkSumTimer_->isActive()) {
    checkSumPending_ = true;
    return;
  }
  UpdateCheckSum();
  checkSumTimer_->start();
}

void TfrmMain::FlushCheckSum() {
  if (!checkSumPending_) return;
  UpdateCheckSum();
  checkSumTimer_->start();
}

// --- commands ------------------------------------------------------------------------------------

bool TfrmMain::LoadRefused() {
  if (IsProjectLocked() || IsBufferHidden()) return true;
  if (HexEditCtrl1->GetLocked()) {
    ctx_.prompt->Ask(Msg(S_Hint), Msg(S_ProjectReadonly), PromptButtons::Ok, PromptIcon::Information);
    return true;
  }
  return false;
}

std::optional<std::string> TfrmMain::ChooseDataFile(bool setTitle) {
  QFileDialog dialog(this);
  dialog.setObjectName("OpenDialog");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (setTitle) dialog.setWindowTitle(QString::fromStdString(Msg(S_Open_File_Title)));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  QStringList filters;
  for (const std::string& f : QtNameFilters(OpenDialogFilter)) filters << QString::fromStdString(f);
  dialog.setNameFilters(filters);
  dialog.setDefaultSuffix("hex");
  if (!OpenDialogFolder.empty()) dialog.setDirectory(QString::fromStdString(OpenDialogFolder));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

void TfrmMain::ShowLoadedFile(const std::string& path, bool loaded, bool changed) {
  // Only a file that went into the buffer is shown as the buffer's file; a failure that changed
  // the buffer leaves no file shown.
  if (loaded)
    lblFile->setText(QString::fromStdString(Msg(S_OpenFile) + path));
  else if (changed)
    lblFile->setText(QString::fromStdString(Msg(S_OpenFile)) + "None.");
  else
    return;
  lblFile->adjustSize();
}

int TfrmMain::RunLoadDialog(const LoadCommand& command) {
  bool loaded = false, changed = false;
  auto create = [this](QWidget* parent) -> std::unique_ptr<QDialog> {
    LoadOptionHost host{info_.get(), &state_, &HexEditCtrl1->Buffer(), ctx_.prompt, loadRules_};
    return std::make_unique<TfrmLoadOption>(host, parent);
  };
  auto prepare = [&](QDialog& d) {
    auto& dialog = static_cast<TfrmLoadOption&>(d);
    const int tag = FormatByExtension(command.file);
    if (tag >= 0) dialog.SelectFormat(tag);
    const auto z = static_cast<std::size_t>(command.zone);
    const auto begin = static_cast<std::uint32_t>(info_->Zone[z].Begin);
    if (state_.LastBufferStart[z] < begin) state_.LastBufferStart[z] = begin;
    std::uint32_t mask = 1u << command.zone;
    if (command.allZones) {
      for (int k = 1; k < kZoneCount; ++k) {
        const tgZoneInfo& zone = info_->Zone[static_cast<std::size_t>(k)];
        const bool oldPic = command.oldPicZones && state_.ChipOptions.OldPICStyle && !zone.Option.empty();
        if (zone.Begin > 0 || oldPic) mask |= 1u << k;
      }
    }
    dialog.ZoneMask = mask;
    dialog.Zone = command.zone;
    dialog.AllZones = command.allZones;
    dialog.FileName = command.file;
  };
  auto closed = [&](QDialog& d, int) {
    auto& dialog = static_cast<TfrmLoadOption&>(d);
    loaded = dialog.Loaded();
    changed = dialog.BufferChanged();
  };

  int result = 0;
  if (command.show) {
    DialogCommand run;
    run.record = foLoadOption;
    run.create = create;
    run.prepare = prepare;
    run.closed = closed;
    result = RunDialogCommand(run);
  } else {
    // The reload: the remembered states as they are, the load run at once, nothing saved back.
    try {
      std::unique_ptr<QDialog> dialog = create(this);
      LoadFormOption(*dialog, FormOptions[foLoadOption]);
      prepare(*dialog);
      static_cast<TfrmLoadOption&>(*dialog).BtnLoadClick();
      closed(*dialog, dialog->result());
      result = dialog->result();
    } catch (const std::exception& e) {
      ShowException(e);
    }
    FocusBuffer();
  }
  if (command.allZones) ShowLoadedFile(command.file, loaded, changed);
  UpdateCheckSum();
  return result;
}

void TfrmMain::BtnOpenClick() {
  if (!info_ || LoadRefused()) return;
  std::optional<std::string> path = ChooseDataFile(true);
  if (path) {
    const std::filesystem::path chosen(*path);
    OpenDialogFolder = SaveDialogFolder = OpenDialogProjectFolder = SaveDialogProjectFolder =
        chosen.parent_path().string();
    state_.Folders.LastDataFile = *path;
    MenuItem("menuReLoad")->setEnabled(true);
    const std::string ext = LowerExtension(chosen.filename().string());
    if (info_->Rules.Pld() && ext != ".pof") {
      ShowLoadedFile(*path, fuseMap_->Open(*path), true);
    } else if (ext != ".opj") {
      LoadCommand command;
      command.file = *path;
      command.oldPicZones = true;
      RunLoadDialog(command);
    }
  }
  FocusBuffer();
}

void TfrmMain::menuReLoadClick() {
  if (!info_ || state_.Folders.LastDataFile.empty()) return;
  // A protected project's buffer is no more open to a reload than to an open.
  if (LoadRefused()) return;
  const std::string& path = state_.Folders.LastDataFile;
  if (info_->Rules.Pld()) {
    static_cast<void>(fuseMap_->Reload(path));
    return;
  }
  if (LowerExtension(std::filesystem::path(path).filename().string()) == ".opj") return;
  LoadCommand command;
  command.file = path;
  command.show = false;
  RunLoadDialog(command);
}

void TfrmMain::LoadZoneFile(int zone) {
  if (!info_ || zone < 0 || zone >= kZoneCount || LoadRefused()) return;
  std::optional<std::string> path = ChooseDataFile(false);
  if (!path) return;
  LoadCommand command;
  command.file = *path;
  command.zone = zone;
  command.allZones = false;
  RunLoadDialog(command);
}

}  // namespace fb
