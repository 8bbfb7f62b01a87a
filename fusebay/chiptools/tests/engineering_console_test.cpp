// The engineering console's actions on the simulated programmer: what goes out, what the log
// says, and the bounds that send nothing.
#include "fusebay/chiptools/engineering_console.h"
#include "fusebay/chiptools/console_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "base/messages.h"
#include "base/paths.h"
#include "base/testing/test_folder.h"
#include "fusebay/link/feedback.h"
#include "fusebay/link/tests/chip_rig.h"

namespace fb {
namespace {

using testing::ChipRig;

// Runs a console against a simulated programmer holding a 256-byte chip, with the log caught line
// by line. SetUp describes the chip before Show, because Show builds the zone list and the link
// slots from that description.
class ConsoleOnSim : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.HoldAlgorithm(testing::SimpleChip(256), 64, 64);
    rig.info.Zone[0].Name = "主存储区";
    rig.info.IdCount = 1;
    // The two ID bytes that a successful read shows in the log as "(12 34 )".
    rig.info.Ids[0] = {2, {0x12, 0x34}};
    rig.app.zones.DefineZone(0, 256);
    console.Show();
    // Drops what the setup sent, so that a test counts its own traffic from zero.
    rig.link.Clear();
    // Raw actions ask before they touch the programmer; with Yes they go ahead unless a test sets
    // another answer.
    rig.app.prompt.defaultAnswer = PromptAnswer::Yes;
  }
  // The log since the last call.
  std::vector<std::string> Take() { return std::exchange(log, {}); }

  ChipRig rig;
  std::vector<std::string> log;
  // Declared last because it is built from rig and its callback writes to log; both must exist
  // before it and outlive it.
  CEngineeringConsole console{rig.app.ctx, rig.info, rig.comm, [this](const std::string& l) { log.push_back(l); }};
};

TEST_F(ConsoleOnSim, ShowFillsTheZoneListAndTheLinkSlots) {
  ASSERT_EQ(console.Zones().size(), 1u);
  EXPECT_EQ(console.Zones()[0].name, "主存储区");
  EXPECT_EQ(console.Zones()[0].zone, 0);
  EXPECT_TRUE(console.CanErase());
  // The slot's bounds are inclusive: 256 bytes run from 0 to 255.
  const tgRangeType& slot = rig.comm.ZoneRange(0);
  EXPECT_EQ(slot.Present, 1);
  EXPECT_EQ(slot.Begin, 0);
  EXPECT_EQ(slot.End, 255);
  EXPECT_EQ(slot.ReadOpcode, 0x12);
  EXPECT_EQ(slot.ProgramOpcode, 0x13);

  // Word-wide zone 0 doubles every zone's base; absent zones are skipped; no erase opcode.
  rig.info.Zone[0].WordMode = true;
  // Zone 1 stays absent, so list entry 1 is zone 2: an index in the list is not a zone number.
  rig.info.Zone[2] = rig.info.Zone[0];
  rig.info.Zone[2].Name = "数据区";
  // In words. The zone list shows the byte address, 0x100 * 2 = 0x200, while the link slot keeps
  // 0x100.
  rig.info.Zone[2].Begin = 0x100;
  rig.info.Zone[2].Option = "kept";
  {
    tgRangeType slot = rig.comm.ZoneRange(2);
    // Differs from the zone's own "kept", to show that Show refills the slot's range but leaves
    // its Option alone.
    slot.Option = "slot's own";
    rig.comm.SetZoneRange(2, slot);
  }
  rig.info.Opcode[kOpErase] = 0;
  console.Show();
  ASSERT_EQ(console.Zones().size(), 2u);
  EXPECT_EQ(console.Zones()[1].zone, 2);
  EXPECT_EQ(console.Zones()[1].base, 0x200);
  EXPECT_EQ(rig.comm.ZoneRange(2).Begin, 0x100);
  EXPECT_EQ(rig.comm.ZoneRange(2).Option, "slot's own");
  EXPECT_FALSE(console.CanErase());
}

