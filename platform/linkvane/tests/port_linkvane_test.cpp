// Device numbers, locks and transfer routing, through the simulator backend.

#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/linkvane/device_lock.h"
#include "platform/linkvane/sim_linkvane.h"
#include "platform/linkvane/tests/lock_folder.h"

namespace fb::linkvane {
namespace {

struct TwoUnits {
  VirtualClock clock;
  std::shared_ptr<sim::Simulator> sim = std::make_shared<sim::Simulator>(
      clock, std::vector<sim::UnitConfig>{sim::UnitConfig::Named("Briskcut V6600"),
                                          sim::UnitConfig::Named("Briskcut V6600")});
  bool traffic = (sim->RecordTraffic(), true);
  std::filesystem::path locks = testing::FreshFolder("locks");
  SimLinkvane first{sim, locks};
  SimLinkvane second{sim, locks};
};

std::array<std::uint8_t, 64> Resync(std::uint8_t seq) {
  std::array<std::uint8_t, 64> p{};
  p[0] = seq;
  p[1] = 0x68;
  p[2] = 0x20;
  return p;
}

TEST(PortLinkvane, EachProgrammerBelongsToOneOpenerAtATime) {
  TwoUnits t;
  EXPECT_EQ(t.first.DeviceCount(), 2);
  EXPECT_NE(t.first.DeviceKey(0), t.first.DeviceKey(1));
  EXPECT_EQ(t.first.DeviceKey(2), "");
  EXPECT_EQ(t.first.OpenDevice(0) & 0xFF, 1);
  EXPECT_EQ(t.first.OpenDevice(0) & 0xFF, 1) << "opening one's own device again";
  EXPECT_EQ(t.second.OpenDevice(0) & 0xFF, 0) << "held by the other opener";
  EXPECT_EQ(t.second.OpenDevice(1) & 0xFF, 1);
  EXPECT_EQ(t.second.OpenDevice(4) & 0xFF, 0);
  t.first.CloseDevice(0);
  t.second.Destroy();
  EXPECT_EQ(t.second.OpenDevice(0) & 0xFF, 1) << "released by CloseDevice";
  EXPECT_EQ(t.first.OpenDevice(1) & 0xFF, 1) << "released by Destroy";
}

TEST(PortLinkvane, TransfersGoToTheDeviceThisProcessOpened) {
  TwoUnits t;
  ASSERT_EQ(t.second.OpenDevice(0), 1);
  ASSERT_EQ(t.first.OpenDevice(1), 1);
  auto p = Resync(1);
  // Device argument 0 means "the one I have": unit 1 for the first opener.
  EXPECT_EQ(t.first.WriteDataToUsb(0, 2, p.data(), 64, 1000, 1, 0, 0), 64);
  EXPECT_EQ(t.sim->GetUnit(1).Commands().size(), 1u);
  EXPECT_EQ(t.sim->GetUnit(0).Commands().size(), 0u);
  EXPECT_EQ(t.first.WriteDataToUsb(1, 2, p.data(), 64, 1000, 1, 0, 0), kNoDevice);
}

TEST(PortLinkvane, WholeLengthOrFailure) {
  TwoUnits t;
  ASSERT_EQ(t.first.OpenDevice(0), 1);
  auto p = Resync(1);
  std::uint8_t status[64];
  t.first.WriteDataToUsb(0, 2, p.data(), 64, 1000, 1, 0, 0);
  EXPECT_EQ(t.first.ReadDataFromUsb(0, 1, status, 0, 1000), 0) << "length 0 is no failure";
  EXPECT_EQ(t.first.ReadDataFromUsb(0, 0, status, 64, 1000), 64);
  // A short read reports failure.
  t.first.WriteDataToUsb(0, 2, p.data(), 64, 1000, 1, 0, 0);
  t.sim->GetUnit(0).ArmFaults([](sim::Faults& f) { f.shortReadPipe = 0; });
  EXPECT_EQ(t.first.ReadDataFromUsb(0, 0, status, 64, 1000), kFailed);
  // Nothing there: a time-out, waited on the clock; a poll does not wait.
  auto before = t.clock.NowMs();
  EXPECT_EQ(t.first.ReadDataFromUsb(0, 0, status, 64, 0), kTimeout);
  EXPECT_EQ(t.clock.NowMs(), before);
  EXPECT_EQ(t.first.ReadDataFromUsb(0, 0, status, 64, 250), kTimeout);
  EXPECT_EQ(t.clock.NowMs(), before + 250);

  // The console's raw read takes what came: a short status is 63 bytes, not a failure; a read
  // larger than the packet gets the packet; nothing queued is still a time-out.
  t.first.WriteDataToUsb(0, 2, p.data(), 64, 1000, 1, 0, 0);
  t.sim->GetUnit(0).ArmFaults([](sim::Faults& f) { f.shortReadPipe = 0; });
  EXPECT_EQ(t.first.ReadAvailableFromUsb(0, 0, status, 64, 1000), 63);
  t.sim->GetUnit(0).ArmFaults([](sim::Faults& f) { f.shortReadPipe = -1; });
  t.first.WriteDataToUsb(0, 2, p.data(), 64, 1000, 1, 0, 0);
  std::uint8_t big[1024];
  EXPECT_EQ(t.first.ReadAvailableFromUsb(0, 0, big, 1024, 1000), 64);
  EXPECT_EQ(t.first.ReadAvailableFromUsb(0, 1, big, 512, 1000), kTimeout);
  EXPECT_EQ(t.first.ReadAvailableFromUsb(0, 1, big, 0, 1000), 0);
}

TEST(PortLinkvane, UnpluggedDeviceIsGoneUntilOpenedAgain) {
  TwoUnits t;
  ASSERT_EQ(t.first.OpenDevice(0), 1);
  auto p = Resync(1);
  t.sim->GetUnit(0).Unplug();
  EXPECT_EQ(t.first.WriteDataToUsb(0, 2, p.data(), 64, 1000, 1, 0, 0), kNoDevice);
  EXPECT_EQ(t.first.DeviceCount(), 1);
  t.sim->GetUnit(0).Replug();
  EXPECT_EQ(t.first.WriteDataToUsb(0, 2, p.data(), 64, 1000, 1, 0, 0), kNoDevice);
  ASSERT_EQ(t.first.OpenDevice(0), 1);
  EXPECT_EQ(t.first.WriteDataToUsb(0, 2, p.data(), 64, 1000, 1, 0, 0), 64);
}

TEST(DeviceLock, RefusesAFolderOthersCanWrite) {
  auto folder = testing::FreshFolder("open");
  std::filesystem::create_directories(folder);
  std::filesystem::permissions(folder, std::filesystem::perms::all);
  EXPECT_EQ(DeviceLock::TryAcquire(folder, "a"), nullptr);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  auto lock = DeviceLock::TryAcquire(folder, "a/../b");
  ASSERT_NE(lock, nullptr);
  EXPECT_TRUE(std::filesystem::exists(folder / "a_.._b.lock")) << "keys cannot leave the folder";
  EXPECT_EQ(DeviceLock::TryAcquire(folder, "a/../b"), nullptr);
}

TEST(DeviceLock, WithoutAFolderTheLockHoldsWithinTheProcess) {
  auto lock = DeviceLock::TryAcquire({}, "only-here");
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(DeviceLock::TryAcquire({}, "only-here"), nullptr);
  lock.reset();
  EXPECT_NE(DeviceLock::TryAcquire({}, "only-here"), nullptr);
}

// A program that finds a programmer taken can say by whom: the holder leaves its name in the
// lock, and asking does not take the lock (a program starting just then still gets it).
TEST(DeviceLock, TheHolderLeavesItsNameForOthersToRead) {
  const auto folder = testing::FreshFolder("names");
  for (const std::filesystem::path& where : {folder, std::filesystem::path()}) {
    SCOPED_TRACE(where);
    EXPECT_EQ(DeviceLock::HolderOf(where, "unit"), std::nullopt);
    auto lock = DeviceLock::TryAcquire(where, "unit", "vaultdesk");
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(DeviceLock::HolderOf(where, "unit"), "vaultdesk");
    EXPECT_EQ(DeviceLock::HolderOf(where, "unit"), "vaultdesk") << "asking left it as it was";
    EXPECT_EQ(DeviceLock::TryAcquire(where, "unit"), nullptr);
    lock.reset();
    EXPECT_EQ(DeviceLock::HolderOf(where, "unit"), std::nullopt);
    // What is shown of a name is one plain word.
    lock = DeviceLock::TryAcquire(where, "unit", "fuse\x01" "bay\nrm -rf");
    EXPECT_EQ(DeviceLock::HolderOf(where, "unit"), "fusebay");
  }
  EXPECT_FALSE(ProgramName().empty());
  // A link in the lock's place is neither followed for the lock nor for the name.
  std::filesystem::create_symlink(folder / "elsewhere", folder / "linked.lock");
  EXPECT_EQ(DeviceLock::TryAcquire(folder, "linked", "x"), nullptr);
  EXPECT_EQ(DeviceLock::HolderOf(folder, "linked"), std::nullopt);
}

TEST(PortLinkvane, AProgrammerAnotherProgramHoldsIsSaidToBeHeldByIt) {
  TwoUnits t;
  t.first.SetHolderName("vaultdesk");
  ASSERT_EQ(t.first.OpenDevice(0), 1);
  EXPECT_EQ(t.second.OpenDevice(0) & 0xFF, 0);
  EXPECT_EQ(t.second.HeldBy(0), "vaultdesk");
  EXPECT_EQ(t.first.HeldBy(0), std::nullopt) << "one's own is not held by another";
  EXPECT_EQ(t.second.HeldBy(1), std::nullopt);
  EXPECT_EQ(t.second.HeldBy(3), std::nullopt) << "nothing attached there";
  t.first.CloseDevice(0);
  EXPECT_EQ(t.second.HeldBy(0), std::nullopt);
}

// A programmer lent out stays its lender's against other copies of the same program, in a lock
// folder as in memory; another program opens it, and the lender opens it again.
TEST(PortLinkvane, ALentProgrammerIsKeptFromOtherCopiesOnly) {
  for (bool inMemory : {false, true}) {
    SCOPED_TRACE(inMemory);
    VirtualClock clock;
    auto sim = std::make_shared<sim::Simulator>(clock, std::vector<sim::UnitConfig>{});
    const std::filesystem::path locks = inMemory ? std::filesystem::path() : testing::FreshFolder("locks");
    SimLinkvane lender(sim, locks), copy(sim, locks), other(sim, locks);
    lender.SetHolderName("fusebay");
    copy.SetHolderName("fusebay");
    other.SetHolderName("vaultdesk");
    EXPECT_EQ(copy.HolderName(), "fusebay");
    ASSERT_EQ(lender.OpenDevice(0), 1);
    lender.Lend(0);
    lender.Destroy();
    EXPECT_EQ(copy.OpenDevice(0) & 0xFF, 0);
    EXPECT_EQ(copy.HeldBy(0), "fusebay");
    EXPECT_EQ(lender.HeldBy(0), std::nullopt);
    ASSERT_EQ(other.OpenDevice(0), 1);
    EXPECT_EQ(copy.HeldBy(0), "vaultdesk");
    other.Destroy();
    EXPECT_EQ(other.HeldBy(0), std::nullopt) << "kept from copies of the lender only";
    EXPECT_EQ(copy.OpenDevice(0) & 0xFF, 0);
    ASSERT_EQ(lender.OpenDevice(0), 1);
    lender.Destroy();
    EXPECT_EQ(copy.OpenDevice(0), 1) << "back, then given up: free for all";
  }
}

// The program a programmer is lent to holds a claim on it from its first moment (it inherits the
// descriptor): once the lender has ended, a new copy of the lender leaves the programmer to it and
// names it, the program itself opens it, and once that program has ended it is free for all.
TEST(PortLinkvane, ALentProgrammerStaysWithItsBorrowerOnceTheLenderHasEnded) {
  VirtualClock clock;
  // Units kept in a state folder, locked there (units in memory are this process's alone).
  const std::filesystem::path locks = testing::FreshFolder("borrowed");
  auto sim = std::make_shared<sim::Simulator>(clock, locks);
  std::vector<int> claims;
  {
    SimLinkvane lender(sim, locks);
    lender.SetHolderName("fusebay");
    EXPECT_TRUE(lender.ClaimLentFor("vaultdesk").empty()) << "nothing lent";
    ASSERT_EQ(lender.OpenDevice(0), 1);
    lender.Lend(0);
    claims = lender.ClaimLentFor("vaultdesk");
    EXPECT_TRUE(lender.ClaimLentFor("vaultdesk").empty()) << "one borrower at a time";
  }
  ASSERT_EQ(claims.size(), 1u);
  SimLinkvane copy(sim, locks), borrower(sim, locks);
  copy.SetHolderName("fusebay");
  borrower.SetHolderName("vaultdesk");
  EXPECT_EQ(copy.OpenDevice(0) & 0xFF, 0);
  EXPECT_EQ(copy.HeldBy(0), "vaultdesk");
  EXPECT_EQ(borrower.HeldBy(0), std::nullopt);
  ASSERT_EQ(borrower.OpenDevice(0), 1);
  borrower.Destroy();
  for (int fd : claims) ::close(fd);  // the borrower has ended
  EXPECT_EQ(copy.OpenDevice(0), 1);
}

}  // namespace
}  // namespace fb::linkvane
