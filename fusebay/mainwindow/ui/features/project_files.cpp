#include "fusebay/mainwindow/ui/features/project_files.h"

#include <QCheckBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <utility>

#include "fusebay/buffer/data_files/data_files.h"
#include "fusebay/buffer/ui/bin_edit.h"
#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "base/atomic_file.h"
#include "base/disk_names.h"
#include "base/ini_file.h"
#include "base/messages.h"
#include "base/paths.h"
#include "fusebay/common/user_prompt.h"
#include "fusebay/controls/ui/file_dialogs.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/catalog_reader.h"
#include "fusebay/mainwindow/chip_display.h"
#include "fusebay/mainwindow/ui/features/buffer_editing.h"
#include "fusebay/mainwindow/ui/features/chip_pane.h"
#include "fusebay/mainwindow/ui/features/chip_selection.h"
#include "fusebay/mainwindow/ui/features/data_loading.h"
#include "fusebay/mainwindow/ui/features/explorer_pane.h"
#include "fusebay/mainwindow/ui/features/fuse_map_editing.h"
#include "fusebay/mainwindow/ui/features/serial_number_commands.h"
#include "fusebay/mainwindow/ui/frm_project_option.h"
#include "fusebay/mainwindow/ui/frm_secret.h"
#include "fusebay/mainwindow/ui/frm_setting.h"
#include "fusebay/mainwindow/ui/main_workspace.h"
#include "fusebay/operations/plugin_library.h"
#include "fusebay/operations/serial_numbers.h"
#include "fusebay/operations/ui/frm_auto_inc.h"
#include "fusebay/projects/project_file.h"
#include "fusebay/projects/project_key.h"
#include "fusebay/projects/project_save_set.h"
#include "fusebay/projects/ui/form_option_controls.h"

