// End to end on the simulated programmer: old-protocol chips of the default catalogue, from the
// algorithm download to verify, with block failures and a cancel.

#include <numeric>

#include "fusebay/link/tests/chip_rig.h"

namespace fb {
namespace {

using testing::ChipRig;
using testing::Pattern;

constexpr std::uint32_t kEpromSize = 0x20000;

class EpromChip : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.Open();
    rig.LoadChip("AT27C010", "ATMEL");
    rig.InsertBlankChip();
    ASSERT_EQ(rig.comm.EnsureAlgorithm(), ec::Ok);
    ASSERT_EQ(rig.comm.PowerOnOld(true, nullptr, 0), ec::Ok);
    rig.comm.SetZoneRange0(MakeZoneRange(rig.info, 0, 0, kEpromSize));
    rig.link.Clear();
  }
  // The buffer's zone 0 as the program step hands it to the link.
  std::vector<std::uint8_t> BufferZone() {
    rig.app.zones.DefineZone(0, kEpromSize);
    auto data = Pattern(kEpromSize);
    EXPECT_TRUE(rig.app.zones.SetData(0, 0, kEpromSize, data.data(), false));
    std::vector<std::uint8_t> source(kEpromSize);
    EXPECT_TRUE(rig.app.zones.GetData(0, 0, kEpromSize, source.data()));
    return source;
  }

  ChipRig rig;
  testing::RecordingProgress progress;
};

TEST_F(EpromChip, DownloadSetsUpTheProgrammerOnce) {
  sim::UnitState s = rig.unit().State();
  EXPECT_TRUE(s.algorithmPresent);
  EXPECT_TRUE(s.chipPowered);
  EXPECT_EQ(s.powerOnData, std::vector<std::uint8_t>{});
  // The code block went over unchanged; the parameter block in its programmer length.
  std::string file;
  ASSERT_EQ(ReadAlgorithmFileBytes(rig.app.ctx, rig.info.AlgorithmFile, file), ec::Ok);
  std::string_view code, params;
  ASSERT_EQ(ReadAlgorithmBlocks(file, code, params), ec::Ok);
  EXPECT_EQ(std::string(s.algorithmCode.begin(), s.algorithmCode.end()), code);
  ASSERT_EQ(s.blockLoad.size(), kParamBlockSent);
  EXPECT_TRUE(std::equal(params.begin(), params.end(), s.blockLoad.begin()));
  EXPECT_TRUE(std::all_of(s.blockLoad.begin() + static_cast<std::ptrdiff_t>(params.size()),
                          s.blockLoad.end(), [](std::uint8_t b) { return b == 0; }));
  // Ground 24, supplies 40 and 9, levels 50 and 13, in BCD.
  EXPECT_EQ(s.powerPinBlock, (std::vector<std::uint8_t>{0x01, 0x05, 0x00, 0x24, 0x02, 0x40, 0x02,
                                                         0x09, 0x03, 0x50, 0x03, 0x13}));

  // Held now: the next operation only asks.
  ASSERT_EQ(rig.comm.EnsureAlgorithm(), ec::Ok);
  EXPECT_EQ(rig.link.CountCommands(0x2E), 0);
  EXPECT_EQ(rig.link.Commands().size(), 1u);
}

