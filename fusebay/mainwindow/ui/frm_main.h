#pragma once
// TfrmMain, the main window: the frame that builds the form (menus, tool bar, left pane, editors,
// docks, status bar, timers), starts and ends the program with its settings files, and owns the
// feature classes that do the window's work (see fusebay/mainwindow/README.md). Controls carry
// their form names as objectName and are private to the features that use them. The methods
// other parts of the program call by name stay here and hand over to the features.
//
// Threads: everything here runs on the GUI thread. Calls into ILinkHost from a worker thread are
// queued to the GUI thread (those with a result wait for it); closing joins every worker before
// the link is deleted.

#include <QMainWindow>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fusebay/common/app_context.h"
#include "fusebay/common/main_state.h"
#include "fusebay/mainwindow/menu_colors.h"
#include "fusebay/projects/form_option.h"
#include "platform/linkvane/linkvane.h"

class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;

namespace fb {

class BufferEditing;
class CBasicComm;
class CBasicInfo;
class ChipPane;
class ChipPlugins;
class ChipSelection;
class ConfigWords;
struct OptionValues;
class ChipTestCommands;
class EngineeringConsole;
class ExternDataCommand;
class DataLoading;
class ExplorerPane;
class ProjectFiles;
class ProgrammerSharing;
class OfflineProjects;
class FuseMapEditing;
class LinkBinding;
class MainFeature;
class MemoryChipDialogs;
class MessageBoxPrompt;
class OperationCommands;
class RememberedDialogs;
class SerialNumberCommands;
class SettingsKeeping;
class TBinEdit;
class TExplorer;
class THexEditCtrl;
class TStatusBarEx;
class WindowFrame;
struct FileDialogPlaces;
struct HandoverSetup;
struct MainWorkspace;

// The warning the status bar shows and scrolls.
inline constexpr const char* kChipWarning = "请尽量避免将芯片插反或安装错位，以免损坏芯片！";

// What the window is built with.
struct MainWindowSetup {
  linkvane::ILinkvane* link = nullptr;  // the USB link layer (simulator or real); outlives the window
  IClock* clock = nullptr;              // null: the system clock
  // Where "Option.ini" and "Extern.prm" live; empty: SettingsFolder().
  std::filesystem::path settingsFolder;
  // The engineering console may be revealed (--engineering on the command line).
  bool engineering = false;
  // The language the window starts in (the environment's): English, else the built-in Chinese.
  bool english = false;
  // Where an offline project goes to Vaultdesk (copied while the window is built); null: the
  // program folder's Vaultdesk through the user's private folder, started through Qt.
  const HandoverSetup* handover = nullptr;
  // What Linkvane.ini held that the link could not use (its defaults went in instead): told in
  // the window at the first showing, before the programmer is looked for.
  std::vector<std::string> linkSettingsProblems;
};

class TfrmMain : public QMainWindow {
  Q_OBJECT

 public:
  // The base construction, the form, the features, then FormCreate.
  explicit TfrmMain(const MainWindowSetup& setup, QWidget* parent = nullptr);
  ~TfrmMain() override;

  // --- state ---------------------------------------------------------------------------------
  MainState& State() { return state_; }
  AppContext& Context() { return ctx_; }
  // The chip record and the device link; null before FormCreate and after FormClose.
  CBasicInfo* pBasicInfo();
  CBasicComm* pBasicComm();
  bool FirstShowPending() const { return firstShowPending_; }
  // The engineering menu item and its separator show from the next showing on.
  bool EngineeringMenuShown() const { return engineeringMenuShown_; }
  void SetEngineeringMenuShown(bool shown) { engineeringMenuShown_ = shown; }
  FileDialogPlaces& FileDialogs();
  // Sends the window's questions elsewhere (tests); null: message boxes again.
  void SetPrompt(IUserPrompt* prompt);

  // --- the features ------------------------------------------------------------------------------
  ChipSelection& Selection() { return *selection_; }
  ChipPane& Display() { return *display_; }
  DataLoading& Loading() { return *loading_; }
  BufferEditing& Editing() { return *editing_; }
  SerialNumberCommands& SerialNumbers() { return *serialNumbers_; }
  OperationCommands& Operations() { return *operations_; }
  ConfigWords& Configuration() { return *configWords_; }
  MemoryChipDialogs& MemoryChips() { return *memoryChips_; }
  ChipPlugins& Plugins() { return *chipPlugins_; }
  ExternDataCommand& ExternData() { return *externData_; }
  LinkBinding& Links() { return *links_; }
  ProgrammerSharing& Sharing() { return *sharing_; }
  OfflineProjects& Offline() { return *offline_; }
  ExplorerPane& Explorer() { return *explorer_; }
  ProjectFiles& Projects() { return *projects_; }
  WindowFrame& Frame() { return *frame_; }
  RememberedDialogs& Dialogs();
  // What the features share; a feature is built on it and then added. Features hear of chip
  // selections in the order they were added.
  MainWorkspace& Workspace() { return *ws_; }
  void AddFeature(std::unique_ptr<MainFeature> feature);

  // --- start-up and shut-down ----------------------------------------------------------------
  // The window has gone through FormClose.
  bool Closed() const { return closed_; }
  // A close asked for by the system (SIGTERM, SIGHUP: a shutdown, a logout): the settings are
  // saved at once, the modal windows closed (a running operation's once it has ended), then the
  // window, as File > Exit closes it. Nobody is asked anything on the way.
  void CloseBySignal();
  // Steps of the shut-down as they happen, for tests.
  void SetShutdownObserver(std::function<void(const char* step)> observer) { onShutdownStep_ = std::move(observer); }