TEST_F(ConsoleOnSim, ZoneReadDumpsTheChipsBytesAndEmptyFieldsTakeTheirDefaults) {
  // The fields are hexadecimal, so "10" below means offset 0x10, where these four bytes begin.
  for (std::uint8_t i = 0; i < 4; ++i) rig.SetSocketByte(0, 0x10 + i, static_cast<std::uint8_t>(0xA0 + i));
  EXPECT_EQ(console.Read("10", "4", 0, nullptr), ConsoleOutcome::Done);
  EXPECT_EQ(Take(), (std::vector<std::string>{">>发送读取命令成功!", "", "  以下是所读得的数据: ", "返回信息:",
                                              "  A0 A1 A2 A3 ", "-----------------------------"}));
  // Empty fields: one byte at offset 0; program fills with FF.
  rig.SetSocketByte(0, 0, 0x00);
  // The byte was set to 00 just before, so the FF read back proves that the empty fill field was
  // programmed. The fourth argument chooses between the fill value and the buffer.
  EXPECT_EQ(console.Program("", "", "", false, 0, nullptr), ConsoleOutcome::Done);
  EXPECT_EQ(Take().front(), "发送编程命令成功!");
  EXPECT_EQ(rig.SocketBytes(0, 0, 1)[0], 0xFF);
  EXPECT_EQ(console.Read("", "", 0, nullptr), ConsoleOutcome::Done);
  // Index 4 is the data line, as in the full log compared above.
  EXPECT_EQ(Take()[4], "  FF ");

  // From the buffer: the zone's bytes at the offset.
  rig.app.zones.Zone(0)[0x20] = 0x5A;
  rig.app.zones.Zone(0)[0x21] = 0xC3;
  // The address serves both sides: bytes 0x20 and 0x21 of the buffer go to the same offsets of the
  // chip.
  EXPECT_EQ(console.Program("20", "2", "", true, 0, nullptr), ConsoleOutcome::Done);
  EXPECT_EQ(rig.SocketBytes(0, 0x20, 2), (std::vector<std::uint8_t>{0x5A, 0xC3}));
}

TEST_F(ConsoleOnSim, CustomFramesAndPackets) {
  // The frame gets its check byte; the chip's algorithm knows no opcode 0x35 and refuses it.
  EXPECT_EQ(console.Custom("12,35,05,00,00,00,13,00"), ConsoleOutcome::Done);
  auto frames = rig.link.Frames();
  ASSERT_EQ(frames.size(), 1u);
  // The last byte is the XOR of the eight before it: 12 ^ 35 = 27, ^ 05 = 22, ^ 13 = 31; the zeros
  // change nothing.
  EXPECT_EQ(frames[0], (std::vector<std::uint8_t>{0x12, 0x35, 0x05, 0, 0, 0, 0x13, 0, 0x31}));
  EXPECT_EQ(Take(), (std::vector<std::string>{"发送定制命令失败!", "-----------------------------", ""}));

  // Byte 1 0x68: a command packet with the link's sequence number; its status is dumped.
  rig.link.Clear();
  EXPECT_EQ(console.Custom("00,68,20"), ConsoleOutcome::Done);
  auto commands = rig.link.Commands();
  ASSERT_FALSE(commands.empty());
  // The last command is the one checked, since others may go out before it. Byte 0 is left out
  // because the link puts its sequence number there.
  EXPECT_EQ(commands.back()[1], 0x68);
  EXPECT_EQ(commands.back()[2], 0x20);
  auto lines = Take();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "发送定制命令成功!");
  // Skips the two leading spaces and the two digits of the sequence number, which the test does
  // not fix.
  EXPECT_EQ(lines[4].substr(4, 7), " 68 A0 ") << "sequence, mark, done";
  EXPECT_EQ(lines[4].size(), 2u + 64 * 3);

  // An empty list sends nothing and logs nothing.
  rig.link.Clear();
  // A field of blanks parses to an empty list without an error, hence Nothing and not BadNumber.
  EXPECT_EQ(console.Custom("  "), ConsoleOutcome::Nothing);
  EXPECT_TRUE(rig.link.transfers.empty());
  EXPECT_TRUE(Take().empty());
}

// Each press hands back its first parameter plus one, and the loop feeds it into the next press as
// decimal text: 64, 65 and 66 are sent, and 67 is left.
TEST_F(ConsoleOnSim, BuzzerStepsItsFirstParameter) {
  std::string first = "64";
  for (int expected : {64, 65, 66}) {
    std::uint32_t next = 0;
    EXPECT_EQ(console.Buzz(first, "64", next), ConsoleOutcome::Done);
    EXPECT_EQ(rig.unit().State().lastBuzz[0], expected);
    first = std::to_string(next);
  }
  EXPECT_EQ(first, "67");
  EXPECT_EQ(rig.unit().State().buzzCount, 3);
  EXPECT_EQ(Take()[0], ">>发送蜂测命令成功!");
}

