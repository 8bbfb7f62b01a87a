#pragma once
// TfrmMain, the main window: it owns the program's state (MainState), the current chip's record,
// the device link and the data buffer, starts and ends the program, and serves the link, the
// catalogue and the reporter as their ILinkHost and IUserPrompt. Controls carry their form
// names as objectName.
//
// Threads: everything here runs on the GUI thread. Calls into ILinkHost from a worker thread are
// queued to the GUI thread (those with a result wait for it); closing joins every worker before
// the link is deleted.

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "fusebay/common/app_context.h"
#include "fusebay/common/link_host.h"
#include "fusebay/common/main_state.h"
#include "fusebay/common/usb_listener.h"
#include "fusebay/common/user_prompt.h"
#include "fusebay/link/usb_status_listener.h"
#include "fusebay/mainwindow/erase_worker.h"
#include "fusebay/mainwindow/menu_colors.h"
#include "fusebay/mainwindow/ui/frm_float_info.h"
#include "platform/linkvane/linkvane.h"

class QAction;
class QDockWidget;
class QFrame;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;

namespace fb {

class CBasicComm;
class CBasicInfo;
class THexEditCtrl;
class TStatusBarEx;

// The warning the status bar shows and scrolls.
inline constexpr const char* kChipWarning = "请尽量避免将芯片插反或安装错位，以免损坏芯片！";

// What the window is built with.
struct MainWindowSetup {
  linkvane::ILinkvane* link = nullptr;  // the USB link layer (simulator or real); outlives the window
  IClock* clock = nullptr;              // null: the system clock
  // Where "Option.ini" and "Extern.prm" live; empty: SettingsFolder().
  std::filesystem::path settingsFolder;
};

class TfrmMain : public QMainWindow, public ILinkHost, public IUserPrompt {
  Q_OBJECT

 public:
  // The base construction, the member defaults, then FormCreate.
  explicit TfrmMain(const MainWindowSetup& setup, QWidget* parent = nullptr);
  ~TfrmMain() override;

  // --- state ---------------------------------------------------------------------------------
  MainState& State() { return state_; }
  AppContext& Context() { return ctx_; }
  // The chip record and the device link; null before FormCreate and after FormClose.
  CBasicInfo* pBasicInfo() { return info_.get(); }
  CBasicComm* pBasicComm() { return comm_.get(); }
  bool FirstShowPending() const { return firstShowPending_; }
  bool EngineeringMenuShown = false;
  int ScreenDpi = 96;
  MenuColorSet MenuColors;
  int MarqueePos = -1;
  bool InfoPageFirst = false;
  // The folder each file dialog opens in (OpenDialog, SaveDialog, OpenDialogProject,
  // SaveDialogProject).
  std::string OpenDialogFolder, SaveDialogFolder, OpenDialogProjectFolder, SaveDialogProjectFolder;
  const std::filesystem::path& SettingsFolder() const { return settingsFolder_; }

  // --- start-up and shut-down ----------------------------------------------------------------
  void FormCreate();
  void FormShow();
  void FormClose();
  void FormResize();
  void ReadOptions();
  void ReadExternPrm();
  void WriteOptions();
  // The window has gone through FormClose.
  bool Closed() const { return closed_; }
  void menuExitClick() { close(); }

  // --- chip ----------------------------------------------------------------------------------
  // Makes a chip current (maker, chip name; empty names: the catalogue's first chip). -1 when the
  // catalogue cannot be read (the user has been told), else 1 when the chip loaded, else 0.
  int SelectChip(const std::string& maker, const std::string& chip) override;
  void FocusBuffer();

  // --- ILinkHost -----------------------------------------------------------------------------
  void SetLinkStatus(bool ok) override;
  int SetProgrammerState(int state) override;
  int GetOvercurrentState() override;
  void StartUsbListener() override;
  void StopUsbListener() override;
  bool EraseOnWorker(bool wholeChip) override;
  void ShowWaitWindow() override;
  void HideWaitWindow() override;
  void ShowSpeedNotice(int mode) override;
  int ChooseModel() override;
  void ShowModelName(const std::string& name) override;
  void ShowLogicTestMenu(bool visible) override;
  void Beep(int frequencyHz, int durationMs) override;

  // --- IUserPrompt: Qt message boxes ---------------------------------------------------------
  PromptAnswer Ask(const std::string& title, const std::string& text, PromptButtons buttons,
                   PromptIcon icon) override;
  // Sends the window's questions elsewhere (tests); null: message boxes again.
  void SetPrompt(IUserPrompt* prompt);

  // --- workers -------------------------------------------------------------------------------
  // The status listener the link's bulk transfers start and stop; without one they do nothing.
  void SetUsbListener(IUsbListener* listener) { listener_ = listener; }
  // The erase operations the erase worker runs.
  void SetEraseOperations(EraseOperations ops) { eraseOps_ = std::move(ops); }
  // Starts the erase worker on the chip erase that fits the current chip (flags cleared by the
  // caller; see EraseOnWorker for the whole round).
  void StartEraseThread();
  // The floating wait window of the program (created after the main window).
  void SetWaitWindow(TfrmFloatInfo* window) { waitWindow_ = window; }

