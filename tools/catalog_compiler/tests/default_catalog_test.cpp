// The default catalogue as the build lays it out in the program folder: it matches its sources
// byte for byte, and every chip of every model reads back into the record it was written from.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>
#include <set>

#include "base/paths.h"
#include "base/testing/test_folder.h"
#include "fusebay/common/testing/fakes.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/chip_capabilities.h"
#include "fusebay/link/catalog_reader.h"
#include "fusebay/link/protocol_choice.h"
#include "platform/setform/cfg_form_file.h"
#include "platform/setform/config_text.h"
#include "platform/setform/item_text.h"
#include "sim/chip/chip_core.h"
#include "sim/core/simulator.h"
#include "tools/catalog_compiler/catalog_source.h"

namespace fb::catalog {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int Number(const std::string& s) { return static_cast<int>(std::stoll(s)); }

class DefaultCatalog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* sourceDir = std::getenv("FB_SOURCE_DIR");
    ASSERT_NE(sourceDir, nullptr);
    std::string error;
    source_ = new CatalogSource;
    ASSERT_TRUE(LoadCatalogSources(fs::path(sourceDir) / "data" / "catalog", *source_, &error)) << error;
  }
  static void TearDownTestSuite() {
    delete source_;
    source_ = nullptr;
  }

  void UseModel(std::string_view model) {
    app.state.Folders.LibFolder = "Lib\\" + std::string(model) + "\\";
    app.state.Folders.BinFolder = "Bin\\" + std::string(*AlgorithmFolderOf(model)) + "\\";
  }

  const AlgorithmSource& Algorithm(const ChipSource& chip) {
    for (const auto& a : source_->algorithms)
      if (a.fileName == *RecordValue(chip, 131)) return a;
    throw std::runtime_error("no algorithm");
  }

  // Each record pair against the field it fills.
  void ExpectRecord(const ChipSource& chip, const CBasicInfo& info) {
    std::map<int, std::string> last;
    for (const auto& p : CompleteRecord(chip)) last[p.tag] = p.value;
    const std::map<int, const std::string*> texts{
        {17, &info.Family},       {18, &info.ChipType},     {19, &info.Maker},       {20, &info.IdText},
        {21, &info.SpecialKey},   {22, &info.ConfigFile},   {23, &info.DefaultFile}, {104, &info.SpecialKey2},
        {105, &info.NoVerifyText}, {112, &info.DefaultFileZone}, {113, &info.EraseParamText},
        {131, &info.AlgorithmFile}, {132, &info.Adapter}};
    const std::map<int, const int*> numbers{
        {98, &info.ReadBlockSizeRaw}, {99, &info.WriteBlockSizeRaw}, {100, &info.AddressWidth}};
    const std::map<int, const bool*> flags{{96, &info.NoRetry},        {103, &info.RecommendVerify},
                                           {106, &info.NoInnerFlashTarget}, {107, &info.NoCardTarget}};
    for (const auto& [tag, value] : last) {
      SCOPED_TRACE("tag " + std::to_string(tag));
      if (texts.count(tag)) { EXPECT_EQ(*texts.at(tag), value); }
      if (numbers.count(tag)) { EXPECT_EQ(*numbers.at(tag), Number(value)); }
      if (flags.count(tag)) { EXPECT_EQ(*flags.at(tag), Number(value) >= 1); }
      if (tag == 162) { EXPECT_EQ(info.ChipParamKey, value.substr(value.size() > 3 ? value.size() - 3 : 0)); }
      if (tag < 32 || tag >= 96 || (tag - 32) % 16 >= 8) continue;
      const tgZoneInfo& z = info.Zone[static_cast<std::size_t>((tag - 32) / 16)];
      bool windowed = app.state.ChipOptions.NandWindowed && tag < 64;
      switch ((tag - 32) % 16) {
        case 0: EXPECT_EQ(z.Name, value); break;
        case 1: EXPECT_EQ(z.WordMode, Number(value) >= 1); break;
        case 2: EXPECT_EQ(z.WordCount, Number(value) >= 1); break;
        case 3: EXPECT_EQ(z.InitMaskValue, Number(value)); break;
        case 4: EXPECT_EQ(z.InitBits, Number(value)); break;
        case 5: if (!windowed) { EXPECT_EQ(z.Begin, Number(value)); } break;
        case 6: if (!windowed) { EXPECT_EQ(z.End, Number(value)); } break;
        default: EXPECT_EQ(z.Option, value); break;
      }
    }
  }

  void ExpectHeader(const AlgorithmSource& algorithm, const CBasicInfo& info) {
    std::array<int, 4> pins{};
    for (const auto& [tag, value, raw] : CompleteHeader(algorithm)) {
      SCOPED_TRACE("header tag " + std::to_string(tag));
      if (tag == kTagProgram1Opcode) { EXPECT_EQ(info.Opcode[kOpProgram1], Number(value)); }
      else if (tag >= 32 && tag <= 48 && tag != 37) { EXPECT_EQ(info.Opcode[static_cast<std::size_t>(tag - 32)], Number(value)); }
      if (tag >= 64 && tag <= 80) {
        int ms = ScaleTimeout(Number(value));
        EXPECT_EQ(info.Timeout[static_cast<std::size_t>(tag - 64)], ms ? ms : tag == 75 ? 60000 : 2000);
      }
      if (tag == 16) { EXPECT_EQ(info.PinCount, Number(value)); }
      if (tag == 0) { EXPECT_EQ(info.HeaderTag0Text, value); }
      const std::map<int, int> lists{{96, kPowerPinsKind1}, {97, kPowerPinsSupply}, {101, kPowerPinsBcd}, {98, kPowerPinsGround}};
      if (lists.count(tag)) {
        int list = lists.at(tag);
        EXPECT_EQ(info.PowerPins[static_cast<std::size_t>(list)][static_cast<std::size_t>(pins[static_cast<std::size_t>(list)]++)], Number(value));
      }
    }
    for (int list = 0; list < 4; ++list) EXPECT_EQ(info.PowerPinCounts[static_cast<std::size_t>(list)], pins[static_cast<std::size_t>(list)]);
  }

  static CatalogSource* source_;
  testing::FakeApp app;
};
CatalogSource* DefaultCatalog::source_ = nullptr;

