// PLD chips in projects and from external data sources, in the main window on the simulated
// programmer. The window keeps a GAL's data in the fuse-map editor and an EPM3032A's in the data
// buffer (zone 0 the design its map file spreads over the rows, zone 3 byte 0 the security byte);
// projects, data sources and the information pane follow the window. Chips are programmed through
// the window's program command and compared in the socket.

#include <QAction>
#include <QFileDialog>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <vector>

#include "fusebay/buffer/ui/bin_edit.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "base/messages.h"
#include "base/paths.h"
#include "fusebay/controls/ui/explore_list.h"
#include "fusebay/controls/ui/explorer.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/tests/chip_rig.h"
#include "fusebay/mainwindow/ui/features/explorer_pane.h"
#include "fusebay/mainwindow/ui/features/extern_data_command.h"
#include "fusebay/mainwindow/ui/features/project_files.h"
#include "fusebay/mainwindow/ui/frm_project_option.h"
#include "fusebay/mainwindow/ui/tests/load_rig.h"
#include "fusebay/mainwindow/ui/tests/gal_layout.h"
#include "fusebay/mainwindow/ui/tests/project_steps.h"
#include "fusebay/mainwindow/ui/tests/project_window_test.h"
#include "tools/catalog_compiler/catalog_source.h"
#include "fusebay/operations/ui/frm_program_pld.h"
#include "sim/chip/chip_core.h"
#include "sim/chip/pld_chip.h"
#include "protocol/pld_security.h"

