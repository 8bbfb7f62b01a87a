// fusebay-sim offline: a project Vaultdesk stored on the shared programmer's FLASH, listed and run
// from the command line, with what it prints and the exit code it ends with; and a project Fusebay's
// builder makes of a catalogue chip, told in the window's terms.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "base/testing/captured_run.h"
#include "base/testing/test_folder.h"
#include "base/text.h"
#include "fusebay/buffer/fuse_map/pld_rows.h"
#include "fusebay/common/testing/fakes.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/catalog_reader.h"
#include "fusebay/projects/offline_project.h"
#include "fusebay/projects/tests/offline_chip.h"
#include "libs/offline_image/image_reader.h"
#include "libs/offline_image/image_writer.h"
#include "libs/offline_image/password_block.h"
#include "platform/wirebus/wirebus_links.h"
#include "sim/core/simulator.h"
#include "sim/offline/run_bound.h"
#include "tools/catalog_compiler/tests/default_sources.h"
#include "tools/fusebay_sim/sim_tool.h"
#include "tools/fusebay_sim/terminal_text.h"
#include "vaultdesk/core/testing/recording_feedback.h"
#include "vaultdesk/core/vault_core.h"

namespace fb::simtool {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A 16-byte serial EEPROM on old-protocol frames.
constexpr char kAlgorithm[] =
    "fbsim 1\nfamily serial-eeprom\naddr-width 2\nop 0x20 power-on\nop 0x21 power-off\nop 0x22 read 0\n"
    "op 0x23 program 0\nzone 0 0 0xF blank 0xFF bits 8 program overwrite\n";

offline::TextField Text(const std::string& utf8) {
  std::string gbk;
  EXPECT_TRUE(Utf8ToGbk(utf8, gbk));
  return offline::MakeTextField(gbk);
}

offline::OperationStep Frame(Bytes command, std::uint8_t flags = 0) {
  offline::OperationStep s;
  s.commandLength = static_cast<std::uint8_t>(command.size());
  std::copy(command.begin(), command.end(), s.command.begin());
  s.flags = flags;
  s.zoneNumber = flags ? 1 : 0;
  s.sendPosition = s.commandLength;
  if (flags & offline::kStepSend) s.sendLength = 16;
  if (flags & offline::kStepCompare) s.compareLength = 16, s.compareKind = offline::kCompareFrame;
  return s;
}

// The project Vaultdesk is handed: a run that programs and verifies the 16 bytes, and a verify
// entry; two runs allowed.
Bytes Project(const Bytes& data, const std::string& name = "Line 7", const std::string& verifyName = "校验",
              std::optional<offline::PasswordBlock> password = std::nullopt) {
  using namespace offline;
  OfflineImage image;
  image.signature = kSignature;
  image.name = name;
  image.chip = "TINY16";
  image.quantity = 2;
  image.password = password.value_or(kNoPasswordBlock);
  image.algorithm = Bytes(kAlgorithm, kAlgorithm + sizeof kAlgorithm - 1);
  image.parameters = Bytes(kParameterSectionSize, 0);
  image.zones = std::vector<ZoneEntry>{{16, MakeTextField("Code"), {}, data}};
  image.powerOff = std::array<std::uint8_t, 4>{0x12, 0x21, 0x01, 0x00};
  image.pinMasks = std::array<std::uint8_t, 12>{};
  const OperationStep on = Frame({0x00, 0x20, 0x01, 0x00, 0x00}), off = Frame({0x00, 0x21, 0x01, 0x00, 0x00});
  OperationSection program{Text("正在编程..."), Text("编程出错"), Text("编程成功"), 0, {}};
  program.steps = {on, Frame({0x00, 0x23, 0x13, 0x00, 0x00, 0x00}, kStepSend), off};
  OperationSection verify{Text("正在校验..."), Text("校验出错"), Text("校验成功"), 0, {}};
  verify.steps = {on, Frame({0x03, 0x22, 0x05, 0x00, 0x00, 0x00, 0x10, 0x00}, kStepCompare), off};
  image.menu = std::vector<MenuEntry>{{kMenuMassProduct, Text("量产"), "", {program, verify}},
                                      {kMenuSingle, Text(verifyName), "", {verify}}};
  const ImageBuffer bytes = EncodeImage(image);
  return Bytes(bytes.bytes().begin(), bytes.bytes().end());
}

// A state folder with the unit Fusebay makes (its socket follows the selected chip), and the tool
// on it.
struct Folder {
  VirtualClock clock;
  fs::path path = testing::FreshTestFolder("state");
  std::shared_ptr<sim::Simulator> sim;
  Folder() {
    sim::UnitConfig config;
    config.socketMode = sim::SocketMode::Match;
    sim = std::make_shared<sim::Simulator>(clock, path, std::vector<sim::UnitConfig>{config});
    sim->RecordTraffic();
  }
  sim::Unit& unit() { return sim->GetUnit(0); }
  // Stored on the FLASH by Vaultdesk's core, which formats it first.
  void Store(const Bytes& image) {
    vault::testing::RecordingFeedback feedback;
    vault::VaultCore vault(wirebus::SimLinkFactory(sim), clock, feedback);
    ASSERT_TRUE(vault.SearchProgrammers());
    std::vector<std::string> rows;
    ASSERT_TRUE(vault.ListMedia(rows));
    ASSERT_TRUE(vault.ReadDirectory(vault::Medium::Flash));
    ASSERT_NE(vault.AddProject(image), 0);
  }
  testing::CapturedRun Tool(std::vector<std::string> args) {
    args.insert(args.begin(), {"--state", path.string()});
    return testing::Captured([&](std::ostream& out, std::ostream& err) { return RunSimTool(args, out, err); });
  }
};

// The project Fusebay's builder makes of a catalogue chip, from its record, its algorithm file and
// a buffer whose zones hold data (a word zone's words within its blank value), in the window's
// language; fill changes the buffer first, inputs the rest of what the window hands over. A chip
// the builder refuses leaves the image empty, and fails the test unless refusable says it may be
// refused.
struct CatalogProject {
  MainState state;
  AppContext ctx;
  CBasicInfo chip{ctx};
  testing::FakeZoneData buffer;
  std::unique_ptr<testing::PatternFuses> fuses;
  Bytes image;