TEST_F(DefaultCatalog, InstalledFilesMatchTheirSources) {
  for (std::string_view model : kModels) {
    CatalogFiles files;
    std::string error;
    ASSERT_TRUE(BuildModelCatalog(*source_, model, files, &error)) << error;
    fs::path lib = ProgramFolder() / "Lib" / std::string(model);
    EXPECT_EQ(ReadAll(lib / "index.dvx"), files.index) << model;
    EXPECT_EQ(ReadAll(lib / "data.dvf"), files.data) << model;
  }
  for (const AlgorithmSource& algorithm : source_->algorithms) {
    std::string file, error;
    ASSERT_TRUE(BuildAlgorithm(algorithm, file, &error)) << error;
    for (const std::string& folder : algorithm.folders)
      EXPECT_EQ(ReadAll(ProgramFolder() / "Bin" / folder / algorithm.fileName), file) << algorithm.fileName;
  }
}

TEST_F(DefaultCatalog, EveryChipRoundTripsThroughTheReader) {
  CBasicInfo info(app.ctx);
  int loaded = 0;
  for (std::string_view model : kModels) {
    UseModel(model);
    for (const ChipSource& chip : source_->chips) {
      if (std::find(chip.models.begin(), chip.models.end(), model) == chip.models.end()) continue;
      SCOPED_TRACE(std::string(model) + " " + chip.maker + " " + chip.name);
      ASSERT_TRUE(info.LoadChip(chip.name, chip.maker)) << std::hex << CatalogError;
      EXPECT_EQ(info.ChipName, chip.name);
      ExpectRecord(chip, info);
      const AlgorithmSource& algorithm = Algorithm(chip);
      ExpectHeader(algorithm, info);

      // The code block is the behaviour descriptor, with the header's opcodes in it.
      auto path = ProgramPath(app.state.Folders.BinFolder + info.AlgorithmFile);
      ASSERT_TRUE(path);
      std::string file = ReadAll(*path);
      std::string_view code, params;
      ASSERT_EQ(ReadAlgorithmBlocks(file, code, params), 0);
      sim::Descriptor carried, expected;
      std::string error;
      ASSERT_TRUE(sim::ParseDescriptor(code, carried, &error)) << error;
      ASSERT_TRUE(MergedDescriptor(algorithm, expected, &error)) << error;
      EXPECT_EQ(carried, expected);
      EXPECT_EQ(params, algorithm.params);
      for (int i = 0; i < kOpSpare16; ++i) {
        int op = info.Opcode[static_cast<std::size_t>(i)];
        if (op > 0) { EXPECT_NE(carried.FindOpcode(static_cast<std::uint8_t>(op)), nullptr) << i; }
      }
      ++loaded;
    }
  }
  EXPECT_GE(loaded, 13 * 3);
}

