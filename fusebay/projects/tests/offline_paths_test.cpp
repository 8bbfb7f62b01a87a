// A chip handled through the window and the same chip handled by its offline project meet one rule
// each: the bytes the chip gets, which IDs pass its check, where its configuration bytes and its
// signed parts lie, its blank value, what its verify compares and where its serial numbers go.
// Both paths run on the simulated programmer, over catalogue chips and over records whose keys
// would have parted them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fusebay/link/config_item_runs.h"
#include "fusebay/link/tests/zone_rig.h"
#include "fusebay/link/zone_bytes.h"
#include "fusebay/operations/serial_numbers.h"
#include "fusebay/operations/verify_scope.h"
#include "fusebay/projects/offline_project.h"
#include "fusebay/projects/tests/offline_chip.h"
#include "libs/offline_image/image_reader.h"
#include "libs/offline_image/password_block.h"
#include "fusebay/chiptools/lpc900/lpc900_frames.h"
#include "sim/chip/lpc900_chip.h"
#include "sim/offline/step_runner.h"
#include "tools/catalog_compiler/catalog_source.h"

namespace fb {
namespace {

using Bytes = std::vector<std::uint8_t>;
using offline::OperationStep;

std::uint32_t ZoneBase(const tgZoneInfo& z) { return static_cast<std::uint32_t>(z.Begin) * (z.WordMode ? 2u : 1u); }

// A catalogue chip on the simulated programmer, as the window holds it, and the offline project the
// window would make of the same buffer.
struct Paths {
  testing::ZoneRig z;
  Bytes code, params;
  Bytes serialRoutine = Bytes(16, 0x5A);

  Paths(const std::string& chip, const std::string& maker) { z.Select(chip, maker); }
  CBasicInfo& Chip() { return z.info(); }
  CBasicComm& Comm() { return z.comm(); }
  sim::Unit& Unit() { return z.rig().unit(); }

  // The record's keys, as a record of another chip would give them.
  void Keys(const std::string& key, const std::string& key2 = {}) {
    Chip().SpecialKey = key;
    Chip().SpecialKey2 = key2;
    Chip().UpdateRules();
  }
  // The programmer runs the chip's algorithm changed by change, over a fresh blank chip of it.
  template <class F>
  void Algorithm(F change) {
    sim::Descriptor d = z.rig().Descriptor();
    change(d);
    const std::string text = sim::WriteDescriptor(d);
    Unit().UpdateState([&](sim::UnitState& s) {
      s.algorithmCode.assign(text.begin(), text.end());
      s.socket = sim::BlankChipFor(d);
    });
  }
  Bytes ChipZone(int zone) {
    const auto size = static_cast<std::uint32_t>(Chip().Zone[static_cast<std::size_t>(zone)].Size);
    return z.rig().SocketBytes(zone, 0, size);
  }
  void Fill(int zone, const Bytes& bytes) {
    ASSERT_TRUE(z.buffer.StoreData(zone, 0, static_cast<std::uint32_t>(bytes.size()), bytes.data()));
  }

  // The window's program of a whole zone through the link; project: the bytes the offline project
  // sends instead of the buffer's.
  void ProgramZone(int zone, bool project = false) {
    const tgZoneInfo& info = Chip().Zone[static_cast<std::size_t>(zone)];
    Bytes data = z.Zone(zone);
    if (project) ProjectZoneBytes(Chip(), zone, 0, data);
    ASSERT_EQ(Comm().PowerOn(false, nullptr, 0), ec::Ok);
    ASSERT_EQ(Comm().ProgramZone(0, static_cast<unsigned>(data.size()), data.data(), zone, nullptr, ZoneBase(info)), ec::Ok);
    ASSERT_EQ(Comm().PowerOff(false), ec::Ok);
  }

  OfflineInputs Inputs() {
    std::array<std::uint8_t, kAlgorithmCodeSize> c{};
    std::array<std::uint8_t, kParamBlockSize> p{};
    int n = 0;
    EXPECT_TRUE(Comm().ReadAlgorithmFile(Chip().AlgorithmFile, c, p, n));
    code.assign(c.begin(), c.begin() + std::max(n, 0));
    params.assign(p.begin(), p.end());
    OfflineInputs in;
    in.chip = &Chip();
    in.buffer = &z.buffer;
    in.algorithmRead = true;
    in.algorithmCode = code;
    in.parameterBlock = params;
    in.serialCode = serialRoutine;
    in.batchList.fill(kOperationListEnd);
    in.batchList[0] = opProgram;
    in.batchList[1] = opVerify;
    in.chinese = false;
    return in;
  }
  offline::OfflineImage Build(const OfflineInputs& in) {
    COfflineProject project(in);
    offline::OfflineImage image;
    const OfflineBuildError e = project.Build("Paths", offline::kNoPasswordBlock, "20260101120000");
    EXPECT_EQ(e, OfflineBuildError::None) << OfflineBuildMessage(e, project.Detail(), Chip().ChipName);
    if (e == OfflineBuildError::None) {
      EXPECT_EQ(offline::ReadOfflineImage(project.Image(), image), offline::ImageFault::None);
    }
    return image;
  }
  // The zone's data the project's program and verify steps send and compare.
  static const Bytes& ProjectZone(const offline::OfflineImage& image, const CBasicInfo& chip, int zone) {
    std::size_t entry = 0;
    for (int k = 0; k < zone; ++k) entry += chip.Zone[static_cast<std::size_t>(k)].Present ? 1 : 0;
    return (*image.zones).at(entry).data;
  }