  CatalogProject(const std::string& name, const std::string& maker, std::initializer_list<std::uint32_t> list,
                 bool chinese = false, const std::function<void(testing::FakeZoneData&)>& fill = {},
                 bool refusable = false, const std::function<void(OfflineInputs&)>& inputs = {}) {
    state.Folders.LibFolder = "Lib\\B3K\\";
    state.Folders.BinFolder = "Bin\\B3K\\";
    ctx.state = &state;
    ctx.options = &state;
    if (!chip.LoadChip(name, maker)) {
      ADD_FAILURE() << name << " is not in the catalogue";
      return;
    }
    std::string file;
    std::string_view code, params;
    if (ReadAlgorithmFileBytes(ctx, chip.AlgorithmFile, file) != ec::Ok ||
        ReadAlgorithmBlocks(file, code, params) != ec::Ok) {
      ADD_FAILURE() << chip.AlgorithmFile << " cannot be read";
      return;
    }
    testing::ShapeBuffer(buffer, chip);
    for (int k = 0; k < kZoneCount; ++k) {
      const tgZoneInfo& z = chip.Zone[static_cast<std::size_t>(k)];
      if (!z.Present || !z.WordMode) continue;
      for (std::size_t i = 0; i < buffer.Zone(k).size(); i += 2)
        buffer.Zone(k)[i] &= static_cast<std::uint8_t>(z.InitMaskValue >> 8);
    }
    if (fill) fill(buffer);
    const Bytes serial(16, 0x5A);
    OfflineInputs in;
    in.chip = &chip;
    in.buffer = &buffer;
    in.algorithmRead = true;
    in.algorithmCode = std::span(reinterpret_cast<const std::uint8_t*>(code.data()), code.size());
    in.parameterBlock = std::span(reinterpret_cast<const std::uint8_t*>(params.data()), params.size());
    in.serialCode = serial;
    in.batchList.fill(kOperationListEnd);
    std::copy(list.begin(), list.end(), in.batchList.begin());
    in.chinese = chinese;
    if (chip.Rules.Pld()) {
      const PldRowGeometry g = PldRowGeometryFor(chip.Rules, chip.Zone[0].Size);
      fuses = std::make_unique<testing::PatternFuses>(static_cast<int>(g.rowLength), static_cast<int>(g.Rows(chip.Zone[0].Size)),
                                             g.extraRowLength);
      in.fuses = fuses.get();
    }
    if (inputs) inputs(in);
    COfflineProject project(in);
    const OfflineBuildError e = project.Build(name, offline::kNoPasswordBlock, "20260101120000");
    if (!refusable) {
      EXPECT_EQ(e, OfflineBuildError::None) << project.Detail();
    }
    if (e == OfflineBuildError::None) image.assign(project.Image().begin(), project.Image().end());
  }
};

TEST(SimToolOffline, RunsAStoredProjectOnTheSocketsChipAndCountsItsQuantity) {
  Folder folder;  // a chip of the project's kind goes in
  Bytes data(16);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(0x30 + i);
  folder.Store(Project(data));
  auto tool = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "offline");
    return folder.Tool(args);
  };

  auto r = tool({"flash"});
  EXPECT_EQ(r.status, kExitDone) << r.err;
  EXPECT_EQ(r.out, "project 1: Line 7, chip TINY16, 2 runs left\n  1 量产\n  2 校验\n");

  r = tool({"flash", "Line 7"});
  EXPECT_EQ(r.status, kExitDone) << r.err;
  EXPECT_EQ(r.out, "  正在编程...\n  编程成功\n  正在校验...\n  校验成功\nLine 7: passed (1 run left)\n");
  const sim::UnitState s = folder.unit().State();
  Bytes chip(16);
  s.socket.zones[0].memory.Read(0, chip);
  EXPECT_EQ(chip, data);

  // A chip that differs fails the verify entry, which the quantity does not count.
  folder.unit().UpdateState([](sim::UnitState& st) { st.socket.zones[0].memory.Set(3, 0x00); });
  r = tool({"flash", "Line 7", "2"});
  EXPECT_EQ(r.status, kExitFailed);
  EXPECT_EQ(r.out, "  正在校验...\n  校验出错\nLine 7: failed: 第 1 项操作第 2 步: 校验未通过,Code(字节 0x00000003: "
                   "0x00/ 0x33)\n");
  EXPECT_EQ(tool({"flash", "Line 7"}).status, kExitDone);
  // Vaultdesk formatted the card when it listed the media; it holds nothing.
  EXPECT_EQ(tool({"cf"}).out, "no projects\n");
  r = tool({"flash", "Line 7", "量产"});
  EXPECT_EQ(r.status, kExitFailed);
  EXPECT_EQ(r.out, "Line 7: refused: the project's quantity is used up (0 runs left)\n");

  struct Case {
    std::vector<std::string> args;
    int status;
    std::string said;
  };
  for (const Case& c : {Case{{"disk"}, kExitUsage, "offline: flash or cf, not disk"},
                        Case{{"flash", "Line 8"}, kExitFailed, "no project named Line 8"},
                        Case{{"flash", "Line 7", "3"}, kExitFailed, "no entry 3"}}) {
    r = tool(c.args);
    EXPECT_EQ(r.status, c.status) << c.said;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
}

