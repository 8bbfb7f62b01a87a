// A simulated programmer runs offline projects built by Fusebay's image builder and stored by
// Vaultdesk's core on its FLASH or CF card, against the chip in its socket.

#include "sim/offline/offline_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>

#include "base/messages.h"
#include "base/testing/test_folder.h"
#include "base/text.h"
#include "fusebay/projects/offline_project.h"
#include "fusebay/projects/tests/offline_chip.h"
#include "libs/offline_image/image_reader.h"
#include "libs/offline_image/image_writer.h"
#include "platform/wirebus/wirebus_links.h"
#include "sim/chip/chip_core.h"
#include "sim/chip/chip_engine.h"
#include "sim/core/simulator.h"
#include "vaultdesk/core/testing/laid_medium.h"
#include "vaultdesk/core/testing/recording_feedback.h"
#include "vaultdesk/core/vault_core.h"

namespace fb::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kSmallCard = 8000;  // 15,872-byte blocks

// The algorithm both the chip record and the simulated chip go by: opcodes below 0x40 are
// old-protocol frames, from 0x40 on new-protocol commands. Flash cells: programming only clears
// bits, so a chip that is not erased first can end up other than the project.
struct Algorithm {
  int powerOn, powerOff, read, program, readId, erase;
};
constexpr Algorithm kOldFrames{0x30, 0x31, 0x22, 0x23, 0x2A, 0x2B};
constexpr Algorithm kNewCommands{0x40, 0x41, 0x42, 0x43, 0x4A, 0x4B};

std::string Descriptor(const Algorithm& a) {
  char text[512];
  std::snprintf(text, sizeof text,
                "fbsim 1\nfamily flash\naddr-width 2\nid 1E 51 06\n"
                "op 0x%X power-on\nop 0x%X power-off\nop 0x%X read 0\nop 0x%X program 0\nop 0x%X read-id\n"
                "op 0x%X erase\nzone 0 0x1000 0x19C3 blank 0xFF bits 8 program and\nerase chip\n",
                a.powerOn, a.powerOff, a.read, a.program, a.readId, a.erase);
  return text;
}

struct Rig {
  VirtualClock clock;
  std::shared_ptr<Simulator> sim;
  vault::testing::RecordingFeedback feedback;
  vault::VaultCore vault;
  std::unique_ptr<CBasicInfo> chip = testing::OfflineChip(2500, 0x1000);
  testing::FakeZoneData buffer;
  std::string code;
  Bytes serialRoutine = Bytes(16, 0x5A);
  Algorithm algorithm;

  // folder: the unit kept in a state folder, as Fusebay and fusebay-sim share it.
  explicit Rig(const Algorithm& a = kOldFrames, const std::optional<std::filesystem::path>& folder = {})
      : sim(folder ? std::make_shared<Simulator>(clock, *folder, std::vector<UnitConfig>{Card()})
                   : std::make_shared<Simulator>(clock, std::vector<UnitConfig>{Card()})),
        vault(wirebus::SimLinkFactory(sim), clock, feedback),
        code(Descriptor(a)),
        algorithm(a) {
    InstallChipEngine(unit());
    sim->RecordTraffic();
    chip->Opcode[kOpPowerOn] = a.powerOn;
    chip->Opcode[kOpPowerOff] = a.powerOff;
    chip->Opcode[kOpRead0] = a.read;
    chip->Opcode[kOpProgram0] = a.program;
    chip->Opcode[kOpReadId] = a.readId;
    chip->Opcode[kOpErase] = a.erase;
    chip->UpdateRules();
    testing::ShapeBuffer(buffer, *chip);
    SeatChip();
  }
  static UnitConfig Card() {
    UnitConfig c;
    c.cfSectors = kSmallCard;
    return c;
  }
  Unit& unit() { return sim->GetUnit(0); }

