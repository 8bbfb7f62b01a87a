// Start-up and shut-down of the main window, and its settings files.

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QShowEvent>
#include <QTimer>
#include <exception>

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "base/messages.h"
#include "fusebay/controls/ui/screen_fit.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/ui/features/chip_pane.h"
#include "fusebay/mainwindow/ui/features/chip_selection.h"
#include "fusebay/mainwindow/ui/features/link_binding.h"
#include "fusebay/mainwindow/ui/features/programmer_sharing.h"
#include "fusebay/mainwindow/ui/features/settings_keeping.h"
#include "fusebay/mainwindow/ui/features/window_frame.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/mainwindow/ui/main_workspace.h"
#include "fusebay/mainwindow/ui/status_bar_ex.h"
#include "fusebay/projects/settings_files.h"

namespace fb {
namespace {

bool IsKnownModel(std::uint8_t code) {
  switch (code) {
    case 1: case 2: case 3: case 4: case 5: case 8: case 16: return true;
    default: return false;
  }
}

TColor ToTColor(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// How often a close asked for by a signal looks again for a modal window to end.
constexpr int kSignalCloseRetryMs = 100;

}  // namespace

void TfrmMain::FormCreate() {
  state_.ProjectState.OpeningProject = false;
  screenDpi_ = logicalDpiX();
  ReadOptions();
  ReadExternPrm();
  menuColors_ = MenuColorsFor(ToTColor(palette().color(QPalette::Button)));
  frame_->ApplyMenuStyle(screenDpi_, menuColors_);
  state_.ProjectState.ProtectMode = false;
  state_.ProjectState.BufferHidden = false;
  state_.ProjectState.UseExternData = false;
  hexView_->DisableVScroll(state_.ProjectState.BufferHidden);

  ws_->chip = std::make_unique<CBasicInfo>(ctx_);
  ws_->link = std::make_unique<CBasicComm>(ctx_, *link_, ws_->chip.get());
  ws_->link->OnSocketPins([this](int pins) {
    if (ws_->chip) ws_->chip->SocketPins = pins;
  });
  links_->BindLink();
  settings_->Bind(*ws_->link);
  state_.Folders.CfgFolder = ConfigFolderForLanguage();
  link_->Init(0);
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A window restored from minimised comes back by itself; only a showing by the program runs
  // the start-up steps, so nothing is selected again behind the user's back.
  if (!event->spontaneous() && !ws_->gui.Closing()) FormShow();
}

void TfrmMain::FormShow() {
  CBasicComm& comm = *ws_->link;
  const bool starting = firstShowPending_;
  if (firstShowPending_) {
    // A programmer not found, and the model asked for, may come of a wrong ID in the file.
    if (!linkSettingsProblems_.empty()) {
      std::string lines;
      for (const std::string& p : linkSettingsProblems_) lines += "\n" + p;
      ctx_.prompt->Ask(Msg(S_Hint), Txt(T_LinkSettingsProblems, {lines}), PromptButtons::Ok, PromptIcon::Warning);
    }
    comm.OpenProgrammer();
    if (auto holder = comm.BusyHolder(); holder && !IsKnownModel(comm.ModelCode())) {
      // There is a programmer, only another program (Vaultdesk) has it: its model is learnt
      // when it is taken, not asked for.
      sharing_->FoundHeldAtStart(*holder);
    } else if (!IsKnownModel(comm.ModelCode())) {
      int chosen = -1;
      try {
        chosen = links_->ChooseModel();
      } catch (const std::exception& e) {
        ctx_.prompt->Ask("", e.what(), PromptButtons::Ok, PromptIcon::Error);
      }
      if (chosen == 0) {
        // Cancel ends the program before the window is set up; the settings stay as they were.
        QTimer::singleShot(0, this, [this] { close(); });
        return;
      }
      if (chosen > 0) {
        comm.SetModelCode(static_cast<std::uint8_t>(chosen));
        // The chosen model's folders and catalogue, before the last chip is looked up in them.
        comm.SetupModelFolders();
      }
    }
  }
  firstShowPending_ = false;
  state_.Folders.OsName = "WinNT";
  statusBar_->SetPanelWidth(2, 40);
  statusBar_->SetPanelWidth(3, 35);
  statusBar_->SetPanelWidth(4, 115);
  display_->lblFirstClick();
  FormResize();  // the first two panels and the link light follow the bar's width
  // Centred for its normal size, no larger than the screen it opens on; shown maximised.
  if (const QRect area = OpeningScreenArea(*this); area.isValid() && !isMaximized()) {
    QRect normal = PlaceOnScreen(geometry(), area, minimumSizeHint());
    normal.moveCenter(area.center());
    setGeometry(normal);
  }
  setWindowState(windowState() | Qt::WindowMaximized);
  MenuItem("menuTestP")->setVisible(engineeringMenuShown_);
  MenuItem("N34")->setVisible(engineeringMenuShown_);
  const ChipRequestGroup restored = state_.ChipRequest;
  SelectChip(restored.Manufactory, restored.ChipName);
  // The last run's chip is gone from the catalogue: the user is told which chip took its place.
  if (starting && selection_->FellBack() && ws_->chip) {
    const std::string text =
        Txt(T_ChipNotRestored, {restored.Manufactory, restored.ChipName, ws_->chip->Maker, ws_->chip->ChipName});
    ctx_.prompt->Ask(Msg(S_Hint), text, PromptButtons::Ok, PromptIcon::Information);
  }
  links_->ShowModelName(state_.Folders.ModelName);
  marqueePos_ = 0;
  ShowChipWarning();
  settings_->StartEnded();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}

void TfrmMain::CloseBySignal() {
  if (closed_) return;
  if (!closeBySignal_) {
    closeBySignal_ = true;
    // Before anything that may wait: the system may not.
    WriteOptions();
  }
  if (QWidget* modal = QApplication::activeModalWidget()) {
    modal->close();
    QTimer::singleShot(kSignalCloseRetryMs, this, [this] { CloseBySignal(); });
    return;
  }
  close();
}

void TfrmMain::FormClose() {
  if (closed_) return;
  ws_->gui.SetClosing();
  for (QTimer* t : frameTimers_) t->stop();
  ClearDeviceMenu();
  Step("device menu");
  WriteOptions();
  Step("settings");
  // No worker may outlive the link it uses.
  links_->StopWorkers();
  Step("workers");
  if (ws_->link) ws_->link->SetChipInfo(nullptr);
  ws_->chip.reset();
  Step("chip record");
  links_->ReleaseLink();
  ws_->link.reset();
  Step("link");
  // Free the programmer for the next program that wants it.
  if (link_) link_->Destroy();
  closed_ = true;
}

// --- settings files ----------------------------------------------------------------------------

void TfrmMain::ReadOptions() {
  const OptionValues v = settings_->Load();
  SettingsGroup& s = state_.Settings;
  s.pnlLeftDragV = v.pnlLeftDragV;
  s.pnlBottomDragV = v.pnlBottomDragV;
  state_.ChipRequest.ChipName = v.ChipName;
  state_.ChipRequest.Manufactory = v.Manufactory;
  FileDialogPlaces& places = ws_->files;
  places.OpenDialogFolder = places.SaveDialogFolder = places.OpenDialogProjectFolder =
      places.SaveDialogProjectFolder = v.Path;
  Hcs301SettingsGroup& h = state_.Hcs301Settings;
  h.Hcs301Up = v.Hcs301Up;
  h.Hcs301Hex = v.Hcs301Hex;
  h.Hcs301Step = v.Hcs301Step;
  h.Hcs301Data = v.Hcs301Data;
  h.Hcs301Len = v.Hcs301Len;
  s.PinsCheck = v.PinsCheck;
  s.CheckSumConfig = v.CheckSumConfig;
  s.CheckSumIncludeSN = v.CheckSumIncludeSN;
  MenuItem("menuAutoUpdate")->setChecked(v.AutoUpdate);
  s.Month = v.Month;
  state_.ProjectState.ProjectPath = v.ProjectOpened;
  state_.NandRange.BgnAdr = v.NandBgnAdr;
  state_.NandRange.EndAdr = v.NandEndAdr;
  s.LastProgrammerSerial = v.ProgrammerSerial;
}

void TfrmMain::ReadExternPrm() {
  const ExternValues v = ReadExternFile(SettingsFileToRead(settingsFolder_, kExternFile));
  state_.Settings.ProgrammerEnabled = v.Enabled;
  state_.Settings.ProgrammerOnlyOne = v.OnlyOne;
  state_.Settings.UpdaterName = v.UpdaterName;
}

void TfrmMain::WriteOptions() {
  // A run that ends during start-up leaves the file as it was.
  if (firstShowPending_) return;
  state_.Settings.Month = CurrentMonth();
  settings_->Save(CurrentOptions(), !closeBySignal_);
}

OptionValues TfrmMain::CurrentOptions() const {
  OptionValues v;
  v.pnlLeftDragV = !ui_.pnlDrag->isHidden();
  v.pnlBottomDragV = !ui_.pnlDrag2->isHidden();
  if (ws_->chip) {
    v.ChipName = ws_->chip->ChipName;
    v.Manufactory = ws_->chip->Maker;
  }
  v.Path = ws_->files.OpenDialogFolder;
  const Hcs301SettingsGroup& h = state_.Hcs301Settings;
  v.Hcs301Up = h.Hcs301Up;
  v.Hcs301Hex = h.Hcs301Hex;
  v.Hcs301Step = h.Hcs301Step;
  v.Hcs301Data = h.Hcs301Data;
  v.Hcs301Len = h.Hcs301Len;
  v.PinsCheck = state_.Settings.PinsCheck;
  v.CheckSumIncludeSN = state_.Settings.CheckSumIncludeSN;
  v.AutoUpdate = MenuItem("menuAutoUpdate")->isChecked();
  v.Month = state_.Settings.Month;
  v.ProjectOpened = state_.ProjectState.ProjectPath;
  v.NandBgnAdr = state_.NandRange.BgnAdr;
  v.NandEndAdr = state_.NandRange.EndAdr;
  v.ProgrammerSerial = state_.Settings.LastProgrammerSerial;
  return v;
}

}  // namespace fb