// Texts a project carries reach the terminal with their control characters escaped: a name
// cannot retitle the window or clear the screen. A project's password is not asked for, and the
// run says so.
TEST(SimToolOffline, AProjectsTextsCannotDriveTheTerminal) {
  Folder folder;
  const std::string name = "Line\x1B]0;owned\x07", entry = "\x1B[2J校验";
  folder.Store(Project(Bytes(16, 0x5A), name, entry, offline::MakePasswordBlock("123456")));

  auto r = folder.Tool({"offline", "flash"});
  EXPECT_EQ(r.status, kExitDone) << r.err;
  EXPECT_EQ(r.out, "project 1: Line\\x1B]0;owned\\x07, chip TINY16, 2 runs left\n  1 量产\n  2 \\x1B[2J校验\n");
  r = folder.Tool({"offline", "flash", name, "\\x1B[2J校验"});
  EXPECT_EQ(r.out, "Line\\x1B]0;owned\\x07 has a password: the simulated programmer does not ask for it\n"
                   "  正在校验...\n  校验出错\n"
                   "Line\\x1B]0;owned\\x07: failed: 第 1 项操作第 2 步: 校验未通过,Code(字节 0x00000000: 0xFF/ 0x5A)\n");
  EXPECT_EQ(r.status, kExitFailed);
  for (const testing::CapturedRun& run : {r, folder.Tool({"offline", "flash", name + "?"})})
    EXPECT_EQ((run.out + run.err).find('\x1B'), std::string::npos) << run.out << run.err;
}