// The length field, not the data list, sets the size of the transfer: three data bytes go with
// each case, yet "20" sends 0x20 = 32 bytes and an empty length sends none. "FF" asks for 255 and
// is cut to 64.
TEST_F(ConsoleOnSim, VendorLengthIsCutToTheBuffer) {
  struct Case {
    const char* len;
    std::size_t sent;
  } cases[] = {{"FF", 64}, {"20", 0x20}, {"", 0}, {"01", 1}};
  for (const Case& c : cases) {
    rig.link.Clear();
    EXPECT_EQ(console.Vendor({"A0", "1000", "", c.len, "01,00,00", true}), ConsoleOutcome::Done);
    ASSERT_EQ(rig.link.vendorRequests.size(), 1u) << c.len;
    const auto& r = rig.link.vendorRequests[0];
    EXPECT_EQ(r.bytes.size(), c.sent) << c.len;
    EXPECT_EQ(r.request, 0xA0);
    EXPECT_EQ(r.value, 0x1000);
    EXPECT_EQ(r.index, 0);
    EXPECT_EQ(r.direction, 1);
  }
  EXPECT_TRUE(Take().empty()) << "vendor requests log nothing";
  // Four requests were sent, but the first Yes holds for the rest of the console's life.
  EXPECT_EQ(rig.app.prompt.asked.size(), 1u) << "raw access is confirmed once per console";
}

TEST_F(ConsoleOnSim, RawWritesHoldAndRunLeaveALinkThatResyncs) {
  EXPECT_EQ(console.WritePipe(2, "64"), ConsoleOutcome::Done);
  auto lines = Take();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "发送数据成功! ");
  EXPECT_EQ(lines[2].size(), 2u + 64 * 3);
  EXPECT_EQ(console.WritePipe(3, "512"), ConsoleOutcome::Done);
  Take();
  // The bytes written raw to the pipes were no proper commands; a normal action after them must
  // still get its answer.
  EXPECT_EQ(console.ReadId("上 电"), ConsoleOutcome::Done);
  EXPECT_EQ(Take()[0], ">>发送读取ID命令成功(12 34 )");

  // Raw reads of empty pipes time out and say so.
  EXPECT_EQ(console.ReadPipe(1, "512"), ConsoleOutcome::Done);
  EXPECT_EQ(Take()[0], "无法获取大批量端点的数据!");
  // A status waiting on pipe 0 is dumped as it came.
  tgCommandPacket query{0, 0x68, 0x20};
  // Sent without reading the answer, which leaves a status on pipe 0 for the raw read to find.
  ASSERT_EQ(rig.comm.SendCommand(0, query, 8, 1000), ec::Ok);
  EXPECT_EQ(console.ReadPipe(0, "1024"), ConsoleOutcome::Done);
  lines = Take();
  EXPECT_EQ(lines[0], "以下是回应数据: ");
  EXPECT_EQ(lines[2].size(), 2u + 64 * 3) << "the 64 bytes that came, not the 1024 asked for";

  EXPECT_EQ(console.Hold(true), ConsoleOutcome::Done);
  EXPECT_TRUE(rig.unit().State().cpuHeld);
  EXPECT_EQ(console.ReadId("上 电"), ConsoleOutcome::Done);
  // The outcome above is still Done: it says that the action was carried out, and the log line
  // alone tells that the programmer gave no ID.
  EXPECT_EQ(Take()[0], ">>发送读取ID命令失败!");
  rig.link.Clear();
  EXPECT_EQ(console.Run(true), ConsoleOutcome::Done);
  EXPECT_FALSE(rig.unit().State().cpuHeld);
  // No reset or reconnect by the test comes between Run and this read, so the console has to find
  // the link again by itself.
  EXPECT_EQ(console.ReadId("上 电"), ConsoleOutcome::Done);
  EXPECT_EQ(Take()[0], ">>发送读取ID命令成功(12 34 )");
  // Two pipe writes, Hold and Run share a single confirmation.
  EXPECT_EQ(rig.app.prompt.asked.size(), 1u);
}

