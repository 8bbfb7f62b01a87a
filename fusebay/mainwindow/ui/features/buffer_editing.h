#pragma once
// Editing the buffer from the main window: undo, redo, copy, paste, the clears and pattern fills,
// edit and lock, closing the files or the project; the caret and lock-key panels of the status
// bar; the zones' title-bar buttons; and the protection of an open project.

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "fusebay/mainwindow/lock_keys.h"
#include "fusebay/mainwindow/ui/main_feature.h"

class QDialog;
class QTimer;
class QWidget;

namespace fb {

struct MainWorkspace;
class TStatusBarEx;

class BufferEditing : public MainFeature {
 public:
  BufferEditing(MainWorkspace& ws, TStatusBarEx& statusBar);
  ~BufferEditing() override;

  // A new chip ends the open project.
  void ChipLoaded() override;
  // The caret panel follows the chosen chip.
  void ChipSettled() override;

  void Undo();
  void Redo();
  void Copy();
  void Paste();
  void ClearBuffer();
  void ClearZone();
  // The five pattern fills; style 0..4.
  void Fill(int style);
  void MakeEditable();
  void Lock();
  void CloseFiles();
  void CloseProject();
  void ShowProjectOptions();
  // The project-properties dialog (of the project files), given the project's name.
  using ProjectDialogFactory = std::function<std::unique_ptr<QDialog>(QWidget* parent, const std::string& project)>;
  void SetProjectOptionDialog(ProjectDialogFactory factory) { projectDialog_ = std::move(factory); }

  // The caret's zone and address in status panel 1 (word zones count words).
  void ShowCaret(int zone, std::uint32_t address);
  // The caret's panel names its zone in the new language.
  void LanguageChanged() override;
  // A zone's title-bar button (0 save, 1 open): refused while the project is protected, else the
  // command bound to it runs.
  void ZoneButton(int zone, int button);
  void SetZoneButton(int button, std::function<void(int zone)> run) { zoneButtons_[button] = std::move(run); }

  // Refreshes the lock-key panels (a timer runs it while the program is idle).
  void AppIdle();
  // Where the lock keys' states come from (see lock_keys.h); tests give their own.
  void SetLockKeys(std::function<LockKeyState()> keys) { lockKeys_ = std::move(keys); }

  // Asks for the open project's password with that caption; true when the right one was given.
  bool AskProjectPassword(const QString& caption);
  // Protect mode and the hidden buffer of the open project, applied to the buffer.
  void SetProjectProtection(bool protect, bool hidden);

 private:
  // The edit and lock commands on whichever editor shows the buffer.
  void SetReadOnly(bool on);
  void RestoreConfigDefaults();

  MainWorkspace& ws_;
  TStatusBarEx& statusBar_;
  ProjectDialogFactory projectDialog_;
  std::map<int, std::function<void(int zone)>> zoneButtons_;
  std::function<LockKeyState()> lockKeys_;
  QTimer* idleTimer_ = nullptr;
  int caretWatch_ = 0, zoneButtonWatch_ = 0;  // the hex view's observers
  std::optional<std::pair<int, std::uint32_t>> caret_;  // where the caret panel shows it
};

}  // namespace fb
