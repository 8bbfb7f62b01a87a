#pragma once
// Loading data files from the main window: the open and reload commands and a zone's own open
// button around the load dialog, the data-file dialogs' filters for the chip, and the last data
// file.

#include <optional>
#include <string>

#include "fusebay/mainwindow/data_file_route.h"
#include "fusebay/mainwindow/ui/frm_load_option.h"
#include "fusebay/mainwindow/ui/main_feature.h"
#include "fusebay/projects/form_option.h"
#include "fusebay/projects/project_file.h"

namespace fb {

class BufferEditing;
class ChipPane;
class FuseMapEditing;
class ILoadRules;
struct MainWorkspace;

class DataLoading : public MainFeature {
 public:
  DataLoading(MainWorkspace& ws, ChipPane& pane, BufferEditing& editing, FuseMapEditing& fuseMap);

  // The chip's file filters.
  void ChipLoaded() override;
  // A new chip forgets the last data file.
  void ChipSettled() override;

  // The open command: a file chosen, then loaded where the chip's design lives (data_file_route.h):
  // through the load dialog into the buffer, or a JEDEC file into the fuse-map editor; a file
  // that cannot hold the design is refused with the reason.
  void OpenDataFile();
  // The reload command: the last data file again as its Open read it (the load dialog unseen);
  // a zone's own load since changes nothing it reads.
  void ReloadDataFile();
  // A zone's own open button: a file into that zone only; the last data file and the reload stay
  // as they were.
  void LoadZoneFile(int zone);
  // The file the reload command loads again (none when empty), as an Open of it: made with
  // openedWith (a project keeps it), or else with the remembered states and the format by the
  // file's extension.
  void RememberDataFile(const std::string& path, const std::optional<ProjectDataFileOpen>& openedWith = std::nullopt);
  // What the reload makes the last data file's Open again with; none when it goes by the
  // remembered states.
  std::optional<ProjectDataFileOpen> DataFileOpenedWith() const;
  // The load dialog's remembered states for the last data file: as the Open of it left them,
  // whatever a zone's own load remembered since (a project keeps them beside the file).
  const tgFormOption& DataFileFields();
  // The chip rules that change loads (none until set); not owned.
  void SetLoadRules(ILoadRules* rules) { loadRules_ = rules; }

 private:
  struct LoadCommand;
  // A load may change the buffer: no protected project, no locked buffer (the user is told).
  bool LoadRefused();
  // The fuse map takes a file unless it is locked and the user keeps it so.
  bool FuseMapTakesFile();
  std::optional<std::string> ChooseDataFile(bool openCommand);
  // Where the file goes for the current chip; a refusal is told to the user.
  DataFileRoute RouteOf(const std::string& path);
  // Runs the load dialog for a command; the dialog's result.
  int RunLoadDialog(const LoadCommand& command);

  MainWorkspace& ws_;
  ChipPane& pane_;
  FuseMapEditing& fuseMap_;
  ILoadRules* loadRules_ = nullptr;
  // What the last Open (or reload) of the last data file was made with, which the reload makes
  // again; forgotten with the last data file, unset after the Open of a project that does not say.
  std::optional<LoadChoices> openedWith_;
  // The remembered states as the Open left them, kept once a zone's own load remembers its own;
  // unset while the remembered states are still the Open's.
  std::optional<tgFormOption> dataFileFields_;
};

}  // namespace fb