  // A blank chip of the algorithm's kind in the socket; id: another chip's ID bytes.
  void SeatChip(Bytes id = {}) {
    sim::Descriptor d;
    ASSERT_TRUE(ParseDescriptor(code, d));
    unit().UpdateState([&](UnitState& s) {
      SeatBlankChip(s, d, "TESTCHIP");
      if (!id.empty()) s.socket.id = id;
    });
  }
  // The image Fusebay builds of the chip record and the buffer for this operation list.
  Bytes Build(const std::string& name, std::initializer_list<std::uint32_t> list,
              std::uint32_t quantity = offline::kNoQuantityLimit, bool serial = false, bool chinese = false) {
    OfflineInputs in;
    in.chip = chip.get();
    in.buffer = &buffer;
    in.algorithmRead = true;
    in.algorithmCode = std::span(reinterpret_cast<const std::uint8_t*>(code.data()), code.size());
    in.serialCode = serialRoutine;
    in.batchList.fill(kOperationListEnd);
    std::copy(list.begin(), list.end(), in.batchList.begin());
    in.chinese = chinese;
    in.quantity = quantity;
    // The built-in serial number in the zone's first four bytes.
    in.serial.Exist = serial;
    in.serial.Inc.BgnAdr = 0x1000;
    in.serial.Inc.EndAdr = 0x1003;
    COfflineProject project(in);
    const OfflineBuildError e = project.Build(name, {0, 0x5E, 0x6F, 0x7D}, "20260101120000");
    EXPECT_EQ(e, OfflineBuildError::None) << project.Detail();
    return Bytes(project.Image().begin(), project.Image().end());
  }
  // Stored as Vaultdesk stores a project it is handed.
  void Store(OfflineMedium m, const Bytes& image) {
    const vault::Medium medium = m == OfflineMedium::Flash ? vault::Medium::Flash : vault::Medium::Cf;
    ASSERT_TRUE(vault.SearchProgrammers());
    std::vector<std::string> rows;
    ASSERT_TRUE(vault.ListMedia(rows));
    ASSERT_TRUE(vault.ReadDirectory(medium));
    ASSERT_NE(vault.AddProject(image), 0);
  }
  // An image Vaultdesk would not store, laid on the FLASH over the blocks of one it stored.
  void StoreOver(const Bytes& stored, const offline::ImageBuffer& image) {
    Store(OfflineMedium::Flash, stored);
    const vault::FsTables t = vault::testing::GetTables(unit(), vault::Medium::Flash);
    const std::vector<int> chain = vault::ChainOf(t, 0);
    Bytes bytes(image.bytes().begin(), image.bytes().end());
    ASSERT_FALSE(chain.empty());
    ASSERT_LE(bytes.size(), chain.size() * t.header.BlockSize());
    bytes.resize(chain.size() * t.header.BlockSize(), 0xFF);
    for (std::size_t i = 0; i < chain.size(); ++i)
      vault::testing::PutBlock(unit(), vault::Medium::Flash, t.header, chain[i],
                               std::span(bytes).subspan(i * t.header.BlockSize(), t.header.BlockSize()));
  }
  OfflineRunResult Run(OfflineMedium m, const std::string& name, int entry = 0, const OfflineRunTelling& telling = {}) {
    return RunOfflineProject(unit(), {m, name, entry}, telling);
  }
  Bytes ChipBytes() const {
    const UnitState s = sim->GetUnit(0).State();
    Bytes bytes(s.socket.zones[0].memory.Size());
    s.socket.zones[0].memory.Read(0, bytes);
    return bytes;
  }
  // The menu entry of this name (the run is entry 0).
  int Entry(const Bytes& image, const std::string& name) {
    offline::OfflineImage decoded;
    EXPECT_EQ(offline::ReadOfflineImage(image, decoded), offline::ImageFault::None);
    for (std::size_t i = 0; i < decoded.menu->size(); ++i)
      if (offline::FieldText((*decoded.menu)[i].name) == name) return static_cast<int>(i);
    ADD_FAILURE() << "no menu entry " << name;
    return -1;
  }
};

std::string Shown(const OfflineRunResult& r) {
  std::string text;
  for (const std::string& line : r.display) text += line + "|";
  return text;
}

// Both command forms on both media: the run checks the ID, erases, blank-checks, programs in
// blocks and a rest, and verifies; the chip ends holding the buffer.
TEST(OfflineRun, TheRunLeavesTheChipHoldingTheProject) {
  for (const Algorithm* a : {&kOldFrames, &kNewCommands}) {
    for (OfflineMedium m : {OfflineMedium::Flash, OfflineMedium::Cf}) {
      SCOPED_TRACE(std::string(a == &kOldFrames ? "frames" : "commands") + (m == OfflineMedium::Flash ? " FLASH" : " CF"));
      Rig rig(*a);
      // A chip that holds something else: the run's erase makes it blank first.
      rig.unit().UpdateState([](UnitState& s) { s.socket.zones[0].memory.Set(5, 0x00); });
      rig.Store(m, rig.Build("Line 1", {opReadId, opErase, opBlank, opProgram, opVerify}));
      const OfflineRunResult r = rig.Run(m, "Line 1");
      EXPECT_EQ(r.outcome, OfflineOutcome::Passed) << r.detail;
      EXPECT_EQ(Shown(r),
                "Checking ID...|ID matched.|Erasing...|Erased.|Blank Checking..|Blank Check PASS|"
                "Programming...|Program PASS.|Verifing...|Verify PASS.|")
          << r.detail;
      EXPECT_EQ(rig.ChipBytes(), rig.buffer.Zone(0));
      EXPECT_FALSE(r.quantityLeft);
      // The host's set-up is not the run's: it loads its own algorithm again, the chip is off.
      const UnitState s = rig.unit().State();
      EXPECT_FALSE(s.algorithmPresent);
      EXPECT_FALSE(s.chipPowered);
    }
  }
}

