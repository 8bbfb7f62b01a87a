// The transport against the simulated programmer.

#include <thread>

#include "fusebay/link/tests/link_rig.h"

namespace fb {
namespace {

using testing::Rig;

// A chip engine with fixed behaviour. Each command gets 0xA5, which Transact reports as Refused,
// and each frame gets status 0xA0 with the same data, whatever the frame holds. Tests therefore
// know the size of the reply in advance: the data plus 5 bytes of framing.
class ReplyEngine : public sim::IChipEngine {
 public:
  explicit ReplyEngine(std::vector<std::uint8_t> data) : data_(std::move(data)) {}
  void HandleCommand(sim::Exchange& ex) override { ex.Answer(0xA5); }
  sim::FrameReply HandleFrame(sim::Exchange&, std::span<const std::uint8_t>) override {
    return {0xA0, data_};
  }

 private:
  std::vector<std::uint8_t> data_;
};

// Byte 0 of a command packet is its sequence number, so this lists the numbers in the order the
// unit received them. A resync would show up as an extra entry.
std::vector<int> SentSequences(sim::Unit& unit) {
  std::vector<int> seqs;
  for (const auto& p : unit.Commands()) seqs.push_back(p[0]);
  return seqs;
}

TEST(Transport, SequenceStartsAtOneAndWrapsAfter255) {
  Rig rig;
  rig.OpenRaw();
  tgStatusPacket reply{};
  ASSERT_EQ(rig.comm().Query(0, reply), ec::Ok);
  EXPECT_EQ(reply[0], 1);
  // SetSequence gives the number last used, not the next one: after 254 the two queries go out as
  // 255 and 0.
  rig.comm().SetSequence(254);
  ASSERT_EQ(rig.comm().Query(0, reply), ec::Ok);
  ASSERT_EQ(rig.comm().Query(0, reply), ec::Ok);
  EXPECT_EQ(SentSequences(rig.unit()), (std::vector<int>{1, 255, 0}));

  // After the wrap a late packet numbered 255 is not seen as old: it is taken as the answer.
  rig.comm().SetSequence(255);
  // The counts below must cover only the query after the wrap.
  rig.unit().ClearTraffic();
  rig.unit().ArmFaults([](sim::Faults& f) { f.staleBeforeNextStatus = 1; });
  ASSERT_EQ(rig.comm().Query(0, reply), ec::Ok);
  EXPECT_EQ(reply[0], 255);
  EXPECT_EQ(rig.unit().Traffic(0).size(), 1u);
  EXPECT_EQ(SentSequences(rig.unit()), std::vector<int>{0}) << "no resync";
}

// Transact accepts both 0xA0 and 0xAA and tells a refusal (0xA5) from an unknown status. Query is
// stricter: only 0xA0 is Ok, and everything else becomes NotAcknowledged.
TEST(Transport, StatusBytesAsTheTransportAndAQueryJudgeThem) {
  struct Row {
    std::uint8_t status;
    ErrorCode transact, query;
  } rows[] = {{0xA0, ec::Ok, ec::Ok},
              {0xAA, ec::Ok, ec::NotAcknowledged},
              {0xA5, ec::Refused, ec::NotAcknowledged},
              {0xA3, ec::BadStatus, ec::NotAcknowledged},
              {0x00, ec::BadStatus, ec::NotAcknowledged}};
  for (const Row& r : rows) {
    Rig rig;
    rig.OpenRaw();
    tgCommandPacket packet{};
    tgStatusPacket status{};
    int sent = rig.comm().BuildQuery(9, packet);
    // The same status has to come back to both exchanges below, the Transact and the Query.
    rig.unit().ArmFaults([&](sim::Faults& f) { f.override = {0x27, r.status, 2}; });
    EXPECT_EQ(rig.comm().Transact(0, packet, status, sent, 1000), r.transact) << int(r.status);
    EXPECT_EQ(rig.comm().Query(9, status), r.query) << int(r.status);
    // The packet reaches the caller even when the query fails, so the caller can still look at the
    // status.
    EXPECT_EQ(status[2], r.status);
  }
}

TEST(Transport, QueryTableRows) {
  Rig rig;
  rig.OpenRaw();
  tgCommandPacket p{};
  // BuildQuery returns the number of bytes to send, or -1 when the table has no such row. Query
  // must turn that -1 into BadRequest before anything is written.
  EXPECT_EQ(rig.comm().BuildQuery(7, p), -1);
  EXPECT_EQ(rig.comm().BuildQuery(16, p), -1);
  tgStatusPacket reply{};
  EXPECT_EQ(rig.comm().Query(8, reply), ec::BadRequest);
  EXPECT_TRUE(rig.unit().Commands().empty()) << "no empty packet goes out for a missing row";
  EXPECT_EQ(rig.comm().BuildQuery(13, p), 16);
  EXPECT_EQ(p[16], 0x01);

  // Row 10 waits 10 ms after it is built; its answer carries the over-current bits.
  rig.unit().UpdateState([](sim::UnitState& s) { s.overcurrent = 3; });
  // The clock also counts sleeps from opening and earlier queries, so only the difference belongs
  // to row 10.
  auto slept = rig.clock.SleptMs();
  ASSERT_EQ(rig.comm().Query(10, reply), ec::Ok);
  EXPECT_EQ(rig.clock.SleptMs() - slept, 10u);
  EXPECT_EQ(reply[9] & 3, 3);

  ASSERT_EQ(rig.comm().Query(2, reply), ec::Ok);
  EXPECT_EQ(rig.unit().State().led, 2);
  EXPECT_TRUE(rig.comm().Buzz(100, 50));
  EXPECT_EQ(rig.unit().State().lastBuzz, (std::array<int, 2>{100, 50}));
  std::array<std::uint8_t, 128> block{};
  ASSERT_EQ(rig.comm().ReadVersionBlock(block), ec::Ok);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block.data()), 20), "Briskcut 3300U CV1.2");
}

