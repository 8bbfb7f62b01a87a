// Start-up and shut-down of the main window, and its settings files.

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <cstdio>
#include <exception>

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/common/messages.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/ui/config_words_ui.h"
#include "fusebay/mainwindow/ui/frm_main.h"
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

void Warn(const std::string& text) { std::fprintf(stderr, "fusebay: %s\n", text.c_str()); }

}  // namespace

void TfrmMain::FormCreate() {
  state_.ProjectState.OpeningProject = false;
  ScreenDpi = logicalDpiX();
  ReadOptions();
  ReadExternPrm();
  MenuColors = MenuColorsFor(ToTColor(palette().color(QPalette::Button)));
  state_.ProjectState.ProtectMode = false;
  state_.ProjectState.BufferHidden = false;
  state_.ProjectState.UseExternData = false;
  HexEditCtrl1->DisableVScroll(state_.ProjectState.BufferHidden);

  info_ = std::make_unique<CBasicInfo>(ctx_);
  comm_ = std::make_unique<CBasicComm>(ctx_, *link_, info_.get());
  comm_->SetSocketPins = [this](int pins) {
    if (info_) info_->SocketPins = pins;
  };
  // The link's bulk transfers start and stop this one through StartUsbListener/StopUsbListener.
  usbListener_ = std::make_unique<CUsbStatusListener>(*comm_, state_.UsbListenerState);
  SetUsbListener(usbListener_.get());
  // The erase worker erases through the link; the window joins it before the link goes.
  EraseOperations erase;
  erase.EraseChip = [comm = comm_.get()] { return comm->EraseChip(); };
  SetEraseOperations(std::move(erase));
  state_.Folders.CfgFolder = ConfigFolderForLanguage();
  CreateConfigWords();

  // The mark says connected first, so the light always starts red with its text.
  linkMark_ = 'O';
  SetLinkStatus(false);
  link_->Init(0);
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A window restored from minimised comes back by itself; only a showing by the program runs
  // the start-up steps, so nothing is selected again behind the user's back.
  if (!event->spontaneous() && !closing_) FormShow();
}

void TfrmMain::FormShow() {
  if (firstShowPending_) {
    comm_->OpenProgrammer();
    if (!IsKnownModel(comm_->ModelCode)) {
      int chosen = -1;
      try {
        chosen = ChooseModel();
      } catch (const std::exception& e) {
        ctx_.prompt->Ask("", e.what(), PromptButtons::Ok, PromptIcon::Error);
      }
      if (chosen == 0) {
        // Cancel ends the program before the window is set up; the settings stay as they were.
        QTimer::singleShot(0, this, [this] { close(); });
        return;
      }
      if (chosen > 0) {
        comm_->ModelCode = static_cast<std::uint8_t>(chosen);
        // The chosen model's folders and catalogue, before the last chip is looked up in them.
        comm_->SetupModelFolders();
      }
    }
  }
  firstShowPending_ = false;
  state_.Folders.OsName = "WinNT";
  const int width = StatusBar->width();
  StatusBar->SetPanelWidth(0, width - 350);
  StatusBar->SetPanelWidth(1, 160);
  StatusBar->SetPanelWidth(2, 40);
  StatusBar->SetPanelWidth(3, 35);
  StatusBar->SetPanelWidth(4, 115);
  lblFirstClick();
  imgStatus->move(width - imgStatus->width() - 5, 4);
  // Centred for its normal size, shown maximised.
  if (QScreen* screen = QGuiApplication::primaryScreen(); screen && !isMaximized()) {
    QRect normal = geometry();
    normal.moveCenter(screen->availableGeometry().center());
    setGeometry(normal);
  }
  setWindowState(windowState() | Qt::WindowMaximized);
  MenuItem("menuTestP")->setVisible(EngineeringMenuShown);
  MenuItem("N34")->setVisible(EngineeringMenuShown);
  SelectChip(state_.ChipRequest.Manufactory, state_.ChipRequest.ChipName);
  ShowModelName(state_.Folders.ModelName);
  MarqueePos = 0;
  StatusBar->SetPanelText(0, QString::fromUtf8(kChipWarning));
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}

void TfrmMain::FormClose() {
  if (closed_) return;
  closing_ = true;
  for (QTimer* t : {Timer1, TimerPingFlash, TimerUpdate, TimerStatus}) t->stop();
  ClearDeviceMenu();
  Step("device menu");
  WriteOptions();
  Step("settings");
  // No worker may outlive the link it uses.
  if (listener_) listener_->Stop();
  if (usbListener_) usbListener_->Stop();
  JoinWorkers();
  Step("workers");
  if (comm_) comm_->SetChipInfo(nullptr);
  // The configuration words read the chip record on every buffer change.
  configWords_.reset();
  info_.reset();
  Step("chip record");
  if (listener_ == usbListener_.get()) listener_ = nullptr;
  usbListener_.reset();
  comm_.reset();
  Step("link");
  // Free the programmer for the next program that wants it.
  if (link_) link_->Destroy();
  closed_ = true;
}

void TfrmMain::JoinWorkers() {
  // A worker may be waiting for the GUI thread; keep serving it until it has finished.
  while (eraseWorker_.Busy()) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    clock_->SleepMs(10);
  }
  eraseWorker_.Join();
}

// --- settings files ----------------------------------------------------------------------------

void TfrmMain::ReadOptions() {
  const OptionValues v = ReadOptionFile(settingsFolder_ / kOptionFile);
  SettingsGroup& s = state_.Settings;
  s.pnlLeftDragV = v.pnlLeftDragV;
  s.pnlBottomDragV = v.pnlBottomDragV;
  state_.ChipRequest.ChipName = v.ChipName;
  state_.ChipRequest.Manufactory = v.Manufactory;
  OpenDialogFolder = SaveDialogFolder = OpenDialogProjectFolder = SaveDialogProjectFolder = v.Path;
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
  OptionValues v;
  v.pnlLeftDragV = !pnlDrag->isHidden();
  v.pnlBottomDragV = !pnlDrag2->isHidden();
  if (info_) {
    v.ChipName = info_->ChipName;
    v.Manufactory = info_->Maker;
  }
  v.Path = OpenDialogFolder;
  const Hcs301SettingsGroup& h = state_.Hcs301Settings;
  v.Hcs301Up = h.Hcs301Up;
  v.Hcs301Hex = h.Hcs301Hex;
  v.Hcs301Step = h.Hcs301Step;
  v.Hcs301Data = h.Hcs301Data;
  v.Hcs301Len = h.Hcs301Len;
  v.PinsCheck = state_.Settings.PinsCheck;
  v.CheckSumIncludeSN = state_.Settings.CheckSumIncludeSN;
  v.AutoUpdate = MenuItem("menuAutoUpdate")->isChecked();
  state_.Settings.Month = CurrentMonth();
  v.Month = state_.Settings.Month;
  v.ProjectOpened = state_.ProjectState.ProjectPath;
  v.NandBgnAdr = state_.NandRange.BgnAdr;
  v.NandEndAdr = state_.NandRange.EndAdr;

  if (settingsFolder_.empty()) {
    Warn("no folder to keep the settings in");
    return;
  }
  std::string error;
  std::vector<std::string> problems;
  if (!WriteOptionFile(settingsFolder_ / kOptionFile, v, &error, &problems))
    Warn("settings not saved: " + error);
  for (const std::string& p : problems) Warn("settings: " + p);
}

}  // namespace fb
