// Projects in the main window on the simulated programmer: save and open round trips for plain,
// word-zone and PLD chips, broken data files and CRC, the password at open with old and new
// projects, names a project gives, a save that cannot be written, and the project dialogs.

#include <QAction>
#include <QDockWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "fusebay/buffer/ui/bin_edit.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "base/atomic_file.h"
#include "base/ini_file.h"
#include "base/messages.h"
#include "base/paths.h"
#include "base/system_reason.h"
#include "fusebay/controls/ui/explore_list.h"
#include "fusebay/controls/ui/explorer.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/ui/features/explorer_pane.h"
#include "fusebay/mainwindow/ui/features/extern_data_command.h"
#include "fusebay/mainwindow/ui/features/project_files.h"
#include "fusebay/mainwindow/ui/frm_input_secret.h"
#include "fusebay/mainwindow/ui/frm_project_option.h"
#include "fusebay/mainwindow/ui/frm_secret.h"
#include "fusebay/mainwindow/ui/buffer_tool_dialogs.h"
#include "fusebay/mainwindow/ui/tests/load_rig.h"
#include "fusebay/mainwindow/ui/tests/project_steps.h"
#include "fusebay/mainwindow/ui/tests/project_window_test.h"
#include "fusebay/projects/project_file.h"
#include "fusebay/projects/project_key.h"
#include "fusebay/projects/project_save_set.h"
#include "fusebay/projects/settings_files.h"

namespace fb {
namespace {

namespace fs = std::filesystem;
using testing::MainWindowRig;
using testing::ModalAnswer;
using testing::ZoneBytes;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A pattern over every present zone of the chip.
void FillZones(TfrmMain& w, unsigned seed) {
  CZoneBuffer& buffer = testing::HexView(w).Buffer();
  for (int z = 0; z < kZoneCount; ++z) {
    const std::size_t n = buffer.ZoneBytes(z).size();
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + seed + z * 31) & 0xFF);
    if (n) {
      ASSERT_TRUE(buffer.SetData(z, 0, static_cast<std::uint32_t>(n), bytes.data(), true));
    }
  }
}

class ProjectFilesTest : public testing::ProjectWindowTest {
 protected:
  // An AT89S52 with a pattern of seed and built-in serial numbers in the last 8 bytes of zone 0.
  TfrmMain& StartWithSerialNumbers(unsigned seed) {
    TfrmMain& w = Start("ATMEL", "AT89S52");
    FillZones(w, seed);
    SnSettingsGroup& sn = w.State().SnSettings;
    sn.Exist = true;
    sn.UseUserDll = false;
    sn.Inc.Zone = 0;
    sn.Inc.BgnAdr = 0x1FF8;
    sn.Inc.EndAdr = 0x1FFF;
    // The area counts in the buffer, as the serial-number dialog leaves it.
    EXPECT_TRUE(w.Workspace().hexView.SetINCStruct(&sn.Inc));
    return w;
  }
  // The whole project: file name -> bytes.
  std::map<std::string, std::string> Files(const fs::path& folder) const {
    std::map<std::string, std::string> all;
    for (const auto& e : fs::directory_iterator(folder)) all[e.path().filename().string()] = ReadAll(e.path());
    return all;
  }
};

TEST_F(ProjectFilesTest, RoundTripsChipDataRecordsAndSettings) {
  struct Case {
    const char* maker;
    const char* chip;
  };
  TfrmMain& w = rig_.Start();
  for (const Case& c : {Case{"ATMEL", "AT89S52"}, Case{"MICROCHIP", "PIC16F628A"}, Case{"ATMEL", "AT24C02"}}) {
    SCOPED_TRACE(c.chip);
    rig_.prompt.asked.clear();
    ASSERT_EQ(1, w.SelectChip(c.maker, c.chip));
    FillZones(w, 5);
    std::array<std::vector<std::uint8_t>, kZoneCount> before;
    for (int z = 0; z < kZoneCount; ++z) before[z] = ZoneBytes(w, z);
    MainState& s = w.State();
    s.ProjectState.ProjectDescription = "batch 7";
    s.OperationList[0] = 3;
    s.Settings.PinsCheck = false;
    // Folder names with a dot keep the data files beside the project.
    const fs::path folder = dir_ / (std::string(c.chip) + ".v2");
    fs::create_directories(folder);
    const fs::path file = folder / "job.opj";
    ASSERT_TRUE(Projects().SaveProject(file.string()));
    EXPECT_TRUE(s.ProjectState.ProjectOpen);
    EXPECT_TRUE(w.findChild<QAction*>("menuProjectOption")->isEnabled());
    for (int z = 0; z < kZoneCount; ++z) EXPECT_TRUE(fs::exists(folder / ("job_" + std::to_string(z) + ".oda"))) << z;
    // No temporary file is left behind.
    EXPECT_EQ(5u, Files(folder).size());

    // Another chip clears everything; the open brings it all back.
    ASSERT_EQ(1, w.SelectChip("ATMEL", "AT27C010"));
    s.Settings.PinsCheck = true;
    ASSERT_TRUE(OpenByCommand(file));
    EXPECT_EQ(c.chip, w.pBasicInfo()->ChipName);
    for (int z = 0; z < kZoneCount; ++z) EXPECT_EQ(before[z], ZoneBytes(w, z)) << z;
    EXPECT_EQ("batch 7", s.ProjectState.ProjectDescription);
    EXPECT_EQ(3, s.OperationList[0]);
    EXPECT_FALSE(s.Settings.PinsCheck);
    EXPECT_FALSE(s.ProjectState.ProtectMode);
    EXPECT_EQ(file.string(), s.ProjectState.ProjectPath);
    EXPECT_EQ(Msg(S_OpenProject) + file.string(), testing::Named<QLabel>(w, "lblFile")->text().toStdString());
    EXPECT_FALSE(Asked(Msg(S_WrongCRC)));

    // The save command writes to the same place again.
    s.ProjectState.ProjectDescription = "batch 8";
    w.findChild<QAction*>("menuSaveProjectX")->trigger();
    IniFile ini;
    ASSERT_TRUE(ini.Load(file));
    EXPECT_EQ("batch 8", ReadProjectValues(ini).Description);
  }
}

// The data file last loaded travels with the project: an open keeps it for the reload and the
// next save, however the chip selection in between forgets files.
TEST_F(ProjectFilesTest, OpenKeepsTheDataFileForReloadAndTheNextSave) {
  TfrmMain& w = Start("ATMEL", "AT24C02");
  std::string bytes;
  for (int i = 0; i < 32; ++i) bytes.push_back(static_cast<char>(0x40 + i));
  const fs::path data = dir_ / "data.bin";
  std::ofstream(data, std::ios::binary) << bytes;
  ASSERT_TRUE(testing::RunLoadCommand([&] { w.Loading().OpenDataFile(); }, data, {}).loaded);
  const fs::path file = dir_ / "keep.opj";
  ASSERT_TRUE(Projects().SaveProject(file.string()));
  auto storedPath = [&] {
    IniFile ini;
    EXPECT_TRUE(ini.Load(file));
    return ReadProjectValues(ini).Path;
  };
  ASSERT_EQ(data.string(), storedPath());

  ASSERT_EQ(1, w.SelectChip("ATMEL", "AT89S52"));
  QAction* reload = w.MenuItem("menuReLoad");
  ASSERT_FALSE(reload->isEnabled());
  ASSERT_TRUE(OpenByCommand(file));
  EXPECT_EQ(data.string(), w.State().Folders.LastDataFile);
  EXPECT_TRUE(reload->isEnabled());
  w.findChild<QAction*>("menuSaveProjectX")->trigger();
  EXPECT_EQ(data.string(), storedPath());

  // A failed open leaves no file to reload.
  fs::remove(dir_ / "keep_0.oda");
  EXPECT_FALSE(OpenByCommand(file));
  EXPECT_TRUE(w.State().Folders.LastDataFile.empty());
  EXPECT_FALSE(reload->isEnabled());
}