  COfflineSteps Steps(std::vector<ConfigItem> items = {}) {
    EXPECT_EQ(MakeOfflineGeometry(Chip(), geometry_), OfflineBuildError::None);
    return COfflineSteps(Chip(), geometry_, z.buffer, std::move(items), -1);
  }
  // Runs steps as the programmer runs them offline, over the zone entries of a project (without
  // them, for steps that send no zone data: power, checks, blank checks): the outcome of the first
  // that does not pass, or Done.
  sim::StepReport RunOffline(const StepList& steps, std::vector<offline::ZoneEntry> zones = {}) {
    if (zones.empty()) {
      for (int k = 0; k < kZoneCount; ++k)
        if (Chip().Zone[static_cast<std::size_t>(k)].Present) zones.emplace_back();
      COfflineSteps b = Steps();
      const auto chipParams = b.ChipParamBytes();
      zones.push_back({0, {}, {}, Bytes(chipParams.begin(), chipParams.end())});
    }
    sim::FirmwarePort port(Unit());
    EXPECT_TRUE(port.Open());
    const std::vector<sim::ZonePlace> places;
    // The chip's own algorithm, as the programmer holds it when the project runs.
    Inputs();
    sim::Descriptor algorithm;
    EXPECT_TRUE(sim::ParseDescriptor(std::string_view(reinterpret_cast<const char*>(code.data()), code.size()), algorithm));
    const sim::RunWording wording(false);
    sim::StepRunner runner(port, zones, places, wording, algorithm);
    for (const OperationStep& s : steps)
      if (sim::StepReport r = runner.Run(s); r.outcome != sim::StepOutcome::Done) return r;
    return {};
  }
  // The single entry of that (English) menu name, run on the chip in the socket.
  sim::StepReport RunEntry(const offline::OfflineImage& image, const std::string& name) {
    if (image.menu && image.zones)
      for (const offline::MenuEntry& e : *image.menu)
        if (e.kind == offline::kMenuSingle && offline::FieldText(e.name) == name) return RunOffline(e.sections.at(0).steps, *image.zones);
    ADD_FAILURE() << "no entry " << name;
    return {sim::StepOutcome::CannotRun, "no entry"};
  }
  // A zone option of the record, as the link's zone slot takes it too.
  void Option(int zone, const std::string& option) {
    tgZoneInfo& info = Chip().Zone[static_cast<std::size_t>(zone)];
    info.Option = option;
    Comm().SetZoneRange(static_cast<std::size_t>(zone), MakeZoneRange(Chip(), zone, 0, info.Size));
  }
  // The window's verify of a whole zone against the buffer.
  ErrorCode VerifyWindow(int zone) {
    const tgZoneInfo& info = Chip().Zone[static_cast<std::size_t>(zone)];
    const Bytes buffer = z.Zone(zone);
    tgVerifyResult list;
    EXPECT_EQ(Comm().PowerOn(false, nullptr, 0), ec::Ok);
    const ErrorCode r = Comm().VerifyZone(0, static_cast<int>(buffer.size()), buffer.data(), &list, zone, nullptr, false,
                                          static_cast<int>(ZoneBase(info)));
    EXPECT_EQ(Comm().PowerOff(false), ec::Ok);
    return r;
  }
  // The window's blank check of a whole zone.
  ErrorCode BlankWindow(int zone) {
    const tgZoneInfo& info = Chip().Zone[static_cast<std::size_t>(zone)];
    tgBlankResult list;
    EXPECT_EQ(Comm().PowerOn(false, nullptr, 0), ec::Ok);
    const ErrorCode r = Comm().BlankCheckZone(0, info.Size, &list, zone, nullptr, false, static_cast<int>(ZoneBase(info)));
    EXPECT_EQ(Comm().PowerOff(false), ec::Ok);
    return r;
  }

