#include "fusebay/mainwindow/ui/features/data_loading.h"

#include <filesystem>

#include "fusebay/buffer/ui/bin_edit.h"
#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "base/atomic_file.h"
#include "base/messages.h"
#include "fusebay/mainwindow/buffer_tools.h"
#include "fusebay/controls/ui/file_dialogs.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/chip_defaults.h"
#include "fusebay/mainwindow/chip_load_rules.h"
#include "fusebay/mainwindow/data_file_route.h"
#include "fusebay/mainwindow/ui/features/buffer_editing.h"
#include "fusebay/mainwindow/ui/features/chip_pane.h"
#include "fusebay/mainwindow/ui/features/fuse_map_editing.h"
#include "fusebay/mainwindow/ui/frm_load_option.h"
#include "fusebay/mainwindow/ui/main_workspace.h"
#include "fusebay/projects/ui/form_option_controls.h"

namespace fb {
namespace {

ProjectDataFileOpen ForProject(const LoadChoices& c) {
  return {c.format, c.style, c.clear, c.report, c.buffer.toStdString(), c.file.toStdString()};
}

LoadChoices FromProject(const ProjectDataFileOpen& o) {
  return {o.format, o.style, o.clear, o.report, QString::fromStdString(o.bufferStart),
          QString::fromStdString(o.fileStart)};
}

}  // namespace

// What differs between the three commands that show or run the load dialog.
struct DataLoading::LoadCommand {
  std::string file;
  int zone = 0;
  // The open and reload commands read every zone the chip keeps in its data files, as the save
  // command writes them (ZonesInDataFile); a zone's own button its zone.
  bool allZones = true;
  bool show = true;          // the reload command runs the dialog unseen
  // The reload: the choices the Open it repeats was made with; unset, the remembered states and
  // the format by the file's extension.
  std::optional<LoadChoices> choices;
};

DataLoading::DataLoading(MainWorkspace& ws, ChipPane& pane, BufferEditing& editing, FuseMapEditing& fuseMap)
    : ws_(ws), pane_(pane), fuseMap_(fuseMap) {
  ws_.commands.Bind({"BtnOpen", "menuOpenFile"}, [this] { OpenDataFile(); });
  // Usable once a file has been loaded.
  ws_.commands.Connect({"menuReLoad"}, [this] { ReloadDataFile(); });
  editing.SetZoneButton(1, [this](int zone) { LoadZoneFile(zone); });
  ws_.dialogs.Register({{foLoadOption}, [this](QWidget* parent) {
                          LoadOptionHost host{ws_.chip.get(), &ws_.state, &ws_.hexView.Buffer(), &ws_.Prompt(),
                                              loadRules_};
                          return std::make_unique<TfrmLoadOption>(host, parent);
                        }});
}

void DataLoading::ChipLoaded() {
  const FileFilters filters = FileFiltersFor(*ws_.chip);
  ws_.files.OpenDialogFilter = filters.open;
  ws_.files.SaveDialogFilter = filters.save;
  ws_.files.SaveDialogSuffix = filters.saveSuffix;
}

void DataLoading::ChipSettled() { RememberDataFile({}); }

bool DataLoading::LoadRefused() {
  if (ws_.ProjectRefuses()) return true;
  if (ws_.hexView.GetLocked()) {
    ws_.Prompt().Ask(Msg(S_Hint), Msg(S_ProjectReadonly), PromptButtons::Ok, PromptIcon::Information);
    return true;
  }
  return false;
}

bool DataLoading::FuseMapTakesFile() {
  if (!ws_.fuseView.GetReadOnly()) return true;
  // A locked map refuses every file: ask to make it editable, as before a read into a locked buffer.
  if (!AskToMakeEditable(ws_.Prompt())) return false;
  ws_.fuseView.SetReadOnly(false);
  return true;
}

std::optional<std::string> DataLoading::ChooseDataFile(bool openCommand) {
  // A fuse-map chip keeps its own list, JEDEC first: the general one would hide its files.
  if (openCommand && !ws_.chip->Rules.Pld()) ws_.files.OpenDialogFilter = OpenCommandFilter();
  FileDialogSetup setup;
  setup.objectName = "OpenDialog";
  setup.title = QString::fromStdString(Msg(S_Open_File_Title));
  for (const std::string& f : QtNameFilters(ws_.files.OpenDialogFilter)) setup.filters << QString::fromStdString(f);
  setup.defaultSuffix = "hex";
  setup.folder = QString::fromStdString(ws_.files.OpenDialogFolder);
  setup.gbkNames = true;
  const std::optional<QString> file = ChooseFile(&ws_.window, setup);
  if (!file) return std::nullopt;
  return file->toStdString();
}

int DataLoading::RunLoadDialog(const LoadCommand& command) {
  bool loaded = false, changed = false, ran = false;
  auto create = [this](QWidget* parent) -> std::unique_ptr<QDialog> {
    LoadOptionHost host{ws_.chip.get(), &ws_.state, &ws_.hexView.Buffer(), &ws_.Prompt(), loadRules_};
    return std::make_unique<TfrmLoadOption>(host, parent);
  };
  auto prepare = [&](QDialog& d) {
    auto& dialog = static_cast<TfrmLoadOption&>(d);
    if (command.choices) {
      dialog.Choose(*command.choices);
    } else if (const int tag = FormatByExtension(command.file); tag >= 0) {
      dialog.SelectFormat(tag);
    }
    const CBasicInfo& chip = *ws_.chip;
    const auto z = static_cast<std::size_t>(command.zone);
    const auto begin = static_cast<std::uint32_t>(chip.Zone[z].Begin);
    if (ws_.state.LastBufferStart[z] < begin) ws_.state.LastBufferStart[z] = begin;
    // Reading a file again reads what opening it read.
    const std::uint32_t mask = command.allZones ? ZonesInDataFile(chip) : 1u << command.zone;
    dialog.SetLoadTarget(mask, command.zone, command.allZones, command.file);
  };
  auto closed = [&](QDialog& d, int) {
    auto& dialog = static_cast<TfrmLoadOption&>(d);
    loaded = dialog.Loaded();
    changed = dialog.BufferChanged();
    ran = dialog.MadeWith().has_value();
    // The reload makes the file's Open again as it was made; a zone's own load is no Open of it,
    // and a dialog closed before loading leaves the last one.
    if (command.allZones && ran) {
      if (command.show) RememberDataFile(command.file);
      openedWith_ = dialog.MadeWith();
    }
  };

  int result = 0;
  // An Open that loads nothing leaves the last data file, and the states it goes with, as they were.
  const tgFormOption fileFields = DataFileFields();
  if (command.show) {
    RememberedDialogs::Command run;
    run.record = foLoadOption;
    run.create = create;
    run.prepare = prepare;
    run.closed = closed;
    result = ws_.dialogs.Run(run);
  } else {
    // The reload: the load run at once as it was made, nothing saved back.
    try {
      std::unique_ptr<QDialog> dialog = create(&ws_.window);
      LoadFormOption(*dialog, DataFileFields());
      prepare(*dialog);
      auto& load = static_cast<TfrmLoadOption&>(*dialog);
      // Without the Open's own choices (a project of an earlier version), the remembered states
      // hold the start fields as the dialog showed them after the load: a word zone's doubled.
      if (!command.choices && !load.TypedFromShownStarts()) {
        ws_.Prompt().Ask(Msg(S_Hint), Txt(T_ReloadCannotRepeat, {command.file}), PromptButtons::Ok,
                         PromptIcon::Warning);
        ws_.FocusBuffer();
        return 0;
      }
      load.BtnLoadClick();
      closed(*dialog, dialog->result());
      result = dialog->result();
    } catch (const std::exception& e) {
      ws_.ShowException(e);
    }
    ws_.FocusBuffer();
  }
  if (command.allZones && command.show && !ran && !dataFileFields_) dataFileFields_ = fileFields;
  if (command.allZones) pane_.ShowDataFile(command.file, loaded, changed);
  pane_.UpdateCheckSum();
  return result;
}

DataFileRoute DataLoading::RouteOf(const std::string& path) {
  const std::string ext = LowerExtension(std::filesystem::path(path).filename().string());
  const DataFileDecision decision = RouteDataFile(*ws_.chip, ext, DataFileCommand::Load);
  if (decision.route == DataFileRoute::Refused)
    ws_.Prompt().Ask(Msg(S_Hint), decision.reason, PromptButtons::Ok, PromptIcon::Warning);
  return decision.route;
}

void DataLoading::OpenDataFile() {
  if (!ws_.chip || LoadRefused()) return;
  std::optional<std::string> path = ChooseDataFile(true);
  if (path) {
    const std::filesystem::path chosen(*path);
    // What a save of this file, killed half-way, left beside it.
    (void)SweepStaleTemporaries(chosen);
    FileDialogPlaces& places = ws_.files;
    places.OpenDialogFolder = places.SaveDialogFolder = places.OpenDialogProjectFolder =
        places.SaveDialogProjectFolder = chosen.parent_path().string();
    const std::string ext = LowerExtension(chosen.filename().string());
    switch (RouteOf(*path)) {
      case DataFileRoute::FuseMap:
        // The file becomes the one Reload reads and a project names only once its load ran.
        if (FuseMapTakesFile()) {
          RememberDataFile(*path);
          pane_.ShowDataFile(*path, fuseMap_.Open(*path), true);
        }
        break;
      case DataFileRoute::Buffer:
        if (ext == ".opj") {
          RememberDataFile(*path);
        } else {
          LoadCommand command;
          command.file = *path;
          RunLoadDialog(command);
        }
        break;
      case DataFileRoute::Refused: break;
    }
  }
  ws_.FocusBuffer();
}

void DataLoading::RememberDataFile(const std::string& path, const std::optional<ProjectDataFileOpen>& openedWith) {
  ws_.state.Folders.LastDataFile = path;
  openedWith_.reset();
  if (openedWith) openedWith_ = FromProject(*openedWith);
  dataFileFields_.reset();
  ws_.commands.SetUsable("menuReLoad", !path.empty());
}

std::optional<ProjectDataFileOpen> DataLoading::DataFileOpenedWith() const {
  if (!openedWith_) return std::nullopt;
  return ForProject(*openedWith_);
}

const tgFormOption& DataLoading::DataFileFields() {
  return dataFileFields_ ? *dataFileFields_ : ws_.dialogs.Records()[foLoadOption];
}

void DataLoading::ReloadDataFile() {
  if (!ws_.chip || ws_.state.Folders.LastDataFile.empty()) return;
  // A protected project's buffer is no more open to a reload than to an open.
  if (LoadRefused()) return;
  const std::string& path = ws_.state.Folders.LastDataFile;
  const DataFileRoute route = RouteOf(path);
  if (route == DataFileRoute::Refused) return;
  if (route == DataFileRoute::FuseMap) {
    if (FuseMapTakesFile()) static_cast<void>(fuseMap_.Reload(path));
    return;
  }
  if (LowerExtension(std::filesystem::path(path).filename().string()) == ".opj") return;
  LoadCommand command;
  command.file = path;
  command.show = false;
  command.choices = openedWith_;
  RunLoadDialog(command);
}

void DataLoading::LoadZoneFile(int zone) {
  if (!ws_.chip || zone < 0 || zone >= kZoneCount || LoadRefused()) return;
  std::optional<std::string> path = ChooseDataFile(false);
  if (!path || RouteOf(*path) == DataFileRoute::Refused) return;
  // The zone's dialog remembers its own states for the next dialog; the file's are kept for its
  // reload and a project.
  if (!dataFileFields_) dataFileFields_ = ws_.dialogs.Records()[foLoadOption];
  LoadCommand command;
  command.file = *path;
  command.zone = zone;
  command.allZones = false;
  RunLoadDialog(command);
}

}  // namespace fb