// The chip selection inside an open resets both lists; the open gives the mass-production list,
// which offline projects are built from, the project's list too. The file stays as it was.
TEST_F(ProjectFilesTest, OpenGivesTheBatchListTheProjectsList) {
  TfrmMain& w = Start("ATMEL", "AT89S52");
  MainState& s = w.State();
  OperationCodes list{};
  list.fill(kOperationListEnd);
  list[0] = opBlank;
  list[1] = opProgram;
  ASSERT_NE(list, s.OperationList) << "not the chip's own list";
  s.OperationList = list;
  const fs::path file = dir_ / "list.opj";
  ASSERT_TRUE(Projects().SaveProject(file.string()));
  const std::string saved = ReadAll(file);

  ASSERT_EQ(1, w.SelectChip("ATMEL", "AT24C02"));
  ASSERT_TRUE(OpenByCommand(file));
  EXPECT_EQ(list, s.OperationList);
  EXPECT_EQ(list, s.BatchOperationList);
  EXPECT_EQ(saved, ReadAll(file));
}

TEST_F(ProjectFilesTest, BrokenDataFailsWithTheCrcMessageAndSelectsTheChipTheUserHad) {
  TfrmMain& w = Start("MICROCHIP", "PIC16F628A");
  const fs::path file = dir_ / "pic.opj";
  FillZones(w, 9);
  ASSERT_TRUE(Projects().SaveProject(file.string()));
  const std::string project = ReadAll(file);
  ASSERT_EQ(1, w.SelectChip("ATMEL", "AT24C02"));
  const std::vector<std::uint8_t> zone0 = ZoneBytes(w, 0);

  struct Case {
    const char* what;
    std::function<void()> spoil;
  };
  const Case cases[] = {
      {"zone 2's file deleted", [&] { fs::remove(dir_ / "pic_2.oda"); }},
      {"data changed", [&] {
         std::fstream f(dir_ / "pic_0.oda", std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(3);
         f.put('\x5A');
       }},
      {"no CRC", [&] {
         std::string text = ReadAll(file);
         const auto at = text.find("CRC=");
         ASSERT_NE(std::string::npos, at);
         text.erase(at, text.find('\n', at) - at + 1);
         std::ofstream(file, std::ios::binary) << text;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(1, w.SelectChip("MICROCHIP", "PIC16F628A"));
    FillZones(w, 9);
    ASSERT_TRUE(Projects().SaveProject(file.string()));
    ASSERT_EQ(1, w.SelectChip("ATMEL", "AT24C02"));
    c.spoil();
    rig_.prompt.asked.clear();
    EXPECT_FALSE(OpenByCommand(file));
    EXPECT_TRUE(Asked(Msg(S_WrongCRC)));
    // The chip the user had is selected again: the project's partly loaded data are gone, and no
    // blank chip of the project's stays on screen for it.
    EXPECT_EQ("AT24C02", w.pBasicInfo()->ChipName);
    EXPECT_EQ("AT24C02", w.State().ChipRequest.ChipName);
    EXPECT_EQ(zone0, ZoneBytes(w, 0));
    EXPECT_FALSE(w.findChild<QAction*>("menuProjectOption")->isEnabled());
  }
}

// A project refused at Open Project leaves the window's settings as the user had them: the pin
// check, the checksum's serial-number choice and zones, the panels, and the path Save Project saves
// to. Refused before its chip is selected (a damaged file, a chip the catalogue lacks, no file at
// all), it changes nothing: the chip, its data, records and operation list stay; refused on its
// data (a zone's file changed or gone), the chip the user had is selected again. Save Project then
// asks where, and Exit keeps the user's settings.
TEST_F(ProjectFilesTest, ARefusedProjectLeavesTheSettingsAndSaveProjectAsksWhere) {
  TfrmMain& w = Start("ATMEL", "AT89S52");
  MainState& s = w.State();
  QDockWidget& panel = *testing::Named<QDockWidget>(w, "pnlDrag");
  const fs::path file = dir_ / "p1.opj";
  auto rewrite = [&](const std::string& from, const std::string& to) {
    std::string text = ReadAll(file);
    const auto at = text.find(from);
    ASSERT_NE(std::string::npos, at) << from;
    text.replace(at, from.size(), to);
    std::ofstream(file, std::ios::binary) << text;
  };
  struct Case {
    const char* what;
    std::function<void()> spoil;
    bool chipSelected;  // the project's chip was selected before the refusal
  } cases[] = {
      {"data changed", [&] {
         std::fstream f(dir_ / "p1_0.oda", std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(3);
         f.put('\x5A');
       }, true},
      {"a zone's file gone", [&] { fs::remove(dir_ / "p1_0.oda"); }, true},
      {"no CRC", [&] { rewrite("CRC=", "CRX="); }, false},
      {"a chip the catalogue lacks", [&] { rewrite("ChipName=AT89S52", "ChipName=AT89S5X"); }, false},
      {"no project file", [&] { fs::remove(file); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(1, w.SelectChip("ATMEL", "AT89S52"));
    FillZones(w, 3);
    s.Settings.PinsCheck = false;
    s.Settings.CheckSumIncludeSN = false;
    s.OperationList[0] = 3;
    panel.hide();
    ASSERT_TRUE(Projects().SaveProject(file.string()));
    c.spoil();

    ASSERT_EQ(1, w.SelectChip("ATMEL", "AT24C02"));
    FillZones(w, 8);
    panel.show();
    s.Settings.PinsCheck = true;
    s.Settings.CheckSumIncludeSN = true;
    s.Settings.pnlLeftDragV = true;
    const SettingsGroup settings = s.Settings;
    const OperationCodes list = s.OperationList;
    const std::vector<std::uint8_t> zone0 = ZoneBytes(w, 0);
    const auto records = w.FormOptions().records;
    rig_.prompt.asked.clear();
    EXPECT_FALSE(OpenByCommand(file));
    EXPECT_FALSE(rig_.prompt.asked.empty()) << "the refusal is said";
    EXPECT_EQ("AT24C02", w.pBasicInfo()->ChipName);
    EXPECT_TRUE(s.Settings.PinsCheck);
    EXPECT_TRUE(s.Settings.CheckSumIncludeSN);
    EXPECT_EQ(s.Settings.CheckSumConfig, settings.CheckSumConfig);
    EXPECT_EQ(s.Settings.CheckSumZones, settings.CheckSumZones);
    EXPECT_TRUE(s.Settings.pnlLeftDragV);
    EXPECT_FALSE(panel.isHidden());
    EXPECT_TRUE(s.ProjectState.ProjectPath.empty());
    if (!c.chipSelected) {
      EXPECT_EQ(zone0, ZoneBytes(w, 0));
      EXPECT_EQ(list, s.OperationList);
      EXPECT_TRUE(records == w.FormOptions().records);
    }
    // Save Project has no project to save to: it asks where.
    int asked = 0;
    Projects().ChooseSavePath = [&] {
      ++asked;
      return std::optional<std::string>();
    };
    w.findChild<QAction*>("menuSaveProjectX")->trigger();
    EXPECT_EQ(asked, 1);
    fs::remove(file);
  }
  rig_.Stop();
  const OptionValues kept = ReadOptionFile(rig_.settings / kOptionFile);
  EXPECT_TRUE(kept.PinsCheck);
  EXPECT_TRUE(kept.CheckSumIncludeSN);
  EXPECT_TRUE(kept.pnlLeftDragV);
  EXPECT_NE(kept.ProjectOpened, file.string());
}

TEST_F(ProjectFilesTest, PldProjectKeepsItsFuseMapAndSkipsTheCrc) {
  TfrmMain& w = Start("LATTICE", "GAL22V10");
  CFuseMap& map = w.Workspace().fuseView.Map();
  std::vector<std::uint8_t> fuses(64);
  for (std::size_t i = 0; i < fuses.size(); ++i) fuses[i] = (i % 3) == 0;
  ASSERT_TRUE(map.SetBinData(100, static_cast<std::int64_t>(fuses.size()), fuses.data(), true));
  const fs::path file = dir_ / "gal.opj";
  ASSERT_TRUE(Projects().SaveProject(file.string()));
  EXPECT_TRUE(fs::exists(dir_ / "gal_0.oda"));
  EXPECT_FALSE(fs::exists(dir_ / "gal_1.oda"));

  ASSERT_EQ(1, w.SelectChip("ATMEL", "AT24C02"));
  IniFile ini;
  ASSERT_TRUE(ini.Load(file));
  ini.WriteString("Secrity", "CRC", "0");  // not tested for PLD chips
  ASSERT_TRUE(ini.Save(file));
  ASSERT_TRUE(OpenByCommand(file));
  std::vector<std::uint8_t> back(fuses.size());
  ASSERT_TRUE(w.Workspace().fuseView.Map().GetBinData(100, static_cast<std::int64_t>(back.size()), back.data()));
  EXPECT_EQ(fuses, back);
  EXPECT_TRUE(w.findChild<QAction*>("menuProjectOption")->isEnabled());
}

TEST_F(ProjectFilesTest, PasswordAtOpenDecidesProtectMode) {
  TfrmMain& w = Start("ATMEL", "AT89S52");
  FillZones(w, 1);
  const fs::path file = dir_ / "locked.opj";
  ProjectStateGroup& p = w.State().ProjectState;
  p.ProjectKeyHash = HashProjectPassword("Pw-4x", kProjectKeyMinIterations);
  ASSERT_TRUE(Projects().SaveProject(file.string()));
  const std::string saved = ReadAll(file);
  EXPECT_EQ(std::string::npos, saved.find("Pw-4x"));
  EXPECT_EQ(std::string::npos, saved.find("Key="));
  EXPECT_NE(std::string::npos, saved.find("KeyHash=pbkdf2-sha256$"));

  // An older project: the scrambled key ("Pw-4x" under lead 'A', k = 1), no hash and no check.
  const fs::path old = dir_ / "old.opj";
  {
    std::string text = ReadAll(file);
    const auto check = text.find("KeyCRC=");
    ASSERT_NE(std::string::npos, check);
    text.erase(check, text.find('\n', check) - check + 1);
    IniFile ini = IniFile::Parse(text);
    fs::copy_file(dir_ / "locked_0.oda", dir_ / "old_0.oda");
    for (int z = 1; z < kZoneCount; ++z) fs::copy_file(dir_ / ("locked_" + std::to_string(z) + ".oda"), dir_ / ("old_" + std::to_string(z) + ".oda"));
    std::string key = "A";
    for (char ch : std::string("Pw-4x")) key += std::string("#######") + static_cast<char>(ch ^ 1);
    ASSERT_TRUE(ini.WriteString("Secrity", "KeyHash", ""));
    ASSERT_TRUE(ini.WriteString("Secrity", "Key", key));
    ASSERT_TRUE(ini.Save(old));
  }

  struct Case {
    const char* what;
    fs::path project;
    const char* typed;  // nullptr: Cancel
    bool protect;
  };
  const Case cases[] = {
      {"right password", file, "Pw-4x", false},
      {"wrong then cancelled", file, "pw-4x", true},
      {"cancelled", file, nullptr, true},
      {"older key, right", old, "Pw-4x", false},
      {"older key, cancelled", old, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(1, w.SelectChip("ATMEL", "AT24C02"));
    auto answer = ModalAnswer::For<TfrmInputSecret>([&](TfrmInputSecret& d) {
      if (c.typed) {
        testing::Named<QLineEdit>(d, "edSecret")->setText(c.typed);
        testing::Named<QPushButton>(d, "BtnSet")->click();
      }
      // A wrong password keeps the prompt: cancel it then.
      if (d.isVisible()) testing::Named<QPushButton>(d, "BtnCancel")->click();
    });
    ASSERT_TRUE(OpenByCommand(c.project));
    EXPECT_EQ(1, answer->answered());
    EXPECT_EQ(c.protect, p.ProtectMode);
    EXPECT_EQ(c.protect, testing::HexView(w).GetLocked());
    EXPECT_FALSE(testing::HexView(w).GetReadOnly());
    EXPECT_FALSE(p.BufferHidden);
    EXPECT_TRUE(IsProjectKeyHash(p.ProjectKeyHash));
  }
  // The older project saved again keeps its password as a hash only.
  ASSERT_TRUE(Projects().SaveProject(old.string()));
  IniFile ini;
  ASSERT_TRUE(ini.Load(old));
  EXPECT_FALSE(ini.Value("Secrity", "Key"));
  EXPECT_TRUE(ProjectPasswordMatches(ReadProjectValues(ini).KeyHash, "Pw-4x"));
}

// Load External Data replaces the buffer: a project opened without its password refuses it as it
// refuses every other command that changes the buffer, before a library is chosen.
TEST_F(ProjectFilesTest, LoadExternalDataIsRefusedInAProtectedProject) {
  TfrmMain& w = rig_.Start();
  FillZones(w, 5);
  const fs::path file = dir_ / "locked.opj";
  Projects().ChooseSavePath = [file] { return std::optional<std::string>(file.string()); };
  auto secret = ModalAnswer::For<TfrmSecret>([](TfrmSecret& d) {
    testing::Named<QLineEdit>(d, "edS1")->setText("Pw-4x");
    testing::Named<QLineEdit>(d, "edS2")->setText("Pw-4x");
    testing::Named<QPushButton>(d, "BtnSet")->click();
  });
  w.findChild<QAction*>("menuSaveProjectAs")->trigger();
  ASSERT_EQ(1, secret->answered());
  ASSERT_EQ(1, w.SelectChip("ATMEL", "AT24C02"));
  auto password = ModalAnswer::For<TfrmInputSecret>([](TfrmInputSecret& d) {
    testing::Named<QPushButton>(d, "BtnCancel")->click();
  });
  ASSERT_TRUE(OpenByCommand(file));
  ASSERT_TRUE(w.State().ProjectState.ProtectMode);
  const std::vector<std::uint8_t> kept = ZoneBytes(w, 0);

  bool chosen = false;
  w.ExternData().ChooseLibrary = [&] {
    chosen = true;
    return std::optional<QString>(QString::fromStdString((ProgramFolder() / "ExternDataSource/ZonePattern.so").string()));
  };
  rig_.prompt.asked.clear();
  w.MenuItem("menuLoadExternData")->trigger();
  EXPECT_FALSE(chosen) << "no library is asked for";
  ASSERT_EQ(1u, rig_.prompt.asked.size());
  EXPECT_EQ(Msg(S_ProjectReadonly), rig_.prompt.asked[0].text);
  EXPECT_EQ(kept, ZoneBytes(w, 0));
  EXPECT_TRUE(w.Workspace().externData.LoadedPath().empty());
}

TEST_F(ProjectFilesTest, NamesAProjectGivesStayInTheirFolders) {
  TfrmMain& w = Start("ATMEL", "AT24C02");
  const fs::path file = dir_ / "ext.opj";
  ASSERT_TRUE(Projects().SaveProject(file.string()));
  // A library name is looked up in its folder only: a full path with a drive letter and
  // backslashes gives its last part; what gives no name is refused.
  struct Case {
    const char* stored;
    bool refused;
  };
  for (const Case& c : {Case{"..\\..\\evil.so", false}, Case{"../evil.so", false}, Case{"..", true}, Case{"", true}}) {
    SCOPED_TRACE(c.stored);
    IniFile ini;
    ASSERT_TRUE(ini.Load(file));
    ASSERT_TRUE(ini.WriteBool("ExternDataSource", "UseExtern", true));
    ASSERT_TRUE(ini.WriteString("ExternDataSource", "ExternDSName", c.stored));
    ASSERT_TRUE(ini.Save(file));
    rig_.prompt.asked.clear();
    ASSERT_EQ(1, w.SelectChip("ATMEL", "AT89S52"));
    EXPECT_FALSE(OpenByCommand(file));
    EXPECT_EQ(c.refused, Asked(Txt(T_ProjectNameRefused, {c.stored})));
    EXPECT_TRUE(w.Workspace().externData.LoadedPath().empty());
    EXPECT_FALSE(w.State().ProjectState.ProjectOpen);
  }
}

TEST_F(ProjectFilesTest, ExternalDataSourceProjectHasNoDataFiles) {
  TfrmMain& w = Start("ATMEL", "AT24C02");
  FillZones(w, 77);
  const fs::path file = dir_ / "ext.opj";
  Projects().ChooseSavePath = [file] { return std::optional<std::string>(file.string()); };
  auto secret = ModalAnswer::For<TfrmSecret>([](TfrmSecret& d) {
    testing::Named<QCheckBox>(d, "ckbUseExDS")->setChecked(true);
    d.cmbExDSEnter();
    testing::Named<QComboBox>(d, "cmbExDS")->setCurrentIndex(testing::Named<QComboBox>(d, "cmbExDS")->findText("ZonePattern.so"));
    testing::Named<QPushButton>(d, "BtnSet")->click();
  });
  w.findChild<QAction*>("menuSaveProjectAs")->trigger();
  EXPECT_EQ(1, secret->answered());
  EXPECT_EQ(1u, Files(dir_).size());
  IniFile ini;
  ASSERT_TRUE(ini.Load(file));
  EXPECT_EQ("ZonePattern.so", ReadProjectValues(ini).ExternDSName);

  ASSERT_EQ(1, w.SelectChip("ATMEL", "AT24C02"));
  rig_.prompt.asked.clear();
  ASSERT_TRUE(OpenByCommand(file));
  const std::vector<std::uint8_t> zone0 = ZoneBytes(w, 0);
  EXPECT_EQ((std::vector<std::uint8_t>{0, 1, 2, 3}), std::vector<std::uint8_t>(zone0.begin(), zone0.begin() + 4));
  EXPECT_TRUE(w.State().ProjectState.UseExternData);
  EXPECT_FALSE(Asked(Msg(S_WrongCRC)));
}

TEST_F(ProjectFilesTest, FailedSaveTellsAndLeavesTheOldProject) {
  TfrmMain& w = Start("ATMEL", "AT24C02");
  // A name as long as the file system takes: its data files' names would pass the limit.
  const std::string base(NameLimitOf(dir_) - 4, 'p');
  const fs::path file = dir_ / (base + ".opj");
  std::ofstream(file) << "[Chip]\nChipName=old\n";
  const auto before = Files(dir_);

  Projects().ChooseSavePath = [file] { return std::optional<std::string>(file.string()); };
  auto secret = ModalAnswer::For<TfrmSecret>([](TfrmSecret& d) { testing::Named<QPushButton>(d, "BtnSet")->click(); });
  w.findChild<QAction*>("menuSaveProjectAs")->trigger();
  EXPECT_EQ(1, secret->answered());
  ASSERT_FALSE(rig_.prompt.asked.empty());
  EXPECT_NE(std::string::npos, rig_.prompt.asked.back().text.find(Txt(T_SaveFailed, {""}).substr(0, 6)));
  EXPECT_NE(std::string::npos, rig_.prompt.asked.back().text.find(SystemReason(ENAMETOOLONG))) << "said too long";
  EXPECT_EQ(before, Files(dir_));
  EXPECT_FALSE(w.State().ProjectState.ProjectOpen);
  EXPECT_TRUE(w.State().ProjectState.ProjectPath.empty());
  EXPECT_NE(Msg(S_OpenFile) + file.string(), testing::Named<QLabel>(w, "lblFile")->text().toStdString());
}

// Names from a user's own world go through the program's file dialogs whole, as typed: saved as a
// project and as a data file, and opened again: quotes, a leading "-", "#", "%", letters GBK lacks,
// and a name as long as the file system takes beside the project's data files.
TEST_F(ProjectFilesTest, NamesOfEveryKindAreSavedAndOpenedAsTyped) {
  TfrmMain& w = Start("ATMEL", "AT24C02");
  const std::size_t limit = NameLimitOf(dir_);
  std::string longest;  // "_sn0.oda" goes after it in the data files' names
  while (longest.size() + 3 <= limit - 8) longest += "名";
  longest.append(limit - 8 - longest.size(), '%');
  unsigned seed = 0;
  for (const std::string& name : {std::string("-工程 \"q\" #1 50%"), std::string("typed \"quoted\" name"),
                                  std::string("Straße ñ 한국어 \xF0\x9F\x98\x80 刘䶮"), longest}) {
    SCOPED_TRACE(name);
    FillZones(w, ++seed);
    const std::vector<std::uint8_t> saved = ZoneBytes(w, 0);
    const fs::path project = dir_ / (name + ".opj"), data = dir_ / (name + ".bin");
    rig_.prompt.asked.clear();
    auto secret = ModalAnswer::For<TfrmSecret>([](TfrmSecret& d) { testing::Named<QPushButton>(d, "BtnSet")->click(); });
    testing::ChooseFileFor([&] { w.findChild<QAction*>("menuSaveProjectAs")->trigger(); }, project);
    EXPECT_EQ(1, secret->answered());
    EXPECT_TRUE(fs::exists(project));
    EXPECT_EQ(w.State().ProjectState.ProjectPath, project.string());
    testing::ChooseFileFor([&] { w.findChild<QAction*>("menuSaveFile")->trigger(); }, data);
    EXPECT_TRUE(fs::exists(data));
    for (const auto& a : rig_.prompt.asked) ADD_FAILURE() << a.text;

    ASSERT_EQ(1, w.SelectChip("ATMEL", "AT89S52"));
    testing::ChooseFileFor([&] { w.findChild<QAction*>("menuOpenProject")->trigger(); }, project);
    EXPECT_TRUE(w.State().ProjectState.ProjectOpen);
    EXPECT_EQ(saved, ZoneBytes(w, 0));
  }
  // Nothing was written under a part of a name.
  for (const char* part : {"q.opj", "quoted.bin", "quoted.opj", "\"q\".opj"}) EXPECT_FALSE(fs::exists(dir_ / part)) << part;
}

// A project with serial numbers, opened and changed, saved again (Save Project) with a data file
// that cannot be replaced, and with the program stopped between the renames as a kill leaves the
// files: the old project stays whole and opens as it was saved, and the next save is whole.
TEST_F(ProjectFilesTest, ASaveCutBetweenItsRenamesKeepsTheOldProject) {
  TfrmMain& w = StartWithSerialNumbers(1);
  const fs::path file = dir_ / "line.opj";
  ASSERT_TRUE(Projects().SaveProject(file.string()));
  const auto saved = Files(dir_);
  auto visible = [&] {
    auto all = Files(dir_);
    std::erase_if(all, [](const auto& f) { return f.first[0] == '.'; });
    return all;
  };
  struct Case {
    const char* what;
    fs::path at;  // the file whose step is cut
    SaveCut cut;
  } cases[] = {{"a zone file that cannot be replaced", dir_ / "line_1.oda", SaveCut::Fail},
               {"stopped before the project file", file, SaveCut::Stop},
               {"stopped before zone 2", dir_ / "line_2.oda", SaveCut::Stop}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(OpenByCommand(file));
    const std::vector<std::uint8_t> before = ZoneBytes(w, 0);
    FillZones(w, 2);
    SetSaveCutForTesting([&](const fs::path& step) { return step == c.at ? c.cut : SaveCut::None; });
    rig_.prompt.asked.clear();
    w.findChild<QAction*>("menuSaveProjectX")->trigger();
    SetSaveCutForTesting(nullptr);
    if (c.cut == SaveCut::Fail) {
      EXPECT_TRUE(Asked(Txt(T_SaveFailed, {"line_1.oda: "}).substr(0, 6)));
      EXPECT_EQ(Files(dir_), saved);
    } else {
      EXPECT_NE(visible(), saved);
    }
    rig_.prompt.asked.clear();
    ASSERT_TRUE(OpenByCommand(file));
    EXPECT_FALSE(Asked(Msg(S_WrongCRC)));
    EXPECT_EQ(ZoneBytes(w, 0), before);
    EXPECT_EQ(visible(), saved);
  }
  // Whole again: the changed data saved and opened.
  FillZones(w, 3);
  const std::vector<std::uint8_t> changed = ZoneBytes(w, 0);
  w.findChild<QAction*>("menuSaveProjectX")->trigger();
  ASSERT_TRUE(OpenByCommand(file));
  EXPECT_EQ(ZoneBytes(w, 0), changed);
}

// A project file far larger than any project is said to be too large, not missing.
TEST_F(ProjectFilesTest, AnOversizedProjectFileIsSaidTooLarge) {
  Start("ATMEL", "AT89S52");
  const fs::path file = dir_ / "big.opj";
  std::ofstream(file) << "[Chip]\n";
  fs::resize_file(file, std::uintmax_t{1} << 30);  // sparse: no disk used
  EXPECT_FALSE(OpenByCommand(file));
  EXPECT_TRUE(Asked(Txt(T_ProjectTooLarge, {"big.opj", "1073741824"})));
  EXPECT_FALSE(Asked(Msg(S_FileNotExist)));
}

TEST_F(ProjectFilesTest, SaveAsCancelDropsThePasswordEscapeKeepsIt) {
  TfrmMain& w = Start("ATMEL", "AT24C02");
  ProjectStateGroup& p = w.State().ProjectState;
  struct Case {
    const char* what;
    bool escape;
  };
  for (const Case& c : {Case{"cancel", false}, Case{"escape", true}}) {
    SCOPED_TRACE(c.what);
    p.ProjectKeyHash = HashProjectPassword("pw", kProjectKeyMinIterations);
    const fs::path file = dir_ / (std::string(c.what) + ".opj");
    Projects().ChooseSavePath = [file] { return std::optional<std::string>(file.string()); };
    auto secret = ModalAnswer::For<TfrmSecret>([&](TfrmSecret& d) {
      if (c.escape)
        QTest::keyClick(&d, Qt::Key_Escape);
      else
        testing::Named<QPushButton>(d, "BtnCancel")->click();
    });
    w.findChild<QAction*>("menuSaveProjectAs")->trigger();
    EXPECT_EQ(1, secret->answered());
    IniFile ini;
    ASSERT_TRUE(ini.Load(file));
    EXPECT_EQ(c.escape, ini.Value("Secrity", "KeyHash").has_value());
    EXPECT_EQ(file.string(), p.ProjectPath);
    EXPECT_EQ(Msg(S_OpenFile) + file.string(), testing::Named<QLabel>(w, "lblFile")->text().toStdString());
  }
}

TEST_F(ProjectFilesTest, BuiltInSerialNumberTravelsInItsOwnFile) {
  TfrmMain& w = StartWithSerialNumbers(3);
  SnSettingsGroup& sn = w.State().SnSettings;
  const fs::path file = dir_ / "sn.opj";
  ASSERT_TRUE(Projects().SaveProject(file.string()));
  const fs::path snFile = dir_ / "sn_sn0.oda";
  ASSERT_EQ(8u, ReadAll(snFile).size());
  EXPECT_EQ(snFile.string(), sn.InitFile);
  // The programming run has moved on: the file holds the next number.
  std::ofstream(snFile, std::ios::binary) << "NEXT-SN!";

  ASSERT_EQ(1, w.SelectChip("ATMEL", "AT24C02"));
  rig_.prompt.asked.clear();
  ASSERT_TRUE(OpenByCommand(file));
  EXPECT_TRUE(sn.Exist);
  EXPECT_EQ(snFile.string(), sn.InitFile);
  const std::vector<std::uint8_t> zone0 = ZoneBytes(w, 0);
  EXPECT_EQ("NEXT-SN!", std::string(zone0.begin() + 0x1FF8, zone0.begin() + 0x2000));
  ASSERT_FALSE(rig_.prompt.asked.empty());
  EXPECT_EQ(Msg(S_SN_ConfirmSNValid), rig_.prompt.asked.back().text);
  EXPECT_EQ(PromptIcon::Warning, rig_.prompt.asked.back().icon);

  // A plug-in the project names by a path outside its folder is refused; the data still open.
  IniFile ini;
  ASSERT_TRUE(ini.Load(file));
  ASSERT_TRUE(ini.WriteBool("AutoINC", "UseUserDll", true));
  ASSERT_TRUE(ini.WriteString("AutoINC", "UserDllName", ".."));
  ASSERT_TRUE(ini.Save(file));
  rig_.prompt.asked.clear();
  ASSERT_TRUE(OpenByCommand(file));
  EXPECT_TRUE(Asked(Txt(T_ProjectNameRefused, {".."})));
  EXPECT_TRUE(w.Workspace().snPlugins.LoadedPath().empty());
}

// The serial number's staged file is written where it was made exclusively: its name is never
// given up (removed and made again) while the save runs, so no one can take it meanwhile.
TEST_F(ProjectFilesTest, SerialNumberFileIsStagedWithoutGivingUpItsName) {
  TfrmMain& w = Start("ATMEL", "AT89S52");
  SnSettingsGroup& sn = w.State().SnSettings;
  sn.Exist = true;
  sn.UseUserDll = false;
  sn.Inc = {};
  sn.Inc.BgnAdr = 0x10;
  sn.Inc.EndAdr = 0x17;
  ASSERT_TRUE(w.Workspace().hexView.SetINCStruct(&sn.Inc));
  std::vector<std::string> vanished;
  int written = 0;
  SetFileSyncObserverForTesting([&](const fs::path& synced) {
    // The writer flushes its own temporary file beside the staged one it replaces, both
    // temporaries of sn_sn0.oda: the staged one is still there.
    const std::string name = synced.filename().string();
    if (!IsTemporaryNameOf(name, "sn_sn0.oda")) return;
    ++written;
    int staged = 0;
    for (const auto& e : fs::directory_iterator(synced.parent_path()))
      if (e.path() != synced && IsTemporaryNameOf(e.path().filename().string(), "sn_sn0.oda") && fs::is_regular_file(e.path()))
        ++staged;
    if (staged != 1) vanished.push_back(name);
  });
  const bool saved = Projects().SaveProject((dir_ / "sn.opj").string());
  SetFileSyncObserverForTesting(nullptr);
  ASSERT_TRUE(saved);
  EXPECT_EQ(written, 1);
  EXPECT_EQ(vanished, std::vector<std::string>{});
  EXPECT_EQ(8u, ReadAll(dir_ / "sn_sn0.oda").size());
}

TEST_F(ProjectFilesTest, SaveAsOfAProtectedProjectWantsThePassword) {
  TfrmMain& w = Start("ATMEL", "AT24C02");
  ProjectStateGroup& p = w.State().ProjectState;
  p.ProjectKeyHash = HashProjectPassword("pw", kProjectKeyMinIterations);
  const fs::path first = dir_ / "first.opj";
  ASSERT_TRUE(Projects().SaveProject(first.string()));
  p.ProtectMode = true;
  const fs::path copy = dir_ / "copy.opj";
  Projects().ChooseSavePath = [copy] { return std::optional<std::string>(copy.string()); };
  for (const char* typed : {"PW", "pw"}) {
    SCOPED_TRACE(typed);
    rig_.prompt.asked.clear();
    auto answer = ModalAnswer::For<TfrmInputSecret>([&](TfrmInputSecret& d) {
      testing::Named<QLineEdit>(d, "edSecret")->setText(typed);
      testing::Named<QPushButton>(d, "BtnSet")->click();
      if (d.isVisible()) testing::Named<QPushButton>(d, "BtnCancel")->click();
    });
    w.findChild<QAction*>("menuSaveProjectAs")->trigger();
    EXPECT_EQ(1, answer->answered());
    const bool right = std::string(typed) == "pw";
    EXPECT_EQ(!right, Asked(Msg(S_WrongPasswordExit)));
    EXPECT_EQ(right, fs::exists(copy));
  }
}

// --- the project information dialog (save as) ----------------------------------------------------

struct SecretRig {
  ProjectStateGroup project;
  testing::ScriptedPrompt prompt;
  std::vector<std::string> loaded;
  int listed = 0;
  std::unique_ptr<TfrmSecret> Make() {
    SecretHost host;
    host.project = &project;
    host.prompt = &prompt;
    host.listSources = [this] {
      ++listed;
      return std::vector<std::string>{"alpha.so", "beta.so"};
    };
    host.loadSource = [this](const std::string& name) {
      loaded.push_back(name);
      return true;
    };
    auto d = std::make_unique<TfrmSecret>(std::move(host));
    d->show();
    return d;
  }
};

TEST(ProjectSecretDialog, PasswordDescriptionAndDataSource) {
  SecretRig r;
  r.project.ProjectDescription = "kept";
  r.project.ProjectKeyHash = HashProjectPassword("before", kProjectKeyMinIterations);
  const std::string oldHash = r.project.ProjectKeyHash;

  // Escape keeps the password and everything else.
  {
    auto d = r.Make();
    EXPECT_EQ("kept", testing::Named<QLineEdit>(*d, "edD")->text().toStdString());
    EXPECT_TRUE(testing::Named<QLineEdit>(*d, "edS1")->hasFocus() || !d->isActiveWindow());
    QTest::keyClick(d.get(), Qt::Key_Escape);
    EXPECT_EQ(oldHash, r.project.ProjectKeyHash);
  }
  // Cancel drops it; description and data source stay.
  {
    auto d = r.Make();
    testing::Named<QLineEdit>(*d, "edS1")->setText("x");
    testing::Named<QPushButton>(*d, "BtnCancel")->click();
    EXPECT_TRUE(r.project.ProjectKeyHash.empty());
    EXPECT_EQ("kept", r.project.ProjectDescription);
  }
  // Length limits, and typing longer stops at them.
  {
    auto d = r.Make();
    EXPECT_FALSE(testing::Named<QComboBox>(*d, "cmbExDS")->isEnabled());
    testing::Named<QLineEdit>(*d, "edD")->clear();
    QTest::keyClicks(testing::Named<QLineEdit>(*d, "edD"), QString(25, QChar('d')));
    QTest::keyClicks(testing::Named<QLineEdit>(*d, "edS1"), "123456789");
    QTest::keyClicks(testing::Named<QLineEdit>(*d, "edS2"), "123456789");
    EXPECT_EQ(20, testing::Named<QLineEdit>(*d, "edD")->text().size());
    EXPECT_EQ("12345678", testing::Named<QLineEdit>(*d, "edS1")->text());
    EXPECT_EQ(QLineEdit::Password, testing::Named<QLineEdit>(*d, "edS1")->echoMode());
    // Mismatch: told, both emptied, the dialog stays.
    testing::Named<QLineEdit>(*d, "edS2")->setText("1234567");
    testing::Named<QPushButton>(*d, "BtnSet")->click();
    EXPECT_EQ(Msg(S_WrongTwoTimes), r.prompt.asked.back().text);
    EXPECT_TRUE(testing::Named<QLineEdit>(*d, "edS1")->text().isEmpty() && testing::Named<QLineEdit>(*d, "edS2")->text().isEmpty());
    EXPECT_TRUE(d->isVisible());
    // A data source ticked but not chosen.
    testing::Named<QCheckBox>(*d, "ckbUseExDS")->setChecked(true);
    EXPECT_TRUE(testing::Named<QComboBox>(*d, "cmbExDS")->isEnabled());
    testing::Named<QPushButton>(*d, "BtnSet")->click();
    EXPECT_EQ(Msg(S_NoExternDS), r.prompt.asked.back().text);
    EXPECT_TRUE(r.loaded.empty());
    // The list names the libraries without loading any; OK loads only the chosen one.
    d->cmbExDSEnter();
    EXPECT_EQ(2, testing::Named<QComboBox>(*d, "cmbExDS")->count());
    EXPECT_TRUE(r.loaded.empty());
    testing::Named<QComboBox>(*d, "cmbExDS")->setCurrentIndex(1);
    testing::Named<QLineEdit>(*d, "edS1")->setText("new-pw");
    testing::Named<QLineEdit>(*d, "edS2")->setText("new-pw");
    QTest::keyClick(testing::Named<QLineEdit>(*d, "edS2"), Qt::Key_Return);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(std::vector<std::string>{"beta.so"}, r.loaded);
    EXPECT_TRUE(r.project.UseExternData);
    EXPECT_EQ("beta.so", r.project.ExternDataName);
    EXPECT_EQ(std::string(20, 'd'), r.project.ProjectDescription);
    EXPECT_TRUE(ProjectPasswordMatches(r.project.ProjectKeyHash, "new-pw"));
    for (const auto& a : r.prompt.asked) EXPECT_EQ(std::string::npos, a.text.find("new-pw"));
  }
  auto d = r.Make();
  EXPECT_TRUE(testing::CaptionsFitWhenWide(*d, "project-information-wide"));
}

// --- the project-properties dialog -------------------------------------------------------------------

struct OptionRig {
  ProjectStateGroup project;
  testing::ScriptedPrompt prompt;
  ProjectLockState lock;
  int saves = 0;
  std::function<bool(const QString&)> ask = [](const QString&) { return false; };
  std::unique_ptr<TfrmProjectOption> Make() {
    ProjectOptionHost host;
    host.project = &project;
    host.prompt = &prompt;
    host.path = "/nowhere/p.opj";
    host.chipText = "ATMEL   AT89S52";
    host.crc = "1234ABCD";
    host.save = [this](const std::string&) { return ++saves, true; };
    host.askPassword = [this](const QString& caption) { return ask(caption); };
    host.lockState = [this] { return lock; };
    host.applyLock = [this](const ProjectLockState& s) {
      lock = s;
      project.ProtectMode = s.protect;
      project.BufferHidden = s.hidden;
    };
    auto d = std::make_unique<TfrmProjectOption>(std::move(host));
    d->show();
    return d;
  }
};

TEST(ProjectOptionDialog, ShowsTheProjectAndChangesThePassword) {
  OptionRig r;
  r.project.ProjectDescription = "desc";
  r.project.ProjectKeyHash = HashProjectPassword("old", kProjectKeyMinIterations);
  auto d = r.Make();
  EXPECT_EQ(0, testing::Named<QTabWidget>(*d, "PageControl1")->currentIndex());
  EXPECT_EQ("/nowhere/p.opj", testing::Named<QLineEdit>(*d, "edProjectName")->text());
  EXPECT_EQ("ATMEL   AT89S52", testing::Named<QLineEdit>(*d, "edProjectChip")->text());
  EXPECT_EQ("1234ABCD", testing::Named<QLineEdit>(*d, "edBuffCRC")->text());
  EXPECT_EQ("desc", testing::Named<QLineEdit>(*d, "edDescrip")->text());
  EXPECT_TRUE(testing::Named<QLineEdit>(*d, "edProjectName")->isReadOnly() && testing::Named<QLineEdit>(*d, "edModifyTime")->isReadOnly());
  EXPECT_EQ(8, testing::Named<QLineEdit>(*d, "edS1")->maxLength());

  // Wrong current password.
  testing::Named<QLineEdit>(*d, "edOldS")->setText("olD");
  testing::Named<QPushButton>(*d, "BtnModifySecret")->click();
  EXPECT_EQ(Msg(S_WrongPassword), r.prompt.asked.back().text);
  EXPECT_TRUE(testing::Named<QLineEdit>(*d, "edOldS")->text().isEmpty());
  EXPECT_EQ(0, r.saves);
  // New entries differ.
  testing::Named<QLineEdit>(*d, "edOldS")->setText("old");
  testing::Named<QLineEdit>(*d, "edS1")->setText("a");
  testing::Named<QLineEdit>(*d, "edS2")->setText("b");
  testing::Named<QPushButton>(*d, "BtnModifySecret")->click();
  EXPECT_EQ(Msg(S_WrongTwoTimes), r.prompt.asked.back().text);
  EXPECT_EQ(0, r.saves);
  // A new password: saved, told.
  testing::Named<QLineEdit>(*d, "edOldS")->setText("old");
  testing::Named<QLineEdit>(*d, "edS1")->setText("new");
  testing::Named<QLineEdit>(*d, "edS2")->setText("new");
  testing::Named<QPushButton>(*d, "BtnModifySecret")->click();
  EXPECT_EQ(Msg(S_ModifyOK), r.prompt.asked.back().text);
  EXPECT_EQ(1, r.saves);
  EXPECT_TRUE(ProjectPasswordMatches(r.project.ProjectKeyHash, "new"));
  // An empty one unticks protect and drops the hash.
  testing::Named<QCheckBox>(*d, "ckbProtect")->setChecked(true);
  testing::Named<QLineEdit>(*d, "edOldS")->setText("new");
  testing::Named<QLineEdit>(*d, "edS1")->clear();
  testing::Named<QLineEdit>(*d, "edS2")->clear();
  testing::Named<QPushButton>(*d, "BtnModifySecret")->click();
  EXPECT_EQ(2, r.saves);
  EXPECT_TRUE(r.project.ProjectKeyHash.empty());
  EXPECT_FALSE(testing::Named<QCheckBox>(*d, "ckbProtect")->isChecked());
  // Without a password the protect box cannot be ticked.
  testing::Named<QCheckBox>(*d, "ckbProtect")->click();
  EXPECT_EQ(Msg(S_NoProtect), r.prompt.asked.back().text);
  EXPECT_FALSE(testing::Named<QCheckBox>(*d, "ckbProtect")->isChecked());
  EXPECT_TRUE(testing::CaptionsFitWhenWide(*d, "project-properties-wide"));
}

TEST(ProjectOptionDialog, OkAppliesProtectionByTheTable) {
  // Protected, prompt cancelled: stays protected, the dialog stays open.
  {
    OptionRig r;
    r.project.ProtectMode = true;
    r.project.ProjectKeyHash = HashProjectPassword("pw", kProjectKeyMinIterations);
    QString caption;
    r.ask = [&](const QString& c) { return caption = c, false; };
    auto d = r.Make();
    testing::Named<QCheckBox>(*d, "ckbProtect")->setChecked(false);
    testing::Named<QPushButton>(*d, "BtnOK")->click();
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(r.project.ProtectMode);
    EXPECT_TRUE(r.lock.locked);
    EXPECT_EQ(QString::fromStdString(Msg(S_Project) + ": /nowhere/p.opj"), caption);
    EXPECT_EQ(0, r.saves);
    // The right password: protect follows the box, the description is stored and saved.
    r.ask = [](const QString&) { return true; };
    testing::Named<QLineEdit>(*d, "edDescrip")->setText(" new desc ");
    testing::Named<QPushButton>(*d, "BtnOK")->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(r.project.ProtectMode);
    EXPECT_EQ("new desc", r.project.ProjectDescription);
    EXPECT_EQ(1, r.saves);
  }
  // Unprotected: the box hides and locks the buffer; the description is kept and saved too.
  {
    OptionRig r;
    r.project.ProjectKeyHash = HashProjectPassword("pw", kProjectKeyMinIterations);
    auto d = r.Make();
    testing::Named<QCheckBox>(*d, "ckbProtect")->click();
    EXPECT_TRUE(testing::Named<QCheckBox>(*d, "ckbProtect")->isChecked());
    testing::Named<QLineEdit>(*d, "edDescrip")->setText("edited");
    testing::Named<QPushButton>(*d, "BtnOK")->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(r.project.ProtectMode);
    EXPECT_TRUE(r.project.BufferHidden);
    EXPECT_TRUE(r.lock.locked && r.lock.scrollFrozen);
    EXPECT_EQ("edited", r.project.ProjectDescription);
    EXPECT_EQ(1, r.saves);
  }
}

TEST_F(ProjectFilesTest, PropertiesCommandOnAnOpenProject) {
  TfrmMain& w = Start("ATMEL", "AT24C02");
  const fs::path file = dir_ / "props.opj";
  w.State().ProjectState.ProjectKeyHash = HashProjectPassword("pw", kProjectKeyMinIterations);
  ASSERT_TRUE(Projects().SaveProject(file.string()));
  auto answer = ModalAnswer::For<TfrmProjectOption>([](TfrmProjectOption& d) {
    testing::Named<QCheckBox>(d, "ckbProtect")->click();
    testing::Named<QLineEdit>(d, "edDescrip")->setText("from the dialog");
    testing::Named<QPushButton>(d, "BtnOK")->click();
  });
  w.findChild<QAction*>("menuProjectOption")->trigger();
  EXPECT_EQ(1, answer->answered());
  EXPECT_TRUE(w.State().ProjectState.ProtectMode);
  EXPECT_TRUE(testing::HexView(w).GetLocked());
  IniFile ini;
  ASSERT_TRUE(ini.Load(file));
  EXPECT_EQ("from the dialog", ReadProjectValues(ini).Description);
  // A hidden buffer refuses the save commands.
  rig_.prompt.asked.clear();
  w.findChild<QAction*>("menuSaveProjectX")->trigger();
  EXPECT_TRUE(Asked(Msg(S_ProjectReadonly)));
}

// A project's name is shown as it stands: markup in it is text, not a link or a style.
TEST_F(ProjectFilesTest, ANameWithMarkupIsShownAsText) {
  TfrmMain& w = Start("ATMEL", "AT89S52");
  const fs::path file = dir_ / "<b>lot 7 <a href=x>plan<i>.opj";
  ASSERT_TRUE(Projects().SaveProject(file.string()));
  ASSERT_TRUE(OpenByCommand(file));
  auto* label = testing::Named<QLabel>(w, "lblFile");
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(label->text().toStdString(), Msg(S_OpenProject) + file.string());
}

// The project section shows the open project and nothing once there is none.
TEST_F(ProjectFilesTest, ProjectPaneFollowsTheOpenProject) {
  TfrmMain& w = Start("ATMEL", "AT89S52");
  TExplorer& pane = w.Explorer().Explorer();
  auto shown = [&pane] {
    bool title = false;
    return pane.List(0)->GetListLines() > 0 ? pane.List(0)->Line(0, title).toStdString() : std::string();
  };
  const fs::path file = dir_ / "pane.opj";
  ASSERT_TRUE(Projects().SaveProject(file.string()));
  const fs::path data = dir_ / "other.hex";
  std::ofstream(data) << ":0400000001020304F2\n:00000001FF\n";
  struct Case {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"close project", [&] { w.findChild<QAction*>("menuCloseProject")->trigger(); }},
      {"another chip", [&] { ASSERT_EQ(1, w.SelectChip("ATMEL", "AT24C02")); }},
      {"another chip and file",
       [&] {
         ASSERT_EQ(1, w.SelectChip("ATMEL", "AT24C02"));
         testing::LoadSettings load;
         ASSERT_TRUE(testing::RunLoadCommand([&] { w.findChild<QAction*>("menuOpenFile")->trigger(); }, data, load).loaded);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(OpenByCommand(file));
    EXPECT_EQ("pane.opj", shown());
    c.change();
    EXPECT_FALSE(w.State().ProjectState.ProjectOpen);
    EXPECT_TRUE(pane.Title(0).isEmpty()) << "as at start";
    EXPECT_EQ(0, pane.List(0)->GetListLines());
  }
}

// A language switch shows the open project's section in the new language at once.
TEST_F(ProjectFilesTest, ProjectPaneFollowsTheLanguage) {
  TfrmMain& w = Start("ATMEL", "AT24C02");
  TExplorer& pane = w.Explorer().Explorer();
  const fs::path file = dir_ / "pane.opj";
  ASSERT_TRUE(Projects().SaveProject(file.string()));
  ASSERT_TRUE(OpenByCommand(file));
  for (const char* language : {"enVersion", "cnsVersion"}) {
    SCOPED_TRACE(language);
    w.MenuItem(language)->trigger();
    bool title = false;
    const TExploreList& list = *pane.List(0);
    ASSERT_GT(list.GetListLines(), 0);
    EXPECT_EQ(pane.Title(0).toStdString(), Msg(S_ProjectInfo));
    EXPECT_EQ(list.Line(list.GetListLines() - 1, title).toStdString(), Msg(S_UnProtectMode));
  }
}

// The project file dialogs say what they are for.
TEST_F(ProjectFilesTest, ProjectFileDialogsCarryTheirTitles) {
  TfrmMain& w = Start("ATMEL", "AT24C02");
  struct Case {
    const char* command;
    const char* title;
  } cases[] = {{"menuOpenProject", "打开工程文件"}, {"menuSaveProjectAs", "保存工程文件"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    QString title;
    auto answer = ModalAnswer::For<QFileDialog>([&](QFileDialog& d) {
      title = d.windowTitle();
      d.reject();
    });
    w.findChild<QAction*>(c.command)->trigger();
    EXPECT_EQ(1, answer->answered());
    EXPECT_EQ(QString::fromUtf8(c.title), title);
  }
}

// A save killed half-way leaves its temporary file beside the file it was replacing. Where the
// window next meets that file (Option.ini at start, a project opened, a data file opened) such
// leftovers go; a temporary written a moment ago (another copy's save under way) stays.
TEST_F(ProjectFilesTest, LeftoversOfKilledSavesGoWhereTheirFilesAreMet) {
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  auto leftover = [&](const fs::path& target, const char* /*what*/, bool aged = true) {
    fs::path p;
    ::close(CreateTemporaryFor(target, &p));  // as the killed save made it
    std::ofstream(p) << "half";
    if (aged) fs::last_write_time(p, old);
    return p;
  };
  const fs::path settingsLeft = leftover(rig_.settings / kOptionFile, "Ab12Cd");
  const fs::path settingsFresh = leftover(rig_.settings / kOptionFile, "Fresh1", false);
  TfrmMain& w = Start("ATMEL", "AT24C02");
  EXPECT_FALSE(fs::exists(settingsLeft));
  EXPECT_TRUE(fs::exists(settingsFresh));

  const fs::path file = dir_ / "job.opj";
  ASSERT_TRUE(Projects().SaveProject(file.string()));
  const fs::path left[] = {leftover(file, "Opj001"), leftover(ProjectZoneFile(file, 0), "Oda000"),
                           leftover(ProjectZoneFile(file, 3), "Oda003")};
  ASSERT_EQ(1, w.SelectChip("ATMEL", "AT27C010"));
  ASSERT_TRUE(OpenByCommand(file));
  for (const fs::path& p : left) EXPECT_FALSE(fs::exists(p)) << p;

  const fs::path data = dir_ / "fw.bin";
  std::ofstream(data, std::ios::binary) << std::string(256, '\x5A');
  const fs::path dataLeft = leftover(data, "Bin001");
  ASSERT_NO_FATAL_FAILURE(testing::LoadAsShown([&] { w.MenuItem("menuOpenFile")->trigger(); }, data));
  EXPECT_FALSE(fs::exists(dataLeft));
}

}  // namespace
}  // namespace fb

namespace fb {
namespace {

// A protected project keeps what its view hides (the configuration's keys and secrets) inside the
// window: File > Save writes those bytes blank and says so, and Find passes over them, while the
// bytes around them are saved and found as ever.
TEST_F(ProjectFilesTest, AProtectedProjectsHiddenBytesLeaveNeitherBySaveNorByFind) {
  const struct Row {
    const char* maker;
    const char* chip;
    std::uint32_t at, length;  // the hidden stretch of zone 3
    bool inHexFile;            // an Intel HEX file of the chip holds zone 3
  } rows[] = {{"MICROCHIP", "HCS301", 0, 0x18, true}, {"MAXIM", "DS2460", 8, 24, false}, {"MAXIM", "DS28E01", 0, 8, true}};
  TfrmMain& w = rig_.Start();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.chip);
    ASSERT_EQ(1, w.SelectChip(r.maker, r.chip));
    THexEditCtrl& hex = testing::HexView(w);
    std::vector<std::uint8_t> secret(r.length);
    for (std::uint32_t i = 0; i < r.length; ++i) secret[i] = static_cast<std::uint8_t>(0x3C + 7 * i);
    ASSERT_TRUE(hex.SetData(3, r.at, r.length, secret.data(), clDefault, true));
    const fs::path project = dir_ / (std::string(r.chip) + ".opj");
    ASSERT_NO_FATAL_FAILURE(testing::SaveProjectWithPassword(w, project, "pw"));
    ASSERT_TRUE(testing::OpenProjectCancellingThePassword(w, project));
    ASSERT_TRUE(w.State().ProjectState.ProtectMode);
    ASSERT_TRUE(hex.ShowsAsSecret(3, r.at));

    rig_.prompt.asked.clear();
    const fs::path file = dir_ / (std::string(r.chip) + ".hex");
    auto save = ModalAnswer::For<QFileDialog>([&](QFileDialog& d) {
      d.selectFile(QString::fromStdString(file.string()));
      static_cast<QDialog&>(d).accept();
    });
    w.MenuItem("menuSaveFile")->trigger();
    ASSERT_EQ(1, save->answered());
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(text.empty());
    const QString head = QString::asprintf("%02X%02X%02X%02X", secret[0], secret[1], secret[2], secret[3]);
    EXPECT_EQ(std::string::npos, text.find(head.toStdString())) << "the secret's first bytes in the file";
    EXPECT_EQ(r.inHexFile, Asked(Txt(T_SaveHiddenBlank, {file.filename().string()}))) << "the line of blanked bytes";

    bool missed = false;
    auto find = ModalAnswer::For<TfrmFindData>([&](TfrmFindData& d) {
      auto* zones = testing::Named<QComboBox>(d, "cmbZone");
      zones->setCurrentIndex(zones->count() - 1);
      testing::Named<QLineEdit>(d, "edHex")->setText(QString::asprintf("%02X %02X", secret[0], secret[1]));
      testing::Named<QPushButton>(d, "BtnFind")->click();
      missed = d.isVisible();
      if (d.isVisible()) d.reject();
    });
    w.MenuItem("menuFind")->trigger();
    EXPECT_TRUE(missed) << "Find confirms a hidden byte";
    EXPECT_TRUE(Asked(Msg(S_NotFoundChar2)));
  }
}

}  // namespace
}  // namespace fb
