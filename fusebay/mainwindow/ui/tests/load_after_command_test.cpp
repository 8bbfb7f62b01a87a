// Loads as a user makes them, one command after another on the simulated programmer: a file opened
// after Program into the read-only buffer Program leaves, the A25L016's OTP lock taken by the bytes
// a load stored from its file, a zone saved and opened again with its own buttons, and files made
// for another chip of the family (a larger LPC900's HEX, another GAL's JEDEC file) said so.

#include <QAction>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/testing/test_folder.h"
#include "fusebay/buffer/ui/bin_edit.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/feedback.h"
#include "fusebay/mainwindow/ui/features/buffer_editing.h"
#include "fusebay/mainwindow/ui/features/data_loading.h"
#include "fusebay/mainwindow/ui/features/project_files.h"
#include "fusebay/mainwindow/ui/fm_hispeed.h"
#include "fusebay/mainwindow/ui/tests/family_catalog.h"
#include "fusebay/mainwindow/ui/tests/load_rig.h"
#include "fusebay/operations/ui/tests/program_dialog_rig.h"
#include "fusebay/projects/project_file.h"

namespace fb {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::LoadSettings;
using testing::ModalAnswer;
using testing::ProgramRig;
using testing::RandomBytes;
using testing::RunLoadCommand;
using testing::ZoneBytes;

using Runs = std::vector<std::pair<std::uint32_t, Bytes>>;

// Intel HEX of runs of bytes at 32-bit addresses, 16 bytes a record, with the extended linear
// address records they need, then the end record.
std::string HexOf(const Runs& runs) {
  std::string text;
  char line[64];
  std::uint32_t upper = 0;
  auto record = [&](std::uint32_t type, std::uint32_t offset, const std::uint8_t* bytes, std::size_t n) {
    unsigned sum = static_cast<unsigned>(n) + (offset >> 8) + (offset & 0xFF) + type;
    std::snprintf(line, sizeof line, ":%02X%04X%02X", static_cast<unsigned>(n), offset, type);
    text += line;
    for (std::size_t i = 0; i < n; ++i) {
      std::snprintf(line, sizeof line, "%02X", bytes[i]);
      text += line;
      sum += bytes[i];
    }
    std::snprintf(line, sizeof line, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    text += line;
  };
  for (const auto& [address, bytes] : runs) {
    for (std::size_t at = 0; at < bytes.size();) {
      const auto a = static_cast<std::uint32_t>(address + at);
      if ((a >> 16) != upper) {
        upper = a >> 16;
        const std::uint8_t base[2] = {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)};
        record(4, 0, base, 2);
      }
      // A record never crosses a 64 KiB boundary.
      const std::size_t n = std::min<std::size_t>({16, bytes.size() - at, 0x10000 - (a & 0xFFFF)});
      record(0, a & 0xFFFF, bytes.data() + at, n);
      at += n;
    }
  }
  return text + ":00000001FF\n";
}

fs::path Write(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

// Where the A25L016 keeps its OTP sector in a file, and the sector's bytes in these tests: the
// last one carries the lock in bit 0 (clear: a locked chip's image).
constexpr std::uint32_t kOtpSector = 0x200000;
Bytes Sector(bool locked) {
  Bytes sector(64);
  for (std::size_t i = 0; i < sector.size(); ++i) sector[i] = static_cast<std::uint8_t>(0x40 + 2 * i);
  sector.back() = locked ? 0xBE : 0xBF;
  return sector;
}

class LoadAfterCommandTest : public ::testing::Test {
 protected:
  TfrmMain& w() { return r_.main(); }
  // Selects a chip as the user does, an adapter notice read if one comes.
  int Select(const std::string& maker, const std::string& chip) {
    auto notice = ModalAnswer::For<TfmHispeed>([](TfmHispeed& d) { testing::Named<QPushButton>(d, "Button1")->click(); });
    return w().SelectChip(maker, chip);
  }
  // The texts of the boxes shown since the last call.
  std::vector<std::string> Told() {
    std::vector<std::string> texts;
    for (const auto& a : r_.rig.prompt.asked) texts.push_back(a.text);
    r_.rig.prompt.asked.clear();
    return texts;
  }
  static bool Holds(const std::vector<std::string>& texts, const std::string& part) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
  }
  // The open command, its file dialog answered with file and the load dialog with s.
  bool Open(const fs::path& file, const LoadSettings& s) {
    return RunLoadCommand([this] { w().Loading().OpenDataFile(); }, file, s).loaded;
  }
  // Zone z's own open button.
  bool OpenZone(int z, const fs::path& file, const LoadSettings& s) {
    return RunLoadCommand([this, z] { w().Editing().ZoneButton(z, 1); }, file, s).loaded;
  }
  // A save command (the window's, a zone's button) with its file dialog answered.
  static void SaveWith(const std::function<void()>& command, const fs::path& file) {
    ASSERT_TRUE(testing::ChooseFileWhile(command, file));
    ASSERT_TRUE(fs::exists(file));
  }
  // Program through the window's program command with its dialog's defaults; true when it passed.
  bool Program() {
    bool passed = false;
    const bool shown = r_.WithProgramDialog([&](TfrmProgram& d) {
      const testing::ProgramControls ui(d);
      ui.BtnProgram->click();
      passed = testing::LastLine(d).starts_with(CategoryLine(kCategorySuccess, Msg(S_Time)));
      EXPECT_TRUE(passed) << testing::LastLine(d);
      ui.BtnCancel->click();
    });
    return shown && passed;
  }
  // Bit 0 of the A25L016's second status byte, in the buffer and in the chip: 0 locks the sector.
  int BufferLock() { return ZoneBytes(w(), 3).at(1) & 1; }
  int ChipLock() { return r_.SocketZone(3, 2).at(1) & 1; }

  ProgramRig r_;
  fs::path dir_ = testing::FreshTestFolder("load-after-command");
};

// Program leaves the buffer read-only; the next file opened still takes its OTP lock, in either
// order, with the report or without it, and the report says what became of the lock. The next
// chip programmed gets the lock the buffer and the report gave.
TEST_F(LoadAfterCommandTest, A25l016LockFollowsAFileOpenedAfterProgram) {
  r_.Start("AMIC", "A25L016", 8);
  const Bytes code = RandomBytes(32, 1);
  const fs::path locked = Write(dir_ / "locked.hex", HexOf({{0, code}, {kOtpSector, Sector(true)}}));
  const fs::path open = Write(dir_ / "open.hex", HexOf({{0, code}, {kOtpSector, Sector(false)}}));
  struct Row {
    bool firstLocked;
    bool report;
  } rows[] = {{true, true}, {false, true}, {true, false}, {false, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.firstLocked ? "locked, then open" : "open, then locked") +
                 (row.report ? ", report shown" : ", no report"));
    ASSERT_EQ(1, w().SelectChip("AMIC", "A25L016"));
    r_.InsertBlankChip();
    LoadSettings s;  // the dialog as a chip selection leaves it, the report as the row says
    s.clear = 1;
    s.report = row.report;
    Told();
    ASSERT_TRUE(Open(row.firstLocked ? locked : open, s));
    EXPECT_EQ(row.firstLocked ? 0 : 1, BufferLock());
    EXPECT_EQ(row.firstLocked, Holds(Told(), Txt(T_OtpLockFromFile)));
    ASSERT_TRUE(Program());
    EXPECT_EQ(row.firstLocked ? 0 : 1, ChipLock());
    ASSERT_TRUE(testing::HexView(w()).GetReadOnly()) << "as Program leaves it";

    // The other file, into the buffer as Program left it.
    const bool secondLocked = !row.firstLocked;
    ASSERT_TRUE(Open(secondLocked ? locked : open, s));
    EXPECT_EQ((Bytes{code.begin(), code.end()}), testing::Slice(w(), 0, 0, code.size()));
    EXPECT_EQ(secondLocked ? 0 : 1, BufferLock());
    const std::vector<std::string> told = Told();
    const std::string lockLine = Txt(secondLocked ? T_OtpLockFromFile : T_OtpUnlockFromFile);
    if (row.report) {
      ASSERT_EQ(1u, told.size());
      EXPECT_NE(std::string::npos, told[0].find(lockLine)) << told[0];
    } else {
      EXPECT_EQ(std::vector<std::string>{lockLine}, told);
    }
    // The next chip gets what the user was told.
    r_.InsertBlankChip();
    ASSERT_TRUE(Program());
    EXPECT_EQ(secondLocked ? 0 : 1, ChipLock());
  }
}

