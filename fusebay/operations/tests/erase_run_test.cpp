// The erase dialog's job on the simulated programmer: the erase on its own worker thread while
// this thread polls its flags (also under ThreadSanitizer), the code kept, the power-on rules,
// erases one after another, and the busy bar and animation counters.

#include <thread>

#include "fusebay/operations/erase_run.h"
#include "fusebay/operations/program_module.h"
#include "fusebay/operations/tests/engine_rig.h"

namespace fb {
namespace {

using testing::EngineRig;
using testing::SimpleChip;

constexpr std::uint8_t kPowerOn = 0x10;  // SimpleChip's power-on frame

struct EraseRig {
  explicit EraseRig(const std::function<void(sim::Descriptor&)>& change = nullptr) {
    sim::Descriptor d = SimpleChip(0x400);
    if (change) change(d);
    e.Hold(d);
    e.rig().SetSocketByte(0, 0x10, 0x00);
    e.rig().unit().UpdateState([](sim::UnitState& s) { s.chipPowered = false; });
    e.rig().link.Clear();
  }
  // Polls the worker's flags the way the dialog's timer does, until it is done.
  void WaitForWorker() {
    while (!job.EraseDone()) std::this_thread::yield();
  }
  bool Erased() { return e.rig().SocketBytes(0, 0x10, 1)[0] == 0xFF; }

  EngineRig e;
  CEraseRun job{e.rig().app.ctx, e.comm()};
};

TEST(EraseRun, ErasesOnItsWorkerAndTimesTheErase) {
  EraseRig r;
  ASSERT_EQ(r.job.Start(), ec::Ok);
  EXPECT_TRUE(r.job.Busy());
  r.WaitForWorker();
  EXPECT_TRUE(r.job.EraseOk());
  r.e.rig().clock().Advance(61);
  EXPECT_EQ(r.job.Finish(), ec::Ok);
  EXPECT_FALSE(r.job.Busy());
  EXPECT_EQ(r.job.ElapsedMs(), 61u);
  EXPECT_TRUE(TimeTextOf(r.job.ElapsedMs()).ends_with("0.061s"));
  EXPECT_TRUE(r.Erased());
  EXPECT_FALSE(r.e.rig().unit().State().chipPowered) << "powered off before the result is shown";

  // The next erase starts afresh.
  r.e.rig().SetSocketByte(0, 0x10, 0x00);
  ASSERT_EQ(r.job.Start(), ec::Ok);
  EXPECT_FALSE(r.job.EraseDone() && r.job.Code() != ec::Ok);
  r.WaitForWorker();
  EXPECT_EQ(r.job.Finish(), ec::Ok);
  EXPECT_TRUE(r.Erased());
}

TEST(EraseRun, AFailedEraseKeepsItsCode) {
  EraseRig r([](sim::Descriptor& d) { d.erase.style = sim::EraseStyle::None; });
  ASSERT_EQ(r.job.Start(), ec::Ok);
  r.WaitForWorker();
  EXPECT_FALSE(r.job.EraseOk());
  EXPECT_EQ(r.job.Code(), ec::Erase);
  EXPECT_EQ(r.job.Finish(), ec::Erase);
  EXPECT_FALSE(r.Erased());
  EXPECT_FALSE(r.e.rig().unit().State().chipPowered);
}

TEST(EraseRun, ThePowerOnBeforeTheErase) {
  // A failed power-on starts no worker.
  EraseRig refused([](sim::Descriptor& d) { d.replies.push_back({sim::Role::PowerOn, 0xE1, {}}); });
  EXPECT_EQ(refused.job.Start(), ec::PowerOn);
  EXPECT_FALSE(refused.job.Busy());
  EXPECT_FALSE(refused.Erased());

  // A protected answer stops every chip but an AT91SAM7.
  for (bool at91 : {false, true}) {
    SCOPED_TRACE(at91 ? "AT91SAM7" : "other");
    EraseRig r([](sim::Descriptor& d) { d.replies.push_back({sim::Role::PowerOn, 0xC2, {}}); });
    if (at91) {
      r.e.info().SpecialKey = "AT91SAM7";
      r.e.info().UpdateRules();
    }
    const ErrorCode started = r.job.Start();
    EXPECT_EQ(started, at91 ? ec::Ok : ec::ChipProtected);
    if (started) continue;
    r.WaitForWorker();
    EXPECT_EQ(r.job.Finish(), ec::Ok);
    EXPECT_TRUE(r.Erased());
  }

  // A MOTOROLA microcontroller powers on with one 0xFF byte per byte of its power-on range, when
  // the range is short enough; every other chip without data.
  struct Row {
    const char* maker;
    int low, high;
    std::size_t bytes;
  } rows[] = {{"MOTOROLA", 0x10, 0x13, 4}, {"FREESCALE", 0, 62, 63}, {"MOTOROLA", 0, 63, 0}, {"ATMEL", 0x10, 0x13, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.maker) + " " + std::to_string(row.bytes));
    EraseRig r;
    r.e.info().Maker = row.maker;
    r.e.info().ChipType = "MCU";
    r.e.info().UpdateRules();
    r.e.state().PowerOnParameter.PowerOnLow = row.low;
    r.e.state().PowerOnParameter.PowerOnHigh = row.high;
    ASSERT_EQ(r.job.Start(), ec::Ok);
    r.WaitForWorker();
    ASSERT_EQ(r.job.Finish(), ec::Ok);
    std::vector<std::vector<std::uint8_t>> powerOns;
    for (const auto& f : r.e.rig().link.Frames())
      if (f[1] == kPowerOn) powerOns.push_back(f);
    ASSERT_EQ(powerOns.size(), 1u);
    const std::size_t length = powerOns[0][2] | (powerOns[0][3] << 8);
    EXPECT_EQ(length, row.bytes + 1) << "payload and check byte";
    for (std::size_t i = 0; i < row.bytes; ++i) EXPECT_EQ(powerOns[0][4 + i], 0xFF) << i;
  }
}

TEST(EraseRun, ClosingWaitsForTheWorker) {
  EngineRig e;
  e.Hold(SimpleChip(0x400));
  e.rig().SetSocketByte(0, 0x10, 0x00);
  {
    CEraseRun job(e.rig().app.ctx, e.comm());
    ASSERT_EQ(job.Start(), ec::Ok);
  }  // destroyed while the erase may still run: joined, not abandoned
  EXPECT_EQ(e.rig().SocketBytes(0, 0x10, 1)[0], 0xFF);
}

TEST(EraseRun, BusyBarAndAnimation) {
  struct Row {
    int position, step, next;
  } rows[] = {{0, 19, 19}, {50, 10, 60}, {85, 10, 100}, {81, 19, 100}, {100, 5, 5}, {90, 19, 9}, {0, 0, 0}};
  for (const Row& r : rows) EXPECT_EQ(BusyBarNext(r.position, 100, r.step), r.next) << r.position << "+" << r.step;
  EXPECT_EQ(NextWaitFrame(0), 1);
  EXPECT_EQ(NextWaitFrame(3), 0);
}

}  // namespace
}  // namespace fb
