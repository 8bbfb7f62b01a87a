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
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fusebay/common/app_context.h"
#include "fusebay/common/error_codes.h"
#include "fusebay/common/link_host.h"
#include "fusebay/common/main_state.h"
#include "fusebay/common/usb_listener.h"
#include "fusebay/common/user_prompt.h"
#include "fusebay/link/usb_status_listener.h"
#include "fusebay/mainwindow/erase_worker.h"
#include "fusebay/mainwindow/load_plan.h"
#include "fusebay/mainwindow/lock_keys.h"
#include "fusebay/mainwindow/menu_colors.h"
#include "fusebay/mainwindow/operation_routes.h"
#include "fusebay/mainwindow/ui/frm_float_info.h"
#include "fusebay/projects/form_option.h"
#include "platform/linkvane/linkvane.h"

class QAction;
class QDialog;
class QDockWidget;
class QFrame;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;

namespace fb {

class CBasicComm;
class CBasicInfo;
class ISerialNumberHooks;
class ISnDialogHost;
class THexEditCtrl;
struct ProgramDialogHost;
class TExplorer;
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
  // Makes a chip current (maker, chip name; empty names: the catalogue's first chip) and resets
  // everything that belongs to a chip. -1 when the catalogue cannot be read (the user has been
  // told), else 1 when the programmer link is usable afterwards, else 0.
  // A selection never runs inside another: a call made while one runs (the link's NAND download
  // on the R5 asks for the chip being selected) only downloads that chip's algorithm, and a call
  // for any other chip is refused with 0.
  int SelectChip(const std::string& maker, const std::string& chip) override;
  // A chip selection is running.
  bool Selecting() const { return selecting_; }
  // The chip-selection command (BtnSelect, menuSelect, F2).
  void BtnSelectClick();
  // The remembered dialog states and operation lists of a newly selected chip.
  void ResetChipDefaults();
  void LoadDefaultChipFile();
  void SetFileFilters();
  void FocusBuffer();
  // The two protected-project tests: each tells the user when its flag is set and returns it.
  bool IsProjectLocked();
  bool IsBufferHidden();

  // --- chip display --------------------------------------------------------------------------
  void ShowHexInfo();
  void ShowPldInfo();
  void ShowChipSize();
  void ShowFuseCount();
  // Which operation buttons and menu items the chip offers, then their stacking.
  void UpdateOperationButtons();
  // The connector pin-out for a chip programmed through the download connector, and the tool
  // button that shows it again.
  void ShowDownloadPins();
  void DownloadPinsClick() { ShowDownloadPins(); }
  // The fuse rows the chip's fuse map needs (row length, row count, ..., 0); empty while no PLD
  // chip has been shown.
  std::vector<int> PldFuseRows;

  // --- file dialogs --------------------------------------------------------------------------
  // Filters of OpenDialog and SaveDialog for the chip, "description|patterns|..." (see
  // QtNameFilters for Qt's form).
  std::string OpenDialogFilter, SaveDialogFilter;

  // --- remembered dialog states ---------------------------------------------------------------
  FormOptionSet FormOptions;
  // A dialog command: create the dialog, restore it from its record, show it modally, save it
  // back however it closed (or only after OK), delete it and give the focus back to the buffer.
  // An exception on the way deletes the dialog and is shown. Returns the dialog's result (0 after
  // an exception).
  struct DialogCommand {
    FormOptionIndex record = foProgram;
    std::function<std::unique_ptr<QDialog>(QWidget* parent)> create;
    std::function<void(QDialog&)> prepare;             // after the restore, before showing
    std::function<void(QDialog&, int result)> closed;  // after the save, before the delete
    bool saveOnlyAccepted = false;
    // False: the dialog has no record; its controls are neither restored nor saved.
    bool remembered = true;
    // Where the focus goes back to the buffer: after the delete, before it, or not at all.
    enum class Focus { AfterDelete, BeforeDelete, None } focus = Focus::AfterDelete;
  };
  int RunDialogCommand(const DialogCommand& command);
  // A dialog whose states are remembered: every chip selection creates it once unseen and records
  // its controls and the chip's defaults into its records (the first names its place in the
  // order).
  struct DialogStates {
    std::vector<FormOptionIndex> records;
    std::function<std::unique_ptr<QWidget>(QWidget* parent)> create;
  };
  void RegisterDialogStates(DialogStates states);
  // Rebuilds every record but the chip-selection copy from empty lists for the current chip.
  void InitFormOptions();
  void LoadFormOption(QWidget& dialog, const tgFormOption& record);
  void SaveFormOption(QWidget& dialog, tgFormOption& record);
  void ResetHiddenCheckBoxes(QWidget& dialog);

