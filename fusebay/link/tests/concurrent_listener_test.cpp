// The status listener running truly beside the bulk loops, polling as fast as it can: whoever
// sees the programmer's statuses first, the listener or the link's closing read, the outcomes are
// those of the stepped tests. The ThreadSanitizer build runs this too.

#include "fusebay/link/tests/bulk_rig.h"

namespace fb {
namespace {

constexpr std::uint32_t kChipSize = 0x800000;
constexpr int kLength = 0x10123;

class ConcurrentListener : public ::testing::Test {
 protected:
  void SetUp() override {
    r.pollOnPump = false;
    r.host.listener = &listener;
    rig().Open();
    rig().LoadChip("W25Q64JV", "WINBOND");
    rig().InsertBlankChip();
    ASSERT_EQ(rig().comm.EnsureAlgorithm(), ec::Ok);
    ASSERT_EQ(rig().comm.PowerOnNew(true, nullptr, 0), ec::Ok);
    rig().comm.SetZoneRange0(MakeZoneRange(rig().info, 0, 0, kChipSize));
  }
  testing::ChipRig& rig() { return r.rig; }

  testing::BulkRig r;
  testing::FreeRunningPacer pacer;
  CUsbStatusListener listener{r.rig.comm, r.rig.app.state.UsbListenerState, &pacer};
};

TEST_F(ConcurrentListener, OutcomesDoNotDependOnWhoSeesAStatusFirst) {
  CBasicComm& comm = rig().comm;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    const int start = round * 0x20000;
    auto data = testing::Pattern(kLength, static_cast<unsigned>(round + 1));
    ASSERT_EQ(comm.BulkProgram(0, start, kLength, data.data(), nullptr, 0), ec::Ok);
    std::vector<std::uint8_t> back(kLength);
    ASSERT_EQ(comm.BulkReadRange(0, start, kLength, back.data(), nullptr, 0), ec::Ok);
    EXPECT_EQ(back, data);
    tgVerifyResult verify;
    EXPECT_EQ(comm.BulkVerify(0, start, kLength, data.data(), nullptr, &verify, false, nullptr, 0), ec::Ok);

    r.onPump = [&, first = r.pumps + 1](int pump) {
      if (pump == first + 1) comm.Cancel();
    };
    EXPECT_EQ(comm.BulkReadRange(0, start, kLength, back.data(), nullptr, 0), ec::UserCancel);
    r.onPump = nullptr;
    ASSERT_EQ(comm.Resync(), ec::Ok);
    rig().link.Clear();
  }

  // The device-side verify: a pass only on the programmer's report, a difference never passes.
  rig().app.zones.DefineZone(0, kChipSize);
  std::vector<std::uint8_t> zone(kChipSize);
  ASSERT_TRUE(rig().app.zones.GetData(0, 0, kChipSize, zone.data()));
  rig().unit().UpdateState([&](sim::UnitState& s) { s.socket.zones[0].memory.Write(0, zone); });
  bool ok = false;
  EXPECT_EQ(comm.DownloadZone(0, &ok, nullptr), ec::Ok);
  EXPECT_TRUE(ok);
  rig().SetSocketByte(0, kChipSize - 1, 0x00);
  EXPECT_EQ(comm.DownloadZone(0, &ok, nullptr), ec::Verify);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(r.ListenerBalanced());
}

}  // namespace
}  // namespace fb
