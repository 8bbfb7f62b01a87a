// End to end on the simulated programmer: the bulk read, program, blank check and verify of a
// new-protocol chip of the default catalogue, with the status listener running beside the loops;
// cancel, the programmer's abort, short reads, failing chunks and bad completion reports.

#include "fusebay/link/bulk_rules.h"
#include "fusebay/link/tests/bulk_rig.h"

namespace fb {
namespace {

using testing::BulkRig;
using testing::Pattern;

constexpr int kChipSize = 0x800000;
// A length with a closing piece: chunks of 6144 bytes (12 units of 512), ten of them and 4387.
constexpr int kLength = 0x10123;
constexpr int kChunk = 6144;
constexpr int kStart = 0x3000;
constexpr int kBase = 0x100;

class NewProtocolChip : public ::testing::Test {
 protected:
  void SetUp() override {
    rig().Open();
    rig().LoadChip("W25Q64JV", "WINBOND");
    rig().InsertBlankChip();
    ASSERT_EQ(comm().EnsureAlgorithm(), ec::Ok);
    ASSERT_EQ(comm().PowerOnNew(true, nullptr, 0), ec::Ok);
    comm().SetZoneRange0(MakeZoneRange(rig().info, 0, 0, kChipSize));
    progress.SetMaxValue(kChipSize);
    rig().link.Clear();
  }
  testing::ChipRig& rig() { return r.rig; }
  CBasicComm& comm() { return r.rig.comm; }
  // Pipe-0 reads of the link itself: the listener polls with time-out 0.
  int LinkStatusReads() const { return r.ClosingReads(); }
  std::vector<std::uint8_t> ProgramPattern(int start = kStart, int length = kLength) {
    auto data = Pattern(static_cast<std::size_t>(length));
    EXPECT_EQ(comm().BulkProgram(0, start, length, data.data(), &progress, kBase), ec::Ok);
    rig().link.Clear();
    return data;
  }