namespace fb {
namespace fs = std::filesystem;

namespace {

bool BuiltInSerialNumbers(const SnSettingsGroup& sn) { return SerialNumberSourceOf(sn) == SerialNumberSource::BuiltIn; }

// What a save of the project, killed half-way, left beside its files.
void SweepProjectLeftovers(const fs::path& project) { ProjectSaveSet::SweepLeftovers(project); }

// The file dialogs of projects: one filter, ".opj" given to every name typed without it (a name
// with a dot, "fw 1.5", too: its data files are then "fw 1.5_0.oda"...), and room left in the name
// for the data files' longer names. Projects whose names a Chinese Windows system wrote in GBK are
// offered too.
std::optional<std::string> AskProjectPath(QWidget* parent, const char* name, bool save, const std::string& folder) {
  FileDialogSetup setup;
  setup.objectName = name;
  setup.title = save ? QObject::tr("保存工程文件") : QString::fromStdString(Msg(S_Open_Project_Title));
  setup.mode = save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen;
  setup.filters = {QStringLiteral("工程文件(*.opj)")};
  setup.defaultSuffix = "opj";
  setup.folder = QString::fromStdString(folder);
  setup.gbkNames = !save;
  setup.nameReserve = save ? kProjectNameReserve : 0;
  const std::optional<QString> file = ChooseFile(parent, setup);
  if (!file) return std::nullopt;
  return file->toStdString();
}

// Every folder the four file dialogs open in.
void SetDialogFolders(FileDialogPlaces& places, const std::string& path) {
  places.SaveDialogFolder = places.OpenDialogFolder = places.SaveDialogProjectFolder =
      places.OpenDialogProjectFolder = fs::path(path).parent_path().string();
}

// Clears the being-opened flag however the open ends.
struct OpeningFlag {
  explicit OpeningFlag(ProjectStateGroup& p) : project(p) { project.OpeningProject = true; }
  ~OpeningFlag() { project.OpeningProject = false; }
  ProjectStateGroup& project;
};

}  // namespace

ProjectFiles::ProjectFiles(MainWorkspace& ws, ProjectFilesDeps deps) : ws_(ws), deps_(deps) {
  CommandTable& c = ws_.commands;
  c.Bind({"menuOpenProject", "BtnOpenProject"}, [this] { menuOpenProjectClick(); });
  c.Bind({"menuSaveProjectX", "BtnSaveProject"}, [this] { menuSaveProjectXClick(); });
  c.Bind({"menuSaveProjectAs"}, [this] { menuSaveProjectAsClick(); });
  ChooseOpenPath = [this] {
    return AskProjectPath(&ws_.window, "OpenDialogProject", false, ws_.files.OpenDialogProjectFolder);
  };
  ChooseSavePath = [this] {
    return AskProjectPath(&ws_.window, "SaveDialogProject", true, ws_.files.SaveDialogProjectFolder);
  };
  deps_.editing.SetProjectOptionDialog([this](QWidget* parent, const std::string& project) -> std::unique_ptr<QDialog> {
    ProjectOptionHost host;
    host.project = &ws_.state.ProjectState;
    host.prompt = &ws_.Prompt();
    host.path = project;
    if (ws_.chip) host.chipText = ws_.chip->Maker + "   " + ws_.chip->ChipName;
    // A fuse-map chip's data are not in the buffer: its CRC would be another chip's.
    if (ws_.chip && !ws_.chip->Capabilities.fuseMapData) ws_.hexView.GetCRC(true, host.crc);
    host.save = [this](const std::string& path) { return SaveProject(path); };
    host.askPassword = [this](const QString& caption) { return deps_.editing.AskProjectPassword(caption); };
    host.lockState = [this] { return LockState(); };
    host.applyLock = [this](const ProjectLockState& s) { ApplyLockState(s); };
    auto dialog = std::make_unique<TfrmProjectOption>(std::move(host), parent);
    // The information pane shows what the dialog changed.
    QObject::connect(dialog.get(), &QDialog::finished, &ws_.window, [this, project] { deps_.explorer.ShowProjectInfo(project); });
    return dialog;
  });
}

void ProjectFiles::Tell(const std::string& text) {
  ws_.Prompt().Ask(Msg(S_Hint), text, PromptButtons::Ok, PromptIcon::Information);
}

std::vector<std::string> ProjectFiles::DataSourceNames() {
  std::vector<std::string> names;
  const std::optional<fs::path> folder = ProgramPath(kExternDataFolder);
  std::error_code ec;
  if (!folder || !fs::is_directory(*folder, ec)) return names;
  for (const fs::directory_entry& e : fs::directory_iterator(*folder, ec)) {
    if (!e.is_regular_file(ec)) continue;
    std::string name = e.path().filename().string();
    std::string ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    if ((ext == ".dll" || ext == ".so") && IsBareName(name)) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// --- protection --------------------------------------------------------------------------------

ProjectLockState ProjectFiles::LockState() const {
  const ProjectStateGroup& p = ws_.state.ProjectState;
  ProjectLockState s;
  s.protect = p.ProtectMode;
  s.hidden = s.scrollFrozen = p.BufferHidden;
  s.locked = ws_.hexView.GetLocked();
  s.readOnly = ws_.hexView.GetReadOnly();
  return s;
}

void ProjectFiles::ApplyLockState(const ProjectLockState& s) {
  ProjectStateGroup& p = ws_.state.ProjectState;
  p.ProtectMode = s.protect;
  p.BufferHidden = s.hidden;
  ws_.hexView.SetReadOnly(s.readOnly);
  ws_.fuseView.SetReadOnly(s.readOnly);
  ws_.SetEditorsLocked(s.locked);
  ws_.hexView.DisableVScroll(s.scrollFrozen);
}

// --- saving ------------------------------------------------------------------------------------

bool ProjectFiles::SaveProject(const std::string& path) {
  if (!ws_.chip) return false;
  MainState& state = ws_.state;
  const bool builtInSn = BuiltInSerialNumbers(state.SnSettings);
  // One number in one place: the project numbers from the file the window numbers from (one the
  // user named, or another project's), so that whichever numbers next, from that file or from the
  // project, gives the next number. Its own file only when the window keeps the number in none.
  fs::path snFile = ProjectSnFile(path);
  bool sharedSn = false;
  if (builtInSn && !state.SnSettings.InitFile.empty()) {
    const fs::path named = fs::absolute(state.SnSettings.InitFile).lexically_normal();
    std::error_code ec;
    if (!fs::equivalent(named, snFile, ec) && named != fs::absolute(snFile).lexically_normal()) {
      snFile = named;
      sharedSn = true;
    }
  }
  // Told once the turn at the initial-value file is over: another copy may wait for it.
  std::string failure, error, notice;
  auto write = [&](const std::vector<std::uint8_t>* snBytes, std::string*) {
    return WriteProject(path, snFile, sharedSn, snBytes, &failure, &notice);
  };
  bool saved = false;
  if (!builtInSn)
    saved = write(nullptr, nullptr);
  else if (sharedSn)
    // The file keeps the window's number, or gives the area the one another copy moved it on to;
    // the project only names it.
    saved = deps_.serialNumbers.KeepNumberIn(snFile.string(), nullptr, &error) && write(nullptr, nullptr);
  else
    // The project's own file is written with the project, its folder locked throughout: no other
    // copy numbers from it between its reading and the project's last rename.
    saved = deps_.serialNumbers.KeepNumberIn(snFile.string(), write, &error);
  if (!saved) {
    Tell(failure.empty() ? Txt(T_SaveFailed, {error}) : failure);
    return false;
  }
  if (builtInSn) {
    state.SnSettings.InitFile = snFile.string();
    ws_.dialogs.Records()[foAutoInc].Store(ControlKind::Edit, "edInitFile", 0, snFile.string());
    deps_.pane.UpdateCheckSum();
  }
  MarkOpen(path);
  if (!notice.empty()) Tell(notice);
  return true;
}

bool ProjectFiles::WriteProject(const std::string& path, const fs::path& snFile, bool sharedSn,
                                const std::vector<std::uint8_t>* snBytes, std::string* failure,
                                std::string* notice) {
  const CBasicInfo& chip = *ws_.chip;
  MainState& state = ws_.state;
  ProjectStateGroup& project = state.ProjectState;
  const bool builtInSn = BuiltInSerialNumbers(state.SnSettings);
  // A project whose name a Chinese Windows system wrote in GBK is saved under the names it has.
  const fs::path disk = OnDiskPath(path);

  ProjectValues v;
  v.pnlLeftDragV = !deps_.panes.right.isHidden();
  v.pnlBottomDragV = !deps_.panes.bottom.isHidden();
  v.ChipName = chip.ChipName;
  v.Manufactory = chip.Maker;
  v.Path = state.Folders.LastDataFile;
  v.PathOpenedWith = deps_.loading.DataFileOpenedWith();
  v.SnExist = state.SnSettings.Exist;
  v.UseUserDll = state.SnSettings.UseUserDll;
  v.UserDllName = state.SnSettings.UserDllName;
  v.InitFile = builtInSn ? snFile.string() : state.SnSettings.InitFile;
  v.SharedInitFile = sharedSn;
  v.OperationList = state.OperationList;
  v.KeyHash = project.ProjectKeyHash;
  v.Description = project.ProjectDescription;
  std::string crc;
  ws_.hexView.GetCRC(true, crc);
  v.Crc = crc;
  if (chip.Capabilities.fuseMapData && !project.UseExternData) v.FuseCrc = FuseMapCheck();
  v.PinsCheck = state.Settings.PinsCheck;
  v.CheckSumIncludeSN = state.Settings.CheckSumIncludeSN;
  v.UseExtern = project.UseExternData;
  v.ExternDSName = project.ExternDataName;
  // A project file holds no line break: the data file's name is left out rather than the project.
  std::string pathNotKept;
  if (v.Path.find_first_of("\r\n") != std::string::npos) {
    pathNotKept = std::exchange(v.Path, {});
    v.PathOpenedWith.reset();
  }

  // The records carry the initial-value file's name as the serial-number dialog shows it.
  FormOptionSet saved = ws_.dialogs.Records();
  // The load dialog's states go with the data file they reload, as its Open left them.
  saved[foLoadOption] = deps_.loading.DataFileFields();
  if (builtInSn) saved[foAutoInc].Store(ControlKind::Edit, "edInitFile", 0, v.InitFile);

  std::vector<std::string> problems;
  const std::optional<IniFile> ini = BuildProjectFile(v, saved, &problems);
  if (!ini) {
    std::string names;
    for (const std::string& p : problems) names += (names.empty() ? "" : ", ") + p;
    *failure = Txt(T_SaveFailed, {path}) + "\n" + names;
    return false;
  }

  ProjectSaveSet set(disk);
  std::string error;
  bool ok = true;
  auto stage = [&](const fs::path& target, const ProjectSaveSet::Writer& write) {
    if (ok) ok = set.Stage(target, write, &error);
  };
  if (snBytes) {
    stage(OnDiskPath(snFile), [&](const fs::path& temp) {
      // Into the staged file itself, which was made exclusively: no backup of it, and its name is
      // never free for someone else to take.
      return WriteFileAtomically(temp, snBytes->data(), snBytes->size());
    });
  }
  if (!project.UseExternData) {
    // The data go where the window keeps them: the fuse map, or the buffer's zones (also for the
    // PLDs programmed from zone 0 through a map file).
    if (chip.Capabilities.fuseMapData) {
      const auto fuses = static_cast<int>(ChipFuseCount(chip));
      stage(ProjectZoneFile(disk, 0), [&](const fs::path& temp) {
        return ws_.fuseView.SaveJEDFile(temp, chip.ChipName, chip.Maker, fuses, chip.PinCount);
      });
    } else {
      const CDataFiles files(ws_.hexView.Buffer());
      for (int z = 0; z < kZoneCount; ++z)
        stage(ProjectZoneFile(disk, z), [&](const fs::path& temp) { return files.SaveToBinFile(z, temp); });
    }
  }
  // The project file goes last: until it is renamed into place the old project is whole.
  stage(disk, [&](const fs::path& temp) { return ini->Save(temp); });
  if (!ok || !set.Commit(&error)) {
    *failure = Txt(T_SaveFailed, {error});
    return false;
  }
  if (!pathNotKept.empty()) *notice = Txt(T_ProjectDataPathNotKept, {pathNotKept});
  return true;
}

bool ProjectFiles::MayTakeNamesOf(const std::string& path) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(OnDiskPath(path), ec))) return true;
  // The files a save of the chip's data writes.
  std::vector<fs::path> files{ProjectZoneFile(path, 0)};
  if (ws_.chip && !ws_.chip->Capabilities.fuseMapData)
    for (int z = 1; z < kZoneCount; ++z) files.push_back(ProjectZoneFile(path, z));
  if (BuiltInSerialNumbers(ws_.state.SnSettings)) files.push_back(ProjectSnFile(path));
  std::string names;
  for (const fs::path& file : files)
    if (fs::exists(fs::symlink_status(OnDiskPath(file), ec))) names += (names.empty() ? "" : ", ") + file.filename().string();
  if (names.empty()) return true;
  return ws_.Prompt().Ask(Msg(S_Hint), Txt(T_ReplaceProjectFiles, {names}), PromptButtons::YesNoDefaultNo,
                          PromptIcon::Warning) == PromptAnswer::Yes;
}