// The families later tests rely on are all there, with the traits that make them what they are.
TEST_F(DefaultCatalog, CoversTheChipFamiliesTestsNeed) {
  CBasicInfo info(app.ctx);
  UseModel("B3K");
  std::set<std::string> found;
  for (const ChipSource& chip : source_->chips) {
    if (std::find(chip.models.begin(), chip.models.end(), "B3K") == chip.models.end()) continue;
    app.host.speedNotices.clear();
    ASSERT_TRUE(info.LoadChip(chip.name, chip.maker)) << chip.name;
    bool oldProtocol = ProtocolOf(info.Opcode[kOpPowerOn]) == WireProtocol::Old;
    if (info.ChipType == "EPROM" && oldProtocol && info.CanReadId) found.insert("old EPROM");
    if (info.ChipType == "SEEPROM" && oldProtocol) found.insert("old serial EEPROM");
    if (info.ChipType == "FLASH Memory" && !oldProtocol && info.CanErase) found.insert("new flash");
    if (info.ChipType == "MCU" && info.Zone[0].WordMode && info.Zone[0].InitBits < 16 && info.Zone[3].Present)
      found.insert("word MCU with configuration");
    if (app.state.ChipOptions.NANDFLASH && app.state.ChipOptions.NandRealEnd >= 0x1000000) found.insert("NAND");
    if (!app.state.ChipOptions.AdapterName.empty()) found.insert("adapter");
    if (info.SpecialKey == "HCS301" && !info.Zone[0].Present && info.Zone[3].Size == 24) found.insert("HCS301");
    if (info.SpecialKey == "DS2460") found.insert("DS2460");
    if (info.SpecialKey == "DS28E01_MAC") found.insert("DS28E01");
    if (info.ChipType == "SRAM" && info.Opcode[kOpExtraA] && info.Opcode[kOpExtraB]) found.insert("SRAM");
    if (info.ChipType == "TTL/CMOS" && info.AlgorithmFile == "TTLtest_3X_b3k.bl") found.insert("logic");
    if (info.SendChipParams) found.insert("chip parameters");
  }
  EXPECT_EQ(found, (std::set<std::string>{"old EPROM", "old serial EEPROM", "new flash",
                                          "word MCU with configuration", "NAND", "adapter",
                                          "HCS301", "DS2460", "DS28E01", "SRAM", "logic",
                                          "chip parameters"}));
}

// The adapter notice for SUNPLUS chips names a dedicated adapter: a chip whose record brings it
// up is one of that maker's and names its adapter in Chip Information, in every model's catalogue.
TEST_F(DefaultCatalog, AnAdapterNoticeGoesWithItsMakerAndAdapter) {
  CBasicInfo info(app.ctx);
  for (const char* model : {"B3K", "R8", "R5", "Tiny"}) {
    UseModel(model);
    for (const ChipSource& chip : source_->chips) {
      if (std::find(chip.models.begin(), chip.models.end(), model) == chip.models.end()) continue;
      SCOPED_TRACE(std::string(model) + " " + chip.maker + " " + chip.name);
      app.host.speedNotices.clear();
      app.state.ChipOptions.AdapterName.clear();
      ASSERT_TRUE(info.LoadChip(chip.name, chip.maker));
      if (app.host.speedNotices.empty()) continue;
      EXPECT_EQ(info.Maker, "SUNPLUS");
      EXPECT_FALSE(app.state.ChipOptions.AdapterName.empty()) << "the notice's adapter is not in Chip Information";
    }
  }
}