  BulkRig r;
  testing::RecordingProgress progress;
};

TEST(BulkChunks, AboutTenChunksWithinTheCaps) {
  struct Case {
    int length;
    const link::ChunkRule& rule;
    int cap, chunk;
  } cases[] = {
      {0x1000, link::kReadChunks, 1024, 1024},         // 8 units / 10 = 0: whole, then capped
      {0x20000, link::kReadChunks, 0x40000, 0x20000},  // large unit: 4 / 10 = 0
      {0x20000, link::kReadChunks, 32768, 32768},
      {0x200000, link::kWriteChunks, 0x40000, 0x20000},  // 16 / 10 = 1 large unit
      {0x1FFFFF, link::kWriteChunks, 0x100000, 512 * 409},
      {300, link::kWriteChunks, 32768, 300},  // below one unit: one piece
      {0x800000, link::kReadChunks, link::kCheckChunkCap, 0x10000},
      {0, link::kReadChunks, 1024, 0},
      {0x1000, link::kReadChunks, 0, 0},  // no block size: no chunk, not a division by zero
  };
  for (const Case& c : cases)
    EXPECT_EQ(link::BulkChunk(c.length, c.rule, c.cap), c.chunk) << std::hex << c.length;
}

// Completion seen by the listener (it polls at every message pump) or, when it never polls, by
// the link's own closing read: the outcome is the same.
class EndToEnd : public NewProtocolChip, public ::testing::WithParamInterface<bool> {};

TEST_P(EndToEnd, ProgramReadBackVerifyAndBlankCheck) {
  r.pollOnPump = GetParam();
  const int closingReads = GetParam() ? 0 : 1;
  auto data = Pattern(kLength);

  ASSERT_EQ(comm().BulkProgram(0, kStart, kLength, data.data(), &progress, kBase), ec::Ok);
  EXPECT_EQ(rig().SocketBytes(0, kStart + kBase, kLength), data);
  auto commands = rig().link.Commands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(std::vector<std::uint8_t>(commands[0].begin() + 1, commands[0].begin() + 16),
            (std::vector<std::uint8_t>{0x68, 0x43, 1, 3, 0, 8, 0, 0x23, 0x01, 0x01, 0, 0x00, 0x31, 0, 0}))
      << "program opcode, data out on pipe 3, length and device address start + base";
  std::vector<int> writes(10, kChunk);
  writes.push_back(kLength - 10 * kChunk);
  EXPECT_EQ(r.DataTransfers(3), writes);
  EXPECT_EQ(progress.Progress(), 10 * kChunk) << "the closing piece adds no progress";
  EXPECT_EQ(LinkStatusReads(), 1 + closingReads);
  EXPECT_EQ(comm().DeviceFinished(), GetParam()) << "the listener's completion report";

  rig().link.Clear();
  std::vector<std::uint8_t> back(kLength);
  progress.SetProgress(0);
  ASSERT_EQ(comm().BulkReadRange(0, kStart, kLength, back.data(), &progress, kBase), ec::Ok);
  EXPECT_EQ(back, data);
  EXPECT_EQ(r.DataTransfers(1), writes) << "reads use the same chunks at this length";
  EXPECT_EQ(progress.Progress(), kLength);
  EXPECT_EQ(LinkStatusReads(), 1 + closingReads);

  tgVerifyResult verify;
  std::vector<std::uint8_t> scratch(kLength);
  EXPECT_EQ(comm().BulkVerify(0, kStart, kLength, data.data(), scratch.data(), &verify, false,
                              &progress, kBase), ec::Ok);
  EXPECT_EQ(verify.Count, 0);
  EXPECT_EQ(scratch, data) << "the read data lands in the scratch buffer";

  // The PLD engines' forms, without progress; the plain read without message pump either.
  auto more = Pattern(0x2000, 3);
  const int progressBefore = progress.Progress();
  EXPECT_EQ(comm().BulkWrite(0, 0x40000, 0x2000, more.data(), 0), ec::Ok);
  const int pumps = r.pumps;
  std::vector<std::uint8_t> moreBack(0x2000);
  EXPECT_EQ(comm().BulkRead(0, 0x40000, 0x2000, moreBack.data(), 0), ec::Ok);
  EXPECT_EQ(moreBack, more);
  EXPECT_EQ(r.pumps, pumps);
  EXPECT_EQ(progress.Progress(), progressBefore);

  tgBlankResult blank;
  EXPECT_EQ(comm().BulkBlankCheck(0, 0x60000, 0x20000, nullptr, &blank, false, &progress, 0), ec::Ok);
  EXPECT_EQ(comm().BulkBlankCheck(0, kStart, 0x100, nullptr, &blank, false, &progress, kBase), ec::Blank);
  const auto firstUsed = std::find_if(data.begin(), data.end(), [](std::uint8_t b) { return b != 0xFF; });
  EXPECT_EQ(blank.Count, std::count_if(data.begin(), data.begin() + 0x100, [](std::uint8_t b) { return b != 0xFF; }));
  EXPECT_EQ(blank.Address[0], kStart + kBase + (firstUsed - data.begin()))
      << "the device address, as the old protocol's loops give it";
  EXPECT_TRUE(r.ListenerBalanced());
}

INSTANTIATE_TEST_SUITE_P(Listener, EndToEnd, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Polls" : "NeverPolls"; });

TEST_F(NewProtocolChip, ReadChunksFollowTheReadBlockSize) {
  comm().SetReadBlockSize(1024);
  std::vector<std::uint8_t> back(0x1000);
  ASSERT_EQ(comm().BulkRead(0, 0, 0x1000, back.data(), 0), ec::Ok);
  EXPECT_EQ(r.DataTransfers(1), (std::vector<int>{1024, 1024, 1024, 1024}));
  EXPECT_EQ(back, std::vector<std::uint8_t>(0x1000, 0xFF));
}

TEST_F(NewProtocolChip, CancelStopsTheTransferWithOneAbortRequest) {
  auto data = ProgramPattern();
  // The user presses Cancel while the second chunk's messages run.
  auto cancelAtSecondPump = [&] {
    r.onPump = [&, first = r.pumps + 1](int pump) {
      if (pump == first + 1) comm().Cancel();
    };
  };
  cancelAtSecondPump();
  std::vector<std::uint8_t> back(kLength, 0);
  EXPECT_EQ(comm().BulkReadRange(0, kStart, kLength, back.data(), &progress, kBase), ec::UserCancel);
  EXPECT_EQ(r.AbortRequests(), 1);
  EXPECT_EQ(r.DataTransfers(1).size(), 3u) << "the chunk under way when the cancel came is read";
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 2 * kChunk, back.begin()));

  // The next operation gets the programmer back in step.
  ASSERT_EQ(comm().Resync(), ec::Ok);
  r.onPump = nullptr;
  rig().link.Clear();
  EXPECT_EQ(comm().BulkRead(0, kStart, kLength, back.data(), kBase), ec::Ok);
  EXPECT_EQ(back, data);

