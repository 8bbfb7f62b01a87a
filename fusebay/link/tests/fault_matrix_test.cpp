// The programmer unplugged at each transfer of a query, a frame and a resync: the exchange ends
// in 0x91003 without hanging, and the link works again once the programmer is back.

#include "fusebay/link/tests/link_rig.h"

namespace fb {
namespace {

using testing::Rig;

class OkEngine : public sim::IChipEngine {
 public:
  void HandleCommand(sim::Exchange& ex) override { ex.Answer(0xA0); }
  sim::FrameReply HandleFrame(sim::Exchange&, std::span<const std::uint8_t>) override {
    return {0xA0, {1, 2, 3}};
  }
};

struct Scenario {
  const char* name;
  std::function<ErrorCode(CBasicComm&)> run;
};

int Transfers(sim::Unit& unit) {
  int n = 0;
  for (int pipe = 0; pipe <= sim::kVendorLog; ++pipe) n += static_cast<int>(unit.Traffic(pipe).size());
  return n;
}

TEST(FaultMatrix, UnplugAtEachTransfer) {
  const Scenario scenarios[] = {
      {"query",
       [](CBasicComm& c) {
         tgStatusPacket reply{};
         return c.Query(6, reply);
       }},
      {"frame",
       [](CBasicComm& c) {
         std::uint8_t frame[5] = {0x12, 0x05, 0x01, 0x00, 0x16};
         std::uint8_t reply[16] = {};
         ErrorCode r = c.TransferFrame(c.DeviceIndex(), frame, reply, 5, 1000);
         // Frame users look at 0x91003 only and judge the reply's byte 1 themselves.
         if (r == ec::Communication) return r;
         return reply[1] == 0xA0 ? ec::Ok : ec::FrameRefused;
       }},
      {"resync", [](CBasicComm& c) { return c.Resync(); }},
  };
  for (const Scenario& s : scenarios) {
    // How many transfers the exchange makes when nothing goes wrong.
    int transfers = 0;
    {
      Rig rig;
      rig.unit().SetChipEngine(std::make_shared<OkEngine>());
      ASSERT_TRUE(rig.comm().OpenProgrammer());
      rig.unit().ClearTraffic();
      ASSERT_EQ(s.run(rig.comm()), ec::Ok) << s.name;
      transfers = Transfers(rig.unit());
      ASSERT_GE(transfers, 2) << s.name;
    }
    for (int n = 1; n <= transfers; ++n) {
      SCOPED_TRACE(std::string(s.name) + " unplugged at transfer " + std::to_string(n));
      Rig rig;
      rig.unit().SetChipEngine(std::make_shared<OkEngine>());
      ASSERT_TRUE(rig.comm().OpenProgrammer());
      rig.unit().ArmFaults([n](sim::Faults& f) { f.unplugAtTransfer = n; });
      auto start = rig.clock.NowMs();
      EXPECT_EQ(s.run(rig.comm()), ec::Communication);
      EXPECT_LE(rig.clock.NowMs() - start, 3000u) << "no long waits once the programmer is gone";
      EXPECT_FALSE(rig.unit().Plugged());

      rig.unit().Replug();
      EXPECT_EQ(rig.comm().Resync(), ec::Ok) << "re-opened by the resync";
      EXPECT_EQ(s.run(rig.comm()), ec::Ok);
    }
  }
}

}  // namespace
}  // namespace fb