// Every configuration form a chip names ships in both languages, in the sources and in the program
// folder, reads, and keeps its items inside the chip's configuration zone (an item past the zone
// is never offered, so its bytes would never be programmed). An LPC900 form has the two items
// the chip takes apart: the four configuration bytes, and one security byte per sector.
TEST_F(DefaultCatalog, NamedConfigurationFormsShipInBothLanguagesAndFitTheirChips) {
  const fs::path sources = fs::path(std::getenv("FB_SOURCE_DIR")) / "data" / "cfg";
  CBasicInfo info(app.ctx);
  int named = 0;
  for (const ChipSource& chip : source_->chips) {
    UseModel(chip.models.front());
    ASSERT_TRUE(info.LoadChip(chip.name, chip.maker)) << chip.name;
    if (!info.HasConfigFile) continue;
    SCOPED_TRACE(chip.name + " " + info.ConfigFile);
    ++named;
    for (const char* language : {"CHS", "ENU"}) {
      const auto installed = ExistingProgramPath(std::string("Cfg\\") + language + "\\" + info.ConfigFile);
      EXPECT_TRUE(installed) << language;
      std::vector<fs::path> files{sources / language / info.ConfigFile};
      if (installed) files.push_back(*installed);
      for (const fs::path& file : files) {
        setform::CfgForm form;
        std::string error;
        ASSERT_TRUE(setform::ReadCfgFormFile(file, form, &error)) << file << ": " << error;
        for (const setform::CfgItem& item : form.items)
          EXPECT_LE(item.address + item.length, info.Zone[3].Size) << file << ": " << item.caption;
        if (info.Rules.family != ChipFamily::Lpc900) continue;
        const int sectors = (info.Zone[0].Size + info.Zone[1].Size) / info.ReadBlockSize;
        ASSERT_EQ(form.items.size(), 2u) << file;
        EXPECT_EQ(std::pair(form.items[0].address, form.items[0].length), std::pair(0, 4)) << file;
        EXPECT_EQ(std::pair(form.items[1].address, form.items[1].length), std::pair(4, sectors)) << file;
      }
    }
  }
  EXPECT_GE(named, 13);
}

// What every item of a shipped form is, by its chip's documentation: a string of bytes (a secret,
// a key, one byte per sector, an ID) goes to the chip in the order it is typed; a number is typed
// most significant digit first and kept in the form's byte order. Items with fields are numbers.
// A new item must be put in this table.
TEST_F(DefaultCatalog, EveryFormItemIsTypedAsItsChipTakesIt) {
  enum Kind { Number, ByteString };
  const std::map<std::tuple<std::string, int, int>, Kind> kinds = {
      {{"DS2460.cfg", 8, 0x18}, ByteString},          // three secrets
      {{"DS28E01.cfg", 0, 8}, ByteString},            // the secret
      {{"DS28E01.cfg", 8, 0x18}, ByteString},         // register pages
      {{"FB8C05.cfg", 4, 4}, ByteString},             // user ID
      {{"HCS301.cfg", 0, 0x18}, ByteString},          // the encoder's words, as the chip takes them
      {{"HCS301.cfg", 0, 8}, ByteString},             // encryption key
      {{"HCS301.cfg", 8, 2}, Number},                 // synchronous counter
      {{"HCS301.cfg", 0xC, 4}, Number},               // serial number
      {{"HCS301.cfg", 0x10, 4}, Number},              // seed
      {{"LPC900.cfg", 4, 8}, ByteString},             // one security byte per sector
      {{"LPC9102.cfg", 4, 4}, ByteString},
      {{"LPC954.cfg", 4, 0x10}, ByteString},
      {{"P89V51RD2.cfg", 0, 1}, Number},              // UCFG1
      {{"P89V51RD2.cfg", 1, 1}, Number},              // code security
      {{"P89V51RD2.cfg", 2, 3}, ByteString},          // one security byte per EEPROM third
      {{"PIC16F62xA.cfg", 0, 8}, Number},             // four ID words
      {{"PIC16F62xA.cfg", 0xC, 2}, Number},           // device ID
  };
  const fs::path sources = fs::path(std::getenv("FB_SOURCE_DIR")) / "data" / "cfg";
  CBasicInfo info(app.ctx);
  std::set<std::string> forms;
  for (const ChipSource& chip : source_->chips) {
    UseModel(chip.models.front());
    ASSERT_TRUE(info.LoadChip(chip.name, chip.maker)) << chip.name;
    if (info.HasConfigFile) forms.insert(info.ConfigFile);
  }
  EXPECT_GE(forms.size(), 13u);
  int checked = 0;
  for (const std::string& file : forms) {
    for (const char* language : {"CHS", "ENU"}) {
      SCOPED_TRACE(file + " " + language);
      setform::CfgForm form;
      std::string error;
      ASSERT_TRUE(setform::ReadCfgFormFile(sources / language / file, form, &error)) << error;
      for (const setform::CfgItem& item : form.items) {
        if (!item.fields.empty()) {
          EXPECT_FALSE(item.IsByteString()) << item.caption;
          continue;
        }
        const auto kind = kinds.find({file, item.address, item.length});
        if (kind == kinds.end()) {
          ADD_FAILURE() << item.caption << ": put the item in the table";
          continue;
        }
        ++checked;
        // 01 02 03 ... typed; what the image, the form's edit and the configuration text make of it.
        std::string typed;
        std::vector<std::uint8_t> bytes;
        for (int i = 1; i <= item.length; ++i) {
          bytes.push_back(static_cast<std::uint8_t>(i));
          char pair[9];
          std::snprintf(pair, sizeof pair, "%02X", i);
          typed += pair;
        }
        std::vector<std::uint8_t> image = form.defaults;
        ASSERT_TRUE(setform::TakeItemText(item, typed, image)) << item.caption;
        const std::string texts = setform::ItemValueTexts(item, image).front();
        if (kind->second == ByteString) {
          EXPECT_TRUE(item.IsByteString()) << item.caption;
          EXPECT_EQ(std::vector<std::uint8_t>(image.begin() + item.address, image.begin() + item.address + item.length), bytes)
              << item.caption << ": the chip gets the bytes in the order typed";
          EXPECT_TRUE(texts.starts_with("01 02 03")) << item.caption << ": " << texts;
        } else {
          EXPECT_FALSE(item.IsByteString()) << item.caption;
          EXPECT_EQ(setform::ItemValue(item, image), std::stoull(typed, nullptr, 16)) << item.caption;
          EXPECT_EQ(setform::ItemEditText(item, image), typed) << item.caption << ": shown as typed";
          EXPECT_EQ(texts, "0x" + typed) << item.caption;
        }
      }
    }
  }
  EXPECT_GE(checked, 2 * 17);
}