// A project whose steps would leave the chip other than the buffer says so at the step that
// finds it and stops there: the chip is powered off and later sections do not run.
TEST(OfflineRun, AChipOtherThanTheProjectStopsTheRun) {
  for (const Algorithm* a : {&kOldFrames, &kNewCommands}) {
    SCOPED_TRACE(a == &kOldFrames ? "frames" : "commands");
    Rig rig(*a);
    // Without an erase first, flash cells that hold 0 stay 0 whatever is programmed.
    rig.unit().UpdateState([](UnitState& s) { s.socket.zones[0].memory.Set(0x7A3, 0x00); });
    const Bytes image = rig.Build("No erase", {opProgram, opVerify, opErase});
    rig.Store(OfflineMedium::Flash, image);
    OfflineRunResult r = rig.Run(OfflineMedium::Flash, "No erase");
    EXPECT_EQ(r.outcome, OfflineOutcome::Failed);
    EXPECT_EQ(r.section, 1);
    EXPECT_NE(r.detail.find("Verify failed, Code Memory(byte 0x000007A3: 0x00/ 0x"), std::string::npos) << r.detail;
    EXPECT_EQ(Shown(r), "Programming...|Program PASS.|Verifing...|Verify error|");
    EXPECT_FALSE(rig.unit().State().chipPowered);
    EXPECT_EQ(rig.ChipBytes()[1], 7) << "the erase after the verify ran";

    // The verify entry alone says the same of a chip that differs in one byte.
    rig.unit().UpdateState([&](UnitState& s) {
      s.socket.zones[0].memory.Write(0, rig.buffer.Zone(0));
      s.socket.zones[0].memory.Set(0x10, 0x00);
    });
    r = rig.Run(OfflineMedium::Flash, "No erase", rig.Entry(image, "Verify"));
    EXPECT_EQ(r.outcome, OfflineOutcome::Failed);
    EXPECT_NE(r.detail.find("Verify failed, Code Memory(byte 0x00000010: 0x00/ 0x70)"), std::string::npos) << r.detail;
    EXPECT_EQ(Shown(r), "Verifing...|Verify error|");
  }
}

// The saves a unit's state file has seen: the count its first line starts with.
std::uint64_t Saves(const std::filesystem::path& folder) {
  std::ifstream in(folder / "unit0.state");
  std::string line;
  std::getline(in, line);
  return line.starts_with("Generation=") ? std::stoull(line.substr(11)) : 0;
}

// The programmer runs a project on its own: a unit kept in a state folder is written once for
// the whole run, however many steps it has, and another program then finds the chip programmed.
TEST(OfflineRun, AUnitKeptInAStateFolderIsWrittenOnceARun) {
  const auto folder = fb::testing::FreshTestFolder("state");
  Rig rig(kNewCommands, folder);
  rig.Store(OfflineMedium::Cf, rig.Build("Once", {opReadId, opErase, opBlank, opProgram, opVerify}));
  const std::uint64_t before = Saves(folder);
  const OfflineRunResult r = rig.Run(OfflineMedium::Cf, "Once");
  EXPECT_EQ(r.outcome, OfflineOutcome::Passed) << r.detail;
  EXPECT_EQ(Saves(folder), before + 1);
  VirtualClock clock;
  Simulator other(clock, folder);
  const UnitState seen = other.GetUnit(0).State();
  Bytes chip(seen.socket.zones[0].memory.Size());
  seen.socket.zones[0].memory.Read(0, chip);
  EXPECT_EQ(chip, rig.buffer.Zone(0));
  EXPECT_FALSE(seen.chipPowered);
}

