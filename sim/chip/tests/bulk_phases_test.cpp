// The chip engine's bulk transfers on the wire, without the device link: streams cut anywhere,
// also inside a word cell, the extra reads, and what ends a transfer.

#include <gtest/gtest.h>

#include "sim/chip/chip_engine.h"
#include "sim/core/simulator.h"

namespace fb::sim {
namespace {

// Sends commands and bulk data to a unit as raw packets and takes its status packets. It holds a
// reference, so the unit must outlive it.
class Wire {
 public:
  explicit Wire(Unit& unit) : unit_(unit), token_(*unit.Open()) {}
  Packet Status(int timeoutMs = 100) {
    // Starts as zeros, so a read that brings nothing leaves byte 0 at 0, which a test can take as
    // no status.
    Packet p{};
    last_ = unit_.Read(token_, kStatusPipe, p.data(), kPacketSize, timeoutMs);
    return p;
  }
  int LastRead() const { return last_; }
  // A bulk set-up (data in on pipe 1 or out on pipe 3); its first status.
  Packet Setup(std::uint8_t opcode, bool in, std::uint32_t length, std::uint32_t address) {
    Packet p{};
    // Numbers start at 1 and go up with each set-up, so a test can tell which command a later
    // status answers.
    p[0] = ++seq_;
    p[1] = kCommandMark;
    p[2] = opcode;
    p[3] = 1;
    p[4] = in ? kBulkInPipe : kBulkOutPipe;
    p[6] = 8;
    // Length and address go low byte first: 0x400 is sent as 00 04 00 00.
    for (int i = 0; i < 4; ++i) {
      p[8 + i] = static_cast<std::uint8_t>(length >> (8 * i));
      p[12 + i] = static_cast<std::uint8_t>(address >> (8 * i));
    }
    EXPECT_EQ(unit_.Write(token_, kCommandPipe, p.data(), kPacketSize, 100), kPacketSize);
    return Status();
  }
  std::vector<std::uint8_t> In(int n) {
    std::vector<std::uint8_t> b(static_cast<std::size_t>(n));
    EXPECT_EQ(unit_.Read(token_, kBulkInPipe, b.data(), n, 100), n);
    return b;
  }
  void Out(const std::vector<std::uint8_t>& b) {
    EXPECT_EQ(unit_.Write(token_, kBulkOutPipe, b.data(), static_cast<int>(b.size()), 100),
              static_cast<int>(b.size()));
  }

 private:
  Unit& unit_;
  std::uint64_t token_;
  std::uint8_t seq_ = 0;
  int last_ = 0;
};

// The members are built in this order and each needs the one before: sim takes the clock, unit
// comes from sim, wire opens unit. Reordering them would use an object before it exists.
struct Rig {
  VirtualClock clock;
  Simulator sim{clock};
  Unit& unit = sim.GetUnit(0);
  Wire wire{unit};

  explicit Rig(const Descriptor& d) {
    InstallChipEngine(unit);
    std::string code = WriteDescriptor(d);
    // The descriptor is stored in written form as the algorithm code, and the chip starts powered,
    // so a test can go straight to a transfer without a power-on command.
    unit.UpdateState([&](UnitState& s) {
      s.algorithmCode.assign(code.begin(), code.end());
      s.algorithmPresent = true;
      s.chipPowered = true;
      s.socket = BlankChipFor(d);
    });
  }
};

// 16-bit cells at word addresses 0x100..0x8FF (bytes 0x200..0x11FF); two extra reads with canned
// answers.
Descriptor WordChip() {
  Descriptor d;
  d.opcodes = {{0x40, Role::PowerOn, -1}, {0x42, Role::Read, 0}, {0x43, Role::Program, 0},
               {0x4E, Role::ExtraA, -1}};
  d.zones[0].present = true;
  d.zones[0].begin = 0x100;
  d.zones[0].end = 0x8FF;
  d.zones[0].wordMode = true;
  d.zones[0].blank = 0xFFFF;
  d.zones[0].bits = 16;
  d.replies = {{Role::ExtraA, 0xA0, {1, 2, 3}}};
  return d;
}

TEST(BulkPhases, StreamsCutInsideAWordCell) {
  Rig rig(WordChip());
  // The odd length makes the transfer itself end inside a cell: 0x101 bytes are 128 words and one
  // byte.
  std::vector<std::uint8_t> data(0x101);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 3 + 1);

  ASSERT_EQ(rig.wire.Setup(0x43, false, 0x101, 0x400)[2], kStatusDone);
  // Three bytes stop in the middle of the second cell, which the next write has to complete.
  rig.wire.Out({data.begin(), data.begin() + 3});
  rig.wire.Out({data.begin() + 3, data.end()});
  Packet report = rig.wire.Status();
  EXPECT_EQ(report[1], kBulkWriteReport);
  EXPECT_EQ(report[2], kStatusDone);

