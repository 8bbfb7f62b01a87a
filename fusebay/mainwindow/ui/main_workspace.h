#pragma once
// What the main window's features share: the program's state and services, the chip record and
// the device link, the two buffer editors, the command table, the remembered dialog states, the
// places of the file dialogs, and the hand-over of calls to the GUI thread. The window builds it;
// each feature takes what it needs from it, and the form builder hands each feature the controls
// it works with.

#include <QMainWindow>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "fusebay/common/app_context.h"
#include "fusebay/common/main_state.h"
#include "fusebay/mainwindow/buffer_tools.h"
#include "fusebay/mainwindow/ui/command_table.h"
#include "fusebay/mainwindow/ui/gui_thread.h"
#include "fusebay/mainwindow/ui/main_feature.h"
#include "fusebay/mainwindow/ui/remembered_dialogs.h"
#include "fusebay/operations/extern_data_source.h"
#include "fusebay/operations/sn_plugin_host.h"

namespace fb {

class CBasicComm;
class CBasicInfo;
class TBinEdit;
class THexEditCtrl;

// The folder each file dialog opens in (OpenDialog, SaveDialog, OpenDialogProject,
// SaveDialogProject) and the data-file dialogs' filters for the chip, "description|patterns|...".
struct FileDialogPlaces {
  std::string OpenDialogFolder, SaveDialogFolder, OpenDialogProjectFolder, SaveDialogProjectFolder;
  std::string OpenDialogFilter, SaveDialogFilter;
  std::string SaveDialogSuffix = "hex";  // given to a name typed without a type while "All files" is chosen
};

struct MainWorkspace {
  MainWorkspace(QMainWindow& window, AppContext& app, THexEditCtrl& hexView, TBinEdit& fuseView);
  ~MainWorkspace();
  MainWorkspace(const MainWorkspace&) = delete;
  MainWorkspace& operator=(const MainWorkspace&) = delete;

  QMainWindow& window;  // the form: every control, and the parent of every dialog
  AppContext& app;
  MainState& state;
  // The current chip's record and the device link; null before the window's creation ends and
  // after it closes.
  std::unique_ptr<CBasicInfo> chip;
  std::unique_ptr<CBasicComm> link;
  THexEditCtrl& hexView;
  TBinEdit& fuseView;  // the fuse-map editor
  GuiThread gui;
  CommandTable commands;
  RememberedDialogs dialogs;
  FileDialogPlaces files;
  // The user libraries: the active serial-number plug-in and the loaded external data source.
  CSnPluginHost snPlugins;
  CExternDataSource externData;

  IUserPrompt& Prompt() const { return *app.prompt; }

  // The keyboard focus to whichever editor shows the buffer.
  void FocusBuffer();
  // The two protected-project tests: each tells the user when its flag is set and returns it.
  // Commands that change the buffer run both, locked first.
  bool IsProjectLocked();
  bool IsBufferHidden();
  bool ProjectRefuses() { return IsProjectLocked() || IsBufferHidden(); }
  // A buffer locked after a run asks whether to make it editable, and Yes does. True when it is
  // not locked (now).
  bool MakeBufferEditable(EditableThen then = EditableThen::Edits);
  // The project lock on every editor of the buffer (the hex view and the fuse map): a protected
  // project's data can be used, not changed, whichever editor shows them.
  void SetEditorsLocked(bool locked);
  void ShowException(const std::exception& e);

  // Features hear of chip selections in the order they were added.
  void AddFeature(MainFeature& feature) { features_.push_back(&feature); }
  void ChipLoaded();
  void ChipSettled();
  void ModelChanged();
  void LanguageChanged();

 private:
  std::vector<MainFeature*> features_;
};

}  // namespace fb
