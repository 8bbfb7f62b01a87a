// The old-protocol single operations: their frames, how their replies are judged, what power-on
// sends and when power frames are skipped.

#include "fusebay/link/frame_builder.h"
#include "fusebay/link/tests/chip_rig.h"
#include "platform/linkvane/testing/null_linkvane.h"

namespace fb {
namespace {

using testing::ChipRig;
using testing::SimpleChip;

// Answers every frame with one status byte and the given data.
class FixedReplyEngine : public sim::IChipEngine {
 public:
  // Tests change this field between calls, and the unit answers from the same object, so the new
  // status shapes the next reply. 0xA0 is the value the operations accept as success.
  std::uint8_t status = 0xA0;
  std::vector<std::uint8_t> data;
  // Commands are refused outright, so an operation that returns Ok against this engine must have
  // travelled as a frame.
  void HandleCommand(sim::Exchange& ex) override { ex.Answer(sim::kStatusRefused); }
  sim::FrameReply HandleFrame(sim::Exchange&, std::span<const std::uint8_t>) override {
    return {status, data};
  }
};

// SetUp records one accepted ID, 12 34, which is also what the simulated chip answers. Clearing
// the link afterwards drops the traffic of loading the algorithm, so the frame counts in the tests
// start from zero.
class SingleFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.HoldAlgorithm(SimpleChip(0x10000), 64, 64);
    rig.info.IdCount = 1;
    rig.info.Ids[0].Count = 2;
    rig.info.Ids[0].Bytes[0] = 0x12;
    rig.info.Ids[0].Bytes[1] = 0x34;
    rig.link.Clear();
  }
  ChipRig rig;
};

// Runs each operation three times: accepted, refused and with the write failing. A refusal gives
// the operation's own error code, while a failed transfer gives Communication whatever the
// operation was.
TEST_F(SingleFrames, RepliesAreJudgedByTheirStatusByte) {
  auto fixed = std::make_shared<FixedReplyEngine>();
  rig.unit().SetChipEngine(fixed);
  std::array<std::uint8_t, 64> reply{};
  // The length field in bytes 2 and 3 is 1, so five of the eight bytes go out: the four-byte
  // header and the check byte.
  std::uint8_t frame[8] = {0x12, 0x30, 0x01, 0x00, 0x00};
  std::vector<std::uint8_t> buffer(64);
  struct Row {
    const char* name;
    std::function<ErrorCode()> op;
    ErrorCode refused;
  } rows[] = {
      {"simple command", [&] { return rig.comm.SimpleCommandFrame(0x30, 1000, reply); }, ec::NotAcknowledged},
      {"power on", [&] { return rig.comm.PowerOnFrame(nullptr, 0); }, ec::PowerOn},
      {"power off", [&] { return rig.comm.PowerOffFrame(); }, ec::PowerOff},
      {"erase", [&] { return rig.comm.EraseFrame(); }, ec::Erase},
      {"read ID", [&] { return rig.comm.ReadIdFrame(nullptr); }, ec::ChipId},
      {"status block", [&] { return rig.comm.StatusBlockFrame(reply); }, ec::StatusBlock},
      {"protect", [&] { return rig.comm.ProtectFrame(); }, ec::Protect},
      {"unprotect", [&] { return rig.comm.UnprotectFrame(); }, ec::Unprotect},
      {"caller's frame", [&] { return rig.comm.SendFrame(frame, reply, 1000); }, ec::FrameRefused},
      {"read block", [&] { return rig.comm.ReadBlock(0, 4, 0, buffer); }, ec::Read},
      {"write block", [&] { return rig.comm.WriteBlock(0, 4, 0, buffer.data()); }, ec::Program},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    fixed->status = 0xA0;
    // The data must begin with the record's ID, 12 34, or the read ID row would report a mismatch
    // instead of Ok.
    fixed->data = {0x12, 0x34, 0, 0};
    EXPECT_EQ(r.op(), ec::Ok);
    fixed->status = 0xA5;
    EXPECT_EQ(r.op(), r.refused);
    rig.link.failWrite = [](int, std::span<const std::uint8_t>) { return true; };
    EXPECT_EQ(r.op(), ec::Communication);
    // The rig is shared by the rows, so a fault left armed here would make the next row's accepted
    // case fail.
    rig.link.failWrite = nullptr;
  }
  // Power-on names an ID mismatch and a locked chip.
  fixed->status = 0xC1;
  EXPECT_EQ(rig.comm.PowerOnFrame(nullptr, 0), ec::ChipId);
  fixed->status = 0xC2;
  EXPECT_EQ(rig.comm.PowerOnFrame(nullptr, 0), ec::ChipProtected);
  // A status without a meaning of its own falls back to the general power-on error, just as 0xA5
  // does above.
  fixed->status = 0xC3;
  EXPECT_EQ(rig.comm.PowerOnFrame(nullptr, 0), ec::PowerOn);
}

