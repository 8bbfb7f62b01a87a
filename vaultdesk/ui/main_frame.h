#pragma once
// Vaultdesk's one top-level window: the menu bar, the tool bar, the status bar with the progress
// pane and the lock panes, the explorer view as the client, and the interface language. Texts
// come from the language resources by id, so a language switch reloads menus and captions.

#include <QMainWindow>
#include <QString>
#include <functional>
#include <map>
#include <string>

#include "vaultdesk/ui/lock_keys.h"

class QAction;
class QMenu;
class QProgressBar;
class QToolBar;
class QToolButton;

namespace fb::vault {

class StatusTextPane;

namespace cmd {
inline constexpr int kBack = 156;
inline constexpr int kBackEntry = 32816;  // the Back button's drop-down entry
inline constexpr int kView = 158;
inline constexpr int kForward = 32680;
inline constexpr int kUp = 32788;
inline constexpr int kSearch = 32782;
inline constexpr int kFolders = 32786;
inline constexpr int kLargeIcons = 32800;
inline constexpr int kDelete = 32772;
inline constexpr int kFormat = 32773;
inline constexpr int kCollate = 32774;
inline constexpr int kImport = 32775;
inline constexpr int kExport = 32776;
inline constexpr int kChinese = 32821;
inline constexpr int kEnglish = 32822;
inline constexpr int kAbout = 57664;
inline constexpr int kExit = 57665;
}  // namespace cmd

// The texts of a language from here on: the numbered texts, menus and dialogs (the English ones
// from programFolder/Vaultdesk.xml), the built-in pairs and Qt's own (the Yes/No/OK buttons).
// False when the language file could not be loaded: the numbered texts stay as they were.
bool UseVaultdeskLanguage(bool chinese, const std::string& programFolder);
// The title of Vaultdesk's message boxes in the language in use (the window keeps its one title).
QString BoxTitle();

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  // languageName: the start language (command line, Config.ini or Language.DLL); the English
  // language file is programFolder/Vaultdesk.xml.
  CMainFrame(std::string languageName, std::string programFolder, QWidget* parent = nullptr);
  ~CMainFrame() override;

  // The command of an id (menu entry or tool-bar button); null for an unknown id.
  QAction* Command(int id) const;
  // The file level shows Edit, the media level Operation.
  void ShowEditMenu(bool edit);
  bool EditMenuShown() const;
  bool OperationMenuShown() const;

  // --- language ---
  void ApplyStartLanguage();
  void SelectChinese();
  void SelectEnglish();
  bool Chinese() const { return chinese_; }

  // --- status bar ---
  void ShowStatus(const QString& text);
  // A numbered text, shown again in the new language when the language changes.
  void ShowStatusOf(int id);
  QString StatusText() const;
  // The numbered text pane 0 shows; 0 for any other text.
  int StatusId() const { return statusId_; }
  QProgressBar* Progress() const { return progress_; }
  // A Chinese text left in pane 0 while the interface is English is emptied, and the lock panes
  // follow the keys (runs every 100 ms).
  void CheckStatusText();
  // Where the lock states come from (tests).
  void SetLockSource(std::function<LockStates()> source) { lockSource_ = std::move(source); }
  void UpdateLockPanes();
  QString LockPaneText(int id) const;

  QToolBar* ToolBar() const { return toolBar_; }

  // While a long command runs, a close (the title bar, the window system) waits for its end:
  // the frame closes when the command is over.
  void SetBusy(bool busy);

 signals:
  // Emitted for every command the frame does not serve itself.
  void CommandTriggered(int id);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildToolBar();
  void BuildStatusBar();
  bool ApplyLanguage(bool chinese);
  void ReloadMenus();
  // A numbered status shown again in the language in use.
  void ShowStatusAgain();
  void UpdateCommandCaptions();
  void AddMenuEntries(QMenu* menu, const void* items);
  QAction* MakeCommand(int id);
  void OnCommand(int id);

  std::string languageName_;
  std::string programFolder_;
  bool chinese_ = true;
  std::map<int, QAction*> commands_;
  QAction* editMenu_ = nullptr;
  QAction* operationMenu_ = nullptr;
  bool editShown_ = false;
  QToolBar* toolBar_ = nullptr;
  QToolButton* backButton_ = nullptr;
  StatusTextPane* pane0_ = nullptr;
  int statusId_ = 0;  // the numbered text pane 0 shows; 0 for any other text
  QProgressBar* progress_ = nullptr;
  std::function<LockStates()> lockSource_ = [] { return ReadLockStates(); };
  LockStates locks_;
  bool busy_ = false;
  bool closePending_ = false;
};

}  // namespace fb::vault