// A status with an older number is dropped and the pipe read again every 10 ms, at most 101 times.
// With 3 stale packets the fourth read brings the answer: 3 * 10 + 5 = 35 ms, and 1 + 3 + 1 = 5
// reads on pipe 0. With 500 the re-reads end at 101, and the call still returns Ok after its one
// resync.
TEST(Transport, StalePacketsAreSkippedThenOneResync) {
  struct Row {
    int stale;
    int extraReads;
  } rows[] = {{3, 3}, {101, 101}, {500, 101}};
  for (const Row& r : rows) {
    Rig rig;
    rig.OpenRaw();
    // Keeps the numbers away from the wrap, where a late packet would be taken as the answer
    // instead of being skipped.
    rig.comm().SetSequence(20);
    rig.unit().ArmFaults([&](sim::Faults& f) { f.staleBeforeNextStatus = r.stale; });
    tgCommandPacket packet{};
    tgStatusPacket status{};
    int sent = rig.comm().BuildQuery(1, packet);
    auto slept = rig.clock.SleptMs();
    EXPECT_EQ(rig.comm().Transact(0, packet, status, sent, 1000), ec::Ok);
    EXPECT_EQ(rig.clock.SleptMs() - slept, 10u * r.extraReads + 5) << "10 ms apart, then the drain";
    auto commands = rig.unit().Commands();
    ASSERT_EQ(commands.size(), 2u) << r.stale;
    EXPECT_EQ(commands[1][2], 0x20) << "one resync";
    // The query's own read, the re-reads, the resync's status.
    EXPECT_EQ(rig.unit().Traffic(0).size(), 1u + r.extraReads + 1);
  }
}

// The frame's bytes 2 and 3 hold its data length, low byte first, and 4 bytes of framing are
// added. Length 1 gives 5 bytes to send, although the caller passes a buffer and a size of 100.
TEST(Transport, FrameLengthFieldDecidesWhatIsSent) {
  Rig rig;
  rig.OpenRaw();
  rig.unit().SetChipEngine(std::make_shared<ReplyEngine>(std::vector<std::uint8_t>{0x77}));
  // The 0xEE filler would appear in the traffic if anything beyond the fifth byte were sent.
  std::vector<std::uint8_t> frame(100, 0xEE);
  frame[0] = 0x12, frame[1] = 0x05, frame[2] = 0x01, frame[3] = 0x00, frame[4] = 0x12 ^ 0x05 ^ 0x01;
  std::uint8_t reply[64] = {};
  // Byte 2 of the reply is its length, judged like a status: only 0x91003 would mean failure.
  ASSERT_EQ(rig.comm().TransferFrame(0, frame, reply, 100, 1000), ec::BadStatus);
  auto out = rig.unit().Traffic(3);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].bytes, std::vector<std::uint8_t>(frame.begin(), frame.begin() + 5));
  auto carrier = rig.unit().Commands().at(0);
  // Byte 8 of the carrier command announces the frame's own length, 5, and not the 100 passed in.
  const std::uint8_t head[16] = {1, 0x68, 0x05, 0, 0xFF, 0, 8, 0, 5, 0, 0, 0, 0, 0x28, 0, 0};
  EXPECT_TRUE(std::equal(head, head + 16, carrier.begin()));
  EXPECT_EQ(reply[1], 0xA0);
  EXPECT_EQ(reply[4], 0x77);

  // A frame whose length field passes its buffer is not sent.
  std::uint8_t bad[5] = {0x12, 0x05, 0x40, 0x00, 0x00};
  EXPECT_EQ(rig.comm().TransferFrame(0, bad, reply, 5, 1000), ec::BadRequest);
  EXPECT_EQ(rig.unit().Commands().size(), 1u);
}

