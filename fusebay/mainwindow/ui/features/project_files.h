#pragma once
// Projects from the main window: open, save and save as (with the project information dialog),
// the project-properties dialog, and the protection an open project puts on the buffer. A project
// is the ".opj" file and its ".oda" data files; a save writes them all or none (project_save_set.h).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fusebay/mainwindow/ui/main_feature.h"
#include "fusebay/projects/project_protection.h"

namespace fb {

class BufferEditing;
class ChipPane;
class ChipSelection;
class DataLoading;
class ExplorerPane;
class FuseMapEditing;
class SerialNumberCommands;
struct MainWorkspace;
struct ProjectValues;
struct ChipRequestGroup;

struct ProjectFilesDeps {
  ChipSelection& selection;
  ChipPane& pane;
  BufferEditing& editing;
  FuseMapEditing& fuseMap;
  SerialNumberCommands& serialNumbers;
  ExplorerPane& explorer;
  DataLoading& loading;
  DockPanes panes;
};

class ProjectFiles : public MainFeature {
 public:
  ProjectFiles(MainWorkspace& ws, ProjectFilesDeps deps);

  // Writes the project and its data files; on failure the user is told, the files at the path
  // stay as they were and false is returned. Marks the project open on success.
  bool SaveProject(const std::string& path);
  // Opens a project: its chip, records, settings, password prompt, data and CRC test. False
  // (the user has been told) when it could not be opened.
  bool OpenProject(const std::string& path);

  void menuOpenProjectClick();
  void menuSaveProjectAsClick();
  void menuSaveProjectXClick();

  // The protection of the open project as the buffer editor shows it, and a new one applied.
  ProjectLockState LockState() const;
  void ApplyLockState(const ProjectLockState& state);

  // The names of the data-source libraries of the program's data-source folder (listed, not
  // loaded).
  static std::vector<std::string> DataSourceNames();

  // The file dialogs; tests replace them. nullopt after Cancel.
  std::function<std::optional<std::string>()> ChooseOpenPath;
  std::function<std::optional<std::string>()> ChooseSavePath;

 private:
  bool LoadProjectData(const std::string& path, const ProjectValues& v);
  // Whether a new project at path may take its data files' names: none is there (another
  // project's, one an earlier build named by cutting at any dot, or the user's), or the user lets
  // them be replaced. A project the file dialog let be replaced keeps its own.
  bool MayTakeNamesOf(const std::string& path);
  // Says why the project cannot be opened and selects the chip the user had before it (the
  // project's own when there was none): the partly loaded data go, and no blank chip stands for
  // the project.
  void FailOpen(const ChipRequestGroup& before, const std::string& why);
  // Whether the catalogue lists the chip under that name, asked before it is selected; true when
  // the catalogue cannot be read (the selection says so).
  bool ChipListed(const std::string& maker, const std::string& chipName);
  // The loaded data against the project's check (none for an external data source).
  bool ProjectDataMatch(const ProjectValues& v);
  void ReadChecksumZones(bool checkSumConfig);
  void StartSerialNumbers(const ProjectValues& v);
  void MarkOpen(const std::string& path);
  // SaveProject's files, from the buffer as it is: the project numbering from snFile (a file of the
  // user's when sharedSn) and writing its own initial-value file when snBytes says what it holds.
  // False with *failure, the message to tell; *notice is told after a save that left something out.
  bool WriteProject(const std::string& path, const std::filesystem::path& snFile, bool sharedSn,
                    const std::vector<std::uint8_t>* snBytes, std::string* failure, std::string* notice);
  // The check of the fuse map a project keeps for a chip whose data are a fuse map.
  std::string FuseMapCheck() const;
  // A library name the project gives, made bare; nullopt (the user has been told) when refused.
  std::optional<std::string> LibraryName(const std::string& stored);
  void Tell(const std::string& text);

  MainWorkspace& ws_;
  ProjectFilesDeps deps_;
};

}  // namespace fb