  // --- operation commands (frm_main_operations.cpp) -----------------------------------------
  void BtnReadClick() { RunOperationCommand(OperationCommand::Read); }
  void BtnProgramClick() { RunOperationCommand(OperationCommand::Program); }
  void menuAutoProgramClick() { RunOperationCommand(OperationCommand::AutoProgram); }
  void BtnBlankClick() { RunOperationCommand(OperationCommand::Blank); }
  void BtnVerifyClick() { RunOperationCommand(OperationCommand::Verify); }
  void BtnEraseClick() { RunOperationCommand(OperationCommand::Erase); }
  void BtnOneTouchClick() { RunOperationCommand(OperationCommand::OneTouch); }
  void menuBatchProgramClick() { RunOperationCommand(OperationCommand::Batch); }
  // The command's pre-checks and its dialog for the current chip: created, given its mode,
  // restored, shown modally, saved, deleted. False when the chip's dialog for it does not exist
  // (yet) or a pre-check stopped it.
  bool RunOperationCommand(OperationCommand command);
  // How an operation dialog is made; prepare runs after the restore when the route asks for it
  // (the read dialog shows its mode). A plug-in path gives run instead of a dialog.
  struct OperationDialogEntry {
    std::function<std::unique_ptr<QDialog>(QWidget* parent)> create;
    std::function<void(QDialog&)> prepare;
    std::function<void()> run;
  };
  void RegisterOperationDialog(OperationDialog dialog, OperationDialogEntry entry);
  bool HasOperationDialog(OperationDialog dialog) const;
  // Each command's buttons and menu items are usable when the current chip's dialog exists.
  void UpdateOperationCommands();
  // What the program dialog works with.
  ProgramDialogHost ProgramHost();

  // --- data files (frm_main_load.cpp) --------------------------------------------------------
  // The open command (BtnOpen, menuOpenFile, Ctrl+O), the reload command (menuReLoad, Ctrl+R) and
  // a zone's own open button.
  void BtnOpenClick();
  void menuReLoadClick();
  void LoadZoneFile(int zone);
  // The chip rules that change loads (none until set); not owned.
  void SetLoadRules(ILoadRules* rules) { loadRules_ = rules; }
  // The checksum label, computed now.
  void UpdateCheckSum();
  // Buffer changes refresh the label at once when they come alone, and at most every
  // kCheckSumGapMs while they stream in (a chip read writes block after block); a refresh that is
  // waiting runs at the end of the gap, or now by FlushCheckSum.
  static constexpr int kCheckSumGapMs = 250;
  void HexEditCtrl1ProtectedChange(int zone, std::uint32_t address);
  void FlushCheckSum();
  bool CheckSumPending() const { return checkSumPending_; }
  int CheckSumRefreshes() const { return checkSumRefreshes_; }

  // --- buffer editing and protected projects (frm_main_edit.cpp) -----------------------------
  void BtnUndoClick();
  void menuUndoClick() { BtnUndoClick(); }
  void BtnRedoClick();
  void menuRedoClick() { BtnRedoClick(); }
  void menuCopyClick();
  void menuPasteClick();
  void menuClearBuffClick();
  void rmenuClearZoneBuffClick();
  // The five pattern fills; tag is the fill style (0..4).
  void N9Click(int tag);
  void BtnEditClick();
  void menuLockBuffClick();
  void menuCloseFileClick();
  void menuCloseProjectClick();
  void menuProjectOptionClick();
  // The project-properties dialog (of the project files), given the project's path.
  std::function<std::unique_ptr<QDialog>(QWidget* parent, const std::string& project)> ProjectOptionDialog;
  void HexEditCtrl1PositionChange(int zone, std::uint32_t address);
  void HexEditCtrl1ZoneToolBar(int zone, int button);
  // Refreshes the lock-key panels (run by a timer while the program is idle).
  void AppIdle();
  // Where the lock keys' states come from (see lock_keys.h); tests set their own.
  std::function<LockKeyState()> LockKeys;
  // Asks for the open project's password (TfrmInputSecret with that caption); true when the
  // right one was given. TypedPassword keeps what was accepted, empty after Cancel.
  bool AskProjectPassword(const QString& caption);
  // Protect mode and the hidden buffer of the open project, applied to the buffer.
  void SetProjectProtection(bool protect, bool hidden);