// The other chip rules a load applies hold after Program as well: a PIC16F628A's configuration
// word comes out of a file opened then as out of one opened into an editable buffer (masked by
// the configuration's defaults, the bits the chip lacks set), and the next chip gets that word.
TEST_F(LoadAfterCommandTest, ConfigurationRulesHoldForAFileOpenedAfterProgram) {
  r_.Start("MICROCHIP", "PIC16F628A", 18);
  const fs::path first = Write(dir_ / "first.hex", HexOf({{0, RandomBytes(64, 3)}, {0x400E, {0xFF, 0x3F}}}));
  const fs::path second = Write(dir_ / "second.hex", HexOf({{0, RandomBytes(64, 4)}, {0x400E, {0x00, 0x00}}}));
  LoadSettings s;
  s.clear = 1;
  s.report = true;
  ASSERT_TRUE(Open(second, s));
  const Bytes expected = ZoneBytes(w(), 3);

  ASSERT_EQ(1, w().SelectChip("MICROCHIP", "PIC16F628A"));
  ASSERT_TRUE(Open(first, s));
  ASSERT_NE(expected, ZoneBytes(w(), 3));
  ASSERT_TRUE(Program());
  ASSERT_TRUE(testing::HexView(w()).GetReadOnly()) << "as Program leaves it";
  ASSERT_TRUE(Open(second, s));
  EXPECT_EQ(expected, ZoneBytes(w(), 3));
  r_.InsertBlankChip();
  ASSERT_TRUE(Program());
  EXPECT_EQ(expected, r_.SocketZone(3, expected.size()));
}

