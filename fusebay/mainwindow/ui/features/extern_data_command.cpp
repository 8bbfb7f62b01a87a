#include "fusebay/mainwindow/ui/features/extern_data_command.h"

#include "fusebay/buffer/ui/bin_edit.h"
#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "base/paths.h"
#include "fusebay/controls/ui/file_dialogs.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/ui/main_workspace.h"
#include "fusebay/operations/plugin_library.h"

namespace fb {

ExternDataCommand::ExternDataCommand(MainWorkspace& ws) : ws_(ws) {
  ws_.commands.Bind({"menuLoadExternData"}, [this] { menuLoadExternDataClick(); });
  ChooseLibrary = [this]() -> std::optional<QString> {
    const std::optional<std::filesystem::path> folder = ProgramPath(kExternDataFolder);
    FileDialogSetup setup;
    setup.filters = {"Extern Source Data  (*.so *.dll)"};
    if (folder) setup.folder = QString::fromStdString(folder->string());
    return ChooseFile(&ws_.window, setup);
  };
}

void ExternDataCommand::menuLoadExternDataClick() {
  if (!ws_.chip || !ChooseLibrary) return;
  // It replaces the buffer: a protected project's is no more open to it than to any other load.
  if (ws_.ProjectRefuses()) return;
  const std::optional<QString> file = ChooseLibrary();
  if (!file) return;
  CFuseMap* fuses = ws_.chip->Capabilities.fuseMapData ? &ws_.fuseView.Map() : nullptr;
  // The library the user picked is the one to load, wherever it lies.
  const PluginFile library = ChosenPluginFile(kExternDataFolder, file->toStdString());
  if (!ws_.externData.LoadExternData(library, ws_.hexView.Buffer(), fuses)) return;
  // The data came from elsewhere: the buffer is kept as a protected project's, hidden.
  ProjectStateGroup& project = ws_.state.ProjectState;
  project.ProtectMode = true;
  project.BufferHidden = true;
  ws_.SetEditorsLocked(true);
  ws_.hexView.DisableVScroll(true);
  ws_.commands.SetUsable("menuProjectOption", true);
  ws_.commands.SetUsable("menuCloseProject", true);
}

}  // namespace fb