std::string ProjectFiles::FuseMapCheck() const {
  const CFuseMap& map = ws_.fuseView.Map();
  std::vector<std::uint8_t> fuses(static_cast<std::size_t>(map.Size()));
  if (!map.GetBinData(0, map.Size(), fuses.data())) return {};
  // As the fuse file holds them: any value but 0 is written as 1.
  for (std::uint8_t& f : fuses) f = f != 0;
  return ProjectCheckText(fuses);
}

void ProjectFiles::MarkOpen(const std::string& path) {
  ProjectStateGroup& project = ws_.state.ProjectState;
  project.ProjectOpen = true;
  project.ProjectName = path;
  ws_.commands.SetUsable("menuProjectOption", true);
  ws_.commands.SetUsable("menuCloseProject", true);
}

// --- opening -----------------------------------------------------------------------------------

std::optional<std::string> ProjectFiles::LibraryName(const std::string& stored) {
  std::optional<std::string> name = ProjectLibraryName(stored);
  if (!name) Tell(Txt(T_ProjectNameRefused, {stored}));
  return name;
}

void ProjectFiles::FailOpen(const ChipRequestGroup& before, const std::string& why) {
  Tell(why);
  ChipRequestGroup& request = ws_.state.ChipRequest;
  if (!before.ChipName.empty()) request = before;
  if (deps_.selection.SelectChip(request.Manufactory, request.ChipName) == -1) ws_.window.close();
}