// The lock goes by the bytes the reader stored from the file, whether the report is shown or not:
// a locked chip's OTP sector saved alone (zone 1's own save button, or a HEX of the sector) opens
// locked by the open command and by zone 1's button; a firmware HEX of 1 MiB (2.9 MB of text, more
// than the lock byte's address) opened over the buffer it keeps never touches the lock.
TEST_F(LoadAfterCommandTest, A25l016LockGoesByTheBytesALoadStored) {
  r_.Start("AMIC", "A25L016", 8);
  CZoneBuffer& buffer = testing::HexView(w()).Buffer();
  // Zone 1 saved with its own buttons from a locked chip's buffer.
  const Bytes sector = Sector(true);
  const std::uint8_t lockedStatus = 0xFE, openStatus = 0xFF;
  ASSERT_TRUE(buffer.SetData(1, 0, 64, sector.data(), true));
  ASSERT_TRUE(buffer.SetData(3, 1, 1, &lockedStatus, true));
  const fs::path zoneHex = dir_ / "otp.hex", zoneBin = dir_ / "otp.bin";
  ASSERT_NO_FATAL_FAILURE(SaveWith([&] { w().Editing().ZoneButton(1, 0); }, zoneHex));
  ASSERT_NO_FATAL_FAILURE(SaveWith([&] { w().Editing().ZoneButton(1, 0); }, zoneBin));
  const fs::path sectorHex = Write(dir_ / "sector.hex", HexOf({{kOtpSector, sector}}));
  const fs::path firmware = Write(dir_ / "firmware.hex", HexOf({{0, RandomBytes(0x100000, 2)}}));
  ASSERT_GT(fs::file_size(firmware), 0x20003Fu);

  enum class Command { Open, ZoneButton };
  struct Row {
    const char* what;
    fs::path file;
    Command command;
    int clear;
    bool report;
    bool locked;  // the lock after the load
  } rows[] = {
      {"zone 1's HEX, open command", zoneHex, Command::Open, 1, false, true},
      {"zone 1's HEX, open command, report", zoneHex, Command::Open, 1, true, true},
      {"zone 1's HEX, its button", zoneHex, Command::ZoneButton, 1, false, true},
      {"zone 1's binary file, its button", zoneBin, Command::ZoneButton, 1, false, true},
      {"the sector's HEX, open command", sectorHex, Command::Open, 1, false, true},
      {"firmware, keeping the buffer", firmware, Command::Open, 0, false, false},
      {"firmware, keeping the buffer, report", firmware, Command::Open, 0, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_EQ(1, w().SelectChip("AMIC", "A25L016"));
    // An unlocked status byte beside a sector whose last byte has bit 0 clear (typed so, or left by
    // another file): only a file's own byte may move the lock.
    ASSERT_TRUE(buffer.SetData(1, 0, 64, sector.data(), true));
    ASSERT_TRUE(buffer.SetData(3, 1, 1, &openStatus, true));
    LoadSettings s;
    s.clear = r.clear;
    s.report = r.report;
    Told();
    const bool loaded = r.command == Command::Open ? Open(r.file, s) : OpenZone(1, r.file, s);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(r.locked ? 0 : 1, BufferLock());
    const std::vector<std::string> told = Told();
    EXPECT_EQ(r.locked, Holds(told, Txt(T_OtpLockFromFile))) << ::testing::PrintToString(told);
    if (!r.report && !r.locked) {
      EXPECT_TRUE(told.empty()) << ::testing::PrintToString(told);
    }
  }
}

// Every zone of every chip of the catalogue whose data the buffer holds, saved with its own save
// button as a binary file and opened with its own open button as the dialog comes up: back whole,
// and the report says nothing of data beyond the chip. Zones over 4 MiB (zone 0 of the large
// flashes, at address 0 and without padding) are left out: seconds of file each.
TEST_F(LoadAfterCommandTest, AZoneSavedWithItsButtonsComesBackWithoutAWarning) {
  TfrmMain& main = r_.rig.Start();
  int zonesTried = 0;
  for (const auto& [maker, chip] : testing::DefaultCatalogueChips()) {
    SCOPED_TRACE(chip);
    ASSERT_EQ(1, Select(maker, chip));
    const CBasicInfo& info = *main.pBasicInfo();
    if (info.Capabilities.fuseMapData) continue;
    CZoneBuffer& buffer = testing::HexView(main).Buffer();
    for (int z = 0; z < kZoneCount; ++z) {
      const TZoneOption option = buffer.GetZoneOption(z);
      if (!option.ZoneEnable || !info.Zone[static_cast<std::size_t>(z)].Present || option.Size > (4u << 20)) continue;
      SCOPED_TRACE(z);
      Bytes bytes = RandomBytes(option.Size, static_cast<unsigned>(z) + 3);
      // The OTP sector's last byte goes into a file with the status byte's lock (open here).
      if (info.Rules.Has(ChipRule::OtpSector) && z == 1) bytes.back() |= 1;
      if (info.Rules.Has(ChipRule::OtpSector) && z == 3) bytes[1] |= 1;
      ASSERT_TRUE(buffer.SetData(z, 0, option.Size, bytes.data(), true));
      const Bytes held = ZoneBytes(main, z);  // as the zone keeps them (a word zone's masks)
      const fs::path file = dir_ / (testing::ChipTestName(chip) + "_" + std::to_string(z) + ".bin");
      ASSERT_NO_FATAL_FAILURE(SaveWith([&] { main.Editing().ZoneButton(z, 0); }, file));
      main.MenuItem("menuClearBuff")->trigger();
      LoadSettings s;  // the fields as shown, the report box ticked as it comes up
      s.clear = 1;
      s.report = true;
      Told();
      ASSERT_TRUE(OpenZone(z, file, s));
      const std::vector<std::string> told = Told();
      ASSERT_EQ(1u, told.size());
      EXPECT_EQ(std::string::npos, told[0].find(Msg(S_OverflowWarning))) << told[0];
      // A MICROCHIP MCU's configuration zone comes back through its configuration defaults.
      const bool masked = z == 3 && info.Rules.maker == ChipMaker::Microchip && info.Rules.Mcu();
      if (!masked) {
        EXPECT_EQ(held, ZoneBytes(main, z));
      }
      ++zonesTried;
    }
  }
  EXPECT_GT(zonesTried, 40);
}

// A larger LPC900's HEX opened for a smaller one: the code the chip cannot hold is said, beside
// the configuration record it takes; the chip's own file says only the latter. Every LPC900 of
// the catalogue, with the file P89LPC954 saves.
TEST_F(LoadAfterCommandTest, ALargerLpc900sFileIsSaidToHoldMoreThanTheChip) {
  TfrmMain& main = r_.rig.Start();
  ASSERT_EQ(1, main.SelectChip("NXP", "P89LPC954"));
  CZoneBuffer& buffer = testing::HexView(main).Buffer();
  const Bytes code = RandomBytes(buffer.GetZoneOption(0).Size, 5);
  ASSERT_TRUE(buffer.SetData(0, 0, static_cast<std::uint32_t>(code.size()), code.data(), true));
  const Bytes config = {0x63, 0xFC, 0x1E, 0x00, 0x01, 0x02};
  ASSERT_TRUE(buffer.SetData(3, 0, static_cast<std::uint32_t>(config.size()), config.data(), true));
  const fs::path larger = dir_ / "lpc954.hex";
  ASSERT_NO_FATAL_FAILURE(SaveWith([&] { main.MenuItem("menuSaveFile")->trigger(); }, larger));

  int chips = 0;
  for (const auto& [maker, chip] : testing::DefaultCatalogueChips()) {
    ASSERT_EQ(1, Select(maker, chip));
    const CBasicInfo& info = *main.pBasicInfo();
    if (info.Rules.family != ChipFamily::Lpc900) continue;
    SCOPED_TRACE(chip);
    ++chips;
    // The chip's own file: its code and ISP zones whole, and the configuration record.
    const std::uint32_t end = static_cast<std::uint32_t>(info.Zone[1].Base + info.Zone[1].Size);
    const fs::path own = Write(dir_ / (chip + ".hex"), HexOf({{0, RandomBytes(end, 6)}, {0xFFF0, config}}));
    const bool smaller = info.Zone[0].Size < 0x3E00;
    struct File {
      fs::path path;
      bool beyond;
    } files[] = {{own, false}, {larger, smaller}};
    for (const File& f : files) {
      SCOPED_TRACE(f.path.filename().string());
      LoadSettings s;
      s.clear = 1;
      s.report = true;
      Told();
      ASSERT_TRUE(Open(f.path, s));
      EXPECT_EQ(config, testing::Slice(main, 3, 0, config.size()));
      const std::vector<std::string> told = Told();
      ASSERT_EQ(1u, told.size());
      EXPECT_EQ(f.beyond, told[0].find(Msg(S_OverflowWarning)) != std::string::npos) << told[0];
      EXPECT_NE(std::string::npos, told[0].find(Txt(T_Lpc900ConfigLoaded))) << told[0];
    }
  }
  EXPECT_GE(chips, 8);
}

// A JEDEC file made for another count of fuses than the chip's (its QF field) is said so by
// every command that loads one: the open command, the reload, and a project's design. Every GAL of
// the catalogue with each one's saved file.
TEST_F(LoadAfterCommandTest, AJedecFileForAnotherCountOfFusesIsSaidSo) {
  TfrmMain& main = r_.rig.Start();
  struct Gal {
    std::string maker, chip;
    std::uint64_t fuses = 0;
    fs::path file;
  };
  std::vector<Gal> gals;
  for (const auto& [maker, chip] : testing::DefaultCatalogueChips()) {
    ASSERT_EQ(1, Select(maker, chip));
    const CBasicInfo& info = *main.pBasicInfo();
    if (!info.Capabilities.fuseMapData) continue;
    Gal gal{maker, chip, static_cast<std::uint64_t>(info.Zone[0].Size + info.Zone[1].Size), dir_ / (chip + ".jed")};
    ASSERT_NO_FATAL_FAILURE(SaveWith([&] { main.MenuItem("menuSaveFile")->trigger(); }, gal.file));
    gals.push_back(gal);
  }
  ASSERT_GE(gals.size(), 3u);
  auto warning = [](std::uint64_t file, std::uint64_t chip) {
    return Txt(T_JedecFuseCountDiffers, {std::to_string(file), std::to_string(chip)});
  };
  for (const Gal& chip : gals) {
    for (const Gal& file : gals) {
      SCOPED_TRACE(file.chip + " file for " + chip.chip);
      ASSERT_EQ(1, main.SelectChip(chip.maker, chip.chip));
      const bool differs = file.fuses != chip.fuses;
      Told();
      RunLoadCommand([&] { main.Loading().OpenDataFile(); }, file.file, LoadSettings{});
      std::vector<std::string> told = Told();
      EXPECT_EQ(differs, Holds(told, warning(file.fuses, chip.fuses))) << ::testing::PrintToString(told);
      main.MenuItem("menuReLoad")->trigger();
      told = Told();
      EXPECT_EQ(differs, Holds(told, warning(file.fuses, chip.fuses))) << ::testing::PrintToString(told);
    }
  }
  // A project whose design file is a smaller GAL's, which the larger map takes without a fault.
  auto fewer = [](const Gal& a, const Gal& b) { return a.fuses < b.fuses; };
  const Gal& chip = *std::max_element(gals.begin(), gals.end(), fewer);
  const Gal& other = *std::min_element(gals.begin(), gals.end(), fewer);
  ASSERT_LT(other.fuses, chip.fuses);
  ASSERT_EQ(1, main.SelectChip(chip.maker, chip.chip));
  const fs::path project = dir_ / "gal.opj";
  ASSERT_TRUE(main.Projects().SaveProject(project.string()));
  fs::copy_file(other.file, ProjectZoneFile(project, 0), fs::copy_options::overwrite_existing);
  ASSERT_EQ(1, main.SelectChip(other.maker, other.chip));  // the project selects its own chip
  Told();
  main.Projects().ChooseOpenPath = [project] { return std::optional<std::string>(project.string()); };
  main.MenuItem("menuOpenProject")->trigger();
  EXPECT_TRUE(Holds(Told(), warning(other.fuses, chip.fuses)));
}

}  // namespace
}  // namespace fb