namespace fb {
namespace {

namespace fs = std::filesystem;
using testing::ModalAnswer;
using testing::Named;
using testing::ZoneBytes;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kEpmDesignSize = 2208;
// A security setting that asks for the security fuse.
constexpr std::uint8_t kSecurityByte = 0x00;

Bytes Design(unsigned seed) {
  Bytes b(kEpmDesignSize);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>((i * 13 + seed) >> 1);
  return b;
}

Bytes Zone0Of(const sim::SocketState& chip) {
  Bytes out(chip.zones[0].memory.Size());
  chip.zones[0].memory.Read(0, out);
  return out;
}

class PldProjectsTest : public testing::ProjectWindowTest {
 protected:
  void SetBuffer(const Bytes& design, std::uint8_t security) {
    CZoneBuffer& buffer = testing::HexView(rig_.main()).Buffer();
    ASSERT_TRUE(buffer.SetData(0, 0, static_cast<std::uint32_t>(design.size()), design.data(), true));
    ASSERT_TRUE(buffer.SetData(3, 0, 1, &security, true));
  }
  // A blank chip of the selected type goes into the socket and is programmed through the program
  // command with the security fuse ticked (or not); the chip as it comes out.
  sim::SocketState ProgramBlankChip(bool encrypt = true) {
    SeatBlankChip();
    const Press press = PressProgram(true, encrypt);
    EXPECT_EQ("1", press.counter) << "programmed";
    return rig_.unit().State().socket;
  }
  sim::Descriptor Descriptor() {
    return testing::DescriptorOf(rig_.main().Context(), rig_.main().pBasicInfo()->AlgorithmFile);
  }
  void SeatBlankChip() {
    const sim::Descriptor d = Descriptor();
    rig_.unit().UpdateState([&](sim::UnitState& s) { sim::SeatBlankChip(s, d); });
  }
  // One press of the program dialog's Program button with the code and encrypt boxes as given:
  // the counter after it and the dialog's lines.
  struct Press {
    std::string counter;
    std::vector<std::string> lines;
  };
  Press PressProgram(bool code, bool encrypt) {
    Press press;
    auto answer = ModalAnswer::For<TfrmProgramPLD>([&](TfrmProgramPLD& dialog) {
      Named<QCheckBox>(dialog, "ckbCode")->setChecked(code);
      Named<QCheckBox>(dialog, "ckbParameter1")->setChecked(encrypt);
      Named<QLineEdit>(dialog, "edCNT")->setText("0");
      Named<QPushButton>(dialog, "BtnProgram")->click();
      press.counter = Named<QLineEdit>(dialog, "edCNT")->text().toStdString();
      const StatusLineModel& h = Named<THintBar>(dialog, "HintBar1")->History();
      for (std::size_t k = 0; k < h.Count(); ++k) press.lines.push_back(h.At(k).text);
      dialog.reject();
    });
    rig_.main().MenuItem("menuProgram")->trigger();
    EXPECT_EQ(1, answer->answered());
    return press;
  }
  // A design made from seed in the selected PLD's place for it (a GAL's fuse map, an EPM3032A's
  // zone 0); what was set.
  Bytes SetDesign(unsigned seed) {
    TfrmMain& w = rig_.main();
    const bool fuseMap = w.pBasicInfo()->Capabilities.fuseMapData;
    CFuseMap& map = Named<TBinEdit>(w, "BinEdit1")->Map();
    Bytes bytes = fuseMap ? Bytes(static_cast<std::size_t>(map.Size())) : ZoneBytes(w, 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto v = static_cast<std::uint8_t>((i * 29 + seed * 7) >> 2);
      bytes[i] = fuseMap ? v & 1 : v;
    }
    if (fuseMap)
      EXPECT_TRUE(map.SetBinData(0, map.Size(), bytes.data(), true));
    else
      EXPECT_TRUE(testing::HexView(w).Buffer().SetData(0, 0, static_cast<std::uint32_t>(bytes.size()), bytes.data(), true));
    return bytes;
  }
  // Saves the window's data through the save command into file.
  void SaveByCommand(const fs::path& file) {
    auto answer = ModalAnswer::For<QFileDialog>([&](QFileDialog& d) {
      d.selectFile(QString::fromStdString(file.string()));
      static_cast<QDialog&>(d).accept();
    });
    rig_.main().MenuItem("menuSaveFile")->trigger();
    ASSERT_EQ(1, answer->answered());
    ASSERT_TRUE(fs::exists(file));
  }
  // The lines of the information pane's project entry.
  std::vector<std::string> ProjectPaneLines() {
    const TExploreList& list = *rig_.main().Explorer().Explorer().List(0);
    std::vector<std::string> lines;
    bool title = false;
    for (int k = 0; k < list.GetListLines(); ++k) lines.push_back(list.Line(k, title).toStdString());
    return lines;
  }
  // The chip in the socket holds what the fuse map shows, rows and the fuses behind them.
  bool ChipHoldsTheMap() {
    const CFuseMap& map = Named<TBinEdit>(rig_.main(), "BinEdit1")->Map();
    const sim::SocketState chip = rig_.unit().State().socket;
    for (int z : {0, 1}) {
      Bytes wanted;
      if (!testing::GalChipZone(*rig_.main().pBasicInfo(), map, z, wanted)) return false;
      Bytes held(wanted.size());
      chip.zones[static_cast<std::size_t>(z)].memory.Read(0, held);
      if (held != wanted) return false;
    }
    return true;
  }
  std::vector<std::uint8_t> MapFuses() {
    const CFuseMap& map = Named<TBinEdit>(rig_.main(), "BinEdit1")->Map();
    Bytes fuses(static_cast<std::size_t>(map.Size()));
    EXPECT_TRUE(map.GetBinData(0, map.Size(), fuses.data()));
    return fuses;
  }
  // The chip as the chip browser leaves it, so that closing a project selects it again.
  TfrmMain& StartAsChosen(const char* maker, const char* chip) {
    TfrmMain& w = Start(maker, chip);
    w.State().ChipRequest.Manufactory = maker;
    w.State().ChipRequest.ChipName = chip;
    return w;
  }
  std::string BufferCrc() {
    std::string crc;
    testing::HexView(rig_.main()).GetCRC(true, crc);
    return crc;
  }
};

// A project of an EPM3032A holds its design and security byte as zone files: reopened in a fresh
// window it programs the same chip as the design did, and its CRC is tested and shown.
TEST_F(PldProjectsTest, Epm3032aProjectKeepsTheDesignAndSecurityByte) {
  Start("ALTERA", "EPM3032A");
  const Bytes design = Design(7);
  SetBuffer(design, kSecurityByte);
  const sim::SocketState reference = ProgramBlankChip();
  ASSERT_EQ(kSecurityByte, reference.zones[3].memory.Get(0));
  const fs::path file = dir_ / "cpld.opj";
  ASSERT_TRUE(Projects().SaveProject(file.string()));
  for (int z = 0; z < kZoneCount; ++z) EXPECT_TRUE(fs::exists(dir_ / ("cpld_" + std::to_string(z) + ".oda"))) << z;

  // As after a restart.
  rig_.Stop();
  TfrmMain& w = rig_.Start();
  ASSERT_TRUE(OpenByCommand(file));
  EXPECT_FALSE(Asked(Msg(S_WrongCRC)));
  EXPECT_EQ(design, ZoneBytes(w, 0));
  EXPECT_EQ(kSecurityByte, ZoneBytes(w, 3).at(0));
  const std::vector<std::string> pane = ProjectPaneLines();
  EXPECT_NE(std::find(pane.begin(), pane.end(), "CRC: " + BufferCrc()), pane.end());
  const sim::SocketState programmed = ProgramBlankChip();
  EXPECT_EQ(Zone0Of(reference), Zone0Of(programmed));
  EXPECT_EQ(kSecurityByte, programmed.zones[3].memory.Get(0));

  // Its data are tested as any buffer chip's: a changed design file fails the open.
  {
    std::fstream f(dir_ / "cpld_0.oda", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(100);
    f.put(static_cast<char>(design[100] ^ 0xFF));
  }
  rig_.prompt.asked.clear();
  EXPECT_FALSE(OpenByCommand(file));
  EXPECT_TRUE(Asked(Msg(S_WrongCRC)));
}

// An external data source fills an EPM3032A's zones, from the command and from a project that
// names it, and the chip is programmed with what it gave.
TEST_F(PldProjectsTest, Epm3032aTakesExternalDataIntoItsZones) {
  TfrmMain& w = Start("ALTERA", "EPM3032A");
  // The sample source gives byte k of the n-th zone handed over k + 0x10 n: zone 0, then zone 3.
  Bytes given(kEpmDesignSize);
  for (std::size_t k = 0; k < given.size(); ++k) given[k] = static_cast<std::uint8_t>(k);
  SetBuffer(given, 0x10);
  // A security setting that does not ask for security: programmed without the fuse.
  const sim::SocketState reference = ProgramBlankChip(false);
  const fs::path library = ProgramFolder() / "ExternDataSource" / "ZonePattern.so";
  const fs::path file = dir_ / "source.opj";
  ASSERT_EQ(1, w.SelectChip("ALTERA", "EPM3032A"));
  w.State().ProjectState.UseExternData = true;
  w.State().ProjectState.ExternDataName = "ZonePattern.so";
  ASSERT_TRUE(Projects().SaveProject(file.string()));

  struct Case {
    const char* what;
    std::function<void()> load;
  } cases[] = {
      {"command",
       [&] {
         w.ExternData().ChooseLibrary = [&] { return std::optional<QString>(QString::fromStdString(library.string())); };
         w.ExternData().menuLoadExternDataClick();
       }},
      {"project", [&] { ASSERT_TRUE(OpenByCommand(file)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(1, w.SelectChip("ALTERA", "EPM3032A"));
    rig_.prompt.asked.clear();
    c.load();
    EXPECT_TRUE(rig_.prompt.asked.empty());
    EXPECT_EQ(given, ZoneBytes(w, 0));
    EXPECT_EQ(0x10, ZoneBytes(w, 3).at(0));
    const sim::SocketState programmed = ProgramBlankChip(false);
    EXPECT_EQ(Zone0Of(reference), Zone0Of(programmed));
    EXPECT_EQ(reference.zones[3], programmed.zones[3]) << "the security fuse left as it was";
  }
}

// A GAL project opened without its password: the fuse map is locked like the buffer (drawn grey,
// typing refused, after Edit Buffer and the properties dialog too) and every chip it programs gets
// the project's fuses; its program dialog keeps "Encrypt chip" as the project was saved with it,
// ticked and out of reach. The design went through the save dialog as a name without extension.
TEST_F(PldProjectsTest, ProtectedGalProjectLocksTheFuseMapAndKeepsEncryptChip) {
  TfrmMain& w = StartAsChosen("LATTICE", "GAL16V8");
  SetDesign(5);
  const Bytes design = MapFuses();
  {
    auto answer = ModalAnswer::For<QFileDialog>([&](QFileDialog& d) {
      d.selectFile(QString::fromStdString((dir_ / "design").string()));
      static_cast<QDialog&>(d).accept();
    });
    w.MenuItem("menuSaveFile")->trigger();
    ASSERT_EQ(1, answer->answered());
  }
  ASSERT_TRUE(fs::exists(dir_ / "design.jed")) << "a GAL's first save type";
  ASSERT_EQ(1, w.SelectChip("LATTICE", "GAL16V8"));
  ASSERT_TRUE(testing::RunLoadCommand([&] { w.MenuItem("menuOpenFile")->trigger(); }, dir_ / "design.jed", {}).answeredFiles);
  ASSERT_EQ(design, MapFuses());
  const sim::Descriptor d = Descriptor();
  SeatBlankChip();
  ASSERT_EQ("1", PressProgram(true, true).counter);
  ASSERT_TRUE(sim::PldSecured(d, rig_.unit().State().socket));
  const fs::path file = dir_ / "gal.opj";
  ASSERT_NO_FATAL_FAILURE(testing::SaveProjectWithPassword(w, file, "pw"));
  w.MenuItem("menuCloseProject")->trigger();
  ASSERT_FALSE(w.State().ProjectState.ProjectOpen);

  ASSERT_TRUE(testing::OpenProjectCancellingThePassword(w, file));
  ASSERT_TRUE(w.State().ProjectState.ProtectMode);
  TBinEdit& edit = *Named<TBinEdit>(w, "BinEdit1");
  const std::vector<std::string> pane = ProjectPaneLines();
  EXPECT_NE(std::find(pane.begin(), pane.end(), Msg(S_ProtectMode)), pane.end());
  struct Step {
    const char* what;
    std::function<void()> run;
  } steps[] = {
      {"opened", [] {}},
      {"Edit Buffer", [&] { w.MenuItem("menuEditBuff")->trigger(); }},
      {"the properties dialog", [&] {
         auto answer = ModalAnswer::For<TfrmProjectOption>([](TfrmProjectOption& o) { o.reject(); });
         w.MenuItem("menuProjectOption")->trigger();
         EXPECT_EQ(1, answer->answered());
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.run();
    EXPECT_TRUE(edit.GetLocked());
    EXPECT_EQ(CFuseMap::kLockedColour, edit.Map().DrawColour(0)) << "drawn grey";
    edit.setFocus();
    QTest::keyClicks(&edit, design[0] ? "0010" : "1101");
    EXPECT_EQ(design, MapFuses()) << "typing changes no fuse";
  }

  // Program: the project's fuses, secured as saved; the box shows so and cannot be changed.
  SeatBlankChip();
  bool ticked = false, reachable = true;
  auto answer = ModalAnswer::For<TfrmProgramPLD>([&](TfrmProgramPLD& dialog) {
    QCheckBox* encrypt = Named<QCheckBox>(dialog, "ckbParameter1");
    ticked = encrypt->isChecked();
    reachable = encrypt->isEnabled();
    Named<QPushButton>(dialog, "BtnProgram")->click();
    dialog.reject();
  });
  w.MenuItem("menuProgram")->trigger();
  ASSERT_EQ(1, answer->answered());
  EXPECT_TRUE(ticked);
  EXPECT_FALSE(reachable);
  EXPECT_TRUE(ChipHoldsTheMap());
  EXPECT_TRUE(sim::PldSecured(d, rig_.unit().State().socket));

  // With the password the box is ticked and the map editable again.
  ASSERT_TRUE(testing::OpenProjectByCommand(w, file, "pw"));
  EXPECT_FALSE(edit.GetLocked());
  answer = ModalAnswer::For<TfrmProgramPLD>([&](TfrmProgramPLD& dialog) {
    ticked = Named<QCheckBox>(dialog, "ckbParameter1")->isChecked();
    dialog.reject();
  });
  w.MenuItem("menuProgram")->trigger();
  EXPECT_TRUE(ticked);
}

// A GAL project damaged once in each way (its key too: the right password would be wrong for
// ever) is refused with the damaged-data line, and the chip the user had is selected again. A
// project written before the checks opens as it always did.
TEST_F(PldProjectsTest, DamagedGalProjectIsRefused) {
  TfrmMain& w = StartAsChosen("LATTICE", "GAL16V8");
  SetDesign(9);
  ASSERT_NO_FATAL_FAILURE(testing::SaveProjectWithPassword(w, dir_ / "other.opj", "pw"));
  SetDesign(3);
  const Bytes design = MapFuses();
  const fs::path file = dir_ / "gal.opj", fuses = dir_ / "gal_0.oda";
  ASSERT_NO_FATAL_FAILURE(testing::SaveProjectWithPassword(w, file, "pw"));
  auto read = [](const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  auto write = [](const fs::path& f, const std::string& bytes) { std::ofstream(f, std::ios::binary) << bytes; };
  const std::string project = read(file), map = read(fuses);
  auto flipped = [](std::string text, std::size_t at) {
    text[at] = text[at] == '0' ? '1' : '0';
    return text;
  };
  const std::size_t fuse = map.find("L000040 ") + 8;
  const std::size_t hash = project.rfind('$', project.find('\n', project.find("KeyHash="))) + 3;
  struct Case {
    const char* what;
    std::string project, map;
  } cases[] = {
      {"a fuse flipped", project, flipped(map, fuse)},
      {"the fuse file cut in half", project, map.substr(0, map.size() / 2)},
      {"the project file cut before its key section", project.substr(0, project.find("[Secrity]")), map},
      {"another design's fuse file", project, read(dir_ / "other_0.oda")},
      {"a digit of the key changed", flipped(project, hash), map},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write(file, c.project);
    write(fuses, c.map);
    ASSERT_EQ(1, w.SelectChip("ATMEL", "AT24C02"));
    rig_.prompt.asked.clear();
    EXPECT_FALSE(testing::OpenProjectCancellingThePassword(w, file));
    EXPECT_TRUE(Asked(Msg(S_WrongCRC)));
    // The chip the user had comes back: no blank fuse map stands for the project.
    EXPECT_EQ("AT24C02", w.pBasicInfo()->ChipName);
    EXPECT_TRUE(testing::HexView(w).isVisible());
    EXPECT_FALSE(w.State().ProjectState.ProtectMode);
    EXPECT_FALSE(w.MenuItem("menuProjectOption")->isEnabled());
  }

  std::string older = project;
  for (const char* key : {"KeyCRC=", "FuseCRC="}) {
    const std::size_t at = older.find(key);
    ASSERT_NE(std::string::npos, at) << key;
    older.erase(at, older.find('\n', at) - at + 1);
  }
  write(file, older);
  write(fuses, map);
  rig_.prompt.asked.clear();
  ASSERT_TRUE(testing::OpenProjectByCommand(w, file, "pw"));
  EXPECT_FALSE(Asked(Msg(S_WrongCRC)));
  EXPECT_EQ(design, MapFuses());
  EXPECT_FALSE(w.State().ProjectState.ProtectMode);
}

// The PLD chips of the default catalogue.
std::vector<std::pair<std::string, std::string>> CataloguePlds() {
  catalog::CatalogSource source;
  std::string error;
  const char* root = std::getenv("FB_SOURCE_DIR");
  EXPECT_TRUE(root && catalog::LoadCatalogSources(fs::path(root) / "data" / "catalog", source, &error)) << error;
  std::vector<std::pair<std::string, std::string>> out;
  for (const catalog::ChipSource& chip : source.chips)
    if (chip.type == "PLD/GAL") out.emplace_back(chip.maker, chip.name);
  return out;
}

// Every data-file command on every PLD chip of the catalogue: the design the window shows (a GAL's
// fuse map, an EPM3032A's zone 0) is what a save writes and what open and reload bring back; a
// file that cannot hold the design is refused with the reason, and nothing is written or changed.
TEST_F(PldProjectsTest, EveryDataFileCommandSavesAndLoadsTheDesignTheWindowShows) {
  const auto plds = CataloguePlds();
  ASSERT_GE(plds.size(), 5u);
  TfrmMain& w = rig_.Start();
  // Files of the other kinds, which the rule refuses by their names alone.
  for (const char* other : {"other.jed", "other.pof"}) std::ofstream(dir_ / other) << "not read";
  for (const auto& [maker, name] : plds) {
    SCOPED_TRACE(name);
    ASSERT_EQ(1, w.SelectChip(maker, name));
    const bool fuseMap = w.pBasicInfo()->Capabilities.fuseMapData;
    CFuseMap& map = Named<TBinEdit>(w, "BinEdit1")->Map();
    auto design = [&] {
      if (!fuseMap) return ZoneBytes(w, 0);
      Bytes fuses(static_cast<std::size_t>(map.Size()));
      EXPECT_TRUE(map.GetBinData(0, map.Size(), fuses.data()));
      return fuses;
    };
    const Bytes saved = SetDesign(3);
    std::vector<fs::path> written;
    for (const char* ext : {".jed", ".hex", ".bin", ".pof"}) {
      const fs::path file = dir_ / (name + ext);
      rig_.prompt.asked.clear();
      auto answer = ModalAnswer::For<QFileDialog>([&](QFileDialog& d) {
        d.selectFile(QString::fromStdString(file.string()));
        static_cast<QDialog&>(d).accept();
      });
      w.MenuItem("menuSaveFile")->trigger();
      ASSERT_EQ(1, answer->answered());
      const bool takes = fuseMap ? std::string(ext) == ".jed" : std::string(ext) != ".jed";
      EXPECT_EQ(fs::exists(file), takes) << ext;
      if (takes) {
        // The zone beside the design that no file holds (an EPM3032A's security bit) is named.
        std::vector<std::string> said;
        for (const auto& a : rig_.prompt.asked) said.push_back(a.text);
        const std::vector<std::string> notHeld = {
            Txt(T_SaveZonesNotHeld, {ext, ZoneName(w.pBasicInfo()->Zone[3].Name)})};
        EXPECT_EQ(said, fuseMap ? std::vector<std::string>{} : notHeld) << ext;
        written.push_back(file);
      } else {
        EXPECT_TRUE(Asked(Txt(fuseMap ? T_DesignInFuseMap : T_DesignInBuffer))) << ext;
      }
    }
    ASSERT_EQ(written.size(), fuseMap ? 1u : 3u);

    for (const fs::path& file : written) {
      SCOPED_TRACE(file.filename().string());
      SetDesign(11);
      rig_.prompt.asked.clear();
      testing::LoadSeen seen = testing::RunLoadCommand([&] { w.MenuItem("menuOpenFile")->trigger(); }, file, {});
      EXPECT_EQ(seen.answeredLoads, fuseMap ? 0 : 1) << "the buffer's files through the load dialog";
      EXPECT_EQ(design(), saved);
      SetDesign(17);
      w.MenuItem("menuReLoad")->trigger();
      EXPECT_EQ(design(), saved) << "reloaded";
      // A POF file's reader says what the file is; nothing says a load failed or was refused.
      for (const std::string& failed : {Msg(S_CannotLoad), Txt(T_DesignInFuseMap), Txt(T_DesignInBuffer)})
        EXPECT_FALSE(Asked(failed)) << failed;
    }

    // A file of a kind that cannot hold the design is refused before it is read.
    const fs::path refused = dir_ / (fuseMap ? "other.pof" : "other.jed");
    const Bytes before = SetDesign(23);
    rig_.prompt.asked.clear();
    testing::LoadSeen seen = testing::RunLoadCommand([&] { w.MenuItem("menuOpenFile")->trigger(); }, refused, {});
    EXPECT_EQ(seen.answeredLoads, 0);
    EXPECT_TRUE(Asked(Txt(fuseMap ? T_DesignInFuseMap : T_DesignInBuffer)));
    EXPECT_EQ(design(), before);
  }
}

// A GAL's data are its fuse map: the project pane and the properties dialog show no buffer CRC,
// which would be the one of the project opened before.
TEST_F(PldProjectsTest, FuseMapProjectShowsNoOtherProjectsCrc) {
  TfrmMain& w = Start("ATMEL", "AT27C010");
  CZoneBuffer& buffer = testing::HexView(w).Buffer();
  const Bytes eprom(64, 0x3C);
  ASSERT_TRUE(buffer.SetData(0, 0, static_cast<std::uint32_t>(eprom.size()), eprom.data(), true));
  const fs::path epromFile = dir_ / "eprom.opj";
  ASSERT_TRUE(Projects().SaveProject(epromFile.string()));
  ASSERT_EQ(1, w.SelectChip("LATTICE", "GAL16V8"));
  const Bytes fuses(40, 0);
  ASSERT_TRUE(Named<TBinEdit>(w, "BinEdit1")->Map().SetBinData(0, 40, fuses.data(), true));
  const fs::path galFile = dir_ / "gal.opj";
  ASSERT_TRUE(Projects().SaveProject(galFile.string()));

  ASSERT_TRUE(OpenByCommand(epromFile));
  const std::string epromCrc = "CRC: " + BufferCrc();
  std::vector<std::string> pane = ProjectPaneLines();
  ASSERT_NE(std::find(pane.begin(), pane.end(), epromCrc), pane.end());

  ASSERT_TRUE(OpenByCommand(galFile));
  pane = ProjectPaneLines();
  ASSERT_FALSE(pane.empty());
  EXPECT_EQ("gal.opj", pane.front());
  for (const std::string& line : pane) EXPECT_FALSE(line.starts_with("CRC:")) << line;
  std::string shown = "unseen";
  auto answer = ModalAnswer::For<TfrmProjectOption>([&](TfrmProjectOption& d) {
    shown = Named<QLineEdit>(d, "edBuffCRC")->text().toStdString();
    d.reject();
  });
  w.findChild<QAction*>("menuProjectOption")->trigger();
  EXPECT_EQ(1, answer->answered());
  EXPECT_EQ("", shown);
  for (const std::string& line : ProjectPaneLines()) EXPECT_FALSE(line.starts_with("CRC:")) << line;
}

// "Encrypt chip" ticked alone, on every PLD of the catalogue with a design opened from a file the
// window saved: the chip comes out secured and the run says "Encrypt OK.". An EPM3032A keeps its
// security setting in its design (its Lock Bits, which no file holds): a design that does not ask
// for security is refused with the reason, with the code box ticked too, and the chip is left as
// it was; once the Lock Bits ask for it, the chip is secured.
TEST_F(PldProjectsTest, EncryptChipAloneSecuresTheChipOrSaysWhyNot) {
  const auto plds = CataloguePlds();
  ASSERT_GE(plds.size(), 5u);
  TfrmMain& w = rig_.Start();
  const std::string encryptOk = CategoryLine(kCategoryStatus, Msg(S_EncryptOK));
  const std::string refused = CategoryLine(kCategoryError, " " + Txt(T_PldSecurityNotAsked));
  auto has = [](const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  for (const auto& [maker, name] : plds) {
    SCOPED_TRACE(name);
    ASSERT_EQ(1, w.SelectChip(maker, name));
    const bool fuseMap = w.pBasicInfo()->Capabilities.fuseMapData;
    SetDesign(1);
    const fs::path file = dir_ / (name + (fuseMap ? ".jed" : ".pof"));
    SaveByCommand(file);
    ASSERT_EQ(1, w.SelectChip(maker, name));
    ASSERT_TRUE(testing::RunLoadCommand([&] { w.MenuItem("menuOpenFile")->trigger(); }, file, {}).answeredFiles);

    SeatBlankChip();
    const sim::Descriptor d = Descriptor();
    const sim::SocketState blank = rig_.unit().State().socket;
    ASSERT_FALSE(sim::PldSecured(d, blank));
    Press press = PressProgram(false, true);
    if (fuseMap) {
      EXPECT_TRUE(sim::PldSecured(d, rig_.unit().State().socket));
      EXPECT_EQ("1", press.counter);
      EXPECT_TRUE(has(press.lines, encryptOk)) << ::testing::PrintToString(press.lines);
      continue;
    }
    ASSERT_EQ(0xFF, ZoneBytes(w, 3).at(0)) << "a loaded design leaves the Lock Bits as they were";
    for (bool code : {false, true}) {
      SCOPED_TRACE(code);
      press = PressProgram(code, true);
      EXPECT_EQ("0", press.counter);
      EXPECT_TRUE(has(press.lines, refused)) << ::testing::PrintToString(press.lines);
      EXPECT_FALSE(has(press.lines, encryptOk));
      EXPECT_TRUE(rig_.unit().State().socket == blank) << "nothing written";
    }
    const std::uint8_t asks = kPldSecuritySet;
    ASSERT_TRUE(testing::HexView(w).Buffer().SetData(3, 0, 1, &asks, true));
    press = PressProgram(false, true);
    EXPECT_EQ("1", press.counter);
    EXPECT_TRUE(has(press.lines, encryptOk)) << ::testing::PrintToString(press.lines);
    EXPECT_TRUE(sim::PldSecured(d, rig_.unit().State().socket));
    EXPECT_EQ(Zone0Of(blank), Zone0Of(rig_.unit().State().socket)) << "the rows were not ticked";
  }
}

// A POF file the window saved for an EPM3032A opens with its report and no word of data beyond
// the chip: the report measures what the POF reader took for the zones, not the file with its
// headers. A buffer start that leaves the file's data no room still warns.
TEST_F(PldProjectsTest, APofFileSavedHereOpensWithoutAnOverflowWarning) {
  TfrmMain& w = Start("ALTERA", "EPM3032A");
  const Bytes design = Design(5);
  SetBuffer(design, kSecurityByte);
  const fs::path file = dir_ / "design.pof";
  SaveByCommand(file);
  ASSERT_GT(fs::file_size(file), kEpmDesignSize) << "the file has headers";
  struct Row {
    const char* buff;
    bool warned;
  } rows[] = {{"0", false}, {"100", true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.buff);
    SetBuffer(Design(9), kSecurityByte);
    rig_.prompt.asked.clear();
    testing::LoadSettings s;
    s.report = true;
    s.buff = r.buff;
    s.file = "0";
    ASSERT_TRUE(testing::RunLoadCommand([&] { w.MenuItem("menuOpenFile")->trigger(); }, file, s).loaded);
    if (!r.warned) {
      EXPECT_EQ(design, ZoneBytes(w, 0));
    }
    std::string report;
    for (const auto& a : rig_.prompt.asked)
      if (a.text.find(Msg(S_LoadEnd)) != std::string::npos) report = a.text;
    ASSERT_FALSE(report.empty());
    EXPECT_NE(std::string::npos, report.find(Msg(S_LoadEnd) + "000008A0")) << report;
    EXPECT_EQ(r.warned, report.find(Msg(S_OverflowWarning)) != std::string::npos) << report;
  }
}

}  // namespace
}  // namespace fb