  // --- offline projects (frm_main_offline.cpp) ----------------------------------------------
  // menuOfflineProjectSave: the save dialog, the image build and the hand-over to Vaultdesk.
  void menuOfflineProjectSaveClick();

  // --- serial numbers (frm_main_serial.cpp) -------------------------------------------------
  // The serial-number command (menuAutoINC, Ctrl+N): the serial-number dialog, restored from and
  // saved back to its remembered states.
  void menuAutoINCClick();
  // The initial-value file of the built-in increment (SnSettings.InitFile). Both are false when
  // serial numbers are off or come from a plug-in, and true without touching anything while no
  // file is set. WriteSnInitFile saves the area's bytes (the number the next chip receives);
  // false when that failed, with the reason in SnInitFileError (callers report it).
  // ReadSnInitFile loads them back (a missing file loads nothing); a file that cannot be used is
  // reported to the user, loads nothing and gives false.
  bool ReadSnInitFile();
  bool WriteSnInitFile();
  const std::string& SnInitFileError() const { return snFileError_; }
  // Ticks (or clears) the remembered serial-number box of the program dialog and batch wizard.
  void SetIncOption(bool on);
  // Frames the built-in serial-number area in the hex view and leaves it out of the checksum.
  void MarkSnRanges();
  // The services the serial-number dialog works on.
  ISnDialogHost& SnDialogHost();
  // The serial-number services the operation engines call around each chip: plug-in calls fail
  // (plug-ins are not run by this program); saving is WriteSnInitFile, its failure
  // ec::SnAfterProgram with the reason in SnInitFileError.
  ISerialNumberHooks& SerialNumberHooks();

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
  TExplorer* Explorer1 = nullptr;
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
  // The chip commands' buttons, menu item and keys.
  void BindChipCommands();
  // The dialogs whose states every chip selection records.
  void RegisterKnownDialogs();
  void ShowChipLabels();
  // The tool button lives in the tool bar's action, which carries its visibility.
  void SetDownloadPinsVisible(bool visible);
  // The algorithm download of a selection: the result, and the nested request's own.
  ErrorCode DownloadChipAlgorithm();
  int NestedSelection(const std::string& maker, const std::string& chip);
  void ShowException(const std::exception& e);
  // The data-file commands' and the editing commands' menus, buttons and events.
  void BindFileCommands();
  void BindEditCommands();
  void BindSerialNumberCommands();
  void BindOfflineProjectCommand();
  void BindOperationCommands();
  // The automatic-program warning; true when the user goes on.
  bool ConfirmAutoProgram();
  // A load may change the buffer: no protected project, no locked buffer (the user is told).
  bool LoadRefused();
  struct LoadCommand;
  // Runs the load dialog for a command; the dialog's result.
  int RunLoadDialog(const LoadCommand& command);
  std::optional<std::string> ChooseDataFile(bool setTitle);
  void ShowLoadedFile(const std::string& path, bool loaded, bool changed);
  void RestoreConfigDefaults();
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
  bool selecting_ = false;
  std::optional<ErrorCode> nestedDownload_;
  std::vector<DialogStates> dialogStates_;
  std::atomic<bool> closing_{false};
  int linkMark_ = 0;
  ILoadRules* loadRules_ = nullptr;
  std::map<OperationDialog, OperationDialogEntry> operationDialogs_;
  bool oneTouchOffered_ = false;
  QTimer* checkSumTimer_ = nullptr;
  QTimer* idleTimer_ = nullptr;
  bool checkSumPending_ = false;
  int checkSumRefreshes_ = 0;
  std::string snFileError_;
  std::unique_ptr<ISnDialogHost> snHost_;
  std::unique_ptr<ISerialNumberHooks> snHooks_;
};

}  // namespace fb