  // The status light: 79 ('O') link good, 69 ('E') failed.
  int LinkMark() const { return linkMark_; }
  // Steps of the shut-down as they happen, for tests.
  std::function<void(const char* step)> OnShutdownStep;

  // --- controls (form names) -----------------------------------------------------------------
  QToolBar* ToolBar = nullptr;
  QToolButton *BtnOpen = nullptr, *BtnSave = nullptr, *BtnOpenProject = nullptr,
              *BtnSaveProject = nullptr, *BtnUndo = nullptr, *BtnRedo = nullptr, *BtnEdit = nullptr,
              *BtnFind = nullptr, *BtnOneTouch = nullptr, *BtnSetting = nullptr,
              *DownloadPins = nullptr;
  QFrame *pnlLeft = nullptr, *Panel4 = nullptr, *Panel6 = nullptr, *pnl1 = nullptr;
  QLabel* lblP1 = nullptr;
  QToolButton *BtnSelect = nullptr, *BtnConfig = nullptr, *BtnRead = nullptr, *BtnBlank = nullptr,
              *BtnProgram = nullptr, *BtnVerify = nullptr, *BtnErase = nullptr, *BtnBatch = nullptr,
              *BtnTest = nullptr, *BtnProtect = nullptr, *BtnUnprotect = nullptr;
  QFrame *Panel7 = nullptr, *pnl2 = nullptr;
  QLabel* lblP2 = nullptr;
  QToolButton *BtnBottom = nullptr, *BtnRight = nullptr;
  THexEditCtrl* HexEditCtrl1 = nullptr;
  QWidget* BinEdit1 = nullptr;  // the fuse-map editor's place
  QDockWidget *pnlDrag = nullptr, *pnlDrag2 = nullptr;
  QWidget* Explorer1 = nullptr;  // the information pane's place
  QFrame *pnlPropertyFirst = nullptr, *Panel15 = nullptr;
  QWidget* PaintBox = nullptr;
  QLabel *lblDevice = nullptr, *lblManu = nullptr, *lblSize = nullptr, *lblAddSum = nullptr,
         *lblAlgo = nullptr, *lblAdapter = nullptr, *lblFile = nullptr;
  QLabel *ImgFirst = nullptr, *ImgSecond = nullptr, *lblFirst = nullptr, *lblSecond = nullptr,
         *Img1 = nullptr, *Img2 = nullptr, *Img3 = nullptr;
  TStatusBarEx* StatusBar = nullptr;
  QLabel *imgStatus = nullptr, *imgGreen = nullptr, *imgRed = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QTimer *Timer1 = nullptr, *TimerPingFlash = nullptr, *TimerUpdate = nullptr, *TimerStatus = nullptr;

  // Menu items by form name ("menuExit", "hmenuEdit", "N34" ...); null for an unknown name.
  QAction* MenuItem(const QString& name) const;
  QMenu* MenuHead(const QString& name) const;

  // --- frame ---------------------------------------------------------------------------------
  void Timer1Timer();
  void TimerStatusTimer();
  void lblFirstClick();
  // Stacks the visible operation buttons of the left pane.
  void LayoutOperationButtons();
  // Deletes the run-time entries of the device menu (all but its separator and refresh entry).
  void ClearDeviceMenu();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildLayout();
  void BuildToolBar();
  void BuildLeftPane();
  void BuildEditors(QWidget* host);
  void BuildDocks();
  void BuildStatusBar();
  void BuildMenus();
  void BuildTimers();
  void ShowChipLabels();
  void ShowHexInfo();
  void JoinWorkers();
  void Step(const char* step) {
    if (OnShutdownStep) OnShutdownStep(step);
  }
  bool OnGuiThread() const;
  // Runs f on the GUI thread: at once there, else queued (fire and forget).
  void PostToGui(std::function<void()> f);
  // Runs f on the GUI thread and returns its result; fallback while the window is closing.
  template <typename R>
  R CallOnGui(std::function<R()> f, R fallback);

  MainState state_;
  AppContext ctx_;
  IClock* clock_;
  linkvane::ILinkvane* link_;
  std::filesystem::path settingsFolder_;
  std::unique_ptr<CBasicInfo> info_;
  std::unique_ptr<CBasicComm> comm_;
  IUsbListener* listener_ = nullptr;
  std::unique_ptr<CUsbStatusListener> usbListener_;  // the window's own, bound at creation
  EraseOperations eraseOps_;
  CEraseWorker eraseWorker_{state_.EraseThreadState};
  QPointer<TfrmFloatInfo> waitWindow_;
  bool firstShowPending_ = true;
  bool closed_ = false;
  bool erasing_ = false;
  std::atomic<bool> closing_{false};
  int linkMark_ = 0;
};

}  // namespace fb