TEST(Transport, ReplyLongerThanTheBufferIsCutAndReported) {
  Rig rig;
  rig.OpenRaw();
  // 40 data bytes make a reply of 45, far more than the 8 the caller offers.
  rig.unit().SetChipEngine(std::make_shared<ReplyEngine>(std::vector<std::uint8_t>(40, 0x33)));
  std::uint8_t frame[5] = {0x12, 0x05, 0x01, 0x00, 0x16};
  // Twice as long as the span handed over, so that a write past the span lands in reply[8] and can
  // be checked.
  std::array<std::uint8_t, 16> reply{};
  EXPECT_EQ(rig.comm().TransferFrame(0, frame, std::span(reply).first(8), 5, 1000),
            ec::Communication);
  EXPECT_EQ(reply[4], 0x33);
  EXPECT_EQ(reply[8], 0) << "nothing written past the buffer";
  // The whole reply was taken off the pipe: the next exchange is in step.
  tgStatusPacket status{};
  EXPECT_EQ(rig.comm().Query(0, status), ec::Ok);
  EXPECT_EQ(status[0], rig.comm().Sequence());
}

// The status packet announces how long the reply is. When it is lost, the length counts as 0, pipe
// 1 is not read, and the link is marked as not ok until a resync succeeds.
TEST(Transport, ReadAfterAFailedStatusReadIsEmptyAndTheFrameFails) {
  Rig rig;
  rig.OpenRaw();
  rig.unit().SetChipEngine(std::make_shared<ReplyEngine>(std::vector<std::uint8_t>{1, 2, 3}));
  rig.unit().ArmFaults([](sim::Faults& f) { f.dropStatus = 1; });
  std::uint8_t frame[5] = {0x12, 0x05, 0x01, 0x00, 0x16};
  std::uint8_t reply[16] = {};
  EXPECT_EQ(rig.comm().TransferFrame(0, frame, reply, 5, 1000), ec::Communication);
  EXPECT_FALSE(rig.first().app.host.linkOk);
  EXPECT_TRUE(rig.unit().Traffic(1).empty()) << "a reply of length 0 is no transfer";
  EXPECT_EQ(reply[0], 0);
  // The unread reply goes with the next resync.
  EXPECT_EQ(rig.comm().Resync(), ec::Ok);
  auto in = rig.unit().Traffic(1);
  ASSERT_EQ(in.size(), 1u);
  // The 3 data bytes plus 5 of framing, taken off the pipe in a single read by the resync's drain.
  EXPECT_EQ(in[0].result, 8);
  EXPECT_TRUE(rig.first().app.host.linkOk);
}

TEST(Transport, DataPhasesInAndOut) {
  Rig rig;
  rig.OpenRaw();
  std::vector<std::uint8_t> received;
  // A write has two statuses: the first lets the data phase begin, the second closes it once all
  // the bytes have arrived. Only the second carries 0x5A, which shows which one the caller
  // receives.
  rig.unit().SetCommandHandler(0x2D, [&](sim::Exchange& ex) {
    ex.Answer(0xA0);
    ex.ReceiveOut(ex.command().ParamU32(0), [&](sim::Exchange& e, std::vector<std::uint8_t>& d) {
      received = d;
      e.Answer(0xA0, std::vector<std::uint8_t>{0x5A});
    });
  });
  tgCommandPacket packet{};
  rig.comm().BuildQuery(14, packet);
  std::vector<std::uint8_t> data(300);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
  // The data length goes in low byte first, 300 as 0x2C, 0x01. The handler reads it back to know
  // how many bytes to expect.
  packet[8] = static_cast<std::uint8_t>(data.size()), packet[9] = data.size() >> 8;
  tgStatusPacket status{};
  ASSERT_EQ(rig.comm().TransactWrite(0, packet, data, status, 12, 2000), ec::Ok);
  EXPECT_EQ(received, data);
  EXPECT_EQ(status[8], 0x5A) << "the caller gets the closing status";

  // A data phase in that is cut short fails.
  rig.unit().ArmFaults([](sim::Faults& f) { f.shortReadPipe = 1; });
  std::array<std::uint8_t, 128> block{};
  EXPECT_EQ(rig.comm().ReadVersionBlock(block), ec::Communication);
}