// Until the console has powered the chip, a failed read ID says what to do first: in the active
// language, naming the power-on button by the caption it shows.
TEST_F(ConsoleOnSim, ReadIdBeforePowerOnSaysToPowerTheChip) {
  struct Language {
    bool english;
    const char *button, *failed, *first, *powered, *read;
  } languages[] = {
      {false, "上 电", ">>发送读取ID命令失败!", ">>请先按\"上 电\"给芯片上电, 再读取ID.", ">>发送上电命令成功!",
       ">>发送读取ID命令成功(12 34 )"},
      {true, "Power On", ">>Read ID command failed!", ">>Press \"Power On\" to power the chip first, then read the ID.",
       ">>Power-on command sent!", ">>Read ID command sent (12 34 )"},
  };
  for (const Language& l : languages) {
    SCOPED_TRACE(l.button);
    if (l.english) {
      // Chinese is built in, so the first pass needs no file; the second takes its texts from the
      // language file.
      ASSERT_TRUE(LoadLanguageFile(ProgramFolder() / "Lang" / "ENU.lng"));
    }
    const std::string separator(console::kSeparator);
    const std::vector<std::string> unpowered{l.failed, l.first, separator, ""};
    // Sets the simulated chip's state directly, so that each pass begins unpowered.
    rig.unit().UpdateState([](sim::UnitState& s) { s.chipPowered = false; });
    EXPECT_EQ(console.ReadId(l.button), ConsoleOutcome::Done);
    EXPECT_EQ(Take(), unpowered);

    EXPECT_EQ(console.PowerOn(), ConsoleOutcome::Done);
    EXPECT_EQ(Take()[0], l.powered);
    EXPECT_EQ(console.ReadId(l.button), ConsoleOutcome::Done);
    EXPECT_EQ(Take()[0], l.read);
    // Powered, a failure is the chip's own: a wrong ID gets no advice.
    rig.info.Ids[0] = {2, {0x56, 0x78}};
    EXPECT_EQ(console.ReadId(l.button), ConsoleOutcome::Done);
    EXPECT_EQ(Take(), (std::vector<std::string>{l.failed, separator, ""}));
    // Put back because the next language's pass expects 12 34 again.
    rig.info.Ids[0] = {2, {0x12, 0x34}};

    EXPECT_EQ(console.PowerOff(), ConsoleOutcome::Done);
    Take();
    // Switching off brings the advice back: it depends on the present power state, not on whether
    // the chip was ever powered.
    EXPECT_EQ(console.ReadId(l.button), ConsoleOutcome::Done);
    EXPECT_EQ(Take(), unpowered);
  }
  // The language is shared by the whole process; left in English, it would break later tests that
  // expect the Chinese texts.
  UseBuiltInLanguage();
}

// The programmer unplugged, or gone with another one attached: every chip action's failure line is
// followed by why, as the other windows say it, the buzzer's too, and a read ID gives no advice
// about power; the link light turns red, as the operations turn it.
TEST(ConsoleAway, EveryChipActionSaysWhyNothingReachedTheProgrammer) {
  for (const bool gone : {false, true}) {
    SCOPED_TRACE(gone ? "gone" : "unplugged");
    // With two units one stays attached after the unplugging, and the reason is then
    // T_ProgrammerGone. Otherwise the reason is the text of the communication error.
    ChipRig rig(gone ? std::vector<sim::UnitConfig>(2) : std::vector<sim::UnitConfig>{});
    rig.HoldAlgorithm(testing::SimpleChip(256), 64, 64);
    rig.app.zones.DefineZone(0, 256);
    std::vector<std::string> log;
    CEngineeringConsole console{rig.app.ctx, rig.info, rig.comm, [&](const std::string& l) { log.push_back(l); }};
    console.Show();
    // Comes after Show, so the console is set up while the programmer is still there.
    rig.unit().Unplug();
    const std::string why = ">>" + (gone ? Txt(T_ProgrammerGone) : ErrorCodeText(rig.app.ctx, ec::Communication));
    std::uint32_t next = 0;
    const std::map<std::string, TextId> failures = {
        {"power on", T_ConsolePowerOnFailed}, {"power off", T_ConsolePowerOffFailed}, {"read ID", T_ConsoleReadIdFailed},
        {"erase", T_ConsoleEraseFailed},      {"read", T_ConsoleReadFailed},          {"program", T_ConsoleProgramFailed},
        {"custom", T_ConsoleCustomFailed},    {"buzzer", T_ConsoleBuzzFailed}};
    const std::pair<const char*, std::function<void()>> actions[] = {
        {"power on", [&] { console.PowerOn(); }},
        {"power off", [&] { console.PowerOff(); }},
        {"read ID", [&] { console.ReadId("上 电"); }},
        {"erase", [&] { console.Erase(); }},
        {"read", [&] { console.Read("0", "10", 0, nullptr); }},
        {"program", [&] { console.Program("0", "10", "55", false, 0, nullptr); }},
        {"custom", [&] { console.Custom("12,35,05,00,00,00,13,00"); }},
        {"buzzer", [&] { console.Buzz("64", "64", next); }},
    };
    for (const auto& [what, act] : actions) {
      SCOPED_TRACE(what);
      log.clear();
      // Set green before each action, so that each one has to turn it red itself and cannot pass
      // on the work of the one before.
      rig.app.host.SetLinkStatus(true);
      act();
      // The failure line, then why.
      std::vector<std::string> expected{Txt(T_ConsoleErasing), Txt(failures.at(what))};
      // Erase logs a line before it starts; the other actions begin with the failure line, so the
      // first entry is taken out for them.
      if (std::string_view(what) != "erase") expected.erase(expected.begin());
      expected.push_back(why);
      expected.push_back(std::string(console::kSeparator));
      // Lines after the separator are not compared. The min keeps a log that is too short from
      // being padded, so a missing line still fails the comparison.
      log.resize(std::min(log.size(), expected.size()));
      EXPECT_EQ(log, expected);
      EXPECT_FALSE(rig.app.host.linkOk) << "the link light stays green";
    }
  }
}