void ProjectFiles::ReadChecksumZones(bool checkSumConfig) {
  TfrmSetting dialog(ws_.state.Settings, *ws_.chip, ws_.state.ModelFlags.CanBatch, &ws_.window);
  tgFormOption& record = ws_.dialogs.Records()[foSetting];
  LoadFormOption(dialog, record);
  if (!checkSumConfig) dialog.LeaveOutChecksumZone(3);
  dialog.ApplyChecksumZones();
  SaveFormOption(dialog, record);
}

void ProjectFiles::StartSerialNumbers(const ProjectValues& v) {
  SnSettingsGroup& sn = ws_.state.SnSettings;
  if (BuiltInSerialNumbers(sn)) {
    TfrmAutoInc dialog(deps_.serialNumbers.DialogHost(), &ws_.window);
    LoadFormOption(dialog, ws_.dialogs.Records()[foAutoInc]);
    if (dialog.ApplySettings(false)) {
      ws_.hexView.SetINCStruct(&sn.Inc);
      // A file that cannot be used stops the numbering, not the marks of its area.
      static_cast<void>(deps_.serialNumbers.ReadSnInitFile(v.SharedInitFile && !v.InitFile.empty()));
      deps_.serialNumbers.MarkSnRanges();
    }
  } else if (sn.Exist) {
    if (std::optional<std::string> name = LibraryName(v.UserDllName); name && ws_.snPlugins.LoadSnDll(*name)) {
      sn.UserDllName = *name;
      deps_.serialNumbers.MarkSnRanges();
    }
  }
  deps_.explorer.ShowSerialNumberInfo();
}