// A reply that never came is not judged by what the caller's buffer held before.
TEST_F(SingleFrames, AnEarlierReplyIsNeverTakenForTheAnswer) {
  std::array<std::uint8_t, 64> reply{};
  // Byte 1 is where the status lands. It is preset to the accepted value, so judging the old
  // content would wrongly give Ok.
  reply[1] = 0xA0;
  rig.unit().ArmFaults([](sim::Faults& f) { f.override = {0x10, 0xA5, 1}; });
  EXPECT_EQ(rig.comm.StatusBlockFrame(reply), ec::StatusBlock);
  // Set again because the call before may have written to the buffer.
  reply[1] = 0xA0;
  rig.unit().ArmFaults([](sim::Faults& f) { f.override = {0x30, 0xA5, 1}; });
  EXPECT_EQ(rig.comm.SimpleCommandFrame(0x30, 1000, reply), ec::NotAcknowledged);
}

TEST_F(SingleFrames, CheckBytesZeroForPowerFramesXorForTheOthers) {
  ASSERT_EQ(rig.comm.PowerOnFrame(nullptr, 0), ec::Ok);
  ASSERT_EQ(rig.comm.PowerOffFrame(), ec::Ok);
  std::array<std::uint8_t, 64> reply{};
  ASSERT_EQ(rig.comm.StatusBlockFrame(reply), ec::Ok);
  ASSERT_EQ(rig.comm.ProtectFrame(), ec::Ok);
  auto frames = rig.link.Frames();
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0], (std::vector<std::uint8_t>{0x12, 0x10, 0x01, 0x00, 0x00}));
  EXPECT_EQ(frames[1], (std::vector<std::uint8_t>{0x12, 0x11, 0x01, 0x00, 0x00}));
  // The status block shares opcode 0x10 with power-on, and here the two frames differ only in the
  // check byte: 0x00 for power-on, 0x12 ^ 0x10 ^ 0x01 = 0x03 for the status block.
  EXPECT_EQ(frames[2], (std::vector<std::uint8_t>{0x12, 0x10, 0x01, 0x00, 0x12 ^ 0x10 ^ 0x01}));
  EXPECT_EQ(frames[3], (std::vector<std::uint8_t>{0x12, 0x1D, 0x01, 0x00, 0x12 ^ 0x1D ^ 0x01}));
  // The simulated programmer refuses a frame whose check byte is wrong.
  std::uint8_t bad[5] = {0x12, 0x1D, 0x01, 0x00, 0x00};
  // The refusal is no transfer error: the frame arrives and the answer comes back, with the
  // verdict in byte 1 of the reply. The right check byte would have been 0x0E.
  EXPECT_NE(rig.comm.TransferFrame(0, bad, reply, 5, 1000), ec::Communication);
  EXPECT_EQ(reply[1], sim::kChipBadFrame);
}

TEST_F(SingleFrames, ErasePowerProtectAgainstTheChip) {
  // Erase carries the record's erase parameters.
  rig.info.EraseParam[0] = 2;
  rig.info.EraseParam[1] = 0x80;
  rig.info.EraseParam[2] = 0x81;
  rig.SetSocketByte(0, 5, 0x00);
  ASSERT_EQ(rig.comm.EraseFrame(), ec::Ok);
  auto frames = rig.link.Frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(std::vector<std::uint8_t>(frames[0].begin(), frames[0].begin() + 6),
            (std::vector<std::uint8_t>{0x12, 0x1B, 0x03, 0x00, 0x80, 0x81}));
  EXPECT_EQ(rig.SocketBytes(0, 5, 1)[0], 0xFF);

  ASSERT_EQ(rig.comm.ProtectFrame(), ec::Ok);
  EXPECT_TRUE(rig.unit().State().socket.protect);
  ASSERT_EQ(rig.comm.UnprotectFrame(), ec::Ok);
  EXPECT_FALSE(rig.unit().State().socket.protect);
  ASSERT_EQ(rig.comm.PowerOffFrame(), ec::Ok);
  EXPECT_FALSE(rig.unit().State().chipPowered);
  std::vector<std::uint8_t> reply(16);
  EXPECT_EQ(rig.comm.ReadBlock(0, 4, 0, reply), ec::Read) << "an unpowered chip is not read";
}