// The buzzer test, which sends no resync before its command, met the programmer unplugged; once it
// is plugged in again the next press buzzes, as the actions that resync first work again.
TEST(ConsoleAway, TheBuzzerTestBuzzesOnceTheProgrammerIsBack) {
  ChipRig rig;
  rig.HoldAlgorithm(testing::SimpleChip(256), 64, 64);
  std::vector<std::string> log;
  CEngineeringConsole console{rig.app.ctx, rig.info, rig.comm, [&](const std::string& l) { log.push_back(l); }};
  console.Show();
  rig.unit().Unplug();
  std::uint32_t next = 0;
  console.Buzz("64", "64", next);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], Txt(T_ConsoleBuzzFailed));
  rig.unit().Replug();
  // The count equals the pass number: the failed press buzzed nothing, and each later press buzzes
  // exactly once.
  for (int again = 1; again <= 2; ++again) {
    SCOPED_TRACE(again);
    log.clear();
    console.Buzz("64", "64", next);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], Txt(T_ConsoleBuzzOk));
    EXPECT_EQ(rig.unit().State().buzzCount, again);
  }
}

TEST_F(ConsoleOnSim, RawAccessNeedsConfirmation) {
  rig.app.prompt.defaultAnswer = PromptAnswer::No;
  EXPECT_EQ(console.Hold(true), ConsoleOutcome::Declined);
  EXPECT_EQ(console.WritePipe(2, "64"), ConsoleOutcome::Declined);
  EXPECT_EQ(console.Vendor({"A0", "E600", "0", "1", "1", true}), ConsoleOutcome::Declined);
  EXPECT_TRUE(rig.link.transfers.empty());
  EXPECT_TRUE(rig.link.vendorRequests.empty());
  EXPECT_FALSE(rig.unit().State().cpuHeld);
  // A refusal is not remembered as a Yes is: each of the three actions asked anew.
  EXPECT_EQ(rig.app.prompt.asked.size(), 3u) << "asked again while refused";
  // Reading asks nothing.
  EXPECT_EQ(console.ReadPipe(1, "1"), ConsoleOutcome::Done);
  // The last field is the direction; false reads, so the same request that was declined above goes
  // through without a question.
  EXPECT_EQ(console.Vendor({"A0", "E600", "0", "1", "", false}), ConsoleOutcome::Done);
  EXPECT_EQ(rig.app.prompt.asked.size(), 3u);
  EXPECT_FALSE(console.RawAccessConfirmed());
}