bool ProjectFiles::LoadProjectData(const std::string& path, const ProjectValues& v) {
  const CBasicInfo& chip = *ws_.chip;
  ProjectStateGroup& project = ws_.state.ProjectState;
  if (v.UseExtern) {
    const std::optional<std::string> name = LibraryName(v.ExternDSName);
    if (!name) return false;
    project.ExternDataName = *name;
    CFuseMap* fuses = chip.Capabilities.fuseMapData ? &ws_.fuseView.Map() : nullptr;
    return ws_.externData.LoadExternData(*name, ws_.hexView.Buffer(), fuses);
  }
  if (chip.Capabilities.fuseMapData) {
    const fs::path file = ProjectZoneFile(path, 0);
    std::error_code ec;
    return fs::is_regular_file(file, ec) && deps_.fuseMap.Read(file.string());
  }
  CZoneBuffer& buffer = ws_.hexView.Buffer();
  CDataFiles files(buffer);
  for (int z = 0; z < kZoneCount; ++z) {
    const TZoneOption zone = buffer.GetZoneOption(z);
    const fs::path file = ProjectZoneFile(path, z);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return false;
    // A zone the chip does not have was saved as an empty file and loads nothing.
    if (!zone.ZoneEnable) continue;
    if (!files.LoadFromBinFile(z, file, zone.InitAdr, zone.Size, zone.InitAdr, LOAD_ALL_Style)) return false;
  }
  ws_.hexView.update();
  return true;
}