// The caller's text is replaced, not appended to, and it is filled even when the ID does not
// match, so the user can be shown what the chip really answered.
TEST_F(SingleFrames, ReadIdGivesTheTextAndMatches) {
  std::string text = "old";
  EXPECT_EQ(rig.comm.ReadIdFrame(&text), ec::Ok);
  EXPECT_EQ(text, "12 34 ");
  rig.unit().UpdateState([](sim::UnitState& s) { s.socket.id = {0xAB, 0x05, 0x7F}; });
  EXPECT_EQ(rig.comm.ReadIdFrame(&text), ec::ChipId);
  EXPECT_EQ(text, "AB 05 7F ");
}

// A programmer whose frame replies are scripted byte by byte.
class ScriptedLink : public linkvane::testing::NullLinkvane {
 public:
  std::vector<std::uint8_t> reply;
  int ReadDataFromUsb(int, int pipe, std::uint8_t* b, int l, int) override {
    // Pipe 0 carries the programmer's status answer, with the size of the waiting reply in byte 8.
    // The caller's buffer must hold at least nine bytes, and the scripted reply must stay below
    // 256 bytes to fit that field.
    if (pipe == 0) {
      std::fill_n(b, l, 0);
      b[0] = 0xFF;
      b[2] = 0xA0;
      b[8] = static_cast<std::uint8_t>(reply.size());
      return l;
    }
    // A read that asks for any length other than the announced one fails, so the link has to use
    // the size from byte 8.
    if (l != static_cast<int>(reply.size())) return -1;
    std::copy(reply.begin(), reply.end(), b);
    return l;
  }
  std::string DeviceKey(int) override { return "scripted"; }
};

TEST(ReadIdLength, TheProgrammersLengthIsBoundedByWhatArrived) {
  testing::FakeApp app;
  ScriptedLink link;
  CBasicInfo chip;
  chip.Opcode[kOpReadId] = 0x1A;
  chip.IdCount = 1;
  chip.Ids[0].Count = 3;
  chip.Ids[0].Bytes = {0x01, 0x02, 0x03};
  CBasicComm comm(app.ctx, link, &chip);
  // It claims 200 bytes and sends three.
  link.reply = {0x12, 0xA0, 200, 0, 0x01, 0x02, 0x03, 0x00};
  std::string text;
  EXPECT_EQ(comm.ReadIdFrame(&text), ec::Ok);
  // Eight bytes arrived. Without the four-byte header and the closing check byte, three are left
  // for the ID, whatever the length field claims.
  EXPECT_EQ(text, "01 02 03 ");
  // A length of 0 gives no ID at all.
  link.reply = {0x12, 0xA0, 0, 0, 0x01, 0x02, 0x03, 0x00};
  EXPECT_EQ(comm.ReadIdFrame(&text), ec::ChipId);
  // The text of the successful read before is cleared, so no old ID is left beside the error.
  EXPECT_EQ(text, "");
}