  ASSERT_EQ(rig.wire.Setup(0x42, true, 0x101, 0x400)[2], kStatusDone);
  // Reads of 1, 0x7F and 0x81 bytes add up to 0x101. The first stops inside a cell and the second
  // ends on a cell boundary.
  auto back = rig.wire.In(1);
  for (int n : {0x7F, 0x81}) {
    auto piece = rig.wire.In(n);
    back.insert(back.end(), piece.begin(), piece.end());
    // Only 0x80 of the 0x101 bytes have been read at this point, so the closing status must still
    // be missing.
    if (n == 0x7F) {
      EXPECT_EQ(rig.wire.Status(0)[0], 0) << "no status before the last byte";
    }
  }
  EXPECT_EQ(back, data);
  Packet done = rig.wire.Status();
  EXPECT_EQ(done[1], kCommandMark);
  EXPECT_EQ(done[2], kStatusDone);
  EXPECT_EQ(done[0], 2) << "answers the set-up command";

  // The programmer reads only inside the zone: the set-up is refused.
  EXPECT_EQ(rig.wire.Setup(0x42, true, 0x10, 0x11F8)[2], kChipFailed);
  // 0x100 is the zone's first word address, but transfers count in bytes and the zone starts at
  // byte 0x200.
  EXPECT_EQ(rig.wire.Setup(0x42, true, 0x10, 0x100)[2], kChipFailed) << "below the zone's first byte";
}

TEST(BulkPhases, ExtraReadsAndWhatEndsATransfer) {
  Rig rig(WordChip());
  ASSERT_EQ(rig.wire.Setup(0x4E, true, 5, 0)[2], kStatusDone);
  // The canned answer has three bytes; the two asked for beyond it come back as 0.
  EXPECT_EQ(rig.wire.In(5), (std::vector<std::uint8_t>{1, 2, 3, 0, 0}));
  EXPECT_EQ(rig.wire.Status()[2], kStatusDone);

  // A new command abandons the transfer: no data, no closing status for it.
  ASSERT_EQ(rig.wire.Setup(0x42, true, 0x100, 0x200)[2], kStatusDone);
  // Leaves 0xF0 bytes unread, so the transfer is still under way when the next command arrives.
  rig.wire.In(0x10);
  ASSERT_EQ(rig.wire.Setup(0x43, false, 4, 0x200)[2], kStatusDone);
  std::uint8_t b = 0;
  // A negative result shows that no data of the abandoned read is left on the pipe.
  EXPECT_LT(rig.unit.Read(*rig.unit.Open(), kBulkInPipe, &b, 1, 0), 0);

  // The host's abort: one confirmation; the programmer then takes no more data.
  std::uint8_t one = 1;
  rig.unit.VendorRequest(*rig.unit.Open(), 0xA0, 0xE000, 0, true, 1, &one, 100);
  Packet confirmed = rig.wire.Status();
  // The confirmation carries the number of the third set-up, the write that was under way.
  EXPECT_EQ(confirmed[0], 3);
  EXPECT_EQ(confirmed[2], kStatusDone);
  rig.unit.VendorRequest(*rig.unit.Open(), 0xA0, 0xE000, 0, true, 1, &one, 100);
  rig.wire.Status(0);
  EXPECT_LT(rig.wire.LastRead(), 0) << "nothing under way: nothing to confirm";
}

TEST(BulkPhases, ATrippedSupplyStopsATransferUnderWay) {
  Rig rig(WordChip());
  // Eight bytes are announced and sent in two halves, with the supply tripping between them.
  ASSERT_EQ(rig.wire.Setup(0x43, false, 8, 0x400)[2], kStatusDone);
  rig.wire.Out({1, 2, 3, 4});
  rig.unit.UpdateState([](UnitState& s) { s.overcurrent = 2; });
  rig.wire.Out({5, 6, 7, 8});
  Packet report = rig.wire.Status();
  EXPECT_EQ(report[1], kBulkWriteReport);
  EXPECT_EQ(report[2], kChipOvercurrent);
  const UnitState s = rig.unit.State();
  EXPECT_FALSE(s.chipPowered);
  // Memory offsets count from the zone's first byte: address 0x400 less 0x200 is 0x200, so + 3 is
  // the last byte of the first half.
  EXPECT_EQ(s.socket.zones[0].memory.Get(0x200 + 3), 4) << "what came before the trip";
  EXPECT_EQ(s.socket.zones[0].memory.Get(0x200 + 4), 0xFF);
  // The trip has cut the chip's power, so a later command is refused as not powered.
  EXPECT_EQ(rig.wire.Setup(0x42, true, 4, 0x400)[2], kChipNotPowered);
}

}  // namespace
}  // namespace fb::sim
