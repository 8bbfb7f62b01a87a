// The chip erase on the erase worker while the user-interface thread keeps talking to the same
// programmer through the same link, as it does while it waits (the link mutex keeps the two
// threads' exchanges apart). Run under ThreadSanitizer by the test script.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fusebay/link/tests/chip_rig.h"
#include "fusebay/mainwindow/erase_worker.h"

namespace fb {
namespace {

using testing::ChipRig;

struct CatalogueChip {
  const char* name;
  const char* maker;
};

class EraseThread : public ::testing::TestWithParam<CatalogueChip> {};

TEST_P(EraseThread, ChipEraseOnTheWorkerBesideTheWindowsOwnTraffic) {
  ChipRig rig;
  rig.Open();
  rig.LoadChip(GetParam().name, GetParam().maker);
  rig.InsertBlankChip();
  ASSERT_EQ(rig.comm.PowerOn(true, nullptr, 0), ec::Ok);
  for (std::uint32_t i = 0; i < 64; ++i) rig.SetSocketByte(0, i, static_cast<std::uint8_t>(i));

  EraseThreadStateGroup& flags = rig.app.state.EraseThreadState;
  CEraseWorker worker(flags);
  const auto gui = std::this_thread::get_id();
  std::atomic<bool> onWorker{false};
  std::atomic<int> erases{0};
  std::atomic<int> queries{0};
  // While it waits, the window keeps asking the programmer whether its algorithm is there.
  auto pump = [&] {
    tgStatusPacket reply{};
    EXPECT_EQ(rig.comm.Query(9, reply), ec::Ok);
    ++queries;
  };
  auto erase = [&] {
    onWorker = std::this_thread::get_id() != gui;
    ++erases;
    // The worker's erase meets the window's queries on the link.
    while (queries < 3) std::this_thread::yield();
    return rig.comm.EraseChip();
  };
  EXPECT_TRUE(RunEraseOnWorker(worker, flags, false, erase, rig.clock(), pump));
  EXPECT_TRUE(onWorker);
  EXPECT_EQ(erases, 1);
  EXPECT_GE(queries, 3);
  EXPECT_EQ(rig.SocketBytes(0, 0, 64), std::vector<std::uint8_t>(64, 0xFF));

  // A refused erase shows as a failed one.
  rig.unit().ArmFaults([](sim::Faults& f) { f.override = {-1, 0xE1, 100}; });
  EXPECT_FALSE(RunEraseOnWorker(worker, flags, false, [&] { return rig.comm.EraseChip(); }, rig.clock(), [] {}));
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EraseThread,
                         ::testing::Values(CatalogueChip{"AT24C02", "ATMEL"}, CatalogueChip{"W25Q64JV", "WINBOND"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fb
