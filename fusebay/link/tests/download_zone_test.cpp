// The device-side verify on the simulated programmer: the whole buffer zone goes out and the
// programmer compares it with the chip. It answers 0xA0 both when it stops at a difference and
// when all matched; only its completion report of the whole transfer is a pass.

#include "fusebay/link/tests/bulk_rig.h"

namespace fb {
namespace {

using testing::BulkRig;

constexpr std::uint32_t kZoneSize = 0x800000;

class DeviceVerify : public ::testing::Test {
 protected:
  void SetUp() override {
    rig().Open();
    rig().LoadChip("W25Q64JV", "WINBOND");
    Prepare();
  }
  // A fresh chip, powered, holding what the buffer holds.
  void Prepare() {
    r.pollOnPump = true;
    r.onPump = nullptr;
    r.pumps = 0;
    rig().comm.SetWriteBlockSize(rig().info.WriteBlockSize);
    rig().InsertBlankChip();
    ASSERT_EQ(rig().comm.Resync(), ec::Ok);
    ASSERT_EQ(rig().comm.EnsureAlgorithm(), ec::Ok);
    ASSERT_EQ(rig().comm.PowerOnNew(true, nullptr, 0), ec::Ok);
    // Buffer and chip hold the same bytes: some at the start, some at the end.
    rig().app.zones.DefineZone(0, kZoneSize);
    std::vector<std::uint8_t> head(0x3000), tail(0x3000);
    for (std::size_t i = 0; i < head.size(); ++i) {
      head[i] = static_cast<std::uint8_t>(i * 7);
      tail[i] = static_cast<std::uint8_t>(i * 13 + 1);
    }
    ASSERT_TRUE(rig().app.zones.SetData(0, 0, 0x3000, head.data(), true));
    ASSERT_TRUE(rig().app.zones.SetData(0, kZoneSize - 0x3000, 0x3000, tail.data(), true));
    rig().unit().UpdateState([&](sim::UnitState& s) {
      s.socket.zones[0].memory.Write(0, head);
      s.socket.zones[0].memory.Write(kZoneSize - 0x3000, tail);
    });
    progress.SetMaxValue(static_cast<int>(kZoneSize));
    rig().link.Clear();
  }
  testing::ChipRig& rig() { return r.rig; }
  void SpoilChipByte(std::uint32_t offset) {
    std::uint8_t b = rig().SocketBytes(0, offset, 1)[0];
    rig().SetSocketByte(0, offset, static_cast<std::uint8_t>(b ^ 0x10));
  }

