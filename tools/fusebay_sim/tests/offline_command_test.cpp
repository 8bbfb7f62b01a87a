// fusebay-sim offline: a project Vaultdesk stored on the shared programmer's FLASH, listed and run
// from the command line, with what it prints and the exit code it ends with.

#include <gtest/gtest.h>

#include <filesystem>

#include "base/testing/captured_run.h"
#include "base/testing/test_folder.h"
#include "base/text.h"
#include "libs/offline_image/image_writer.h"
#include "platform/wirebus/wirebus_links.h"
#include "sim/core/simulator.h"
#include "tools/fusebay_sim/sim_tool.h"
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
Bytes Project(const Bytes& data) {
  using namespace offline;
  OfflineImage image;
  image.signature = kSignature;
  image.name = "Line 7";
  image.chip = "TINY16";
  image.quantity = 2;
  image.password = PasswordBlock{0, 0x5E, 0x6F, 0x7D};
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
                                      {kMenuSingle, Text("校验"), "", {verify}}};
  const ImageBuffer bytes = EncodeImage(image);
  return Bytes(bytes.bytes().begin(), bytes.bytes().end());
}

TEST(SimToolOffline, RunsAStoredProjectOnTheSocketsChipAndCountsItsQuantity) {
  VirtualClock clock;
  const fs::path folder = testing::FreshTestFolder("state");
  sim::UnitConfig config;
  config.socketMode = sim::SocketMode::Match;  // a chip of the project's kind goes in
  auto sim = std::make_shared<sim::Simulator>(clock, folder, std::vector<sim::UnitConfig>{config});
  Bytes data(16);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(0x30 + i);
  {
    vault::testing::RecordingFeedback feedback;
    vault::VaultCore vault(wirebus::SimLinkFactory(sim), clock, feedback);
    ASSERT_TRUE(vault.SearchProgrammers());
    std::vector<std::string> rows;
    ASSERT_TRUE(vault.ListMedia(rows));
    ASSERT_TRUE(vault.ReadDirectory(vault::Medium::Flash));
    ASSERT_NE(vault.AddProject(Project(data)), 0);
  }
  auto tool = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--state", folder.string(), "offline"});
    return testing::Captured([&](std::ostream& out, std::ostream& err) { return RunSimTool(args, out, err); });
  };

  auto r = tool({"flash"});
  EXPECT_EQ(r.status, kExitDone) << r.err;
  EXPECT_EQ(r.out, "project 1: Line 7, chip TINY16, 2 runs left\n  1 量产\n  2 校验\n");

  r = tool({"flash", "Line 7"});
  EXPECT_EQ(r.status, kExitDone) << r.err;
  EXPECT_EQ(r.out, "  正在编程...\n  编程成功\n  正在校验...\n  校验成功\nLine 7: passed (1 run left)\n");
  const sim::UnitState s = sim->GetUnit(0).State();
  Bytes chip(16);
  s.socket.zones[0].memory.Read(0, chip);
  EXPECT_EQ(chip, data);

  // A chip that differs fails the verify entry, which the quantity does not count.
  sim->GetUnit(0).UpdateState([](sim::UnitState& st) { st.socket.zones[0].memory.Set(3, 0x00); });
  r = tool({"flash", "Line 7", "2"});
  EXPECT_EQ(r.status, kExitFailed);
  EXPECT_EQ(r.out, "  正在校验...\n  校验出错\nLine 7: failed: section 1, step 2: zone entry 1 byte 0x03: the chip "
                   "holds 0x00, the project 0x33\n");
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

}  // namespace
}  // namespace fb::simtool