bool ProjectFiles::OpenProject(const std::string& path) {
  MainState& state = ws_.state;
  ProjectStateGroup& project = state.ProjectState;
  OpeningFlag opening(project);
  // A project whose name a Chinese Windows system wrote in GBK is read under the names it has.
  const std::string disk = OnDiskPath(path).string();
  SweepProjectLeftovers(disk);

  // A save that was cut short leaves the old set or the new one, never a mix.
  std::string why;
  if (!ProjectSaveSet::Recover(disk, &why)) Tell(Txt(T_SaveFailed, {why}));
  IniFile ini;
  if (!ini.Load(disk, &why)) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(disk, ec);
    Tell(!ec && size > IniFile::kMaxFileBytes
             ? Txt(T_ProjectTooLarge, {fs::path(path).filename().string(), std::to_string(size)})
             : Msg(S_FileNotExist) + " " + fs::path(path).filename().string());
    return false;
  }
  const ProjectValues v = ReadProjectValues(ini);
  // What can be refused before the project's chip is selected is refused with the window as it
  // was: a damaged file (before its password is asked for: a cut one may have lost its key), and
  // a chip the catalogue lacks.
  if (!ProjectFileWhole(v)) {
    Tell(Msg(S_WrongCRC));
    return false;
  }
  if (!ChipListed(v.Manufactory, v.ChipName)) {
    Tell(Txt(T_ProjectChipMissing, {v.Manufactory, v.ChipName}));
    return false;
  }
  const ChipRequestGroup before = state.ChipRequest;
  const int selected = deps_.selection.SelectChip(v.Manufactory, v.ChipName);
  if (selected == -1) return false;
  if (selected == 0 || !ws_.chip || ws_.chip->ChipName != v.ChipName) {
    FailOpen(before, Txt(T_ProjectChipMissing, {v.Manufactory, v.ChipName}));
    return false;
  }
  // The data and their check come before any of the project's values: a project refused here
  // leaves none of them behind, only the chip the user had, selected again.
  if (!LoadProjectData(disk, v) || !ProjectDataMatch(v)) {
    FailOpen(before, Msg(S_WrongCRC));
    return false;
  }

  state.Settings.pnlLeftDragV = v.pnlLeftDragV;
  state.Settings.pnlBottomDragV = v.pnlBottomDragV;
  // After the chip: a chip selection forgets the last data file.
  deps_.loading.RememberDataFile(v.Path, v.PathOpenedWith);

  state.Settings.CheckSumConfig = v.CheckSumConfig;
  state.Settings.CheckSumIncludeSN = v.CheckSumIncludeSN;
  FormOptionSet& records = ws_.dialogs.Records();
  ReadProjectRecords(ini, records);
  ReadChecksumZones(v.CheckSumConfig);

  SnSettingsGroup& sn = state.SnSettings;
  sn.Exist = v.SnExist;
  sn.UseUserDll = v.UseUserDll;
  sn.UserDllName = v.UserDllName;
  sn.InitFile = v.InitFile;
  if (BuiltInSerialNumbers(sn)) {
    sn.InitFile = ProjectInitFile(path, v).string();
    records[foAutoInc].Store(ControlKind::Edit, "edInitFile", 0, sn.InitFile);
  }
  state.OperationList = v.OperationList;
  // The chip selection above reset the mass-production list too; offline projects read it.
  state.BatchOperationList = state.OperationList;
  project.ProjectDescription = v.Description;
  project.UseExternData = v.UseExtern;

  project.ProjectKeyHash = ProjectKeyHashOf(v);
  project.PasswordGiven = false;
  if (!project.ProjectKeyHash.empty()) {
    bool given = false;
    try {
      given = deps_.editing.AskProjectPassword(
          QString::fromStdString(Msg(S_Project) + fs::path(path).filename().string()));
    } catch (const std::exception& e) {
      ws_.ShowException(e);
    }
    if (!given) ApplyLockState(NextLockState(LockState(), ProjectLockEvent::PasswordNotGiven, v.UseExtern, false));
    ws_.FocusBuffer();
  }
  state.Settings.PinsCheck = v.PinsCheck;

  if (!ws_.chip->Rules.Pld()) StartSerialNumbers(v);
  MarkOpen(path);
  deps_.pane.UpdateCheckSum();
  return true;
}