// What the programmer finds at its socket is said as the window says it, in the language the
// project was made in: another chip by its ID against the project's, an empty socket and a supply
// tripped by over-current by the window's own messages, not by the chip's raw answer.
TEST(OfflineRun, AWrongChipAnEmptySocketAndOverCurrentAreSaidAsTheWindowSaysThem) {
  struct Case {
    const char* what;
    std::function<void(UnitState&)> socket;
    int section;
    const char* english;
    const char* chinese;
  };
  const Case cases[] = {
      {"another chip", [](UnitState& s) { s.socket.id = {0x1E, 0x52, 0x06}; }, 0,
       "section 1, step 2: Chip ID mismatch(1E 52 06 / 1E 51 06).", "第 1 项操作第 2 步: 芯片ID不符(1E 52 06 / 1E 51 06)."},
      {"an empty socket", [](UnitState& s) { s.socket = {}; }, 0, "section 1, step 2: No chip in the socket.",
       "第 1 项操作第 2 步: 锁紧座中无芯片."},
      {"over-current", [](UnitState& s) { s.overcurrent = 1; }, 0,
       "section 1, step 1: Chip inserted backwards or damaged!(1).", "第 1 项操作第 1 步: 芯片放反或芯片已损坏!(1)."},
  };
  for (const Case& c : cases) {
    for (bool chinese : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (chinese ? " (Chinese)" : ""));
      Rig rig;
      rig.Store(OfflineMedium::Cf, rig.Build("Id", {opReadId, opProgram}, offline::kNoQuantityLimit, false, chinese));
      rig.unit().UpdateState(c.socket);
      const OfflineRunResult r = rig.Run(OfflineMedium::Cf, "Id");
      EXPECT_EQ(r.outcome, OfflineOutcome::Failed);
      EXPECT_EQ(r.section, c.section);
      EXPECT_EQ(r.detail, chinese ? c.chinese : c.english);
      std::string shown;
      ASSERT_TRUE(GbkToUtf8(Shown(r), shown));
      EXPECT_EQ(shown, chinese ? "检查芯片ID...|检查芯片ID出错|" : "Checking ID...|Unmatched ID.|");
    }
  }
}

// A chip that refuses a step is said as the window says the failure of the step's work, in the
// project's language, never by its status byte: a lock that refuses the erase or the program as
// "the chip is protected" (and the chip keeps its bytes), an erase or a program the chip fails
// for another reason as that work's failure. Both command forms.
TEST(OfflineRun, AChipsRefusalIsSaidAsTheWindowSaysIt) {
  struct Case {
    const char* what;
    const char* algorithm;  // added to the algorithm's descriptor
    bool locked;
    std::uint32_t operation;
    MsgId said;
    bool framesOnly = false;
  };
  const Case cases[] = {
      {"the lock refuses the erase", "protect lock refuse-program refuse-erase\n", true, opErase, S_elChipProtected},
      {"the lock refuses the program", "protect lock refuse-program\n", true, opProgram, S_elChipProtected},
      {"an erase the chip takes by sector only", "erase sector size 256\n", false, opErase, S_elErase},
      {"a program the chip fails", "", false, opProgram, S_elProgram, true},
  };
  for (const Algorithm* a : {&kOldFrames, &kNewCommands}) {
    for (const Case& c : cases) {
      if (c.framesOnly && a != &kOldFrames) continue;
      for (bool chinese : {false, true}) {
        SCOPED_TRACE(std::string(c.what) + (a == &kOldFrames ? " (frames" : " (commands") + (chinese ? ", Chinese)" : ")"));
        Rig rig(*a);
        std::string code = rig.code;
        // A later erase statement takes the place of the first.
        if (std::string_view(c.algorithm).starts_with("erase")) code.erase(code.find("erase chip\n"), 11);
        rig.code = code + c.algorithm;
        rig.SeatChip();
        rig.unit().UpdateState([&](UnitState& s) {
          s.socket.zones[0].memory.Set(0, 0x00);
          s.socket.protect = c.locked;
        });
        if (c.framesOnly)
          rig.unit().ArmFaults([&](Faults& f) { f.blockFailure = {1, -1, a->program, 0xE1}; });
        rig.Store(OfflineMedium::Cf, rig.Build("Refused", {c.operation}, offline::kNoQuantityLimit, false, chinese));
        const OfflineRunResult r = rig.Run(OfflineMedium::Cf, "Refused");
        ASSERT_EQ(r.outcome, OfflineOutcome::Failed) << r.detail;
        const std::string where = chinese ? "第 1 项操作第 " : "section 1, step ";
        EXPECT_TRUE(r.detail.starts_with(where)) << r.detail;
        EXPECT_TRUE(r.detail.ends_with(": " + InstalledLanguageTexts(!chinese).Msg(c.said))) << r.detail;
        EXPECT_EQ(r.detail.find("0xE"), std::string::npos) << r.detail;
        EXPECT_EQ(r.detail.find("0xC"), std::string::npos) << r.detail;
        if (c.locked) {
          EXPECT_EQ(rig.ChipBytes()[0], 0x00) << "the chip kept its bytes";
          EXPECT_TRUE(rig.unit().State().socket.protect);
        }
      }
    }
  }
}

