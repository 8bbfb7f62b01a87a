#pragma once
// The explorer view, the main window's client: the list on the right (programmers, the media of
// one programmer, or the projects on one medium), the information panel on the left, the
// navigation history, and every command of the menus, tool bar, context menus and keys except
// About and the language entries. The storage work is the core's; this class decides what is
// shown and what may run. A long operation holds every other command, key, drop and timer job.

#include <QStringList>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "vaultdesk/ui/vault_core_qt.h"

class QMenu;

class QListWidgetItem;

namespace fb::vault {

class CFileListCtrl;
class CMainFrame;
class InfoPanel;

enum Level : int { ProgramLevel = 0, MediumLevel = 1, FileLevel = 2 };

struct HistoryEntry {
  std::int16_t level = 0;
  std::int16_t index = 0;
};

namespace cmd {
inline constexpr int kOpen = 57601;
inline constexpr int kRefresh = 32777;
inline constexpr int kRename = 32808;
inline constexpr int kCut = 32796;
inline constexpr int kCopy = 32797;
inline constexpr int kPaste = 32798;
}  // namespace cmd

// One line of the information panel at its y position.
struct PanelLine {
  QString text;
  int y = 0;
};

class CVaultdeskView : public QWidget {
  Q_OBJECT

 public:
  // The modal questions of the commands; tests answer them without windows.
  struct Prompts {
    // True when the person may go on with this protected project.
    std::function<bool(const CProjectFileInfo&)> password;
    // The export's target (empty: cancelled), offered with this name.
    std::function<QString(const QString& defaultName)> exportPath;
    // The file to import (empty: cancelled).
    std::function<QString()> importPath;
  };

  CVaultdeskView(CMainFrame& frame, VaultCore& core, IVaultFeedback& feedback,
                 std::filesystem::path programFolder, QWidget* parent = nullptr);
  ~CVaultdeskView() override;
  // Room for the whole panel and a useful list: the size a first window opens at.
  QSize sizeHint() const override;

  void SetPrompts(Prompts prompts) { prompts_ = std::move(prompts); }

  // --- what is shown ---
  Level CurrentLevel() const { return level_; }
  CFileListCtrl& List() { return *list_; }
  QStringList Rows() const;
  void SelectRows(const std::vector<int>& rows);
  QString PanelTitle() const;
  // The detail lines as the panel draws them: one too long for the panel goes on below.
  std::vector<PanelLine> PanelLines() const;
  // The remark of the one selected project (drawn wrapped below the lines), else empty.
  QString PanelRemark() const;
  int BackCount() const { return static_cast<int>(back_.size()); }
  int ForwardCount() const { return static_cast<int>(forward_.size()); }

  // The programmer rows after a search (start-up): none while a hand-over download is pending.
  void ShowProgrammers();
  // The projects the core has just listed for its current programmer and medium (the hand-over
  // download jumps straight here).
  void ShowListedFiles();

  // --- commands ---
  bool CommandEnabled(int id) const;
  void UpdateCommands();
  void OnCommand(int id);
  void OnOpen();
  void OnBack();
  void OnForward();
  void OnUp();
  void OnRefresh();
  void DeleteSelectedProjects();
  void FormatSelectedMedium();
  void CollateSelectedMedium();
  void ImportProjectFile();
  void OnExport();
  void StartRename();
  void AddDroppedFiles(const QStringList& paths);
  // The pop-up of the current level with its enabling; the caller shows and deletes it.
  QMenu* BuildContextMenu();

  bool CheckProjectPassword(int row);
  // Reads the project of the one selected row afresh into the kept project; false (61467) when
  // it is refused or cannot be read. Nothing from an earlier read is kept on failure.
  bool ReadSelectedProject();
  const CProjectImage* KeptProject() const { return keptValid_ ? &kept_ : nullptr; }

  // --- the busy guard ---
  bool Busy() const { return busy_; }
  // Runs work unless a long operation runs already (false then, work not run).
  bool RunExclusive(const std::function<void()>& work);

  void ShowStatus(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Refill(const std::vector<std::string>& rows, int icon);
  void FillFiles();
  // A project looked at alone is checked once (its checksum, read from the medium) and its row
  // marked when damaged.
  void CheckSelectedProject();
  static void MarkDamaged(QListWidgetItem& item, const CProjectFileInfo& f);
  // announce: the listing says what it finds in the status pane (false after a command whose
  // result stays there).
  bool ListMediaRows(bool announce = true);
  bool ReadDirectoryRows();
  // The programmer rows afresh; a programmer gone since the search is searched away and said
  // (false then).
  bool ListProgrammerRows();
  void FillProgrammers(const std::vector<std::string>& rows, const std::vector<int>& entries);
  // The record a programmer row shows; -1 for none.
  int EntryOfRow(int row) const;
  // The current level listed afresh under the progress bar (searchProgrammers: the programmers
  // searched for again first); false when the listing failed.
  bool ListLevel(bool searchProgrammers);
  // The programmer is gone: back to the programmer level with no history, searched for again, and
  // the person told why the command did not finish.
  void LostProgrammer();
  // After a command: LostProgrammer (true) when the current programmer went away meanwhile.
  bool LostAfterCommand();
  void SetLevel(Level level);
  void Navigate(bool back);
  // Format (true) or Collate the medium of the selected row.
  void RunOnSelectedMedium(bool format);
  void AfterChange();
  // The panel's lines as they are meant, before the long ones are wrapped.
  std::vector<PanelLine> DetailLines() const;
  std::vector<PanelLine> MediumBlock(Medium m, int& y) const;
  QString RowText(int row) const;
  int FileIndexOfRow(int row) const;

  CMainFrame& frame_;
  VaultCore& core_;
  IVaultFeedback& feedback_;
  std::filesystem::path programFolder_;
  Prompts prompts_;
  CFileListCtrl* list_ = nullptr;
  InfoPanel* panel_ = nullptr;
  Level level_ = ProgramLevel;
  std::vector<HistoryEntry> back_, forward_;  // newest first
  QString panelTitle_;
  CProjectImage kept_;
  bool keptValid_ = false;
  std::uint16_t storeQuantity_ = kNoQuantityLimit;
  bool busy_ = false;
};

}  // namespace fb::vault