TEST_F(ConsoleOnSim, BoundsAndBadNumbersSendNothing) {
  const std::filesystem::path file = testing::FreshTestFolder("console") / "four.bin";
  std::ofstream(file, std::ios::binary) << "abcd";
  std::string longList;
  // 65 elements, one more than the 64 bytes a vendor request may carry.
  for (int i = 0; i < 65; ++i) longList += "01,";
  std::string hugeList;
  for (std::size_t i = 0; i <= fb::console::kCommandBufferSize; ++i) hugeList += "1,";
  // Pipe counts are decimal, chip offsets and counts hexadecimal: "10000" is 65536 bytes, and F0 +
  // 11 = 0x101 ends one byte past the 256-byte zone. The packet case gives 0x39 = 57 in byte 6.
  struct Case {
    const char* name;
    std::function<ConsoleOutcome()> action;
    ConsoleOutcome outcome;
  } cases[] = {
      {"read pipe 1025", [&] { return console.ReadPipe(0, "1025"); }, ConsoleOutcome::Refused},
      {"write pipe 1025", [&] { return console.WritePipe(3, "1025"); }, ConsoleOutcome::Refused},
      {"vendor data 65", [&] { return console.Vendor({"A0", "0", "0", "40", longList, true}); }, ConsoleOutcome::Refused},
      {"list 65537", [&] { return console.Custom(hugeList); }, ConsoleOutcome::Refused},
      {"packet byte 6 of 57", [&] { return console.Custom("00,68,20,00,00,00,39"); }, ConsoleOutcome::Refused},
      {"read 10000", [&] { return console.Read("0", "10000", 0, nullptr); }, ConsoleOutcome::Refused},
      {"program 10000", [&] { return console.Program("0", "10000", "0", false, 0, nullptr); }, ConsoleOutcome::Refused},
      {"file count 5", [&] { return console.SendFile(file, "5"); }, ConsoleOutcome::Refused},
      {"buffer past the zone", [&] { return console.Program("F0", "11", "", true, 0, nullptr); }, ConsoleOutcome::Refused},
      {"no such zone", [&] { return console.Read("0", "1", 1, nullptr); }, ConsoleOutcome::Refused},
      {"12,,35", [&] { return console.Custom("12,,35"); }, ConsoleOutcome::BadNumber},
      {"12, 35", [&] { return console.Custom("12, 35"); }, ConsoleOutcome::BadNumber},
      {"address 1G", [&] { return console.Read("1G", "1", 0, nullptr); }, ConsoleOutcome::BadNumber},
      {"count 6x", [&] { return console.ReadPipe(1, "6x"); }, ConsoleOutcome::BadNumber},
      {"buzz", [&] { std::uint32_t n; return console.Buzz("6 4", "1", n); }, ConsoleOutcome::BadNumber},
  };
  for (const Case& c : cases) {
    rig.link.Clear();
    log.clear();
    rig.app.prompt.asked.clear();
    EXPECT_EQ(c.action(), c.outcome) << c.name;
    EXPECT_TRUE(rig.link.transfers.empty()) << c.name;
    EXPECT_TRUE(rig.link.vendorRequests.empty()) << c.name;
    // The two kinds of rejection report in different places: a broken bound writes three log lines
    // and asks nothing, a malformed number shows one prompt and leaves the log empty.
    if (c.outcome == ConsoleOutcome::Refused) {
      ASSERT_EQ(log.size(), 3u) << c.name;
      EXPECT_EQ(log[0].substr(0, 2), ">>") << c.name;
      EXPECT_TRUE(rig.app.prompt.asked.empty()) << c.name;
    } else {
      EXPECT_TRUE(log.empty()) << c.name;
      ASSERT_EQ(rig.app.prompt.asked.size(), 1u) << c.name;
      EXPECT_NE(rig.app.prompt.asked[0].text.find("is not a valid integer value"), std::string::npos);
    }
  }

  // Within the bounds the file goes out: count 0 is the whole file.
  rig.link.Clear();
  log.clear();
  EXPECT_EQ(console.SendFile(file, "0"), ConsoleOutcome::Done);
  ASSERT_EQ(rig.link.transfers.size(), 1u);
  EXPECT_EQ(rig.link.transfers[0].pipe, 3);
  EXPECT_EQ(rig.link.transfers[0].timeoutMs, 5000);
  EXPECT_EQ(rig.link.transfers[0].bytes, (std::vector<std::uint8_t>{'a', 'b', 'c', 'd'}));
  EXPECT_EQ(log, (std::vector<std::string>{"发送文件成功!"}));
  // A file that cannot be opened also counts as Done; the failure shows in the log.
  EXPECT_EQ(console.SendFile(file.parent_path() / "missing.bin", "0"), ConsoleOutcome::Done);
  EXPECT_EQ(log.back(), "发送文件失败!");
}

}  // namespace
}  // namespace fb