TEST_F(EpromChip, ProgramReadBackBlankCheckAndVerify) {
  // An erased chip is blank.
  tgBlankResult blank;
  EXPECT_EQ(rig.comm.BlankCheckRange(0, 0, kEpromSize, &blank, &progress, false, 0), ec::Ok);
  EXPECT_EQ(blank.Count, 0);
  EXPECT_EQ(progress.updates, static_cast<int>(kEpromSize / 1024)) << "one step per block";

  std::vector<std::uint8_t> source = BufferZone();
  const std::vector<std::uint8_t> keep = source;
  progress.SetMaxValue(kEpromSize);
  progress.SetProgress(0);
  int pumps = rig.app.pumps;
  ASSERT_EQ(rig.comm.WriteRange(0, 0, kEpromSize, source.data(), &progress, 0), ec::Ok);
  EXPECT_EQ(source, keep) << "the caller's source is not written to";
  EXPECT_EQ(progress.Progress(), static_cast<int>(kEpromSize));
  EXPECT_EQ(rig.app.pumps - pumps, static_cast<int>(kEpromSize / 512) + 1) << "before the first block, then after each";
  EXPECT_EQ(rig.link.CountFrames(0x13), static_cast<int>(kEpromSize / 512));
  EXPECT_EQ(rig.SocketBytes(0, 0, kEpromSize), source);

  std::vector<std::uint8_t> back(kEpromSize, 0x55);
  rig.link.Clear();
  ASSERT_EQ(rig.comm.ReadRange(0, 0, kEpromSize, back.data(), nullptr, 0), ec::Ok);
  EXPECT_EQ(back, source);
  EXPECT_EQ(rig.link.CountFrames(0x12), static_cast<int>(kEpromSize / 1024));

  // Programmed: every byte that is not 0xFF is listed, the first 4096 of them and the last.
  tgBlankResult programmed;
  EXPECT_EQ(rig.comm.BlankCheckRange(0, 0, kEpromSize, &programmed, nullptr, false, 0), ec::Blank);
  int nonBlank = static_cast<int>(std::count_if(source.begin(), source.end(), [](std::uint8_t b) { return b != 0xFF; }));
  EXPECT_EQ(programmed.Total, nonBlank);
  EXPECT_EQ(programmed.Count, kMaxDifferences);
  auto first = std::find_if(source.begin(), source.end(), [](std::uint8_t b) { return b != 0xFF; });
  EXPECT_EQ(programmed.Address[0], first - source.begin());
  EXPECT_EQ(programmed.Read[0], *first);

  tgVerifyResult same;
  EXPECT_EQ(rig.comm.VerifyRange(0, 0, kEpromSize, source.data(), &same, nullptr, false, 0), ec::Ok);
  EXPECT_EQ(same.Total, 0);

  // One byte changed in the chip: verify names it.
  const std::uint32_t changed = 0x1A2B3;
  const std::uint8_t now = static_cast<std::uint8_t>(source[changed] & 0x0F);
  ASSERT_NE(now, source[changed]);
  rig.SetSocketByte(0, changed, now);
  tgVerifyResult diff;
  EXPECT_EQ(rig.comm.VerifyRange(0, 0, kEpromSize, source.data(), &diff, nullptr, false, 0), ec::Verify);
  EXPECT_EQ(diff.Count, 1);
  EXPECT_EQ(diff.Total, 1);
  EXPECT_EQ(diff.Address[0], static_cast<int>(changed));
  EXPECT_EQ(diff.Read[0], now);
  EXPECT_EQ(diff.Expected[0], source[changed]);
}

TEST_F(EpromChip, ProgrammingAnEpromOnlyClearsBits) {
  std::vector<std::uint8_t> first(4096, 0xF0), second(4096, 0x3C);
  ASSERT_EQ(rig.comm.WriteRange(0, 0, 4096, first.data(), nullptr, 0), ec::Ok);
  ASSERT_EQ(rig.comm.WriteRange(0, 0, 4096, second.data(), nullptr, 0), ec::Ok);
  EXPECT_EQ(rig.SocketBytes(0, 0, 4096), std::vector<std::uint8_t>(4096, 0x30));
  // Stopping at the first difference ends with the first block.
  rig.link.Clear();
  tgVerifyResult diff;
  EXPECT_EQ(rig.comm.VerifyRange(0, 0, 4096, second.data(), &diff, nullptr, true, 0), ec::Verify);
  EXPECT_EQ(rig.link.Frames().size(), 1u);
  EXPECT_EQ(diff.Total, 1024);
  EXPECT_EQ(diff.Read[0], 0x30);
  EXPECT_EQ(diff.Expected[0], 0x3C);
}