// The run of a quantity-limited project counts the medium's quantity down once per good run and
// is refused at 0; the single operations are not counted.
TEST(OfflineRun, TheQuantityCountsDownAndEndsTheRuns) {
  Rig rig;
  const Bytes image = rig.Build("Counted", {opErase, opProgram, opVerify}, 2);
  rig.Store(OfflineMedium::Flash, image);
  const int verify = rig.Entry(image, "Verify");
  for (int left : {1, 0}) {
    const OfflineRunResult r = rig.Run(OfflineMedium::Flash, "Counted");
    EXPECT_EQ(r.outcome, OfflineOutcome::Passed) << r.detail;
    EXPECT_EQ(r.quantityLeft, left);
    EXPECT_EQ(rig.Run(OfflineMedium::Flash, "Counted", verify).outcome, OfflineOutcome::Passed);
  }
  rig.SeatChip();
  const OfflineRunResult r = rig.Run(OfflineMedium::Flash, "Counted");
  EXPECT_EQ(r.outcome, OfflineOutcome::Refused);
  EXPECT_EQ(r.quantityLeft, 0);
  EXPECT_EQ(rig.ChipBytes(), Bytes(2500, 0xFF));
  // Vaultdesk reads the count the programmer left.
  std::vector<StoredProject> stored;
  ASSERT_TRUE(ReadStoredProjects(rig.unit().State(), OfflineMedium::Flash, stored, nullptr));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].quantity, 0);
  ASSERT_TRUE(rig.vault.ReadDirectory(vault::Medium::Flash));
  EXPECT_TRUE(rig.vault.IsQuantityControlled(0));
}

// The serial-number step runs the programmer's own routine, which this firmware does not have:
// the run says so at that step, after the chip work before it.
TEST(OfflineRun, TheSerialNumberStepCannotRun) {
  Rig rig;
  rig.Store(OfflineMedium::Flash, rig.Build("Numbered", {opProgram}, offline::kNoQuantityLimit, true));
  const OfflineRunResult r = rig.Run(OfflineMedium::Flash, "Numbered");
  EXPECT_EQ(r.outcome, OfflineOutcome::CannotRun);
  EXPECT_EQ(r.section, 1);
  EXPECT_NE(r.detail.find("serial-number step"), std::string::npos) << r.detail;
  EXPECT_EQ(rig.ChipBytes(), rig.buffer.Zone(0));
}