// Every chip whose configuration zone the chip must get names a form for it: without one the
// program dialogs offer no box for zone 3, and nothing ever writes it. The form's image is the
// zone's, and it offers at least one item for programming. Two kinds of chip get zone 3 another
// way: a PLD's security fuse goes with the encrypt step, an XC8xx's password with its protect and
// unprotect commands.
TEST_F(DefaultCatalog, EveryChipWhoseConfigurationZoneItMustGetNamesAFormForIt) {
  const fs::path sources = fs::path(std::getenv("FB_SOURCE_DIR")) / "data" / "cfg";
  auto programmed = [](const setform::CfgItem& item) { return (std::stoul(item.code, nullptr, 16) & 7) != 0; };
  CBasicInfo info(app.ctx);
  std::set<std::string> held;
  for (const ChipSource& chip : source_->chips) {
    UseModel(chip.models.front());
    ASSERT_TRUE(info.LoadChip(chip.name, chip.maker)) << chip.name;
    if (!info.Zone[3].Present || info.Rules.Pld() || info.Rules.Has(ChipRule::Xc8xx)) continue;
    SCOPED_TRACE(chip.name);
    held.insert(chip.name);
    ASSERT_TRUE(info.HasConfigFile) << "zone 3 never reaches the chip";
    for (const char* language : {"CHS", "ENU"}) {
      setform::CfgForm form;
      std::string error;
      ASSERT_TRUE(setform::ReadCfgFormFile(sources / language / info.ConfigFile, form, &error)) << error;
      EXPECT_EQ(static_cast<int>(form.defaults.size()), info.Zone[3].Size) << language;
      EXPECT_TRUE(std::any_of(form.items.begin(), form.items.end(), programmed)) << language;
    }
  }
  for (const char* chip : {"HCS301", "DS2460", "DS28E01", "AT89S52@PLCC44", "A25L016", "P89V51RD2", "PIC16F628A"})
    EXPECT_TRUE(held.count(chip)) << chip;
}