// A failing block is sent once more; a second failure of the same block ends the loop with the
// block's code, leaving the blocks before it done.
TEST_F(EpromChip, BlockFailuresAreRetriedOnceThenReported) {
  struct Row {
    const char* name;
    bool write;
    int times;
    bool noRetry;
    ErrorCode result;
    int frames;
  } rows[] = {
      {"write fails once", true, 1, false, ec::Ok, 9},
      {"write fails twice", true, 2, false, ec::Program, 4},
      {"write, chip without retry", true, 1, true, ec::Program, 3},
      {"write fails always", true, -1, false, ec::Program, 4},
      {"read fails once", false, 1, false, ec::Ok, 5},
      {"read fails twice", false, 2, false, ec::Read, 4},
      {"read, chip without retry", false, 1, true, ec::Read, 3},
  };
  const std::uint32_t length = 4096;  // 8 write blocks, 4 read blocks
  auto data = Pattern(length, 3);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    rig.unit().UpdateState([&](sim::UnitState& s) { s.socket = sim::BlankChipFor(rig.Descriptor()); });
    rig.info.NoRetry = r.noRetry;
    rig.link.Clear();
    rig.unit().ArmFaults([&](sim::Faults& f) { f.blockFailure = {3, r.times, -1, 0xE1, 0}; });
    std::vector<std::uint8_t> back(length, 0);
    ErrorCode got = r.write ? rig.comm.WriteRange(0, 0, length, data.data(), nullptr, 0)
                            : rig.comm.ReadRange(0, 0, length, back.data(), nullptr, 0);
    EXPECT_EQ(got, r.result);
    EXPECT_EQ(rig.link.Frames().size(), static_cast<std::size_t>(r.frames));
    if (r.write) {
      // Blocks before the failing one stay written.
      EXPECT_EQ(rig.SocketBytes(0, 0, 1024), std::vector<std::uint8_t>(data.begin(), data.begin() + 1024));
      if (got == ec::Ok) { EXPECT_EQ(rig.SocketBytes(0, 0, length), data); }
    }
  }
  rig.info.NoRetry = false;
  rig.unit().ArmFaults([](sim::Faults& f) { f.blockFailure = {}; });
}

// Two separate single failures in one loop: each block gets its own retry.
TEST_F(EpromChip, EveryBlockHasItsOwnRetry) {
  auto data = Pattern(2048, 5);
  rig.unit().ArmFaults([](sim::Faults& f) { f.blockFailure = {2, 1, -1, 0xE1, 0}; });
  int calls = 0;
  rig.app.ctx.pump = [&] {
    // After block 2 (sent three times in all), fail the next block once too. The write lets
    // messages run before its first block as well.
    if (++calls == 3) rig.unit().ArmFaults([](sim::Faults& f) { f.blockFailure = {1, 1, -1, 0xE1, 0}; });
  };
  ASSERT_EQ(rig.comm.WriteRange(0, 0, 2048, data.data(), nullptr, 0), ec::Ok);
  EXPECT_EQ(rig.link.Frames().size(), 6u);
  EXPECT_EQ(rig.SocketBytes(0, 0, 2048), data);
}

TEST_F(EpromChip, CancelEndsTheLoopAndLeavesTheLinkUsable) {
  std::vector<std::uint8_t> source = BufferZone();
  ASSERT_EQ(rig.comm.WriteRange(0, 0, kEpromSize, source.data(), nullptr, 0), ec::Ok);

  std::vector<std::uint8_t> back(kEpromSize, 0x55);
  int calls = 0;
  rig.app.ctx.pump = [&] {
    if (++calls == 2) rig.comm.Cancel();
  };
  rig.link.Clear();
  EXPECT_EQ(rig.comm.ReadRange(0, 0, kEpromSize, back.data(), nullptr, 0), ec::UserCancel);
  EXPECT_EQ(rig.link.Frames().size(), 2u);
  // The blocks read before the cancel are in the destination, the rest as it was.
  EXPECT_TRUE(std::equal(back.begin(), back.begin() + 2048, source.begin()));
  EXPECT_TRUE(std::all_of(back.begin() + 2048, back.end(), [](std::uint8_t b) { return b == 0x55; }));

  // The cancel stands for the rest of the run: the next loop stops before its first block.
  rig.app.ctx.pump = nullptr;
  rig.link.Clear();
  EXPECT_EQ(rig.comm.ReadRange(0, 0, kEpromSize, back.data(), nullptr, 0), ec::UserCancel);
  EXPECT_TRUE(rig.link.Frames().empty());

  // The link stays in step: the next run's exchanges and loops work.
  rig.comm.StartRun();
  EXPECT_EQ(rig.comm.EnsureAlgorithm(), ec::Ok);
  std::fill(back.begin(), back.end(), 0);
  EXPECT_EQ(rig.comm.ReadRange(0, 0, kEpromSize, back.data(), nullptr, 0), ec::Ok);
  EXPECT_EQ(back, source);
}