TEST_F(SingleFrames, WhatPowerOnSends) {
  auto& p = rig.app.state.PowerOnParameter;
  auto& zones = rig.app.zones;
  zones.DefineZone(1, 0x200);
  zones.DefineZone(2, 0x100);
  // Each byte tells its zone and offset: offset 4 of zone 1 holds 0x14, offset 0x10 of zone 2
  // holds 0x30. Values wrap past 0xFF.
  for (int z = 1; z <= 2; ++z)
    for (std::uint32_t i = 0; i < zones.GetZoneSizes(z); ++i) zones.Zone(z)[i] = static_cast<std::uint8_t>(z * 16 + i);
  // Takes an offset into the zone's buffer, not a chip address.
  auto zone1 = [&](std::size_t from, std::size_t n) {
    return std::vector<std::uint8_t>(zones.Zone(1).begin() + static_cast<std::ptrdiff_t>(from),
                                     zones.Zone(1).begin() + static_cast<std::ptrdiff_t>(from + n));
  };
  struct Row {
    const char* name;
    std::function<void()> set;
    std::vector<std::uint8_t> callerData;
    ErrorCode result;
    std::vector<std::uint8_t> sent;
  };
  // The rows run in order and each keeps the settings of those before it, so they can't be
  // reordered. Ranges include both ends: 0x104 to 0x107 in a zone beginning at 0x100 gives offsets
  // 4 to 7. The word zone row reuses that range, still starts at offset 4, but sends eight bytes:
  // 15 14 17 16 and so on.
  std::vector<Row> rows = {
      {"no data", [] {}, {}, ec::Ok, {}},
      {"the caller's", [] {}, {9, 8, 7}, ec::Ok, {9, 8, 7}},
      {"a range of a byte zone",
       [&] { p = {1, 0x104, 0x107, 0, 0}; rig.info.Zone[1].Begin = 0x100; }, {}, ec::Ok, zone1(4, 4)},
      {"the caller's data comes first", [] {}, {1}, ec::Ok, {1}},
      {"a word zone: twice the bytes, pairs swapped",
       [&] { rig.info.Zone[1].WordMode = true; }, {}, ec::Ok,
       {zone1(5, 1)[0], zone1(4, 1)[0], zone1(7, 1)[0], zone1(6, 1)[0], zone1(9, 1)[0], zone1(8, 1)[0],
        zone1(11, 1)[0], zone1(10, 1)[0]}},
      {"a range before the zone", [&] { rig.info.Zone[1].WordMode = false; p.PowerOnBegin = 0xF0; }, {}, ec::Ok, {}},
      {"a range past the buffer", [&] { p = {1, 0x1F0, 0x30F, 0, 0}; }, {}, ec::BadRequest, {}},
      {"a Motorola MCU's range from zone 2",
       [&] {
         // Zone number -1 switches off the range tested above, leaving the low and high addresses
         // to choose the data: 0x10 to 0x13 of zone 2, which hold 0x30 to 0x33.
         p = {-1, 0, 0, 0x10, 0x13};
         rig.info.Maker = "MOTOROLA";
         rig.info.ChipType = "MCU";
         rig.info.UpdateRules();
         rig.info.Zone[2] = {};
         rig.info.Zone[2].Present = true;
       },
       {}, ec::Ok, {0x30, 0x31, 0x32, 0x33}},
      {"the vector range from the highest zone present",
       [&] {
         p.PowerOnLow = 0xFFF6;
         p.PowerOnHigh = 0xFFFD;
         rig.info.Maker = "FREESCALE";
         rig.info.UpdateRules();
         // With zone 2 absent, zone 1 is the highest present. It begins at 0xFF00, so 0xFFF6 to
         // 0xFFFD become offsets 0xF6 to 0xFD, eight bytes.
         rig.info.Zone[2].Present = false;
         rig.info.Zone[1].Present = true;
         rig.info.Zone[1].Begin = 0xFF00;
       },
       {}, ec::Ok, zone1(0xF6, 8)},
      {"64 bytes or more: none", [&] { p.PowerOnLow = 0; p.PowerOnHigh = 63; }, {}, ec::Ok, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    r.set();
    rig.link.Clear();
    ErrorCode got = rig.comm.PowerOnFrame(r.callerData.empty() ? nullptr : r.callerData.data(),
                                          static_cast<int>(r.callerData.size()));
    EXPECT_EQ(got, r.result);
    auto frames = rig.link.Frames();
    if (r.result != ec::Ok) {
      // A bad range is found before anything is sent, so the chip is not powered with partial
      // data.
      EXPECT_TRUE(frames.empty());
      continue;
    }
    ASSERT_EQ(frames.size(), 1u);
    // The length is stored low byte first and counts the check byte too: four data bytes give 5.
    EXPECT_EQ(frames[0][2] | frames[0][3] << 8, static_cast<int>(r.sent.size() + 1));
    EXPECT_EQ(frames[0].back(), 0x00);
    EXPECT_EQ(rig.unit().State().powerOnData, r.sent);
  }
}

TEST_F(SingleFrames, PowerStepsSkippedByTheChipOptions) {
  struct Row {
    // Force overrides the once-only option but not the option that leaves power out of the
    // procedure.
    bool force, onlyOnce, noPowerInProcedure, sent;
  } rows[] = {
      {false, false, false, true}, {true, false, false, true},  {false, true, false, false},
      {true, true, false, true},   {false, false, true, false}, {true, false, true, false},
  };
  auto& o = rig.app.state.ChipOptions;
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<bool>{r.force, r.onlyOnce, r.noPowerInProcedure}));
    o.PowerOnlyOneTime = r.onlyOnce;
    o.NoPowerOnInProcedure = r.noPowerInProcedure;
    rig.link.Clear();
    EXPECT_EQ(rig.comm.PowerOnOld(r.force, nullptr, 0), ec::Ok);
    EXPECT_EQ(rig.comm.PowerOffOld(r.force), ec::Ok);
    EXPECT_EQ(rig.comm.PowerOff(r.force), ec::Ok);
    // Three calls, one frame each: the general PowerOff also takes the frame form here, as the
    // chip's power-off opcode is still below 0x40.
    EXPECT_EQ(rig.link.Frames().size(), r.sent ? 3u : 0u);
  }
  // A new-protocol power-off never forces: such a chip powered once stays on.
  o = {};
  o.PowerOnlyOneTime = true;
  rig.info.Opcode[kOpPowerOff] = 0x41;
  // The link keeps the protocol chosen earlier, so the new opcode needs this reload to move
  // power-off to the command form.
  rig.comm.LoadChipParameters();
  rig.link.Clear();
  EXPECT_EQ(rig.comm.PowerOff(true), ec::Ok);
  EXPECT_TRUE(rig.link.transfers.empty());
  // With the option cleared the same call does go out, which shows that the option held it back
  // before.
  o.PowerOnlyOneTime = false;
  EXPECT_EQ(rig.comm.PowerOff(true), ec::Refused) << "the simulated algorithm has no 0x41";
  auto commands = rig.link.Commands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(std::vector<std::uint8_t>(commands[0].begin() + 1, commands[0].begin() + 8),
            (std::vector<std::uint8_t>{0x68, 0x41, 0, 0, 0, 0, 0}));
}

