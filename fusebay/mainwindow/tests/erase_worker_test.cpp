/*
 * Checks how an erase is chosen and how its result travels from a worker thread back to the
 * waiting caller. ChooseErase picks a kind from the chip, and EraseOperations turns that kind into
 * a callable. RunEraseOnWorker runs the callable on the worker while the caller pumps and sleeps
 * on a virtual clock, and the outcome is read from the shared EraseThreadState flags. The last
 * test drives the worker directly, without that wait.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "fusebay/common/main_state.h"
#include "fusebay/mainwindow/erase_worker.h"

namespace fb {
namespace {

TEST(EraseWorker, WhichEraseRuns) {
  struct Row {
    const char* family;
    bool zone1, wholeChip;
    EraseKind kind;
  } rows[] = {
      {"P89LPC9xx", false, false, EraseKind::Lpc900All},  // no zone 1: always whole
      {"P89LPC9xx", false, true, EraseKind::Lpc900All},
      {"P89LPC9xx", true, true, EraseKind::Lpc900All},
      {"P89LPC9xx", true, false, EraseKind::Lpc900AllButIsp},
      {"p89lpc9xx", true, false, EraseKind::Chip},  // the family compares exactly
      {"EPROM27", true, true, EraseKind::Chip},
      {"", false, false, EraseKind::Chip},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.family) + (r.zone1 ? " zone1" : "") + (r.wholeChip ? " whole" : ""));
    tgDevice chip;
    chip.Family = r.family;
    chip.UpdateRules();
    chip.Zone[1].Present = r.zone1;
    EXPECT_EQ(ChooseErase(chip, r.wholeChip), r.kind);
  }

  // Each stub returns a number of its own, so calling what For hands back shows which operation
  // was picked.
  EraseOperations ops;
  ops.EraseChip = [] { return ErrorCode(1); };
  ops.Lpc900EraseAll = [] { return ErrorCode(2); };
  ops.Lpc900EraseAllButIsp = [] { return ErrorCode(3); };
  EXPECT_EQ(ops.For(EraseKind::Chip)(), 1u);
  EXPECT_EQ(ops.For(EraseKind::Lpc900All)(), 2u);
  EXPECT_EQ(ops.For(EraseKind::Lpc900AllButIsp)(), 3u);
}

struct WaitRig {
  MainState state;
  VirtualClock clock;
  // The worker is built on a reference into state, so state must stay declared above it: it is
  // then built first and destroyed last.
  CEraseWorker worker{state.EraseThreadState};
  std::atomic<int> pumps{0};
  bool Run(std::function<ErrorCode()> erase, bool whole = false) {
    return RunEraseOnWorker(worker, state.EraseThreadState, whole, std::move(erase), clock,
                            [this] { ++pumps; });
  }
};

TEST(EraseWorker, ResultComesThroughTheFlags) {
  WaitRig rig;
  EXPECT_TRUE(rig.Run([] { return ec::Ok; }, true));
  EXPECT_TRUE(rig.state.EraseThreadState.EraseDone);
  EXPECT_TRUE(rig.state.EraseThreadState.EraseOk);
  EXPECT_TRUE(rig.state.EraseThreadState.EraseWholeChip);

  // The same rig runs again with whole left at false, so flags still set from the first run would
  // show here.
  EXPECT_FALSE(rig.Run([] { return ec::Erase; }));
  EXPECT_TRUE(rig.state.EraseThreadState.EraseDone);
  EXPECT_FALSE(rig.state.EraseThreadState.EraseOk);
  EXPECT_FALSE(rig.state.EraseThreadState.EraseWholeChip);

  // No bound operation and a throwing one both fail, without ending the program.
  EXPECT_FALSE(rig.Run(nullptr));
  // The return type is spelled out because a lambda that only throws would otherwise return void.
  EXPECT_FALSE(rig.Run([]() -> ErrorCode { throw std::runtime_error("lost"); }));
  EXPECT_FALSE(rig.worker.Busy());
}

TEST(EraseWorker, CallerPumpsAndSleepsUntilDone) {
  WaitRig rig;
  // The erase finishes only after the caller has looked a few times.
  EXPECT_TRUE(rig.Run([&] {
    while (rig.pumps < 3) std::this_thread::yield();
    return ec::Ok;
  }));
  EXPECT_GE(rig.pumps, 3);
  // Three pumps have at least two sleeps between them, and each sleep is a whole kEraseLookMs,
  // hence no remainder below.
  EXPECT_GE(rig.clock.SleptMs(), 2 * kEraseLookMs);
  EXPECT_EQ(rig.clock.SleptMs() % kEraseLookMs, 0u);
}

TEST(EraseWorker, EverySettledResultIsTheOneTheWorkerWrote) {
  WaitRig rig;
  for (int i = 0; i < 200; ++i) {
    // Runs 0, 3, 6 and so on fail and the two after each succeed, so a result left from the run
    // before would be caught at both changes.
    bool ok = i % 3 != 0;
    ASSERT_EQ(rig.Run([ok] { return ok ? ec::Ok : ec::Erase; }), ok) << i;
  }
}

TEST(EraseWorker, NewStartEndsThePreviousThreadAndDestructionJoins) {
  MainState state;
  // These outlive the inner block because the worker's threads use them until its destructor has
  // joined.
  std::atomic<bool> release{false};
  std::atomic<int> finished{0};
  {
    CEraseWorker worker(state.EraseThreadState);
    worker.Start([&] {
      while (!release) std::this_thread::yield();
      ++finished;
      return ec::Ok;
    });
    EXPECT_TRUE(worker.Busy());
    // Must come before the second Start, which waits for the first thread; that thread spins until
    // release is true.
    release = true;
    worker.Start([&] {
      ++finished;
      return ec::Ok;
    });
    // At least 1, not exactly 1: the second erase may already have finished too.
    EXPECT_GE(finished.load(), 1);
  }
  EXPECT_EQ(finished.load(), 2);
}

}  // namespace
}  // namespace fb