// A project whose name starts with "-" is named after "--"; a terminal in a GB18030 locale gives
// the tool its arguments in GB18030 and reads what it prints in GB18030.
TEST(SimToolOffline, ADashedNameAfterTheEndOfOptionsAndAGb18030Terminal) {
  Folder folder;
  std::string gbk;
  ASSERT_TRUE(Utf8ToGbk("-电机 7", gbk));
  folder.Store(Project(Bytes(16, 0x5A), gbk));
  auto r = folder.Tool({"offline", "flash", "-电机 7"});
  EXPECT_EQ(r.status, kExitUsage);
  EXPECT_NE(r.err.find("unknown option -电机 7"), std::string::npos) << r.err;
  r = folder.Tool({"offline", "flash", "--", "-电机 7"});
  EXPECT_EQ(r.status, kExitDone) << r.err;
  EXPECT_EQ(r.out, "  正在编程...\n  编程成功\n  正在校验...\n  校验成功\n-电机 7: passed (1 run left)\n");

  auto gb18030 = [](const std::string& utf8) {
    std::string bytes;
    EXPECT_TRUE(Recode(utf8, "UTF-8", "GB18030", bytes));
    return bytes;
  };
  r = testing::Captured([&](std::ostream& out, std::ostream& err) {
    return RunSimToolIn("GB18030", {"--state", folder.path.string(), "offline", "flash", "--", gb18030("-电机 7"), gb18030("校验")},
                        out, err);
  });
  EXPECT_EQ(r.status, kExitDone) << r.err;
  EXPECT_EQ(r.out, gb18030("  正在校验...\n  校验成功\n-电机 7: passed\n"));
  r = testing::Captured([&](std::ostream& out, std::ostream& err) {
    return RunSimToolIn("GB18030", {"--state", folder.path.string(), "offline", "flash", gb18030("刘䶮")}, out, err);
  });
  EXPECT_EQ(r.err, gb18030("fusebay-sim: no project named 刘䶮 (offline flash lists them)\n"));
}

// A name with a letter GBK lacks, kept in GB18030 (as an earlier Vaultdesk imported one): the tool
// finds it by that name.
TEST(SimToolOffline, ANameWithALetterGbkLacksIsFoundAsVaultdeskKeepsIt) {
  Folder folder;
  std::string stored;
  ASSERT_TRUE(Recode("刘䶮 7", "UTF-8", "GB18030", stored));
  folder.Store(Project(Bytes(16, 0x5A), stored));
  const auto r = folder.Tool({"offline", "flash", "刘䶮 7"});
  EXPECT_EQ(r.status, kExitDone) << r.err;
  EXPECT_EQ(r.out, "  正在编程...\n  编程成功\n  正在校验...\n  校验成功\n刘䶮 7: passed (1 run left)\n");
}

// An LPC900 project as Fusebay makes it, on a socket that follows the selected chip: the run seats
// the chip of the record's own geometry (its chip parameters reach the simulated chip), a changed
// chip put in to try the project's Verify stays in the socket, and the difference is named by the
// window's zone and address.
TEST(SimToolOffline, AnLpc900ProjectRunsOnTheChipOfItsRecord) {
  Folder folder;
  CatalogProject project("P89LPC932A1", "NXP", {opErase, opProgram, opVerify});
  ASSERT_FALSE(project.image.empty());
  folder.Store(project.image);

  auto r = folder.Tool({"offline", "flash", "P89LPC932A1"});
  EXPECT_EQ(r.status, kExitDone) << r.out << r.err;
  sim::UnitState s = folder.unit().State();
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const tgZoneInfo& zone = project.chip.Zone[static_cast<std::size_t>(k)];
    ASSERT_EQ(s.socket.zones[static_cast<std::size_t>(k)].present, zone.Present);
    if (!zone.Present) continue;
    const sim::SparseMemory& held = s.socket.zones[static_cast<std::size_t>(k)].memory;
    EXPECT_EQ(held.Size(), static_cast<std::uint32_t>(zone.Size));
    Bytes bytes(held.Size());
    held.Read(0, bytes);
    if (k < 3) {
      EXPECT_EQ(bytes, project.buffer.Zone(k));
    }
  }

  // The same chip, but for one byte, put in as a person does: a chip of the catalogue.
  ASSERT_EQ(folder.Tool({"insert", "P89LPC932A1"}).status, kExitDone);
  folder.unit().UpdateState([&](sim::UnitState& st) {
    for (std::size_t k = 0; k < 4; ++k) {
      const sim::SparseMemory& from = s.socket.zones[k].memory;
      sim::SparseMemory& to = st.socket.zones[k].memory;
      Bytes bytes(std::min(from.Size(), to.Size()));
      from.Read(0, bytes);
      to.Write(0, bytes);
    }
    st.socket.zones[2].memory.Set(0x100, 0x00);
  });
  r = folder.Tool({"offline", "flash", "P89LPC932A1", "Verify"});
  EXPECT_EQ(r.status, kExitFailed);
  EXPECT_NE(r.out.find("  Verifing...\n  Verify error\nP89LPC932A1: failed: section 1, step "), std::string::npos)
      << r.out;
  char said[80];
  std::snprintf(said, sizeof said, ": Verify failed, Data(0x00002100: 0x00/ 0x%02X)\n", project.buffer.Zone(2)[0x100]);
  EXPECT_TRUE(r.out.ends_with(said)) << r.out;
  s = folder.unit().State();
  EXPECT_EQ(s.socket.zones[2].memory.Get(0x100), 0x00) << "the chip put in stays";
  EXPECT_EQ(s.socket.zones[0].memory.Get(0x10), project.buffer.Zone(0)[0x10]);
}