  // Program and verify stop before their next chunk.
  struct Op {
    const char* name;
    std::function<ErrorCode()> run;
    std::size_t transfers;
    int pipe;
  };
  tgVerifyResult verify;
  auto other = Pattern(kLength, 5);
  Op ops[] = {
      // The program lets messages run before its first chunk too: its second pump follows the first.
      {"program", [&] { return comm().BulkProgram(0, 0x100000, kLength, other.data(), &progress, 0); }, 1, 3},
      {"verify", [&] {
         return comm().BulkVerify(0, kStart, kLength, data.data(), nullptr, &verify, false, &progress, kBase);
       }, 3, 1},
  };
  for (const Op& op : ops) {
    ASSERT_EQ(comm().Resync(), ec::Ok);
    cancelAtSecondPump();
    rig().link.Clear();
    EXPECT_EQ(op.run(), ec::UserCancel) << op.name;
    EXPECT_EQ(r.AbortRequests(), 1) << op.name;
    EXPECT_EQ(r.DataTransfers(op.pipe).size(), op.transfers) << op.name;
  }
  EXPECT_TRUE(r.ListenerBalanced());
}

// The programmer gives up in the middle: it reports 0xA2, which the listener turns into
// DeviceAborted and StopTransfer; no transfer failed.
TEST_F(NewProtocolChip, ProgrammerAbortFailsEveryLoop) {
  auto data = ProgramPattern();
  std::vector<std::uint8_t> back(kLength);
  tgVerifyResult verify;
  tgBlankResult blank;
  auto other = Pattern(kLength, 9);
  struct Op {
    const char* name;
    std::function<ErrorCode()> run;
    ErrorCode expected;
    std::uint8_t finalStatus;
  } ops[] = {
      {"read", [&] { return comm().BulkReadRange(0, kStart, kLength, back.data(), &progress, kBase); },
       ec::Read, 0xE1},
      // Even a closing status of 0xA0 does not make half a read good data.
      {"read, closing 0xA0",
       [&] { return comm().BulkReadRange(0, kStart, kLength, back.data(), &progress, kBase); }, ec::Read,
       0xA0},
      {"program", [&] { return comm().BulkProgram(0, 0x200000, kLength, other.data(), &progress, 0); },
       ec::Program, 0xE1},
      {"write", [&] { return comm().BulkWrite(0, 0x300000, kLength, other.data(), 0); }, ec::Program, 0xE1},
      {"verify", [&] {
         return comm().BulkVerify(0, kStart, kLength, data.data(), nullptr, &verify, false, &progress, kBase);
       }, ec::Read, 0xE1},
      {"blank check", [&] {
         return comm().BulkBlankCheck(0, 0x400000, kLength, nullptr, &blank, false, &progress, 0);
       }, ec::Read, 0xA0},
  };
  for (const auto& op : ops) {
    ASSERT_EQ(comm().Resync(), ec::Ok);
    rig().unit().ArmFaults([&](sim::Faults& f) {
      f.bulkAbort.atByte = 2 * kChunk;
      f.bulkAbort.finalStatus = op.finalStatus;
    });
    rig().link.Clear();
    EXPECT_EQ(op.run(), op.expected) << op.name;
    EXPECT_TRUE(comm().DeviceAborted()) << op.name;
    EXPECT_TRUE(comm().StopTransfer()) << op.name;
    for (const auto& t : rig().link.transfers)
      if (t.pipe == 1 || t.pipe == 3) {
        EXPECT_GE(t.result, 0) << op.name << ": no transfer failed";
      }
    EXPECT_LE(r.DataTransfers(1).size() + r.DataTransfers(3).size(), 2u) << op.name;
  }
  EXPECT_TRUE(r.ListenerBalanced());
}

TEST_F(NewProtocolChip, AShortOrFailedChunkIsALinkFailure) {
  auto data = ProgramPattern();
  struct Case {
    const char* name;
    std::function<void(sim::Faults&)> arm;
    bool write;
  } cases[] = {
      {"short read", [](sim::Faults& f) { f.shortReadPipe = 1; }, false},
      {"failed read", [](sim::Faults& f) { f.bulkFailure = {3, 1, 0}; }, false},
      {"failed write", [](sim::Faults& f) { f.bulkFailure = {3, 1, 0}; }, true},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(comm().Resync(), ec::Ok);
    rig().unit().ArmFaults(c.arm);
    std::vector<std::uint8_t> back(kLength, 0);
    ErrorCode result = c.write ? comm().BulkProgram(0, kStart, kLength, data.data(), &progress, kBase)
                               : comm().BulkReadRange(0, kStart, kLength, back.data(), &progress, kBase);
    EXPECT_EQ(result, ec::Communication) << c.name;
  }
  // After a resync the chip reads whole again.
  ASSERT_EQ(comm().Resync(), ec::Ok);
  std::vector<std::uint8_t> back(kLength);
  EXPECT_EQ(comm().BulkRead(0, kStart, kLength, back.data(), kBase), ec::Ok);
  EXPECT_EQ(back, data);
  EXPECT_TRUE(r.ListenerBalanced());
}

TEST_F(NewProtocolChip, AFailedCompletionReportFailsTheProgram) {
  // The chip locks itself after the first chunk: the programmer's report says the data did not go
  // in, and the chip's answer says why.
  auto lockChip = [&](int) { rig().unit().UpdateState([](sim::UnitState& s) { s.socket.protect = true; }); };
  auto data = Pattern(kLength);
  for (bool polls : {true, false}) {
    ASSERT_EQ(comm().Resync(), ec::Ok);
    rig().unit().UpdateState([](sim::UnitState& s) { s.socket.protect = false; });
    r.pollOnPump = polls;
    r.onPump = lockChip;
    EXPECT_EQ(comm().BulkProgram(0, kStart, kLength, data.data(), &progress, kBase), ec::ChipProtected) << polls;
  }
}

TEST_F(NewProtocolChip, AReportKeptFromTheLastProgramDoesNotPassForTheNext) {
  auto data = Pattern(kLength);
  ASSERT_EQ(comm().BulkProgram(0, kStart, kLength, data.data(), &progress, kBase), ec::Ok);
  ASSERT_EQ(rig().app.state.UsbListenerState.StatusPacket()[1], 0x78) << "the listener kept the report";

  // The next program fails, and the listener does not poll this time.
  r.pollOnPump = false;
  r.onPump = [&](int) { rig().unit().UpdateState([](sim::UnitState& s) { s.socket.protect = true; }); };
  EXPECT_EQ(comm().BulkProgram(0, 0x100000, kLength, data.data(), &progress, 0), ec::ChipProtected);
}

TEST_F(NewProtocolChip, VerifyStopsAtTheFirstChunkWithADifference) {
  auto data = ProgramPattern();
  rig().SetSocketByte(0, kStart + kBase + kChunk + 7, static_cast<std::uint8_t>(~data[kChunk + 7]));
  rig().SetSocketByte(0, kStart + kBase + 4 * kChunk + 1, static_cast<std::uint8_t>(~data[4 * kChunk + 1]));

  tgVerifyResult all;
  EXPECT_EQ(comm().BulkVerify(0, kStart, kLength, data.data(), nullptr, &all, false, &progress, kBase),
            ec::Verify);
  EXPECT_EQ(all.Count, 2);
  EXPECT_EQ(all.Address[0], kStart + kBase + kChunk + 7) << "listed by device address";
  EXPECT_EQ(all.Expected[1], data[4 * kChunk + 1]);
  EXPECT_EQ(r.AbortRequests(), 0);

  rig().link.Clear();
  tgVerifyResult first;
  EXPECT_EQ(comm().BulkVerify(0, kStart, kLength, data.data(), nullptr, &first, true, &progress, kBase),
            ec::Verify);
  EXPECT_EQ(first.Count, 1);
  EXPECT_EQ(first.Address[0], kStart + kBase + kChunk + 7);
  EXPECT_EQ(r.AbortRequests(), 1);
  EXPECT_EQ(r.DataTransfers(1).size(), 2u);

  // A blank check that stops at its first difference likewise.
  rig().link.Clear();
  tgBlankResult blank;
  EXPECT_EQ(comm().BulkBlankCheck(0, kStart, kLength, nullptr, &blank, true, &progress, kBase), ec::Blank);
  EXPECT_EQ(r.DataTransfers(1).size(), 1u);
  EXPECT_EQ(r.AbortRequests(), 1);
  EXPECT_TRUE(r.ListenerBalanced());
}

TEST_F(NewProtocolChip, RefusedSetUpAndBadArgumentsSendNoData) {
  std::vector<std::uint8_t> buffer(0x100);
  tgVerifyResult verify;
  EXPECT_EQ(comm().BulkRead(0, 0, 0, buffer.data(), 0), ec::BadRequest);
  EXPECT_EQ(comm().BulkRead(7, 0, 0x100, buffer.data(), 0), ec::BadRequest);
  EXPECT_EQ(comm().BulkVerify(0, 0, 0x100, nullptr, nullptr, &verify, false, nullptr, 0), ec::BadRequest);
  comm().SetWriteBlockSize(0);
  EXPECT_EQ(comm().BulkWrite(0, 0, 0x100, buffer.data(), 0), ec::BadRequest);
  EXPECT_TRUE(rig().link.transfers.empty());

  // Past the chip's end the chip refuses the set-up: the read's failure, as for a refused block.
  EXPECT_EQ(comm().BulkRead(0, kChipSize - 0x80, 0x100, buffer.data(), 0), ec::Read);
  EXPECT_TRUE(r.DataTransfers(1).empty());
  EXPECT_EQ(r.host.listenerStarts, 0);
}

}  // namespace
}  // namespace fb