 private:
  OfflineGeometry geometry_;
};

// The default catalogue's sources, as the build compiles them.
void ReadDefaultCatalogue(catalog::CatalogSource& source) {
  std::string error;
  const char* root = std::getenv("FB_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  ASSERT_TRUE(catalog::LoadCatalogSources(std::filesystem::path(root) / "data" / "catalog", source, &error)) << error;
}

// 0x40, 0x42, ... 0xBE: an OTP sector image whose last byte is even, its lock bit clear.
Bytes EvenEndedSector() {
  Bytes b(64);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(0x40 + 2 * i);
  return b;
}

// The chip holds the same bytes after the window's program as the project's steps send it, and the
// window's verify passes on it; where the two differ, the table says why, and the project's maker
// is told.
TEST(OfflinePaths, TheWindowAndTheProjectGiveTheChipTheSameBytes) {
  struct Row {
    const char *name, *chip, *maker, *key;
    std::string noVerify;
    int zone;
    // Zone offsets where the window writes the buffer's byte and the project sends 0xFF.
    std::vector<std::uint32_t> erased = {};
    const char* reason = "";
  } rows[] = {
      {"A25L016's OTP lock bit", "A25L016", "AMIC", "A25L016_OTP", "", 1},
      {"PIC24FJ bytes the chip lacks", "AT89S52", "ATMEL", "PIC24FJXX", "", 0},
      {"addresses left unverified", "AT89S52", "ATMEL", "SS_NO_VERIFY", "5,0100,zz,1FFF,2000", 0, {0x5, 0x100, 0x1FFF},
       "the window writes the buffer's bytes and only its verify leaves them out; the project sends them erased, "
       "compares them so and says so"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Paths p(r.chip, r.maker);
    p.Keys(r.key, p.Chip().SpecialKey2);
    p.Chip().NoVerifyText = r.noVerify;
    const auto size = static_cast<std::size_t>(p.Chip().Zone[static_cast<std::size_t>(r.zone)].Size);
    Bytes data = r.zone == 1 ? EvenEndedSector() : testing::Pattern(size, 11);
    for (std::uint32_t at : r.erased) data.at(at) = static_cast<std::uint8_t>(0x30 + at % 7);
    p.Fill(r.zone, data);
    ASSERT_NO_FATAL_FAILURE(p.ProgramZone(r.zone));
    Bytes held = p.ChipZone(r.zone);
    if (p.Chip().Rules.Has(ChipRule::OtpSector)) {
      EXPECT_EQ(held.at(kOtpLockOffset) & kOtpLockBit, kOtpLockBit) << "the window's program locked the OTP sector";
    }
    COfflineProject project(p.Inputs());
    ASSERT_EQ(project.Build("Paths", offline::kNoPasswordBlock, "20260101120000"), OfflineBuildError::None);
    offline::OfflineImage image;
    ASSERT_EQ(offline::ReadOfflineImage(project.Image(), image), offline::ImageFault::None);
    ASSERT_TRUE(image.zones);
    Bytes sent = Paths::ProjectZone(image, p.Chip(), r.zone);
    std::vector<std::uint64_t> told;
    for (std::uint32_t at : r.erased) {
      SCOPED_TRACE(r.reason);
      EXPECT_EQ(held.at(at), data.at(at)) << "the window's chip at " << at;
      EXPECT_EQ(sent.at(at), 0xFF) << "the project's data at " << at;
      held[at] = sent[at] = 0;
      told.push_back(p.Chip().Zone[static_cast<std::size_t>(r.zone)].Begin + at);
    }
    EXPECT_EQ(held, sent);
    EXPECT_EQ(project.ErasedAddresses(), told);
    EXPECT_EQ(project.Notice().empty(), told.empty()) << project.Notice();
    const Bytes buffer = p.z.Zone(r.zone);
    tgVerifyResult list;
    ASSERT_EQ(p.Comm().PowerOn(false, nullptr, 0), ec::Ok);
    EXPECT_EQ(p.Comm().VerifyZone(0, static_cast<int>(buffer.size()), buffer.data(), &list, r.zone, nullptr, true,
                                  static_cast<int>(ZoneBase(p.Chip().Zone[static_cast<std::size_t>(r.zone)]))),
              ec::Ok);
    ASSERT_EQ(p.Comm().PowerOff(false), ec::Ok);
  }
}

// The data of the chip's last power-on, and whether it took it.
struct PowerOnGot {
  bool powered = false;
  Bytes data;
};
PowerOnGot LastPowerOn(sim::Unit& unit) {
  PowerOnGot got;
  for (const sim::ChipWork& w : unit.ChipWorkDone())
    if (w.kind == sim::ChipWorkKind::PowerOn) got = {w.status == sim::kStatusDone, w.bytes};
  return got;
}

// A power-on carries the same bytes from the window and from the project's power-on step, as the
// chip gets them: XC888's boot mode and password (a chip locked with that password powers on only
// with it, on both paths), and records whose power-on carries the buffer's bytes: a zone's
// POWERON_PARAMETER range in frames, in commands and in a word zone, a MOTOROLA microcontroller's
// range (frames only) and an R5F's ID-code bytes in commands.
TEST(OfflinePaths, APowerOnCarriesTheSameBytesOnBothPaths) {
  struct Row {
    const char *name, *chip, *maker;
    std::function<void(Paths&)> make;
    std::size_t bytes;     // what the chip gets
    bool powers = true;    // the chip takes the power-on
  };
  auto range = [](int zone, int begin, int end) {
    return [=](Paths& p) { p.z.rig().app.state.PowerOnParameter = {zone, begin, end, 0, 0}; };
  };
  auto lock = [](std::uint8_t password) {
    return [=](Paths& p) {
      p.Unit().UpdateState([&](sim::UnitState& s) {
        s.socket.protect = true;
        s.socket.secret = {password};
      });
    };
  };
  const Row rows[] = {
      {"XC888", "XC888", "INFINEON", [](Paths&) {}, 3},
      {"XC888 locked with the buffer's password", "XC888", "INFINEON", lock(0x5A), 3},
      {"XC888 locked with another password", "XC888", "INFINEON", lock(0xA5), 3, false},
      {"a range in frames", "AT27C010", "ATMEL", range(0, 0x10, 0x17), 8},
      {"a range in commands", "AT89S52", "ATMEL", range(0, 0x20, 0x23), 4},
      {"a word zone's range", "PIC16F628A", "MICROCHIP", range(0, 0x10, 0x11), 4},
      {"a MOTOROLA microcontroller's range", "AT27C010", "ATMEL",
       [](Paths& p) {
         p.Chip().Maker = "MOTOROLA";
         p.Chip().ChipType = "MCU";
         p.Chip().UpdateRules();
         p.z.rig().app.state.PowerOnParameter = {-1, -1, -1, 0xFFF6, 0xFFFD};
       },
       8},
      {"an R5F's ID-code bytes", "W25Q64JV", "WINBOND", [](Paths& p) { p.Keys("R5F_POWERON_PARAMETER"); }, 7},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Paths p(r.chip, r.maker);
    for (int k = 0; k < kZoneCount; ++k) {
      const tgZoneInfo& z = p.Chip().Zone[static_cast<std::size_t>(k)];
      if (z.Present) p.Fill(k, testing::Pattern(static_cast<std::size_t>(std::min(z.Size, 0x10000)), 7 + k));
    }
    if (p.Chip().Rules.Has(ChipRule::Xc8xx)) p.Fill(3, {0x5A, 0x33});
    r.make(p);

    p.Unit().ClearChipWork();
    const ErrorCode online = p.Comm().PowerOn(false, nullptr, 0);
    EXPECT_EQ(online, r.powers ? ec::Ok : ec::ChipProtected);
    ASSERT_EQ(p.Comm().PowerOff(false), ec::Ok);
    const PowerOnGot window = LastPowerOn(p.Unit());

    StepList steps;
    COfflineSteps b = p.Steps();
    b.SetPowerOnRange(p.z.rig().app.state.PowerOnParameter);
    ASSERT_EQ(b.PowerOn(steps), OfflineBuildError::None);
    ASSERT_EQ(b.PowerOff(steps), OfflineBuildError::None);
    p.Unit().ClearChipWork();
    const sim::StepReport offline = p.RunOffline(steps);
    EXPECT_EQ(offline.outcome, r.powers ? sim::StepOutcome::Done : sim::StepOutcome::Failed) << offline.detail;
    const PowerOnGot project = LastPowerOn(p.Unit());

    EXPECT_EQ(window.data.size(), r.bytes);
    EXPECT_EQ(project.data, window.data);
    EXPECT_EQ(window.powered, r.powers);
    EXPECT_EQ(project.powered, r.powers);
  }
}

// Whether an ID passes: the window's read-ID and the project's check-ID step, over the same chip
// answering each ID. Every catalogue chip with an ID check (the LPC900 family's tools aside), and
// records with wildcards and with the tolerance of chips that are not MCUs.
TEST(OfflinePaths, AnIdPassesTheProjectsCheckWhenItPassesTheWindows) {
  constexpr int kLow = kIdLowWildcard, kHigh = kIdHighWildcard;
  struct Row {
    std::string chip, maker;
    // Pattern entries (a byte, with its wildcard flags); empty: the record's own.
    std::vector<std::vector<int>> patterns = {};
    std::vector<Bytes> answers = {};  // empty: the chip's own ID with each digit changed in turn
    std::string chipType = {};
  };
  std::vector<Row> rows;
  catalog::CatalogSource source;
  ASSERT_NO_FATAL_FAILURE(ReadDefaultCatalogue(source));
  for (const catalog::ChipSource& c : source.chips) rows.push_back({c.name, c.maker});
  // "x5 30" and "106x" of MCUs, in frames and in commands; three patterns of a chip that is no MCU,
  // whose last byte may differ; a pattern ending in whole wildcard bytes.
  rows.push_back({"AT89S52", "ATMEL", {{0x05 | kHigh, 0x30}}, {{0x35, 0x30}, {0x05, 0x30}, {0x37, 0x30}, {0x35, 0x31}}, "MCU"});
  rows.push_back({"PIC16F628A", "MICROCHIP", {{0x10, 0x60 | kLow}}, {{0x10, 0x66}, {0x10, 0x6F}, {0x10, 0x7F}, {0x11, 0x66}}, "MCU"});
  rows.push_back({"W25Q64JV", "WINBOND", {{0xEF, 0x40, 0x17}, {0xC2, 0x20, 0x19}, {0x12, 0x34, 0x56}},
                  {{0xEF, 0x40, 0x17}, {0xEF, 0x40, 0x18}, {0xEF, 0x41, 0x17}, {0xC2, 0x20, 0x00}}, "FLASH Memory"});
  rows.push_back({"W25Q64JV", "WINBOND", {{0x2F, kLow | kHigh, kLow | kHigh}},
                  {{0x2F, 0x00, 0x00}, {0x2F, 0xAB, 0xCD}, {0x30, 0xAB, 0xCD}}, "FLASH Memory"});
  // More patterns than the ID has bytes: the patterns still decide.
  rows.push_back({"AT89S52", "ATMEL", {{0x1E, 0x52, 0x06}, {0x1E, 0x53, 0x06}, {0x1E, 0x54, 0x06}, {0x1E, 0x55, 0x06}},
                  {{0x1E, 0x52, 0x06}, {0x1E, 0x55, 0x06}, {0x1E, 0x56, 0x06}}, "MCU"});
  int checked = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.chip + (r.patterns.empty() ? "" : " (made-up patterns)"));
    Paths p(r.chip, r.maker);
    CBasicInfo& chip = p.Chip();
    // Chips without offline steps are refused when their project is made.
    OfflineGeometry geometry;
    if (chip.Opcode[kOpReadId] <= 0 || chip.Rules.family == ChipFamily::Lpc900 ||
        MakeOfflineGeometry(chip, geometry) != OfflineBuildError::None)
      continue;
    if (!r.patterns.empty()) {
      chip.ChipType = r.chipType;
      chip.IdCount = static_cast<int>(r.patterns.size());
      for (std::size_t i = 0; i < r.patterns.size(); ++i) {
        chip.Ids[i].Count = static_cast<int>(r.patterns[i].size());
        std::copy(r.patterns[i].begin(), r.patterns[i].end(), chip.Ids[i].Bytes.begin());
      }
      chip.UpdateRules();
    }
    StepList steps;
    COfflineSteps b = p.Steps();
    ASSERT_EQ(b.PowerOn(steps), OfflineBuildError::None);
    ASSERT_EQ(b.CheckId(steps), OfflineBuildError::None);
    ASSERT_EQ(b.PowerOff(steps), OfflineBuildError::None);
    const Bytes own = p.Unit().State().socket.id;
    std::vector<Bytes> answers = r.answers;
    if (answers.empty()) {
      answers.push_back(own);
      for (std::size_t j = 0; j < own.size(); ++j)
        for (int shift : {0, 4}) {
          Bytes a = own;
          a[j] = static_cast<std::uint8_t>(a[j] ^ (0x1 << shift));
          answers.push_back(a);
        }
    }
    // The chip answers whatever ID it holds; only the checks judge it.
    p.Algorithm([](sim::Descriptor& d) { d.idCheckAtPowerOn = false; });
    for (const Bytes& id : answers) {
      p.Unit().UpdateState([&](sim::UnitState& s) { s.socket.id = id; });
      ASSERT_EQ(p.Comm().PowerOn(false, nullptr, 0), ec::Ok);
      std::string text;
      const ErrorCode online = p.Comm().ReadId(&text);
      ASSERT_EQ(p.Comm().PowerOff(false), ec::Ok);
      ASSERT_TRUE(online == ec::Ok || online == ec::ChipId) << std::hex << online;
      const sim::StepReport offline = p.RunOffline(steps);
      EXPECT_EQ(online == ec::Ok, offline.outcome == sim::StepOutcome::Done)
          << "the chip answered " << text << "; offline: " << offline.detail;
      ++checked;
    }
  }
  EXPECT_GT(checked, 60);
}

// The LPC900 family keeps its configuration in runs around its ID: the program run, the project's
// configuration steps and the simulated chip place every byte of an item alike, for the eight- and
// sixteen-sector parts and for a record of sixteen sectors whose zone 3 goes in command form.
TEST(OfflinePaths, Lpc900ConfigurationBytesGoWhereTheChipKeepsThem) {
  struct Row {
    const char* chip;
    std::uint32_t sectors;
    bool commands;  // zone 3 programmed by new-protocol commands
  } rows[] = {{"P89LPC932A1", 8, false}, {"P89LPC954", 16, false}, {"P89LPC932A1", 16, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.chip) + " with " + std::to_string(r.sectors) + " sectors");
    Paths p(r.chip, "NXP");
    CBasicInfo& chip = p.Chip();
    tgZoneInfo& z3 = chip.Zone[3];
    z3.End = z3.Begin + 4 + static_cast<int>(r.sectors) - 1;
    z3.Size = 4 + static_cast<int>(r.sectors);
    if (r.commands) chip.Opcode[kOpProgram3] = 0x49;
    const sim::Descriptor d = p.z.rig().Descriptor();
    // The configuration bytes and the sectors' security bytes, both programmed inside the program.
    const std::vector<ConfigItem> items = {{"configuration", 0, 4, 0, 1, true}, {"security", 4, static_cast<int>(r.sectors), 0, 1, true}};
    StepList steps;
    ASSERT_EQ(p.Steps(items).ConfigProgram(steps), OfflineBuildError::None);
    // Where each step's bytes go: (zone-3 offset, chip address, length).
    std::vector<ConfigRun> offline;
    for (const OperationStep& s : steps) {
      if (!(s.flags & offline::kStepSend)) continue;
      const bool frame = s.transport == offline::kTransportFrame;
      std::uint32_t device = 0;
      for (int i = 0; i < (frame ? chip.AddressWidth : 4); ++i)
        device |= std::uint32_t{s.command[static_cast<std::size_t>((frame ? 4 : 12) + i)]} << (8 * i);
      offline.push_back({s.sendOffset, s.sendLength, device - static_cast<std::uint32_t>(z3.Begin)});
    }
    std::vector<ConfigRun> online;
    for (const ConfigItem& item : items)
      for (const ConfigRun& run : ConfigItemRuns(chip, static_cast<std::uint32_t>(item.address), static_cast<std::uint32_t>(item.length)))
        online.push_back(run);
    EXPECT_EQ(offline, online);
    // The chip takes each run whole, into the zone-3 bytes it came from.
    for (const ConfigRun& run : online) {
      std::uint32_t cell = 0;
      EXPECT_TRUE(sim::Lpc900ConfigAddress(d, 3, d.zones[3].begin + run.address, run.length, cell)) << run.offset;
      EXPECT_EQ(cell, d.zones[3].begin + run.offset);
    }
  }
}

// A chip of the P89V5xX2 family answers the signature of each part of a zone at the part's first
// address: the project's CRC steps ask there, and their stored patterns are what the chip answers
// there, for the catalogue's chip, for a record whose data EEPROM does not start at 0 and for one
// whose listed addresses the project's program leaves erased (the chip signs what it got).
TEST(OfflinePaths, AP89v5PartIsAskedForWhereTheChipSignsIt) {
  for (const auto& [begin, noVerify] : {std::pair{0u, ""}, std::pair{0x8000u, ""}, std::pair{0x8000u, "0100,8010"}}) {
    SCOPED_TRACE("data EEPROM from " + std::to_string(begin) + ", left erased: " + noVerify);
    Paths p("P89V51RD2", "NXP");
    if (*noVerify) {
      p.Keys("SS_NO_VERIFY", p.Chip().SpecialKey2);
      p.Chip().NoVerifyText = noVerify;
    }
    tgZoneInfo& z1 = p.Chip().Zone[1];
    z1.Begin = static_cast<int>(begin);
    z1.End = z1.Begin + z1.Size - 1;
    z1.Base = z1.Begin;
    p.Algorithm([&](sim::Descriptor& d) {
      d.zones[1].end = begin + (d.zones[1].end - d.zones[1].begin);
      d.zones[1].begin = begin;
    });
    for (int zone : {0, 1}) {
      p.Fill(zone, testing::Pattern(static_cast<std::size_t>(p.Chip().Zone[static_cast<std::size_t>(zone)].Size), 3 + zone));
      ASSERT_NO_FATAL_FAILURE(p.ProgramZone(zone, true));
    }
    for (int zone : {0, 1}) {
      StepList steps;
      ASSERT_EQ(p.Steps().Verify(zone, steps), OfflineBuildError::None);
      ASSERT_EQ(steps.size(), zone == 0 ? 1u : 3u);
      ASSERT_EQ(p.Comm().PowerOn(false, nullptr, 0), ec::Ok);
      for (const OperationStep& s : steps) {
        const unsigned address = s.command[4] | s.command[5] << 8;
        std::uint8_t reply[4] = {};
        ASSERT_EQ(p.Comm().ReadZone(address, 4, reply, zone, nullptr, 0), ec::Ok);
        EXPECT_TRUE(std::equal(reply, reply + 4, s.command.begin() + s.checkPosition)) << "zone " << zone << " at " << address;
      }
      ASSERT_EQ(p.Comm().PowerOff(false), ec::Ok);
    }
  }
}

// An LPC900 chip signs its flash as the project's program gave it: the project's CRC step stores
// that signature, for a record whose listed address the project's program leaves erased too.
TEST(OfflinePaths, AnLpc900SignatureCoversTheBytesTheProgramGaveTheChip) {
  Paths p("P89LPC932A1", "NXP");
  p.Keys("SS_NO_VERIFY", p.Chip().SpecialKey2);
  p.Chip().NoVerifyText = "0100";
  for (int zone : {0, 1}) {
    if (!p.Chip().Zone[static_cast<std::size_t>(zone)].Present) continue;
    p.Fill(zone, testing::Pattern(static_cast<std::size_t>(p.Chip().Zone[static_cast<std::size_t>(zone)].Size), 5 + zone));
    ASSERT_NO_FATAL_FAILURE(p.ProgramZone(zone, true));
  }
  ASSERT_EQ(p.ChipZone(0).at(0x100), 0xFF);
  StepList steps;
  COfflineSteps b = p.Steps();
  ASSERT_EQ(b.PowerOn(steps), OfflineBuildError::None);
  ASSERT_EQ(b.Verify(0, steps), OfflineBuildError::None);
  ASSERT_EQ(b.PowerOff(steps), OfflineBuildError::None);
  const sim::StepReport r = p.RunOffline(steps);
  EXPECT_EQ(r.outcome, sim::StepOutcome::Done) << r.detail;
}

// A zone whose option gives its blank value: the window's blank check and the project's take that
// value, in frames and in commands, on a chip erased to it and on one that is not.
TEST(OfflinePaths, ABlankCheckTakesTheZonesBlankValueOnBothPaths) {
  struct Row {
    const char *chip, *maker;
    int zone;
  } rows[] = {{"AT89S52", "ATMEL", 0}, {"PIC16F628A", "MICROCHIP", 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.chip);
    Paths p(r.chip, r.maker);
    tgZoneInfo& z = p.Chip().Zone[static_cast<std::size_t>(r.zone)];
    ASSERT_EQ(z.InitMaskValue, 0xFF);
    z.Option = "BLANK_VALUE=00";
    p.Algorithm([&](sim::Descriptor& d) { d.zones[static_cast<std::size_t>(r.zone)].blank = 0x00; });
    StepList steps;
    COfflineSteps b = p.Steps();
    ASSERT_EQ(b.PowerOn(steps), OfflineBuildError::None);
    ASSERT_EQ(b.Blank(r.zone, steps), OfflineBuildError::None);
    ASSERT_EQ(b.PowerOff(steps), OfflineBuildError::None);
    for (const bool blank : {true, false}) {
      SCOPED_TRACE(blank ? "an erased chip" : "a chip with one byte written");
      if (!blank) p.z.rig().SetSocketByte(r.zone, 5, 0x5A);
      ASSERT_EQ(p.Comm().PowerOn(false, nullptr, 0), ec::Ok);
      tgBlankResult list;
      const ErrorCode online = p.Comm().BlankCheckZone(0, z.Size, &list, r.zone, nullptr, true, static_cast<int>(ZoneBase(z)));
      ASSERT_EQ(p.Comm().PowerOff(false), ec::Ok);
      EXPECT_EQ(online, blank ? ec::Ok : ec::Blank);
      const sim::StepReport offline = p.RunOffline(steps);
      EXPECT_EQ(offline.outcome, blank ? sim::StepOutcome::Done : sim::StepOutcome::Failed) << offline.detail;
    }
  }
}

// A zone the chip does not give back ("WriteOnly"): the window's verify does not count it as
// compared, and the project's verify has no step for it.
TEST(OfflinePaths, AWriteOnlyZoneIsComparedByNeither) {
  Paths p("PIC16F628A", "MICROCHIP");
  p.Chip().Zone[1].Option = "WriteOnly";
  p.Algorithm([](sim::Descriptor& d) { d.zones[1].writeOnly = true; });
  std::array<TContentBox, kParameterBoxCount> boxes{};
  boxes[0] = {true, kTagZone1, "", ""};
  EXPECT_NE(ScopeOfVerify(p.Comm(), false, boxes), VerifyScope::Compares);
  EXPECT_EQ(ScopeOfVerify(p.Comm(), true, boxes), VerifyScope::Compares) << "the code zone is compared";
  OfflineInputs in = p.Inputs();
  const offline::OfflineImage image = p.Build(in);
  ASSERT_TRUE(image.menu);
  const int zone1 = 2;  // its zone entry
  for (const offline::MenuEntry& e : *image.menu) {
    if (offline::FieldText(e.name) != "Verify") continue;
    for (const OperationStep& s : e.sections.at(0).steps) EXPECT_NE(s.zoneNumber, zone1);
  }
}

// The built-in serial numbers of a word zone, or of a zone that does not start at 0: the project's
// record places them where the window's counter counts them, and the project's data hold the
// window's number there. The catalogue's chips, the PIC16F628A's ID words, and a word zone
// starting above 0.
TEST(OfflinePaths, SerialNumbersGoWhereTheWindowCountsThem) {
  struct Row {
    std::string chip, maker;
    int zone;
    std::uint32_t begin = 0, end = 0;  // device addresses; 0, 0: the zone's last eight
    int zoneBegin = -1;                // a made-up zone start
  };
  std::vector<Row> rows = {{"PIC16F628A", "MICROCHIP", 3, 0x2000, 0x2001}, {"PIC16F628A", "MICROCHIP", 0, 0, 0, 0x100}};
  catalog::CatalogSource source;
  ASSERT_NO_FATAL_FAILURE(ReadDefaultCatalogue(source));
  for (const catalog::ChipSource& c : source.chips)
    for (int k = 0; k < kZoneCount; ++k) rows.push_back({c.name, c.maker, k});
  int placed = 0;
  for (const Row& r : rows) {
    Paths p(r.chip, r.maker);
    CBasicInfo& chip = p.Chip();
    tgZoneInfo& z = chip.Zone[static_cast<std::size_t>(r.zone)];
    // Only where the window's place and the zone's first address differ in form.
    if (!z.Present || (z.Begin == 0 && !z.WordMode && r.zoneBegin < 0)) continue;
    if (r.zoneBegin >= 0) {
      z.End += r.zoneBegin - z.Begin;
      z.Begin = r.zoneBegin;
      z.Base = z.Begin * (z.WordMode ? 2 : 1);
      testing::AssignZonesFor(chip, p.z.buffer);
    }
    SCOPED_TRACE(r.chip + " zone " + std::to_string(r.zone));
    OfflineInputs in = p.Inputs();
    in.serial.Exist = true;
    in.serial.Inc.Zone = static_cast<std::uint32_t>(r.zone);
    const auto last = static_cast<std::uint32_t>(z.End);
    in.serial.Inc.BgnAdr = r.end ? r.begin : last - std::min<std::uint32_t>(last - static_cast<std::uint32_t>(z.Begin), 7);
    in.serial.Inc.EndAdr = r.end ? r.end : last;
    // The window's counter takes the area, and the buffer holds its number there.
    ASSERT_TRUE(p.z.buffer.SetINCStruct(&in.serial.Inc));
    const std::optional<SnAreaBytes> area = SnAreaBytesOf(p.z.buffer, in.serial.Inc);
    ASSERT_TRUE(area);
    ASSERT_TRUE(p.z.buffer.StoreData(r.zone, area->offset, area->length, testing::Pattern(area->length, 5).data()));
    const Bytes zone = p.z.Zone(r.zone);
    const Bytes number(zone.begin() + area->offset, zone.begin() + area->offset + area->length);
    COfflineProject project(in);
    const OfflineBuildError e = project.Build("Numbers", offline::kNoPasswordBlock, "20260101120000");
    // Chips without offline projects say why elsewhere; the chips in the first rows have one.
    if (e != OfflineBuildError::None && r.zoneBegin < 0 && r.end == 0 && e != OfflineBuildError::SerialOutsideZone) continue;
    ASSERT_EQ(e, OfflineBuildError::None) << OfflineBuildMessage(e, project.Detail(), chip.ChipName);
    offline::OfflineImage image;
    ASSERT_EQ(offline::ReadOfflineImage(project.Image(), image), offline::ImageFault::None);
    ASSERT_TRUE(image.serial);
    EXPECT_EQ(image.serial->position, area->offset);
    EXPECT_EQ(image.serial->length, area->length);
    const Bytes& data = Paths::ProjectZone(image, chip, r.zone);
    EXPECT_EQ(Bytes(data.begin() + area->offset, data.begin() + area->offset + area->length), number);
    ++placed;
  }
  EXPECT_GE(placed, 4);
}

// The bytes a zone's verify excuses: the addresses its "NoVerify" option lists (in frames) and a
// MAX II chip's address 0, in frames and in commands. The chip holds bytes of its own there after
// the program: the window's verify and the project's pass; a byte changed beside them fails both.
TEST(OfflinePaths, TheProjectsVerifyExcusesWhatTheWindowsExcuses) {
  struct Row {
    const char *name, *chip, *maker, *key, *option;
    std::vector<std::uint32_t> own;  // zone-0 offsets where the chip holds a byte of its own
    std::uint32_t changed;           // an offset nothing excuses
  } rows[] = {
      {"a NoVerify option", "AT24C02", "ATMEL", "NoCheckID", "NoVerify[10_4,40_2]", {0x10, 0x13, 0x41}, 0x42},
      {"a MAX II chip in frames", "AT24C02", "ATMEL", "MAXII_EPM570", "", {0}, 1},
      {"a MAX II chip in commands", "AT89S52", "ATMEL", "MAXII_EPM570", "", {0}, 0x1FFF},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Paths p(r.chip, r.maker);
    p.Keys(r.key, p.Chip().SpecialKey2);
    p.Option(0, r.option);
    p.Fill(0, testing::Pattern(static_cast<std::size_t>(p.Chip().Zone[0].Size), 7));
    ASSERT_NO_FATAL_FAILURE(p.ProgramZone(0));
    const offline::OfflineImage image = p.Build(p.Inputs());
    const Bytes held = p.ChipZone(0);
    for (std::uint32_t at : r.own) p.z.rig().SetSocketByte(0, at, static_cast<std::uint8_t>(~held[at]));
    EXPECT_EQ(p.VerifyWindow(0), ec::Ok);
    sim::StepReport offline = p.RunEntry(image, "Verify");
    EXPECT_EQ(offline.outcome, sim::StepOutcome::Done) << offline.detail;
    p.z.rig().SetSocketByte(0, r.changed, static_cast<std::uint8_t>(~held[r.changed]));
    EXPECT_EQ(p.VerifyWindow(0), ec::Verify);
    offline = p.RunEntry(image, "Verify");
    EXPECT_EQ(offline.outcome, sim::StepOutcome::Failed) << offline.detail;
  }
}

// A zone whose option leaves it alone ("MotoUnUsedZone"), read in frames: the window neither
// programs it nor finds anything in it at blank check or verify, and neither does the project. The
// chip's own bytes there stay on both paths.
TEST(OfflinePaths, AZoneLeftAloneIsLeftAloneByBothPaths) {
  Paths p("AT24C02", "ATMEL");
  CBasicInfo& chip = p.Chip();
  // A second zone of the same kind, read and programmed in frames.
  testing::AddZone(chip, 1, chip.Zone[0].Size, 0);
  chip.Zone[1].InitBits = 8;
  chip.Opcode[kOpRead1] = 0x24, chip.Opcode[kOpProgram1] = 0x25;
  sim::Descriptor algorithm;
  p.Algorithm([&](sim::Descriptor& d) {
    d.zones[1] = d.zones[0];
    d.opcodes.push_back({0x24, sim::Role::Read, 1});
    d.opcodes.push_back({0x25, sim::Role::Program, 1});
    algorithm = d;
  });
  testing::AssignZonesFor(chip, p.z.buffer);
  p.Option(1, "MotoUnUsedZone");
  const auto size = static_cast<std::size_t>(chip.Zone[1].Size);
  const Bytes own = testing::Pattern(size, 9);
  auto seat = [&] {
    p.Unit().UpdateState([&](sim::UnitState& s) { s.socket = sim::BlankChipFor(algorithm); });
    for (std::size_t i = 0; i < size; ++i) p.z.rig().SetSocketByte(1, static_cast<std::uint32_t>(i), own[i]);
  };
  for (int zone : {0, 1}) p.Fill(zone, testing::Pattern(size, 3 + zone));
  const offline::OfflineImage image = p.Build(p.Inputs());

  seat();
  for (int zone : {0, 1}) EXPECT_EQ(p.BlankWindow(zone), ec::Ok) << "zone " << zone;
  sim::StepReport offline = p.RunEntry(image, "Blank Check");
  EXPECT_EQ(offline.outcome, sim::StepOutcome::Done) << offline.detail;

  for (int zone : {0, 1}) ASSERT_NO_FATAL_FAILURE(p.ProgramZone(zone));
  const Bytes window = p.ChipZone(0);
  EXPECT_EQ(p.ChipZone(1), own);
  for (int zone : {0, 1}) EXPECT_EQ(p.VerifyWindow(zone), ec::Ok) << "zone " << zone;

  seat();
  offline = p.RunEntry(image, "Program");
  EXPECT_EQ(offline.outcome, sim::StepOutcome::Done) << offline.detail;
  EXPECT_EQ(p.ChipZone(0), window);
  EXPECT_EQ(p.ChipZone(1), own);
  offline = p.RunEntry(image, "Verify");
  EXPECT_EQ(offline.outcome, sim::StepOutcome::Done) << offline.detail;
}

// An MB95F chip's security byte counts as blank erased and in the value that keeps the chip
// readable (zone 3's InitMaskValue), in frames: the window's blank check and the project's take
// either value and no other.
TEST(OfflinePaths, AnMb95fSecurityByteIsBlankInEitherValueOnBothPaths) {
  Paths p("AT24C02", "ATMEL");
  p.Keys(p.Chip().SpecialKey, "X&MB95F_SECRET");
  p.Chip().Zone[3].Begin = 0x25;
  p.Chip().Zone[3].InitMaskValue = 0x5A;
  const offline::OfflineImage image = p.Build(p.Inputs());
  for (const std::uint8_t held : {0xFF, 0x5A, 0x12}) {
    SCOPED_TRACE("the security byte holds " + std::to_string(held));
    p.z.rig().SetSocketByte(0, 0x25, held);
    const bool blank = held != 0x12;
    EXPECT_EQ(p.BlankWindow(0), blank ? ec::Ok : ec::Blank);
    const sim::StepReport offline = p.RunEntry(image, "Blank Check");
    EXPECT_EQ(offline.outcome, blank ? sim::StepOutcome::Done : sim::StepOutcome::Failed) << offline.detail;
  }
}

// The LPC900 family's tools check an ID by the first three bytes of the record's first ID, without
// tolerance: the window's ID read and the project's check-ID step take the same IDs, for a first ID
// of four bytes, one with a wildcard digit and a chip that holds the record's second ID.
TEST(OfflinePaths, AnLpc900IdIsCheckedByTheFirstThreeBytesOfItsFirstId) {
  Paths p("P89LPC932A1", "NXP");
  const Bytes own = p.Unit().State().socket.id;
  ASSERT_EQ(own.size(), 3u);
  p.Algorithm([](sim::Descriptor& d) { d.idCheckAtPowerOn = false; });
  struct Answer {
    Bytes id;
    bool passes;
  };
  struct Row {
    const char* name;
    std::vector<std::vector<int>> patterns;
    std::vector<Answer> answers;
  } rows[] = {
      {"a first ID of four bytes", {{own[0], own[1], own[2], 0x77}}, {{own, true}, {{own[0], own[1], 0x00}, false}}},
      {"a wildcard digit", {{own[0], (own[1] & 0xF0) | kIdLowWildcard, own[2]}},
       {{{own[0], static_cast<std::uint8_t>(own[1] ^ 0x01), own[2]}, true},
        {{own[0], static_cast<std::uint8_t>(own[1] ^ 0x10), own[2]}, false}}},
      {"the second ID", {{0x12, 0x34, 0x56}, {own[0], own[1], own[2]}}, {{own, false}, {{0x12, 0x34, 0x56}, true}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CBasicInfo& chip = p.Chip();
    chip.IdCount = static_cast<int>(r.patterns.size());
    for (std::size_t i = 0; i < r.patterns.size(); ++i) {
      chip.Ids[i].Count = static_cast<int>(r.patterns[i].size());
      std::copy(r.patterns[i].begin(), r.patterns[i].end(), chip.Ids[i].Bytes.begin());
    }
    StepList steps;
    COfflineSteps b = p.Steps();
    ASSERT_EQ(b.PowerOn(steps), OfflineBuildError::None);
    ASSERT_EQ(b.CheckId(steps), OfflineBuildError::None);
    ASSERT_EQ(b.PowerOff(steps), OfflineBuildError::None);
    for (const Answer& a : r.answers) {
      p.Unit().UpdateState([&](sim::UnitState& s) { s.socket.id = a.id; });
      ASSERT_EQ(p.Comm().PowerOn(false, nullptr, 0), ec::Ok);
      std::string text;
      const ErrorCode window = Lpc900ReadID(p.Comm(), text);
      ASSERT_EQ(p.Comm().PowerOff(false), ec::Ok);
      EXPECT_EQ(window, a.passes ? ec::Ok : ec::ChipId) << text;
      const sim::StepReport offline = p.RunOffline(steps);
      EXPECT_EQ(offline.outcome, a.passes ? sim::StepOutcome::Done : sim::StepOutcome::Failed) << text << offline.detail;
    }
  }
}

// A new-protocol chip whose record erases it sector by sector: the project's erase sends the
// window's commands, one per sector with its address, and leaves the chip blank as the window's
// does (the simulated chip erases only the sectors it is sent).
TEST(OfflinePaths, AChipErasedBySectorGetsTheWindowsEraseCommandsOffline) {
  constexpr int kSize = 0x20000;
  constexpr std::uint32_t kSector = 0x4000;
  Paths p("W25Q64JV", "WINBOND");
  CBasicInfo& chip = p.Chip();
  chip.Zone[0].End = chip.Zone[0].Begin + kSize - 1;
  chip.Zone[0].Size = kSize;
  chip.EraseParamText = "00,00,40,00,00";
  chip.EraseParam = {};
  chip.EraseParam[2] = 0x40;
  testing::AssignZonesFor(chip, p.z.buffer);
  p.Option(0, chip.Zone[0].Option);
  p.Algorithm([&](sim::Descriptor& d) {
    d.zones[0].end = d.zones[0].begin + kSize - 1;
    d.erase.style = sim::EraseStyle::Sector;
    d.erase.sectorSize = kSector;
  });
  p.Fill(0, testing::Pattern(kSize, 3));
  const offline::OfflineImage image = p.Build(p.Inputs());
  const Bytes blank(kSize, 0xFF);

  ASSERT_NO_FATAL_FAILURE(p.ProgramZone(0));
  ASSERT_EQ(p.Comm().PowerOn(false, nullptr, 0), ec::Ok);
  p.z.rig().link.Clear();
  ASSERT_EQ(p.Comm().EraseCommand(), ec::Ok);
  std::vector<Bytes> window;
  for (const Bytes& c : p.z.rig().link.Commands())
    if (c.size() >= 16 && c[2] == chip.Opcode[kOpErase]) window.emplace_back(c.begin() + 1, c.begin() + 16);
  ASSERT_EQ(p.Comm().PowerOff(false), ec::Ok);
  EXPECT_EQ(window.size(), static_cast<std::size_t>(kSize) / kSector);
  EXPECT_EQ(p.ChipZone(0), blank);

  std::vector<Bytes> project;
  ASSERT_TRUE(image.menu);
  for (const offline::MenuEntry& e : *image.menu)
    if (offline::FieldText(e.name) == "Erase")
      for (const OperationStep& s : e.sections.at(0).steps)
        if (s.command[2] == chip.Opcode[kOpErase]) project.emplace_back(s.command.begin() + 1, s.command.begin() + 16);
  EXPECT_EQ(project, window);

  ASSERT_NO_FATAL_FAILURE(p.ProgramZone(0));
  const sim::StepReport offline = p.RunEntry(image, "Erase");
  EXPECT_EQ(offline.outcome, sim::StepOutcome::Done) << offline.detail;
  EXPECT_EQ(p.ChipZone(0), blank);
}

// A chip whose lock refuses a piece of work is told so alike both ways: locked as the window locks
// it (its password or lock bits from the buffer), the window's erase and program through the link
// and the project's steps for them end with the same words, the error reporter's for what the
// chip answered (never its catch-all), and leave the chip alike; a refused erase leaves it whole.
// Every catalogue chip whose algorithm has a lock the window can set.
TEST(OfflinePaths, ALockedChipsRefusalIsToldAlikeBothWays) {
  catalog::CatalogSource source;
  ASSERT_NO_FATAL_FAILURE(ReadDefaultCatalogue(source));
  const LanguageTexts& english = InstalledLanguageTexts(true);
  struct Work {
    const char* name;
    std::function<ErrorCode(Paths&)> window;
    std::function<OfflineBuildError(const COfflineSteps&, StepList&)> project;
  };
  const Work works[] = {
      {"erase", [](Paths& p) { return p.Comm().EraseCommand(); },
       [](const COfflineSteps& b, StepList& out) { return b.Erase(out); }},
      {"program",
       [](Paths& p) {
         const Bytes data = p.z.Zone(0);
         return p.Comm().ProgramZone(0, static_cast<unsigned>(data.size()), data.data(), 0, nullptr,
                                     ZoneBase(p.Chip().Zone[0]));
       },
       [](const COfflineSteps& b, StepList& out) { return b.Program(0, out); }},
  };
  std::set<std::string> refused;
  for (const catalog::ChipSource& c : source.chips) {
    SCOPED_TRACE(c.name);
    Paths p(c.name, c.maker);
    const sim::Descriptor d = p.z.rig().Descriptor();
    OfflineGeometry geometry;
    if (!d.protect.supported || p.Chip().Opcode[kOpProtect] <= 0 || MakeOfflineGeometry(p.Chip(), geometry) != OfflineBuildError::None)
      continue;
    // The chip holds the start of the buffer's code (the large flash chips' whole would take long).
    const Bytes start = testing::Pattern(std::min<std::size_t>(static_cast<std::size_t>(p.Chip().Zone[0].Size), 4096), 5);
    p.Fill(0, start);
    if (p.Chip().Zone[3].Present) {
      // The password, or every lock bit programmed.
      Bytes config(static_cast<std::size_t>(p.Chip().Zone[3].Size), 0xFF);
      config[0] = d.protect.password ? 0x5A : 0xF8;
      p.Fill(3, config);
      if (d.protect.lockBits) {
        ASSERT_NO_FATAL_FAILURE(p.ProgramZone(3));
      }
    }
    ASSERT_EQ(p.Comm().PowerOn(false, nullptr, 0), ec::Ok);
    ASSERT_EQ(p.Comm().ProgramZone(0, static_cast<unsigned>(start.size()), start.data(), 0, nullptr, ZoneBase(p.Chip().Zone[0])),
              ec::Ok);
    ASSERT_EQ(p.Comm().Protect(), ec::Ok);
    ASSERT_EQ(p.Comm().PowerOff(false), ec::Ok);
    const sim::SocketState locked = p.Unit().State().socket;
    ASSERT_TRUE(locked.protect);
    // The project's zone entries: the buffer's data as the project carries it, then the chip's parameters.
    std::vector<offline::ZoneEntry> zones;
    for (int k = 0; k < kZoneCount; ++k) {
      if (!p.Chip().Zone[static_cast<std::size_t>(k)].Present) continue;
      Bytes data = p.z.Zone(k);
      ProjectZoneBytes(p.Chip(), k, 0, data);
      zones.push_back({static_cast<std::uint32_t>(data.size()), {}, {}, std::move(data)});
    }
    const auto chipParams = p.Steps().ChipParamBytes();
    zones.push_back({0, {}, {}, Bytes(chipParams.begin(), chipParams.end())});

    for (const Work& w : works) {
      SCOPED_TRACE(w.name);
      p.Unit().UpdateState([&](sim::UnitState& s) { s.socket = locked; });
      ASSERT_EQ(p.Comm().PowerOn(false, nullptr, 0), ec::Ok);
      const ErrorCode window = w.window(p);
      (void)p.Comm().PowerOff(false);
      const sim::SocketState windowChip = p.Unit().State().socket;

      p.Unit().UpdateState([&](sim::UnitState& s) { s.socket = locked; });
      StepList steps;
      const COfflineSteps b = p.Steps();
      ASSERT_EQ(b.PowerOn(steps), OfflineBuildError::None);
      ASSERT_EQ(w.project(b, steps), OfflineBuildError::None);
      ASSERT_EQ(b.PowerOff(steps), OfflineBuildError::None);
      const sim::StepReport project = p.RunOffline(steps, zones);
      const sim::SocketState projectChip = p.Unit().State().socket;

      ASSERT_EQ(project.outcome == sim::StepOutcome::Done, window == ec::Ok) << std::hex << window << " / " << project.detail;
      EXPECT_EQ(projectChip.protect, windowChip.protect);
      EXPECT_TRUE(projectChip.zones[0].memory == windowChip.zones[0].memory) << "the chips differ after the " << w.name;
      if (window == ec::Ok) continue;
      refused.insert(std::string(c.name) + " " + w.name);
      EXPECT_NE(ReporterMessage(window), S_elHaveEro) << std::hex << window;
      EXPECT_EQ(project.detail, english.Msg(ReporterMessage(window)));
      if (window == ec::ChipProtected) {
        EXPECT_TRUE(windowChip.zones[0].memory == locked.zones[0].memory) << "the refused " << w.name << " changed the chip";
        EXPECT_TRUE(windowChip.protect);
      }
    }
  }
  // The chips whose lock refuses the work, the rest taking it (an erase takes their lock off).
  EXPECT_EQ(refused, (std::set<std::string>{"XC888 erase", "XC888 program", "W25Q64JV program", "MX25L25645G program"}));
}

}  // namespace
}  // namespace fb