// A chip that differs from the project, as the window shows the place: a word zone by its word
// address and word values (and a blank check by its 16-bit blank value), a fuse map by the
// window's fuse number (chip row i is the map's column i), the checks by signature by the zones
// (and part of a zone) they sign; in the language the project was made in. Each project first
// passes its own check on the chip it programmed: P89V51RD2's signatures (CRC verify frames) too.
TEST(SimToolOffline, AChipThatDiffersIsToldAtTheWindowsPlace) {
  struct Row {
    const char* chip;
    const char* maker;
    bool chinese;
    const char* entry;  // checked on the programmed chip, then on the changed one
    std::function<void(testing::FakeZoneData&)> fill;
    std::function<void(sim::UnitState&)> change;
    const char* said;
  };
  const auto word = [](std::uint32_t at, std::uint8_t high, std::uint8_t low) {
    return [=](testing::FakeZoneData& b) { b.Zone(0)[2 * at] = high, b.Zone(0)[2 * at + 1] = low; };
  };
  const auto set = [](int zone, std::uint32_t at, std::uint8_t value) {
    return [=](sim::UnitState& s) { s.socket.zones[static_cast<std::size_t>(zone)].memory.Set(at, value); };
  };
  const auto flip = [](int zone, std::uint32_t at) {
    return [=](sim::UnitState& s) {
      sim::SparseMemory& m = s.socket.zones[static_cast<std::size_t>(zone)].memory;
      m.Set(at, static_cast<std::uint8_t>(m.Get(at) ^ 1));
    };
  };
  const Row rows[] = {
      {"PIC16F628A", "MICROCHIP", false, "Verify", word(0x100, 0x32, 0xCF), set(0, 0x201, 0x00),
       "Verify failed, Code(0x00000100: 0x3200/ 0x32CF)"},
      {"PIC16F628A", "MICROCHIP", true, "校验", word(0x100, 0x32, 0xCF), set(0, 0x200, 0x00),
       "校验未通过,代码区(0x00000100: 0x00CF/ 0x32CF)"},
      // Chip byte 0x3E8 is chip row 15, fuse 40 of it: the map's row 40, column 15 of 32.
      {"GAL16V8", "LATTICE", false, "Verify", {}, flip(0, 0x3E8), "Verify failed, Fuses(fuse 1295: 1/ 0)"},
      {"P89LPC932A1", "NXP", false, "Verify", {}, flip(0, 0x10), "Verify failed, Code, ISP"},
      // 4096 EEPROM bytes sign in parts of 1365 (0x555): byte 0x600 lies in the second, which the
      // family's verify window calls EEPROM2.
      {"P89V51RD2", "NXP", false, "Verify", {}, flip(1, 0x600), "Verify failed, EEPROM2"},
      {"P89V51RD2", "NXP", true, "校验", {}, flip(1, 0xFFF), "校验未通过,EEPROM3"},
      {"P89V51RD2", "NXP", true, "校验", {}, flip(0, 0xFFFF), "校验未通过,代码区"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.chip) + (row.chinese ? " (Chinese)" : ""));
    Folder folder;
    CatalogProject project(row.chip, row.maker, {opErase, opProgram, opVerify}, row.chinese, row.fill);
    ASSERT_FALSE(project.image.empty());
    folder.Store(project.image);
    auto r = folder.Tool({"offline", "flash", row.chip});
    EXPECT_EQ(r.status, kExitDone) << r.out << r.err;
    r = folder.Tool({"offline", "flash", row.chip, row.entry});
    EXPECT_EQ(r.status, kExitDone) << r.out << r.err;
    if (r.status != kExitDone) continue;
    folder.unit().UpdateState(row.change);
    r = folder.Tool({"offline", "flash", row.chip, row.entry});
    EXPECT_EQ(r.status, kExitFailed);
    EXPECT_TRUE(r.out.ends_with(std::string(": ") + row.said + "\n")) << r.out;
  }

  // A blank check of a word zone: the word against the 16-bit blank value.
  Folder folder;
  CatalogProject project("PIC16F628A", "MICROCHIP", {opBlank, opProgram}, true);
  folder.Store(project.image);
  ASSERT_EQ(folder.Tool({"insert", "PIC16F628A"}).status, kExitDone);
  folder.unit().UpdateState([](sim::UnitState& s) { s.socket.zones[0].memory.Set(0x200, 0x25); });
  const auto r = folder.Tool({"offline", "flash", "PIC16F628A", "查空"});
  EXPECT_EQ(r.status, kExitFailed);
  EXPECT_TRUE(r.out.ends_with(": 芯片非空,代码区(0x00000100: 0x25FF/ 0x3FFF)\n")) << r.out;
}