bool ProjectFiles::ChipListed(const std::string& maker, const std::string& chipName) {
  CBasicInfo probe(ws_.app);
  int length = 0, offset = 0;
  CatalogError = ec::Ok;
  if (probe.FindInIndex(chipName, maker, length, offset)) return probe.ChipName == chipName;
  // A catalogue that cannot be read is the chip selection's to say.
  return CatalogError != ec::Ok;
}

bool ProjectFiles::ProjectDataMatch(const ProjectValues& v) {
  if (v.UseExtern) return true;
  if (ws_.chip->Capabilities.fuseMapData) {
    // A fuse map's check, where the project has one (older projects do not).
    return !v.FuseCrc || ProjectCrcMatches(v.FuseCrc, FuseMapCheck());
  }
  std::string crc;
  ws_.hexView.GetCRC(true, crc);
  return ProjectCrcMatches(v.Crc, crc);
}

// --- the commands ------------------------------------------------------------------------------

void ProjectFiles::menuOpenProjectClick() {
  if (!ChooseOpenPath) return;
  const std::optional<std::string> path = ChooseOpenPath();
  if (!path) return;
  SetDialogFolders(ws_.files, *path);
  // A refused project has said why and put back the chip it changed: the rest is as it was, and
  // Save Project saves what was open before, or asks where.
  if (!OpenProject(*path)) return;
  MainState& state = ws_.state;
  deps_.explorer.ShowProjectInfo(*path);
  deps_.pane.ShowFile(S_OpenProject, *path);
  deps_.panes.right.setVisible(state.Settings.pnlLeftDragV);
  deps_.panes.bottom.setVisible(state.Settings.pnlBottomDragV);
  if (BuiltInSerialNumbers(state.SnSettings))
    ws_.Prompt().Ask(Msg(S_Hint), Msg(S_SN_ConfirmSNValid), PromptButtons::Ok, PromptIcon::Warning);
  state.ProjectState.ProjectPath = *path;
}

void ProjectFiles::menuSaveProjectAsClick() {
  if (!ws_.chip || ws_.IsBufferHidden() || !ChooseSavePath) return;
  const std::optional<std::string> path = ChooseSavePath();
  if (!path) return;
  SetDialogFolders(ws_.files, *path);
  if (!MayTakeNamesOf(*path)) return;
  ProjectStateGroup& project = ws_.state.ProjectState;
  const std::string name = fs::path(*path).filename().string();
  try {
    if (project.ProtectMode) {
      const bool given =
          deps_.editing.AskProjectPassword(QString::fromStdString(Msg(S_Project) + project.ProjectName));
      if (!given) {
        Tell(Msg(S_WrongPasswordExit));
        ws_.FocusBuffer();
        return;
      }
    } else {
      SecretHost host;
      host.project = &project;
      host.prompt = &ws_.Prompt();
      host.listSources = [] { return DataSourceNames(); };
      host.loadSource = [this](const std::string& source) { return ws_.externData.LoadExternDataDll(source); };
      TfrmSecret dialog(std::move(host), &ws_.window);
      dialog.setWindowTitle(QString::fromStdString(Msg(S_Project) + name));
      dialog.exec();
    }
  } catch (const std::exception& e) {
    ws_.ShowException(e);
  }
  if (!SaveProject(*path)) return;
  deps_.explorer.ShowProjectInfo(*path);
  project.ProjectPath = *path;
  deps_.pane.ShowFile(S_OpenFile, *path);
}

void ProjectFiles::menuSaveProjectXClick() {
  if (!ws_.chip || ws_.IsBufferHidden()) return;
  const ProjectStateGroup& project = ws_.state.ProjectState;
  if (project.ProjectPath.empty()) {
    menuSaveProjectAsClick();
    return;
  }
  std::error_code ec;
  if (!fs::exists(OnDiskPath(project.ProjectPath), ec)) {
    Tell(Msg(S_HexloaderNotExist));
    return;
  }
  if (!project.ProjectOpen) return;
  const std::string path = project.ProjectPath;
  if (SaveProject(path)) deps_.explorer.ShowProjectInfo(path);
}

}  // namespace fb