TEST(Transport, ResyncWithTheProgrammerGoneTriesOneReopen) {
  {
    Rig rig;
    ASSERT_TRUE(rig.comm().OpenProgrammer());
    // Opening makes the same calls, so the counts must start after it.
    rig.first().link.calls.clear();
    rig.unit().Unplug();
    EXPECT_EQ(rig.comm().Resync(), ec::Communication);
    EXPECT_EQ(rig.first().link.calls["DeviceCount"], 1);
    // The one write is the resync command that failed. With no device found, there is nothing to
    // send it to again.
    EXPECT_EQ(rig.first().link.calls["Write"], 1);
  }
  {
    // Attached and openable, but every transfer fails: still one re-open, no recursion.
    Rig rig;
    ASSERT_TRUE(rig.comm().OpenProgrammer());
    rig.first().link.calls.clear();
    rig.unit().ArmFaults([](sim::Faults& f) { f.broken = true; });
    EXPECT_EQ(rig.comm().Resync(), ec::Communication);
    EXPECT_EQ(rig.first().link.calls["DeviceCount"], 1);
    EXPECT_EQ(rig.first().link.calls["Destroy"], 1);
  }
}

// The transport stands without the rest of the link: a resync whose command cannot be written
// asks its re-open hook, once (a resync from inside the hook does not ask again), and goes on
// when the hook brought the programmer back.
TEST(Transport, AloneItReopensThroughItsHookOnce) {
  struct Row {
    const char* what;
    bool hook, reopens;
    int calls;
    ErrorCode result;
  } rows[] = {
      {"no hook", false, false, 0, ec::Communication},
      {"a hook that fails", true, false, 1, ec::Communication},
      {"a hook that brings it back", true, true, 1, ec::Ok},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Rig rig;
    rig.OpenRaw();
    CLinkState state(nullptr);
    // A second transport on the same link with a state of its own, so that the hook under test is
    // the only one it can call.
    CLinkTransport transport(rig.first().app.ctx, rig.first().link, state);
    int calls = 0;
    if (r.hook)
      transport.Reopen = [&] {
        ++calls;
        // The link is still broken here, so this inner resync has to fail without calling the hook
        // again; otherwise the two would call each other without end.
        EXPECT_EQ(transport.Resync(), ec::Communication);
        // Mended only after the inner resync, so that the outer one can repeat its command and end
        // in Ok.
        if (r.reopens) rig.unit().ArmFaults([](sim::Faults& f) { f.broken = false; });
        return r.reopens;
      };
    rig.unit().ArmFaults([](sim::Faults& f) { f.broken = true; });
    EXPECT_EQ(transport.Resync(), r.result);
    EXPECT_EQ(calls, r.calls);
  }
}

// A pipe that never runs empty must make the drain give up with an error; without a limit this
// test would hang.
TEST(Transport, ResyncDrainIsBounded) {
  Rig rig;
  rig.OpenRaw();
  rig.unit().ArmFaults([](sim::Faults& f) { f.endlessBulkIn = true; });
  EXPECT_EQ(rig.comm().Resync(), ec::Communication);
  EXPECT_EQ(rig.comm().CancelRequested(), false);
  EXPECT_TRUE(rig.first().app.state.UsbListenerState.ListenerStopped);
}

// Both threads use one comm, so they share its sequence counter and status pipe. If their
// exchanges mixed, one thread could read the other's answer.
TEST(Transport, TheLinkMutexKeepsExchangesOfTwoThreadsApart) {
  Rig rig;
  rig.OpenRaw();
  constexpr int kEach = 300;
  std::atomic<int> failures{0};
  auto work = [&](int row) {
    tgStatusPacket reply{};
    for (int i = 0; i < kEach; ++i)
      if (rig.comm().Query(row, reply) != ec::Ok) ++failures;
  };
  std::thread worker(work, 1);
  work(10);
  worker.join();
  EXPECT_EQ(failures, 0);
  // Exactly 600 commands also means that no exchange needed a resync, which the error count alone
  // would not show.
  EXPECT_EQ(rig.unit().Commands().size(), 2u * kEach);
}

}  // namespace
}  // namespace fb