// Another chip in the socket, which the chip's algorithm refuses to power: the line gives the ID
// the window expects of the chip, as the window's line for the same refusal gives it, in the
// language the project was made in.
TEST(SimToolOffline, AWrongChipIsToldWithTheIdTheWindowExpects) {
  struct Row {
    const char* chip;
    const char* maker;
    bool chinese;
    const char* said;
  };
  const Row rows[] = {
      {"AT89S52", "ATMEL", false, "Chip ID mismatch(? / 1E 52 06)."},
      {"AT89S52", "ATMEL", true, "芯片ID不符(? / 1E 52 06)."},
      {"PIC16F628A", "MICROCHIP", false, "Chip ID mismatch(? / 10 6x)."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.chip) + (row.chinese ? " (Chinese)" : ""));
    Folder folder;
    CatalogProject project(row.chip, row.maker, {opReadId, opProgram}, row.chinese);
    ASSERT_FALSE(project.image.empty());
    folder.Store(project.image);
    ASSERT_EQ(folder.Tool({"mode", "fixed"}).status, kExitDone);
    ASSERT_EQ(folder.Tool({"insert", row.chip}).status, kExitDone);
    folder.unit().UpdateState([](sim::UnitState& s) { s.socket.id = {0x12, 0x34, 0x56}; });
    const auto r = folder.Tool({"offline", "flash", row.chip});
    EXPECT_EQ(r.status, kExitFailed);
    EXPECT_TRUE(r.out.ends_with(std::string(": ") + row.said + "\n")) << r.out;
  }
}