// What every shipped chip offers, printed as a table and held against the table below: a change
// in the rules or the catalogue that changes what a window offers shows up here.
TEST_F(DefaultCatalog, CapabilitiesOfEveryChip) {
  // Every chip not listed offers what a plain chip does.
  const std::string plain = CapabilitiesText(ChipCapabilities{});
  const std::string lpc900 =
      "readBack read -blank verify method=lpc900-crc verifyStep range -lpc954 -blankMenu -oneTouchBlankPlace offlineBlank -autoProgram -fuseMapData";
  // The GALs keep their data in the fuse-map editor; the EPM3032A, programmed through its map
  // file, in the buffer as a plain chip.
  const std::string gal =
      "readBack read blank verify method=read-back verifyStep range -lpc954 blankMenu oneTouchBlankPlace offlineBlank autoProgram fuseMapData";
  const std::map<std::string, std::string> differing = {
      {"LATTICE ATF16LV8C", gal},
      {"LATTICE GAL16V8", gal},
      {"LATTICE GAL20V8", gal},
      {"LATTICE GAL22V10", gal},
      // Written in signed blocks of 8 bytes.
      {"MAXIM DS28E01", plain + " writeBlock=8"},
      {"MICROCHIP HCS301",
       "readBack -read blank verify method=read-back verifyStep range -lpc954 blankMenu oneTouchBlankPlace offlineBlank autoProgram -fuseMapData"},
      {"NXP P89LPC9102", lpc900},
      {"NXP P89LPC9151", lpc900},
      {"NXP P89LPC9321", lpc900},
      {"NXP P89LPC932A1", lpc900},
      {"NXP P89LPC936", lpc900},
      {"NXP P89LPC952", lpc900},
      {"NXP P89LPC954",
       "readBack read -blank verify method=lpc900-crc verifyStep range lpc954 -blankMenu -oneTouchBlankPlace offlineBlank -autoProgram -fuseMapData"},
      {"NXP P89LPC972", lpc900},
      {"NXP P89V51RD2", "readBack read -blank verify method=crc-while-programming -verifyStep range -lpc954 blankMenu "
                        "-oneTouchBlankPlace offlineBlank autoProgram -fuseMapData"},
  };
  CBasicInfo info(app.ctx);
  std::map<std::string, std::string> found;
  for (const ChipSource& chip : source_->chips) {
    UseModel(chip.models.front());
    ASSERT_TRUE(info.LoadChip(chip.name, chip.maker)) << chip.name;
    EXPECT_EQ(info.Capabilities, CapabilitiesFor(info.Rules)) << chip.name;
    found[chip.maker + " " + chip.name] = CapabilitiesText(info.Capabilities);
  }
  EXPECT_GE(found.size(), 30u);
  for (const auto& [chip, caps] : found) {
    std::printf("%-22s %s\n", chip.c_str(), caps.c_str());
    const auto listed = differing.find(chip);
    EXPECT_EQ(caps, listed == differing.end() ? plain : listed->second) << chip;
  }
  for (const auto& [chip, caps] : differing) EXPECT_TRUE(found.count(chip)) << chip << " left the catalogue";
}

// Every chip of the catalogue fits what a state folder of the simulated programmer takes: a blank
// chip of each algorithm, the last byte of every zone written, is read back by another program
// as it was saved.
TEST_F(DefaultCatalog, EveryChipKeepsItsZonesInAStateFolder) {
  const fs::path folder = testing::FreshTestFolder("state");
  VirtualClock clock;
  sim::Simulator first(clock, folder);
  for (const AlgorithmSource& algorithm : source_->algorithms) {
    SCOPED_TRACE(algorithm.fileName);
    sim::Descriptor d;
    std::string error;
    ASSERT_TRUE(MergedDescriptor(algorithm, d, &error)) << error;
    first.GetUnit(0).UpdateState([&](sim::UnitState& s) {
      s.socket = sim::BlankChipFor(d);
      for (sim::SocketZone& zone : s.socket.zones)
        if (zone.present) zone.memory.Set(zone.memory.Size() - 1, 0x5A);
    });
    ASSERT_EQ(first.GetUnit(0).FileProblem(), "");
    sim::Simulator second(clock, folder);
    EXPECT_EQ(second.GetUnit(0).State().socket, first.GetUnit(0).State().socket);
  }
}

}  // namespace
}  // namespace fb::catalog