  // --- frame ---------------------------------------------------------------------------------
  // Menu items and heads by form name ("menuExit", "hmenuEdit", "N34" ...); null for an unknown name.
  QAction* MenuItem(const QString& name) const;
  QMenu* MenuHead(const QString& name) const;
  void Timer1Timer();
  // The warning marquee of status panel 0: -1 off, else the blanks before the text next step. A
  // problem of the programmer link's backend (a simulated programmer's state that could not be
  // saved) takes the panel's place while it lasts.
  void TimerStatusTimer();
  int MarqueePos() const { return marqueePos_; }
  void SetMarqueePos(int pos) { marqueePos_ = pos; }
  // Deletes the run-time entries of the device menu (all but its separator and refresh entry).
  void ClearDeviceMenu();

  // --- what other parts of the program call by name -----------------------------------------
  int SelectChip(const std::string& maker, const std::string& chip);
  void BtnSelectClick();
  void ResetChipDefaults();
  bool IsProjectLocked();
  bool IsBufferHidden();
  FormOptionSet& FormOptions();
  void LoadFormOption(QWidget& dialog, const tgFormOption& record);
  void ShowProjectInfo(const std::string& projectPath);
  void ShowSerialNumberInfo();
  void ShowConfigInfo();
  bool ReadSnInitFile();
  bool WriteSnInitFile();
  void BtnProgramClick();
  void menuAutoProgramClick();
  void SetLinkStatus(bool ok);
  int SetProgrammerState(int state);
  int GetOvercurrentState();
  void StartUsbListener();
  void StopUsbListener();
  void StartEraseThread();
  void ShowWaitWindow();
  void HideWaitWindow();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // A language change reaches the features, which show their composed texts again.
  void changeEvent(QEvent* event) override;

 private:
  void FormCreate();
  void FormShow();
  void FormClose();
  void FormResize();
  void ReadOptions();
  void ReadExternPrm();
  void WriteOptions();
  // The values Option.ini keeps, as the window holds them now.
  OptionValues CurrentOptions() const;

  void BuildForm();
  void BuildMenus();
  void BuildToolBar();
  void BuildLeftPane();
  QWidget* BuildEditors();
  void BuildDocks();
  void BuildStatusBar();
  void BuildTimers();
  void AddFeatures();
  void RevealEngineeringMenu();
  // The scrolling warning in status panel 0, at its place.
  void ShowChipWarning();
  // Panels 2-4 (unless only the first panel is placed again), panel 0 and 1, the link light.
  void LayoutStatusBar(bool firstPanelAgain);
  template <typename F, typename... Args>
  F* Add(Args&&... args);
  void Step(const char* step) {
    if (onShutdownStep_) onShutdownStep_(step);
  }

  // The controls the form builder makes for the features, handed to each when it is added.
  struct Widgets {
    QWidget* pnl1 = nullptr;
    QToolButton *BtnSelect = nullptr, *BtnConfig = nullptr, *BtnRead = nullptr, *BtnBlank = nullptr,
                *BtnProgram = nullptr, *BtnVerify = nullptr, *BtnErase = nullptr, *BtnBatch = nullptr,
                *BtnTest = nullptr, *BtnProtect = nullptr, *BtnUnprotect = nullptr;
    QLabel *lblP1 = nullptr, *lblP2 = nullptr;
    QLabel *imgStatus = nullptr, *imgGreen = nullptr, *imgRed = nullptr;
    QDockWidget *pnlDrag = nullptr, *pnlDrag2 = nullptr;
    TExplorer* Explorer1 = nullptr;
    QMenu* hmenuDevice = nullptr;
  };
  Widgets ui_;
  MainState state_;
  AppContext ctx_;
  linkvane::ILinkvane* link_;
  const HandoverSetup* handover_;  // read only while the features are added
  std::filesystem::path settingsFolder_;
  THexEditCtrl* hexView_ = nullptr;
  TBinEdit* fuseView_ = nullptr;
  TStatusBarEx* statusBar_ = nullptr;
  QTimer *flatButtonTimer_ = nullptr, *marqueeTimer_ = nullptr;
  std::vector<QTimer*> frameTimers_;
  std::unique_ptr<MainWorkspace> ws_;
  std::unique_ptr<MessageBoxPrompt> messageBoxes_;
  std::vector<std::unique_ptr<MainFeature>> features_;
  ChipPane* display_ = nullptr;
  BufferEditing* editing_ = nullptr;
  SerialNumberCommands* serialNumbers_ = nullptr;
  DataLoading* loading_ = nullptr;
  FuseMapEditing* fuseMap_ = nullptr;
  OperationCommands* operations_ = nullptr;
  ConfigWords* configWords_ = nullptr;
  MemoryChipDialogs* memoryChips_ = nullptr;
  ChipTestCommands* chipTests_ = nullptr;
  EngineeringConsole* engineering_ = nullptr;
  bool engineeringMode_ = false;
  std::vector<std::string> linkSettingsProblems_;  // told at the first showing
  ExternDataCommand* externData_ = nullptr;
  ChipSelection* selection_ = nullptr;
  ChipPlugins* chipPlugins_ = nullptr;
  LinkBinding* links_ = nullptr;
  ProgrammerSharing* sharing_ = nullptr;
  OfflineProjects* offline_ = nullptr;
  ExplorerPane* explorer_ = nullptr;
  ProjectFiles* projects_ = nullptr;
  WindowFrame* frame_ = nullptr;
  SettingsKeeping* settings_ = nullptr;
  bool firstShowPending_ = true;
  bool closed_ = false;
  bool closeBySignal_ = false;
  bool engineeringMenuShown_ = false;
  int screenDpi_ = 96;
  MenuColorSet menuColors_;
  int marqueePos_ = -1;
  bool backendProblemShown_ = false;
  std::function<void(const char* step)> onShutdownStep_;
};

}  // namespace fb