// A cancel seen in the pump of the last full block stops the closing partial block too, and every
// kind of loop after it (a zone read, a write, a blank check, a verify, a block read) sends nothing
// until the next run starts.
TEST_F(EpromChip, ACancelStopsTheClosingPartialBlockAndEveryLoopAfterIt) {
  std::vector<std::uint8_t> back(2500, 0);
  int calls = 0;
  rig.app.ctx.pump = [&] {
    if (++calls == 2) rig.comm.Cancel();
  };
  rig.link.Clear();
  EXPECT_EQ(rig.comm.ReadRange(0, 0, 2500, back.data(), nullptr, 0), ec::UserCancel);
  EXPECT_EQ(rig.link.Frames().size(), 2u);

  rig.app.ctx.pump = nullptr;
  rig.link.Clear();
  tgBlankResult blank{};
  tgVerifyResult verify{};
  EXPECT_EQ(rig.comm.WriteRange(0, 0, 16, back.data(), nullptr, 0), ec::UserCancel);
  EXPECT_EQ(rig.comm.BlankCheckRange(0, 0, 16, &blank, nullptr, false, 0), ec::UserCancel);
  EXPECT_EQ(rig.comm.VerifyRange(0, 0, 16, back.data(), &verify, nullptr, false, 0), ec::UserCancel);
  EXPECT_EQ(rig.comm.ReadBlocks(0, 16, back, 0, nullptr, 0), ec::UserCancel);
  EXPECT_TRUE(rig.link.Frames().empty());
  rig.comm.StartRun();
  EXPECT_EQ(rig.comm.ReadRange(0, 0, 2500, back.data(), nullptr, 0), ec::Ok);
}

TEST(SerialEeprom, ProgramsOverwriteAndEraseBlanks) {
  ChipRig rig;
  rig.Open();
  rig.LoadChip("AT24C02", "ATMEL");
  rig.InsertBlankChip();
  ASSERT_EQ(rig.comm.EnsureAlgorithm(), ec::Ok);
  ASSERT_EQ(rig.comm.PowerOnOld(true, nullptr, 0), ec::Ok);
  rig.comm.SetZoneRange0(MakeZoneRange(rig.info, 0, 0, 256));
  auto a = Pattern(256, 1), b = Pattern(256, 2);
  ASSERT_EQ(rig.comm.WriteRange(0, 0, 256, a.data(), nullptr, 0), ec::Ok);
  ASSERT_EQ(rig.comm.WriteRange(0, 0, 256, b.data(), nullptr, 0), ec::Ok);
  EXPECT_EQ(rig.link.CountFrames(0x23), 64) << "8-byte write blocks";
  std::vector<std::uint8_t> back(256);
  ASSERT_EQ(rig.comm.ReadRange(0, 0, 256, back.data(), nullptr, 0), ec::Ok);
  EXPECT_EQ(back, b);

  ASSERT_EQ(rig.comm.EraseFrame(), ec::Ok);
  tgBlankResult blank;
  EXPECT_EQ(rig.comm.BlankCheckRange(0, 0, 256, &blank, nullptr, true, 0), ec::Ok);
  // This algorithm has no read-ID operation: the programmer refuses.
  std::string id;
  EXPECT_EQ(rig.comm.ReadIdFrame(&id), ec::ChipId);
}

}  // namespace
}  // namespace fb