// A project the listing calls damaged (here a run that moves far more than its 16 bytes hold) is
// listed by its name, and asked to run by it, is said damaged and is not run, rather than missing.
TEST(SimToolOffline, ADamagedProjectIsSaidDamagedWhenItIsAskedToRun) {
  Folder folder;
  offline::OfflineImage image;
  ASSERT_EQ(offline::ReadOfflineImage(Project(Bytes(16, 0x5A)), image), offline::ImageFault::None);
  offline::OperationSection verify = (*image.menu)[0].sections.back();
  offline::OperationStep compare = verify.steps[1];
  compare.repeatCount = 16;
  compare.compareLength = 1;
  verify.steps.assign(offline::kMaxSteps, compare);
  (*image.menu)[0].sections.assign(40, verify);
  const offline::ImageBuffer damaged = offline::EncodeImage(image);
  folder.Store(Bytes(damaged.bytes().begin(), damaged.bytes().end()));
  folder.unit().ClearTraffic();

  auto r = folder.Tool({"offline", "flash"});
  EXPECT_EQ(r.out, "project 1: Line 7, damaged (menu entry 1 moves more than its zones hold)\n");
  r = folder.Tool({"offline", "flash", "Line 7"});
  EXPECT_EQ(r.status, kExitFailed);
  EXPECT_EQ(r.err, "fusebay-sim: Line 7 (project 1) is damaged and is not run: menu entry 1 moves more than its zones "
                   "hold\n");
  EXPECT_TRUE(folder.unit().Commands().empty()) << "nothing reached the programmer";
  r = folder.Tool({"offline", "flash", "Line 8"});
  EXPECT_EQ(r.err, "fusebay-sim: no project named Line 8 (offline flash lists them)\n");

  // A byte of the password block gone bad fails the checksum: the project is still known by its
  // name, in the listing and when it is asked to run.
  Folder bad;
  const offline::PasswordBlock password = *offline::MakePasswordBlock("123456");
  bad.Store(Project(Bytes(16, 0x5A), "Line 7", "校验", password));
  bool changed = false;
  bad.unit().UpdateState([&](sim::UnitState& s) {
    Bytes flash(sim::ProgrammerFlash::kSize);
    s.flash.Read(0, flash);
    const auto block = std::search(flash.begin(), flash.end(), password.begin(), password.end());
    if (block == flash.end() || block[1] == 0) return;
    // A bit cleared, as a worn NOR cell loses it.
    const std::uint8_t worn = static_cast<std::uint8_t>(block[1] & (block[1] - 1));
    s.flash.Program(static_cast<std::uint32_t>(block - flash.begin() + 1), std::span(&worn, 1));
    changed = true;
  });
  ASSERT_TRUE(changed);
  r = bad.Tool({"offline", "flash"});
  EXPECT_TRUE(r.out.starts_with("project 1: Line 7, damaged (checksum wrong")) << r.out;
  r = bad.Tool({"offline", "flash", "Line 7"});
  EXPECT_EQ(r.status, kExitFailed);
  EXPECT_TRUE(r.err.starts_with("fusebay-sim: Line 7 (project 1) is damaged and is not run: checksum wrong")) << r.err;
}

// No project Fusebay's builder makes of a catalogue chip is refused by the bound a run is held
// to, in what it costs or in the exchanges it makes: each of its single entries, and its run with
// every operation, as the longest batch list there is could make it (as many sections as the list
// holds operations, each the costliest one), with as many configuration items as its configuration
// zone has bytes.
TEST(SimToolOffline, EveryCatalogueChipsProjectFitsTheRunBound) {
  for (const catalog::ChipSource& c : catalog::testing::DefaultCatalogChips("B3K")) {
    SCOPED_TRACE(c.name);
    auto everyByte = [](OfflineInputs& in) {
      const tgZoneInfo& z3 = in.chip->Zone[3];
      for (int i = 0; z3.Present && i < z3.Size; ++i) in.configItems.push_back({"byte", i, 1, 0, 1, true});
    };
    const CatalogProject project(c.name, c.maker, {opReadId, opErase, opUnProtect, opBlank, opProgram, opVerify, opProtect},
                                 false, {}, true, everyByte);
    if (project.image.empty()) continue;  // a chip without offline projects
    offline::OfflineImage image;
    ASSERT_EQ(offline::ReadOfflineImage(project.image, image), offline::ImageFault::None);
    ASSERT_TRUE(image.menu && image.zones);
    for (std::size_t e = 1; e < image.menu->size(); ++e)
      EXPECT_TRUE(sim::RunFitsItsZones((*image.menu)[e], *image.zones)) << "menu entry " << e + 1;
    const offline::MenuEntry& run = image.menu->front();
    std::uint64_t costliest = 0, mostExchanges = 0;
    for (const offline::OperationSection& section : run.sections) {
      const offline::MenuEntry alone{run.kind, run.name, run.help, {section}};
      const sim::RunCost one = sim::WeighRun(alone, *image.zones);
      costliest = std::max(costliest, one.cost);
      mostExchanges = std::max(mostExchanges, one.exchanges);
    }
    const sim::RunCost whole = sim::WeighRun(run, *image.zones);
    EXPECT_LE(whole.cost + kOperationListSize * costliest, whole.room);
    EXPECT_LE(whole.exchanges + kOperationListSize * mostExchanges, whole.exchangeRoom);
  }
}

}  // namespace
}  // namespace fb::simtool