TEST_F(SingleFrames, FramesTheCallerBuilds) {
  std::vector<std::uint8_t> reply(64);
  std::vector<std::uint8_t> frame{0x12, 0x1A, 0x01, 0x00, 0x77, 0x55};
  ASSERT_EQ(rig.comm.SendFrame(frame, reply, 1000), ec::Ok);
  // The length field of 1 puts the check byte at index 4, where 0x09 replaces the caller's 0x77.
  EXPECT_EQ(frame[4], 0x12 ^ 0x1A ^ 0x01) << "the check byte is written into the caller's frame";
  EXPECT_EQ(frame[5], 0x55) << "nothing past it";
  EXPECT_EQ(rig.link.Frames().back().size(), 5u);
  EXPECT_EQ(reply[1], 0xA0);
  EXPECT_EQ(reply[4], 0x12) << "the reply stays in the caller's buffer";

  // The length field says 2049, and 2053 bytes hold that plus the header, so the frame is complete
  // and is refused for its size alone.
  std::vector<std::uint8_t> big(2053, 0);
  big[0] = 0x12;
  big[1] = 0x30;
  big[2] = 0x01;
  big[3] = 0x08;  // 2049
  // A length of 0 leaves no room for the check byte; the next frame claims five bytes after the
  // header but has one.
  std::vector<std::uint8_t> zero{0x12, 0x30, 0x00, 0x00, 0x00};
  std::vector<std::uint8_t> cut{0x12, 0x30, 0x05, 0x00, 0x00};
  rig.link.Clear();
  EXPECT_EQ(rig.comm.SendFrame(big, reply, 1000), ec::BadRequest);
  EXPECT_EQ(rig.comm.SendFrame(zero, reply, 1000), ec::BadRequest);
  EXPECT_EQ(rig.comm.SendFrame(cut, reply, 1000), ec::BadRequest);
  EXPECT_TRUE(rig.link.transfers.empty());

  // The simple command and the status block leave their reply with the caller.
  std::array<std::uint8_t, 64> status{};
  EXPECT_EQ(rig.comm.SimpleCommandFrame(0x1A, 1000, status), ec::Ok);
  // Reply data starts after the four-byte header, so this is the first byte of the chip's ID.
  EXPECT_EQ(status[4], 0x12);
}

}  // namespace
}  // namespace fb