  BulkRig r;
  testing::RecordingProgress progress;
};

TEST_F(DeviceVerify, AMatchingZoneIsConfirmedByTheProgrammersReport) {
  for (bool polls : {true, false}) {
    r.pollOnPump = polls;
    rig().link.Clear();
    bool ok = false;
    EXPECT_EQ(rig().comm.DownloadZone(0, &ok, &progress), ec::Ok) << polls;
    EXPECT_TRUE(ok) << polls;
    auto commands = rig().link.Commands();
    ASSERT_EQ(commands.size(), 1u);
    // The zone's read opcode with data out, the zone size and 0.
    EXPECT_EQ(std::vector<std::uint8_t>(commands[0].begin() + 1, commands[0].begin() + 16),
              (std::vector<std::uint8_t>{0x68, 0x42, 1, 3, 0, 8, 0, 0, 0, 0x80, 0, 0, 0, 0, 0}));
    EXPECT_EQ(r.DataTransfers(3), std::vector<int>(kZoneSize / 32768, 32768));
    EXPECT_EQ(r.ClosingReads(), polls ? 1 : 2) << "the report came to the listener or to the closing read";
  }
  EXPECT_TRUE(r.ListenerBalanced());
}

// A difference anywhere, seen early by the listener or only at the end: never a pass. The last
// chunk is the case a plain 0xA0 cannot tell from a match.
TEST_F(DeviceVerify, ADifferenceInTheFirstOrLastChunkIsNeverAPass) {
  struct Case {
    const char* name;
    std::uint32_t offset;
    int writeBlock;
  } cases[] = {
      {"first chunk", 5, 32768},
      {"last chunk", kZoneSize - 1, 32768},
      {"last full chunk before a closing piece", kZoneSize - 0x300, 3000},
      {"closing piece", kZoneSize - 2, 3000},
  };
  for (const Case& c : cases) {
    for (bool polls : {true, false}) {
      SCOPED_TRACE(::testing::Message() << c.name << (polls ? ", listener polls" : ", closing read"));
      Prepare();
      r.pollOnPump = polls;
      rig().comm.SetWriteBlockSize(c.writeBlock);
      SpoilChipByte(c.offset);
      bool ok = true;
      EXPECT_EQ(rig().comm.DownloadZone(0, &ok, &progress), ec::Verify);
      EXPECT_FALSE(ok);
      EXPECT_EQ(r.AbortRequests(), 0);
      if (polls && c.offset < 32768) {
        EXPECT_EQ(r.DataTransfers(3).size(), 2u) << "stopped as soon as the listener saw the early end";
      }
    }
  }
  EXPECT_TRUE(r.ListenerBalanced());
}

TEST_F(DeviceVerify, NoPassWithoutTheProgrammersLastWord) {
  struct Case {
    const char* name;
    std::function<void(sim::Faults&)> arm;
    ErrorCode expected;
    bool duringTransfer = false;  // armed at the first message pump
  } cases[] = {
      // The programmer's report never arrives.
      {"missing report", [](sim::Faults& f) { f.dropStatus = 1; }, ec::Verify, true},
      {"programmer abort", [](sim::Faults& f) { f.bulkAbort.atByte = 3 * 32768; }, ec::Verify},
      {"programmer abort, closing 0xA0",
       [](sim::Faults& f) {
         f.bulkAbort.atByte = 3 * 32768;
         f.bulkAbort.finalStatus = 0xA0;
       },
       ec::Verify},
      {"refused set-up", [](sim::Faults& f) { f.override = {0x42, 0xE1, 1}; }, ec::Verify},
      {"failed chunk", [](sim::Faults& f) { f.bulkFailure = {4, 1, 0}; }, ec::Communication},
  };
  for (const Case& c : cases) {
    for (bool polls : {true, false}) {
      SCOPED_TRACE(::testing::Message() << c.name << (polls ? ", listener polls" : ", closing read"));
      Prepare();
      r.pollOnPump = polls;
      if (c.duringTransfer)
        r.onPump = [&](int pump) {
          if (pump == 1) rig().unit().ArmFaults(c.arm);
        };
      else
        rig().unit().ArmFaults(c.arm);
      bool ok = true;
      EXPECT_EQ(rig().comm.DownloadZone(0, &ok, &progress), c.expected);
      EXPECT_FALSE(ok);
    }
  }
  EXPECT_TRUE(r.ListenerBalanced());
}

TEST_F(DeviceVerify, CancelAndBadArguments) {
  r.onPump = [&](int pump) {
    if (pump == 3) rig().comm.Cancel();
  };
  bool ok = true;
  EXPECT_EQ(rig().comm.DownloadZone(0, &ok, &progress), ec::UserCancel);
  EXPECT_FALSE(ok);
  EXPECT_EQ(r.AbortRequests(), 1);
  EXPECT_EQ(r.DataTransfers(3).size(), 4u);

  ASSERT_EQ(rig().comm.Resync(), ec::Ok);
  r.onPump = nullptr;
  EXPECT_EQ(rig().comm.DownloadZone(4, &ok, &progress), ec::BadRequest);
  EXPECT_EQ(rig().comm.DownloadZone(1, &ok, &progress), ec::BadRequest) << "the chip has no zone 1";
  rig().app.zones.DefineZone(0, 0x1000);
  EXPECT_EQ(rig().comm.DownloadZone(0, nullptr, &progress), ec::BadRequest) << "the buffer lacks the zone";
}

}  // namespace
}  // namespace fb