// The card's size and the file system's tables come from the state folder, which another
// program may have written: they pass Vaultdesk's own checks before a block is read by them.
TEST(OfflineRun, CardsAndTablesVaultdeskRefusesAreRefused) {
  Rig rig;
  rig.Store(OfflineMedium::Cf, rig.Build("P", {opProgram}));
  const UnitState stored = rig.unit().State();
  struct Case {
    const char* what;
    std::function<void(UnitState&)> change;
    const char* said;
  };
  const std::uint8_t sector4k[3] = {0x00, 0x10, 0x00}, blockHuge[2] = {0xFF, 0xFF};
  const Case cases[] = {
      {"a card of 2 TiB", [](UnitState& s) { s.cf.sectors = 0xFFFFFFFF; }, "2 GiB or more"},
      {"a card of 2 GiB", [](UnitState& s) { s.cf.sectors = 0x400000; }, "2 GiB or more"},
      {"4 KiB sectors on a big card",
       [&](UnitState& s) {
         s.cf.sectors = 0x3FFFFF;
         s.cf.Write(23, sector4k);
       },
       "made for another medium"},
      {"blocks past the card", [&](UnitState& s) { s.cf.Write(21, blockHuge); }, "past the end of the medium"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig.unit().UpdateState([&](UnitState& s) {
      s = stored;
      c.change(s);
    });
    std::vector<StoredProject> projects;
    std::string why;
    EXPECT_FALSE(ReadStoredProjects(rig.unit().State(), OfflineMedium::Cf, projects, &why));
    EXPECT_NE(why.find(c.said), std::string::npos) << why;
    const OfflineRunResult r = rig.Run(OfflineMedium::Cf, "P");
    EXPECT_EQ(r.outcome, OfflineOutcome::NotFound);
    EXPECT_NE(r.detail.find(c.said), std::string::npos) << r.detail;
  }
  EXPECT_EQ(rig.ChipBytes(), Bytes(2500, 0xFF));
}

// A step that repeats more often than its zone has bytes is refused where the image is read, as
// a data step reaching past its zone is: the project is damaged and is not run.
TEST(OfflineRun, AStepRepeatingPastItsZoneIsNotRun) {
  Rig rig;
  const Bytes built = rig.Build("Looping", {opReadId, opProgram});
  offline::OfflineImage image;
  ASSERT_EQ(offline::ReadOfflineImage(built, image), offline::ImageFault::None);
  // The ID check, which sends nothing and names no zone, 3000 times: more than the 2500 bytes of
  // the project's only zone.
  offline::OperationStep& idCheck = (*image.menu)[0].sections[0].steps[0];
  ASSERT_EQ(idCheck.zoneNumber, 0);
  idCheck.repeatCount = 3000;
  rig.StoreOver(built, offline::EncodeImage(image));

  std::vector<StoredProject> projects;
  ASSERT_TRUE(ReadStoredProjects(rig.unit().State(), OfflineMedium::Flash, projects, nullptr));
  ASSERT_EQ(projects.size(), 1u);
  EXPECT_NE(projects[0].damage.find("step out of bounds"), std::string::npos) << projects[0].damage;
  rig.unit().ClearTraffic();
  const OfflineRunResult r = rig.Run(OfflineMedium::Flash, "Looping");
  EXPECT_EQ(r.outcome, OfflineOutcome::NotFound);
  EXPECT_EQ(r.detail, "the project Looping is damaged: " + projects[0].damage);
  EXPECT_TRUE(rig.unit().Commands().empty()) << "nothing reached the programmer";
}

// The project's verify frame, made to compare one byte a repetition over the whole zone.
offline::OperationStep OneByteCompares(const offline::OfflineImage& image) {
  const auto& steps = (*image.menu)[0].sections.back().steps;
  const auto compare = std::find_if(steps.begin(), steps.end(), [](const offline::OperationStep& s) {
    return (s.flags & offline::kStepCompare) && (s.flags & offline::kStepRepeat);
  });
  EXPECT_NE(compare, steps.end());
  offline::OperationStep step = compare == steps.end() ? offline::OperationStep{} : *compare;
  step.compareOffset = 0;
  step.compareLength = 1;
  step.repeatCount = 2500;
  return step;
}

// A run is bounded by what its steps cost, not step by step alone: steps that each stay within
// the project's 2,500-byte zone add up past what runs over it cost. Each repetition is an
// exchange with the programmer, one that moves a byte or none as much as one that moves a block,
// and one that moves no data may have the chip go over a zone; the exchanges themselves are held
// to fewer passes than the bytes. A zone entry without data that states 2 GiB is passed over
// once, and stands for no more than the zone that carries data. Such a project reads as damaged
// and nothing of it reaches the programmer.
TEST(OfflineRun, ARunMovingMoreThanItsZonesIsNotRun) {
  struct Row {
    const char* name;
    std::function<void(offline::OfflineImage&, offline::OperationStep&)> change;
  };
  auto dataless = [](offline::OfflineImage& image) {
    offline::ZoneEntry entry;
    entry.length = offline::kZoneNoData | 0x7FFFFFFF;
    image.zones->push_back(entry);
  };
  const Row rows[] = {
      {"70 ID checks of 2,500 repeats",
       [](offline::OfflineImage& image, offline::OperationStep& idCheck) {
         idCheck.repeatCount = 2500;
         (*image.menu)[0].sections[0].steps.assign(70, idCheck);
       }},
      {"an ID check over a zone without data",
       [&](offline::OfflineImage& image, offline::OperationStep& idCheck) {
         dataless(image);
         idCheck.zoneNumber = static_cast<std::uint8_t>(image.zones->size());
         idCheck.repeatCount = 330000;
         (*image.menu)[0].sections[0].steps = {idCheck};
       }},
      // 160,000 frames, each counted as the byte it compares.
      {"64 passes of one-byte compares",
       [](offline::OfflineImage& image, offline::OperationStep&) {
         auto& sections = (*image.menu)[0].sections;
         sections[0].steps.assign(64, OneByteCompares(image));
         sections.resize(1);
       }},
      // 5,000 frames, each counted as the byte it compares: within what 64 passes cost, but more
      // exchanges than 16 passes make (a pass over 2,500 bytes is counted as 265 exchanges).
      {"more one-byte compares than 16 passes exchange",
       [](offline::OfflineImage& image, offline::OperationStep&) {
         auto& sections = (*image.menu)[0].sections;
         sections[0].steps.assign(2, OneByteCompares(image));
         sections.resize(1);
       }},
      // 150,000 frames that move no data at all.
      {"60 ID checks of 2,500 repeats",
       [](offline::OfflineImage& image, offline::OperationStep& idCheck) {
         idCheck.repeatCount = 2500;
         (*image.menu)[0].sections[0].steps.assign(60, idCheck);
       }},
      // 800,000 one-byte frames over an entry without data: 64 passes over the zone that has data
      // and over each of four entries without, each as large as it.
      {"one-byte compares beside four entries without data",
       [&](offline::OfflineImage& image, offline::OperationStep&) {
         offline::OperationStep compare = OneByteCompares(image);
         for (int i = 0; i < 4; ++i) dataless(image);
         compare.zoneNumber = static_cast<std::uint8_t>(image.zones->size());
         compare.repeatCount = 800000;
         auto& sections = (*image.menu)[0].sections;
         sections[0].steps = {compare};
         sections.resize(1);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Rig rig;
    const Bytes built = rig.Build("Looping", {opReadId, opProgram, opVerify});
    offline::OfflineImage image;
    ASSERT_EQ(offline::ReadOfflineImage(built, image), offline::ImageFault::None);
    offline::OperationStep idCheck = (*image.menu)[0].sections[0].steps[0];
    ASSERT_EQ(idCheck.zoneNumber, 0);
    row.change(image, idCheck);
    const offline::ImageBuffer changed = offline::EncodeImage(image);
    offline::OfflineImage read;
    ASSERT_EQ(offline::ReadOfflineImage(changed.bytes(), read), offline::ImageFault::None) << "each step within its zone";
    rig.StoreOver(built, changed);

    std::vector<StoredProject> projects;
    ASSERT_TRUE(ReadStoredProjects(rig.unit().State(), OfflineMedium::Flash, projects, nullptr));
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects[0].damage, "menu entry 1 moves more than its zones hold");
    rig.unit().ClearTraffic();
    const OfflineRunResult r = rig.Run(OfflineMedium::Flash, "Looping");
    EXPECT_EQ(r.outcome, OfflineOutcome::NotFound);
    EXPECT_EQ(r.detail, "the project Looping is damaged: " + projects[0].damage);
    EXPECT_TRUE(rig.unit().Commands().empty()) << "nothing reached the programmer";
  }
}

// Each text is shown when the run reaches it, not after the run: a long run is seen to move.
TEST(OfflineRun, TextsAreShownAsTheRunReachesThem) {
  Rig rig;
  rig.Store(OfflineMedium::Flash, rig.Build("Line", {opProgram, opVerify}));
  std::string shown;
  OfflineRunTelling telling;
  telling.show = [&](const std::string& text) {
    shown += text + (rig.ChipBytes() == rig.buffer.Zone(0) ? " (programmed)|" : "|");
  };
  const OfflineRunResult r = rig.Run(OfflineMedium::Flash, "Line", 0, telling);
  EXPECT_EQ(r.outcome, OfflineOutcome::Passed) << r.detail;
  EXPECT_EQ(shown, "Programming...|Program PASS. (programmed)|Verifing... (programmed)|Verify PASS. (programmed)|");
  EXPECT_EQ(Shown(r), "Programming...|Program PASS.|Verifing...|Verify PASS.|");
}

// A failure names the place as the window shows it: the window's line, its zone's name and the
// address, in both command forms, also in a blank check's rest block, which names no zone offset
// of its own; in the language the project was made in. Without the window's places the project's
// name for the zone and the byte offset are named.
TEST(OfflineRun, FailuresNameTheWindowsZoneAndAddress) {
  for (const Algorithm* a : {&kOldFrames, &kNewCommands}) {
    SCOPED_TRACE(a == &kOldFrames ? "frames" : "commands");
    Rig rig(*a);
    const Bytes image = rig.Build("Line", {opBlank, opProgram, opVerify});
    rig.Store(OfflineMedium::Flash, image);
    const Bytes chinese = rig.Build("行", {opBlank}, offline::kNoQuantityLimit, false, true);
    rig.Store(OfflineMedium::Flash, chinese);
    OfflineRunTelling window;
    window.zones = {{"代码区", 0x1000, false, {}}};
    // 2500 bytes read in blocks of 512: offset 2100 lies in the rest.
    rig.unit().UpdateState([](UnitState& s) { s.socket.zones[0].memory.Set(2100, 0x00); });
    OfflineRunResult r = rig.Run(OfflineMedium::Flash, "Line", rig.Entry(image, "Blank Check"), window);
    EXPECT_EQ(r.outcome, OfflineOutcome::Failed);
    EXPECT_TRUE(r.detail.ends_with(": Chip not blank, Code(0x00001834: 0x00/ 0xFF)")) << r.detail;
    r = rig.Run(OfflineMedium::Flash, "Line", rig.Entry(image, "Blank Check"));
    EXPECT_TRUE(r.detail.ends_with(": Chip not blank, Code Memory(byte 0x00000834: 0x00/ 0xFF)")) << r.detail;
    std::string gbk;
    ASSERT_TRUE(Utf8ToGbk("行", gbk));
    r = rig.Run(OfflineMedium::Flash, gbk, 0, window);
    EXPECT_TRUE(r.detail.starts_with("第 1 项操作第 ")) << r.detail;
    EXPECT_TRUE(r.detail.ends_with(" 步: 芯片非空,代码区(0x00001834: 0x00/ 0xFF)")) << r.detail;

    rig.unit().UpdateState([&](UnitState& s) {
      s.socket.zones[0].memory.Write(0, rig.buffer.Zone(0));
      s.socket.zones[0].memory.Set(0x7A3, 0x00);
    });
    r = rig.Run(OfflineMedium::Flash, "Line", rig.Entry(image, "Verify"), window);
    EXPECT_EQ(r.outcome, OfflineOutcome::Failed);
    EXPECT_NE(r.detail.find(": Verify failed, Code(0x000017A3: 0x00/ 0x"), std::string::npos) << r.detail;
  }
}

// A step whose opcode the chip's algorithm does not have is the project's fault: the run fails
// there as the chip did, with the section's error text. An algorithm the simulated programmer has
// no model of (the demonstration projects' stand-ins) is said as such, with no error text.
TEST(OfflineRun, AnOperationTheAlgorithmLacksFailsTheProject) {
  for (const Algorithm* a : {&kOldFrames, &kNewCommands}) {
    SCOPED_TRACE(a == &kOldFrames ? "frames" : "commands");
    Rig rig(*a);
    // The chip record programs with an opcode the chip's algorithm has no operation for.
    const int unknown = a == &kOldFrames ? 0x2C : 0x4C;
    rig.chip->Opcode[kOpProgram0] = unknown;
    rig.chip->UpdateRules();
    rig.Store(OfflineMedium::Flash, rig.Build("Other", {opProgram}));
    OfflineRunResult r = rig.Run(OfflineMedium::Flash, "Other");
    EXPECT_EQ(r.outcome, OfflineOutcome::Failed);
    EXPECT_EQ(Shown(r), "Programming...|Program error|");
    char said[128];
    std::snprintf(said, sizeof said, "the project's step sends %s 0x%02X, an operation the chip's algorithm does not have",
                  a == &kOldFrames ? "frame" : "command", unknown);
    EXPECT_NE(r.detail.find(said), std::string::npos) << r.detail;
    EXPECT_EQ(r.detail.find("does not model"), std::string::npos) << r.detail;
    EXPECT_FALSE(rig.unit().State().chipPowered);

    rig.code = "not a descriptor";
    rig.Store(OfflineMedium::Flash, rig.Build("Stand-in", {opProgram}));
    r = rig.Run(OfflineMedium::Flash, "Stand-in");
    EXPECT_EQ(r.outcome, OfflineOutcome::CannotRun);
    EXPECT_EQ(Shown(r), "");
    EXPECT_NE(r.detail.find("does not model the project's algorithm"), std::string::npos) << r.detail;
  }
}

TEST(OfflineRun, WhatIsNotThereIsNamed) {
  Rig rig;
  // No file system yet on either medium.
  for (OfflineMedium m : {OfflineMedium::Flash, OfflineMedium::Cf})
    EXPECT_EQ(rig.Run(m, "P").outcome, OfflineOutcome::NotFound);
  rig.Store(OfflineMedium::Flash, rig.Build("P", {opProgram}));
  struct Case {
    OfflineMedium medium;
    std::string name;
    int entry;
    std::string said;
  };
  for (const Case& c : {Case{OfflineMedium::Flash, "Q", 0, "no project named Q"},
                        Case{OfflineMedium::Flash, "P", 9, "no entry 9"}}) {
    const OfflineRunResult r = rig.Run(c.medium, c.name, c.entry);
    EXPECT_EQ(r.outcome, OfflineOutcome::NotFound) << c.said;
    EXPECT_NE(r.detail.find(c.said), std::string::npos) << r.detail;
  }
  rig.unit().UpdateState([](UnitState& s) { s.cfPresent = false; });
  EXPECT_NE(rig.Run(OfflineMedium::Cf, "P").detail.find("no CF card"), std::string::npos);
  // Nothing was run.
  EXPECT_EQ(rig.ChipBytes(), Bytes(2500, 0xFF));
}

}  // namespace
}  // namespace fb::sim
