// The chip engine on the wire, without the device link: set-up commands, frames, the socket's
// behaviour by descriptor, faults and the unit state that keeps it all.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "protocol/eeprom_thirds.h"
#include "sim/chip/auth_code.h"
#include "sim/chip/chip_engine.h"
#include "sim/chip/crc_signature.h"
#include "sim/chip/lpc900_chip.h"
#include "sim/core/simulator.h"

namespace fb::sim {
namespace {

// The host side of the pipes, byte by byte.
class Wire {
 public:
  explicit Wire(Unit& unit) : unit_(unit), token_(*unit.Open()) {}

  Packet Status() {
    Packet p{};
    EXPECT_EQ(unit_.Read(token_, kStatusPipe, p.data(), kPacketSize, 100), kPacketSize);
    return p;
  }
  // A command; with data, its data phase out and the closing status (returned).
  Packet Command(std::uint8_t code, std::vector<std::uint8_t> params, bool dataOut = false,
                 const std::vector<std::uint8_t>& data = {}) {
    Packet p{};
    p[0] = ++seq_;
    p[1] = kCommandMark;
    p[2] = code;
    p[3] = dataOut ? 1 : 0;
    p[4] = dataOut ? kBulkOutPipe : 0;
    p[6] = static_cast<std::uint8_t>(params.size());
    std::copy(params.begin(), params.end(), p.begin() + 8);
    EXPECT_EQ(unit_.Write(token_, kCommandPipe, p.data(), kPacketSize, 100), kPacketSize);
    Packet status = Status();
    if (!dataOut || status[2] != kStatusDone) return status;
    if (!data.empty()) {
      EXPECT_EQ(unit_.Write(token_, kBulkOutPipe, data.data(), static_cast<int>(data.size()), 100),
                static_cast<int>(data.size()));
    }
    return Status();
  }
  // A frame with its check byte (or the one given); the reply frame.
  std::vector<std::uint8_t> Frame(std::uint8_t op, const std::vector<std::uint8_t>& payload,
                                  std::optional<std::uint8_t> check = std::nullopt) {
    std::vector<std::uint8_t> f{kFrameMark, op, static_cast<std::uint8_t>(payload.size() + 1),
                                static_cast<std::uint8_t>((payload.size() + 1) >> 8)};
    f.insert(f.end(), payload.begin(), payload.end());
    std::uint8_t x = 0;
    for (auto b : f) x ^= b;
    f.push_back(check.value_or(x));
    return Raw(op, f);
  }
  std::vector<std::uint8_t> Raw(std::uint8_t op, const std::vector<std::uint8_t>& f) {
    Packet p{};
    p[0] = ++seq_;
    p[1] = kCommandMark;
    p[2] = op;
    p[4] = kFrameCarrier;
    p[6] = 8;
    p[8] = static_cast<std::uint8_t>(f.size());
    p[9] = static_cast<std::uint8_t>(f.size() >> 8);
    p[13] = 0x28;
    EXPECT_EQ(unit_.Write(token_, kCommandPipe, p.data(), kPacketSize, 100), kPacketSize);
    EXPECT_EQ(unit_.Write(token_, kBulkOutPipe, f.data(), static_cast<int>(f.size()), 100),
              static_cast<int>(f.size()));
    Packet status = Status();
    std::vector<std::uint8_t> reply(static_cast<std::size_t>(status[8] | status[9] << 8));
    if (!reply.empty()) {
      EXPECT_EQ(unit_.Read(token_, kBulkInPipe, reply.data(), static_cast<int>(reply.size()), 100),
                static_cast<int>(reply.size()));
    }
    return reply;
  }
  // A command with a data phase in: its first status, the data, its closing status.
  struct InPhase {
    Packet first{}, closing{};
    std::vector<std::uint8_t> data;
  };
  InPhase CommandIn(std::uint8_t code, const std::vector<std::uint8_t>& params, int length) {
    InPhase r;
    Packet p{};
    p[0] = ++seq_;
    p[1] = kCommandMark;
    p[2] = code;
    p[3] = 1;
    p[4] = kBulkInPipe;
    p[6] = static_cast<std::uint8_t>(params.size());
    std::copy(params.begin(), params.end(), p.begin() + 8);
    EXPECT_EQ(unit_.Write(token_, kCommandPipe, p.data(), kPacketSize, 100), kPacketSize);
    r.first = Status();
    if (r.first[2] != kStatusDone) return r;
    r.data.resize(static_cast<std::size_t>(length));
    EXPECT_EQ(unit_.Read(token_, kBulkInPipe, r.data.data(), length, 100), length);
    r.closing = Status();
    return r;
  }
  // Status byte and data of a frame reply.
  static std::uint8_t StatusOf(const std::vector<std::uint8_t>& reply) { return reply.size() > 1 ? reply[1] : 0; }
  static std::vector<std::uint8_t> DataOf(const std::vector<std::uint8_t>& reply) {
    return reply.size() > 5 ? std::vector<std::uint8_t>(reply.begin() + 4, reply.end() - 1) : std::vector<std::uint8_t>{};
  }

 private:
  Unit& unit_;
  std::uint64_t token_;
  std::uint8_t seq_ = 0;
};

Descriptor Chip() {
  Descriptor d;
  d.addressWidth = 2;
  d.id = {0x1E, 0x05};
  d.idCheckAtPowerOn = true;
  d.opcodes = {{0x10, Role::PowerOn, -1}, {0x11, Role::PowerOff, -1}, {0x12, Role::Read, 0},
               {0x13, Role::Program, 0},  {0x14, Role::Read, 1},      {0x15, Role::Program, 1},
               {0x1A, Role::ReadId, -1},  {0x1B, Role::Erase, -1},    {0x1D, Role::Protect, -1},
               {0x1E, Role::Unprotect, -1}};
  d.zones[0] = {true, 0, 0x1FFF, false, false, 0xFF, 8, ProgramStyle::And, false};
  d.zones[1] = {true, 0x100, 0x17F, true, true, 0x3FFF, 14, ProgramStyle::Overwrite, false};
  d.erase.style = EraseStyle::Chip;
  d.protect = {true, true, false, false};
  return d;
}

class Engine : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallChipEngine(unit());
    unit().RecordTraffic();
  }
  Unit& unit() { return sim.GetUnit(0); }
  // Downloads d and powers a fresh chip of its kind on.
  void Load(const Descriptor& d, bool insert = true) {
    std::string code = WriteDescriptor(d);
    std::vector<std::uint8_t> bytes(code.begin(), code.end());
    Packet last = wire.Command(kCmdAlgorithmCode, {static_cast<std::uint8_t>(bytes.size()),
                                                   static_cast<std::uint8_t>(bytes.size() >> 8), 0, 0, 0,
                                                   0, 0, 0, 1},
                               true, bytes);
    ASSERT_EQ(last[2], kStatusDone);
    if (insert) unit().UpdateState([&](UnitState& s) { s.socket = BlankChipFor(d); });
  }
  std::uint8_t PowerOn() { return Wire::StatusOf(wire.Frame(0x10, {}, 0x00)); }

  VirtualClock clock;
  Simulator sim{clock};
  Wire wire{unit()};
};

TEST_F(Engine, TheAlgorithmArrivesWithCommand2E) {
  // Without its data phase the command is refused.
  EXPECT_EQ(wire.Command(kCmdAlgorithmCode, {4, 0})[2], kStatusRefused);
  EXPECT_FALSE(unit().State().algorithmPresent);
  // Chip work needs an algorithm.
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x10, {}, 0)), kStatusRefused);
  Load(Chip());
  UnitState s = unit().State();
  EXPECT_TRUE(s.algorithmPresent);
  EXPECT_EQ(std::string(s.algorithmCode.begin(), s.algorithmCode.end()), WriteDescriptor(Chip()));
  EXPECT_EQ(PowerOn(), kStatusDone);
  EXPECT_TRUE(unit().State().chipPowered);
  // Opcodes the algorithm does not know are refused, and the simulation says it has no model of
  // them; a chip that fails says nothing of the kind.
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x33, {})), kStatusRefused);
  EXPECT_EQ(unit().NotModelled(), "frame 0x33 (no operation of the algorithm as simulated)");
  EXPECT_EQ(wire.Command(0x47, {})[2], kStatusRefused);
  EXPECT_EQ(unit().NotModelled(), "command 0x47 (no operation of the algorithm as simulated)");
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x12, {0x00, 0x20, 4, 0})), kChipFailed) << "past zone 0";
  EXPECT_EQ(unit().NotModelled(), "");

  // Code that is no descriptor: the algorithm is there but does nothing.
  std::vector<std::uint8_t> junk{0x02, 0x00, 0xFF, 0x01};
  wire.Command(kCmdAlgorithmCode, {4, 0}, true, junk);
  EXPECT_TRUE(unit().State().algorithmPresent);
  EXPECT_NE(unit().NotModelled(), "");
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x10, {}, 0)), kStatusRefused);
  EXPECT_NE(unit().NotModelled().find("describes no chip"), std::string::npos) << unit().NotModelled();

  // A power-up loses the algorithm but not the chip.
  Load(Chip());
  unit().UpdateState([](UnitState& s) { s.socket.zones[0].memory.Set(3, 0x42); });
  unit().Unplug();
  unit().Replug();
  s = unit().State();
  EXPECT_FALSE(s.algorithmPresent);
  EXPECT_TRUE(s.algorithmCode.empty());
  EXPECT_EQ(s.socket.zones[0].memory.Get(3), 0x42);
}

TEST_F(Engine, BlockLoadsAndThePowerPinBlock) {
  std::vector<std::uint8_t> block(300, 0x5A);
  EXPECT_EQ(wire.Command(kCmdBlockLoad, {0x2C, 0x01, 0, 0, 0, 0, 0, 0}, true, block)[2], kStatusDone);
  EXPECT_EQ(unit().State().blockLoad, block);
  EXPECT_EQ(wire.Command(kCmdPowerPins, {0x01, 0x01, 0x00, 0x24, 0x00})[2], kStatusDone);
  EXPECT_EQ(unit().State().powerPinBlock, (std::vector<std::uint8_t>{0x01, 0x01, 0x00, 0x24}));
}

TEST_F(Engine, CheckBytesAndTheirExceptions) {
  Load(Chip());
  struct Row {
    const char* name;
    std::uint8_t op;
    std::optional<std::uint8_t> check;  // nullopt: the right XOR
    std::uint8_t status;
  } rows[] = {
      {"power-on with 0", 0x10, 0x00, kStatusDone},
      {"power-on with its XOR", 0x10, std::nullopt, kStatusDone},
      {"power-on with another byte", 0x10, 0x55, kChipBadFrame},
      {"power-off with 0", 0x11, 0x00, kStatusDone},
      {"read ID with 0", 0x1A, 0x00, kChipBadFrame},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (r.op == 0x1A) PowerOn();
    EXPECT_EQ(Wire::StatusOf(wire.Frame(r.op, {}, r.check)), r.status);
  }
  // The chip parameter frame carries no check byte: its last block byte stands there.
  auto reply = wire.Raw(kFrameChipParams, {kFrameMark, kFrameChipParams, 3, 0, 0xAA, 0xBB, 0xCC});
  EXPECT_EQ(Wire::StatusOf(reply), kStatusDone);
  EXPECT_EQ(unit().State().chipParams, (std::vector<std::uint8_t>{0xAA, 0xBB, 0xCC}));

  // Without the check the engine takes any byte.
  InstallChipEngine(unit(), {false});
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x1A, {}, 0x00)), kStatusDone);
}

TEST_F(Engine, PowerOnChecksTheChip) {
  Descriptor d = Chip();
  Load(d);
  unit().UpdateState([](UnitState& s) { s.socket.id = {0x1E, 0x06}; });
  EXPECT_EQ(PowerOn(), kChipIdMismatch);
  EXPECT_FALSE(unit().State().chipPowered);
  unit().UpdateState([](UnitState& s) { s.socket = {}; });
  EXPECT_EQ(PowerOn(), kChipIdMismatch) << "an empty socket";
  unit().UpdateState([&](UnitState& s) {
    s.socket = BlankChipFor(d);
    s.socket.protect = true;
  });
  EXPECT_EQ(PowerOn(), kChipProtected);
  // Power-on data is kept; a canned status block answers.
  d.protect = {};
  d.replies.push_back({Role::PowerOn, 0xA0, {7, 7, 7}});
  Load(d);
  auto reply = wire.Frame(0x10, {1, 2, 3}, 0);
  EXPECT_EQ(Wire::StatusOf(reply), kStatusDone);
  EXPECT_EQ(Wire::DataOf(reply), (std::vector<std::uint8_t>{7, 7, 7}));
  EXPECT_EQ(unit().State().powerOnData, (std::vector<std::uint8_t>{1, 2, 3}));
}

// The over-current fault as the tool arms it: the supply trips as the chip is powered, and a trip
// while it works cuts its power. The programmer's over-current query says which supply.
// The SRAM tests answer as the chip in the socket would: the line test at power-on and the block
// test find what is not a whole SRAM of the algorithm's size.
TEST_F(Engine, TheSramTestsAnswerAsTheChipInTheSocket) {
  Descriptor d;
  d.family = Family::Sram;
  d.addressWidth = 2;
  d.opcodes = {{0x10, Role::PowerOn, -1}, {0x11, Role::PowerOff, -1}, {0x2C, Role::ExtraA, -1}};
  d.zones[0] = {true, 0, 0x7FFF, false, false, 0, 8, ProgramStyle::Overwrite, false};
  Load(d);
  auto smaller = [](UnitState& s) { s.socket.zones[0].memory = SparseMemory(0x2000, 0, false); };
  struct Case {
    const char* name;
    std::function<void(UnitState&)> socket;
    std::vector<std::uint8_t> lines;  // the power-on's reply; empty: it passes
    std::vector<std::uint8_t> block;  // the block test of 0x1F00..0x20FF; empty: it passes
  } cases[] = {
      {"an SRAM", {}, {}, {}},
      {"a bad cell", [](UnitState& s) { s.socket.defects.badCell = 0x2010; }, {}, {0x10, 0x20, 0, 0}},
      {"empty", [](UnitState& s) { s.socket = {}; }, {0xB1, 0x00}, {0x00, 0x1F, 0, 0}},
      {"no SRAM", [](UnitState& s) { s.socket.family = "serial-eeprom"; }, {0xB1, 0x00}, {0x00, 0x1F, 0, 0}},
      {"8 KiB", smaller, {0xB2, 0x00, 13}, {0x00, 0x20, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unit().UpdateState([&](UnitState& s) {
      s.socket = BlankChipFor(d);
      if (c.socket) c.socket(s);
    });
    const auto reply = wire.Frame(0x10, {}, 0x00);
    EXPECT_EQ(Wire::StatusOf(reply), c.lines.empty() ? kStatusDone : kChipFailed);
    EXPECT_EQ(Wire::DataOf(reply), c.lines);
    // The block test of a chip powered all the same.
    unit().UpdateState([](UnitState& s) { s.chipPowered = true; });
    const auto block = wire.Frame(0x2C, {0x00, 0x1F, 0x00, 0x02});
    EXPECT_EQ(Wire::StatusOf(block), c.block.empty() ? kStatusDone : kChipFailed);
    if (!c.block.empty()) {
      EXPECT_EQ(Wire::DataOf(block), c.block);
    }
  }
}

TEST_F(Engine, ATrippedSupplyRefusesPowerOnAndStopsChipWork) {
  Load(Chip());
  ASSERT_EQ(PowerOn(), kStatusDone);
  unit().UpdateState([](UnitState& s) { s.overcurrent = 1; });
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x12, {0, 0, 4, 0})), kChipOvercurrent) << "a read under way";
  EXPECT_FALSE(unit().State().chipPowered);
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x1A, {})), kChipNotPowered) << "the power stays off";
  EXPECT_EQ(PowerOn(), kChipOvercurrent);
  EXPECT_FALSE(unit().State().chipPowered);
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x13, {0x00, 0x00, 0x00})), kChipNotPowered);
  EXPECT_EQ(unit().State().socket.zones[0].memory.Get(0), 0xFF) << "nothing programmed";

  // Cleared: the chip powers on and works again.
  unit().UpdateState([](UnitState& s) { s.overcurrent = 0; });
  EXPECT_EQ(PowerOn(), kStatusDone);
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x13, {0x00, 0x00, 0x00})), kStatusDone);
}

TEST_F(Engine, ReadsAndProgramsByZone) {
  Load(Chip());
  // Not powered: nothing moves.
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x12, {0, 0, 4, 0})), kChipNotPowered);
  PowerOn();
  // Zone 0 programs EPROM-style: bits only clear.
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x13, {0x10, 0x00, 0xF0, 0x0F})), kStatusDone);
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x13, {0x10, 0x00, 0x3C, 0x3C})), kStatusDone);
  EXPECT_EQ(Wire::DataOf(wire.Frame(0x12, {0x10, 0x00, 2, 0})), (std::vector<std::uint8_t>{0x30, 0x0C}));
  // Zone 1 holds 14-bit words, overwritten, counted in words, addressed by byte: words 0x102
  // and 0x103 are bytes 0x204..0x207.
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x15, {0x04, 0x02, 0xFF, 0xFF, 0x12, 0x34})), kStatusDone);
  EXPECT_EQ(Wire::DataOf(wire.Frame(0x14, {0x00, 0x02, 4, 0})),
            (std::vector<std::uint8_t>{0x3F, 0xFF, 0x3F, 0xFF, 0x3F, 0xFF, 0x12, 0x34}));
  EXPECT_EQ(unit().State().socket.zones[1].memory.Get(4), 0x3F);
  // A word address is no byte address of the zone.
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x15, {0x02, 0x01, 0x12, 0x34})), kChipFailed);
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x14, {0xFE, 0x02, 2, 0})), kChipFailed) << "past the zone's last word";
  // A few bytes at an address: 01 00 and a one-byte count.
  EXPECT_EQ(Wire::DataOf(wire.Frame(0x12, {0x10, 0x00, 0x01, 0x00, 0x02})), (std::vector<std::uint8_t>{0x30, 0x0C}));
  // Outside the algorithm's zone, and malformed payloads.
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x12, {0xFF, 0x1F, 2, 0})), kChipFailed);
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x13, {0x00, 0x20, 0x00})), kChipFailed);
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x12, {0x00})), kChipBadFrame);
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x13, {0x00, 0x00})), kChipBadFrame);
  // Padding past the zone's end is dropped, the rest taken.
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x13, {0xFE, 0x1F, 0x01, 0x02, 0xFF, 0xFF})), kStatusDone);
  EXPECT_EQ(unit().State().socket.zones[0].memory.Get(0x1FFF), 0x02);
}

// A PLD takes rows by index: zone 0 row i is fuses i x row length on, zone 1 is the extra row
// whatever address comes with it; frames and bulk transfers alike.
TEST_F(Engine, PldRowsByIndex) {
  Descriptor d;
  d.family = Family::Pld;
  // Zone 0's opcodes serve frames and bulk transfers alike.
  d.opcodes = {{0x10, Role::PowerOn, -1}, {0x11, Role::PowerOff, -1}, {0x42, Role::Read, 0},
               {0x43, Role::Program, 0},  {0x14, Role::Read, 1},      {0x15, Role::Program, 1}};
  d.zones[0] = {true, 0, 3 * 4 - 1, false, false, 1, 8, ProgramStyle::Overwrite, false};
  d.zones[1] = {true, 0, 5, false, false, 1, 8, ProgramStyle::Overwrite, false};
  d.pld.rowLength = 4;
  d.erase.style = EraseStyle::Chip;
  Load(d);
  PowerOn();
  // Frame: row 2.
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x43, {0x02, 0x00, 0, 1, 0, 1})), kStatusDone);
  // Bulk: row 1.
  EXPECT_EQ(wire.Command(0x43, {4, 0, 0, 0, 1, 0, 0, 0}, true, {0, 0, 1, 1})[2], kStatusDone);
  EXPECT_EQ(unit().State().socket.zones[0].memory.Get(4), 0);
  EXPECT_EQ(unit().State().socket.zones[0].memory.Get(8), 0);
  EXPECT_EQ(unit().State().socket.zones[0].memory.Get(9), 1);
  auto in = wire.CommandIn(0x42, {4, 0, 0, 0, 2, 0, 0, 0}, 4);
  EXPECT_EQ(in.data, (std::vector<std::uint8_t>{0, 1, 0, 1}));
  EXPECT_EQ(Wire::DataOf(wire.Frame(0x42, {0x01, 0x00, 4, 0})), (std::vector<std::uint8_t>{0, 0, 1, 1}));
  // A row index past the rows names nothing.
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x42, {0x03, 0x00, 4, 0})), kChipFailed);
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x43, {0x04, 0x00, 0})), kChipFailed);
  EXPECT_EQ(wire.CommandIn(0x42, {4, 0, 0, 0, 3, 0, 0, 0}, 4).first[2], kChipFailed);
  // The extra row at the row count or at 0: the same row.
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x15, {0x03, 0x00, 0, 0, 0, 0, 0, 0})), kStatusDone);
  EXPECT_EQ(Wire::DataOf(wire.Frame(0x14, {0x00, 0x00, 6, 0})), (std::vector<std::uint8_t>(6, 0)));
}

// An LPC900's zone-3 opcodes address the configuration image the chip answers frame 0x35 with:
// 0-3 the configuration bytes, 8-15 and 24-31 the security bytes, which keep their three flags.
TEST_F(Engine, Lpc900ConfigurationByImageAddress) {
  Descriptor d;
  d.family = Family::Lpc900;
  d.id = {0x15, 0xDD, 0x4B};
  d.opcodes = {{0x10, Role::PowerOn, -1}, {0x11, Role::PowerOff, -1}, {0x1C, Role::Read, 3},
               {0x1D, Role::Program, 3}};
  d.zones[3] = {true, 0, 0x13, false, false, 0x00, 8, ProgramStyle::Overwrite, false};
  Load(d);
  PowerOn();
  using B = std::vector<std::uint8_t>;
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x1D, {0x00, 0x00, 0x80, 0x5A, 0x12, 0x01})), kStatusDone);
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x1D, {0x08, 0x00, 1, 2, 0x0F, 0xFF, 0, 0, 0, 7})), kStatusDone);
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x1D, {0x18, 0x00, 7, 6, 5, 4, 3, 2, 1, 0})), kStatusDone);
  B zone3(20);
  unit().State().socket.zones[3].memory.Read(0, zone3);
  EXPECT_EQ(zone3, (B{0x80, 0x5A, 0x12, 0x01, 1, 2, 7, 7, 0, 0, 0, 7, 7, 6, 5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(Wire::DataOf(wire.Frame(0x35, {0, 0, 0x20, 0})),
            (B{0x80, 0x5A, 0x12, 0x01, 0, 0, 0, 0, 1, 2, 7, 7, 0, 0, 0, 7,
               0x15, 0xDD, 0x4B, 0, 0, 0, 0, 0, 7, 6, 5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(Wire::DataOf(wire.Frame(0x1C, {0x08, 0x00, 8, 0})), (B{1, 2, 7, 7, 0, 0, 0, 7}));
  EXPECT_EQ(Wire::DataOf(wire.Frame(0x1C, {0x1A, 0x00, 2, 0})), (B{5, 4}));
  // Nothing lies between the runs, and no transfer runs out of its own.
  for (const B& payload : {B{0x04, 0x00, 1}, B{0x10, 0x00, 1}, B{0x02, 0x00, 1, 2, 3}, B{0x0C, 0x00, 1, 2, 3, 4, 5}})
    EXPECT_EQ(Wire::StatusOf(wire.Frame(0x1D, payload)), kChipFailed) << int{payload[0]};
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x1C, {0x1C, 0x00, 8, 0})), kChipFailed);
  // What a real chip does with such a transfer is not modelled, and the simulation says so.
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x1D, {0x08, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})),
            kChipFailed);
  EXPECT_NE(unit().NotModelled().find("16 bytes from byte 0x08 of the LPC900 configuration image"), std::string::npos)
      << unit().NotModelled();
}

// An LPC900 algorithm as the catalogue's MCLPC900.ALG describes it, with an EEPROM and a
// 20-byte configuration zone, and a chip parameter block: sector, page and zone sizes.
Descriptor Lpc900Family() {
  Descriptor d;
  d.family = Family::Lpc900;
  d.id = {0x15, 0xDD, 0x4B};
  d.lpc900 = {1024, 64};
  d.opcodes = {{0x10, Role::PowerOn, -1}, {0x11, Role::PowerOff, -1}, {0x16, Role::Read, 0}, {0x1A, Role::Read, 2}};
  const ZoneBehaviour flash{true, 0, 0, false, false, 0xFF, 8, ProgramStyle::Overwrite, false};
  d.zones[0] = d.zones[1] = d.zones[2] = flash;
  d.zones[0].end = 0x1DFF;
  d.zones[1].begin = 0x1E00;
  d.zones[1].end = 0x1FFF;
  d.zones[2].begin = 0x2000;
  d.zones[2].end = 0x21FF;
  d.zones[3] = {true, 0, 0x13, false, false, 0x00, 8, ProgramStyle::Overwrite, false};
  return d;
}

std::vector<std::uint8_t> Geometry(std::initializer_list<std::uint32_t> numbers) {
  std::vector<std::uint8_t> block;
  for (std::uint32_t n : numbers) {
    block.push_back(static_cast<std::uint8_t>(n));
    block.push_back(static_cast<std::uint8_t>(n >> 8));
  }
  return block;
}

std::uint8_t SendChipParams(Wire& wire, const std::vector<std::uint8_t>& block) {
  std::vector<std::uint8_t> frame{kFrameMark, kFrameChipParams, static_cast<std::uint8_t>(block.size()), 0};
  frame.insert(frame.end(), block.begin(), block.end());
  return Wire::StatusOf(wire.Raw(kFrameChipParams, frame));
}

// The block as an offline project's steps send it: program frames of at most slice bytes, each
// after its 16-bit address and before the frame's check byte.
std::uint8_t SendOfflineChipParams(Wire& wire, const std::vector<std::uint8_t>& block, std::size_t slice) {
  std::uint8_t status = 0;
  for (std::size_t at = 0; at < block.size(); at += slice) {
    std::vector<std::uint8_t> payload{static_cast<std::uint8_t>(at), static_cast<std::uint8_t>(at >> 8)};
    const std::size_t n = std::min(slice, block.size() - at);
    payload.insert(payload.end(), block.begin() + static_cast<std::ptrdiff_t>(at),
                   block.begin() + static_cast<std::ptrdiff_t>(at + n));
    status = Wire::StatusOf(wire.Frame(kFrameChipParams, payload));
    if (status != kStatusDone) break;
  }
  return status;
}

// A chip whose four 2048-byte sectors the shared algorithm learns from the chip parameter block:
// its sector CRCs and erases cover its own sectors, and the EEPROM it lacks is not there. A block
// that is no such geometry leaves the algorithm's.
TEST_F(Engine, Lpc900ChipParametersGiveTheChipsGeometry) {
  using B = std::vector<std::uint8_t>;
  const Descriptor d = Lpc900Family();
  Load(d);
  B flash(8192);
  for (std::size_t i = 0; i < flash.size(); ++i) flash[i] = static_cast<std::uint8_t>(i * 13 + i / 256);
  unit().UpdateState([&](UnitState& s) {
    s.socket.zones[0].memory.Write(0, std::span(flash).first(0x1E00));
    s.socket.zones[1].memory.Write(0, std::span(flash).subspan(0x1E00));
  });
  ASSERT_EQ(PowerOn(), kStatusDone);
  auto sectorCrc = [&](std::uint32_t at) {
    return Wire::DataOf(wire.Frame(0x33, {static_cast<std::uint8_t>(at), static_cast<std::uint8_t>(at >> 8)}));
  };
  auto signature = [&](std::size_t from, std::size_t n) {
    const std::uint32_t v = ChipSignature(std::span(flash).subspan(from, n));
    return B{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
             static_cast<std::uint8_t>(v >> 24)};
  };
  EXPECT_EQ(sectorCrc(0x800), signature(0x800, 0x400)) << "the algorithm's own 1024-byte sectors";

  const std::pair<const char*, B> ignored[] = {
      {"five numbers", Geometry({2048, 64, 7680, 512, 0})},
      {"pages that do not divide the sector", Geometry({2048, 96, 7680, 512, 0, 8})},
      {"a zone larger than the algorithm's", Geometry({2048, 64, 7680, 1024, 0, 8})},
      {"no code zone", Geometry({2048, 64, 0, 512, 0, 8})},
  };
  for (const auto& [what, block] : ignored) {
    SCOPED_TRACE(what);
    EXPECT_EQ(SendChipParams(wire, block), kStatusDone);
    EXPECT_EQ(sectorCrc(0x800), signature(0x800, 0x400));
  }

  // The host's form, and an offline project's, whole or in slices.
  const B chip9102 = Geometry({2048, 64, 7680, 512, 0, 8});
  for (std::size_t slice : {std::size_t{0}, chip9102.size(), std::size_t{5}}) {
    SCOPED_TRACE(slice);
    ASSERT_EQ(SendChipParams(wire, Geometry({1024, 64, 7680, 512, 512, 20})), kStatusDone);
    ASSERT_EQ(slice ? SendOfflineChipParams(wire, chip9102, slice) : SendChipParams(wire, chip9102), kStatusDone);
    EXPECT_EQ(unit().State().chipParams, chip9102);
    EXPECT_EQ(sectorCrc(0x800), signature(0x800, 0x800));
  }
  for (std::uint32_t at : {0x0u, 0x800u, 0x1000u, 0x1800u}) EXPECT_EQ(sectorCrc(at), signature(at, 0x800)) << at;
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x33, {0x00, 0x04})), kChipFailed) << "inside a sector";
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x1A, {0x00, 0x20, 16, 0})), kChipFailed) << "no EEPROM";
  ASSERT_EQ(Wire::StatusOf(wire.Frame(0x38, {0x00, 0x08})), kStatusDone);
  const UnitState s = unit().State();
  B chip(8192);
  s.socket.zones[0].memory.Read(0, std::span(chip).first(0x1E00));
  s.socket.zones[1].memory.Read(0, std::span(chip).subspan(0x1E00));
  B expected = flash;
  std::fill(expected.begin() + 0x800, expected.begin() + 0x1000, 0xFF);
  EXPECT_EQ(chip, expected) << "sector 1 erased, and only it";
}

// The code-flash read reaches the data flash at the data flash's own addresses, as the zone's own
// read does; between and past them it reads nothing.
TEST_F(Engine, Lpc900CodeReadReachesTheDataFlash) {
  using B = std::vector<std::uint8_t>;
  Load(Lpc900Family());
  unit().UpdateState([](UnitState& s) {
    s.socket.zones[0].memory.Set(0x10, 0x5A);
    s.socket.zones[2].memory.Write(0x1F0, B{1, 2, 3, 4});
  });
  ASSERT_EQ(PowerOn(), kStatusDone);
  EXPECT_EQ(Wire::DataOf(wire.Frame(0x16, {0xF0, 0x21, 4, 0})), (B{1, 2, 3, 4}));
  EXPECT_EQ(Wire::DataOf(wire.Frame(0x1A, {0xF0, 0x21, 4, 0})), (B{1, 2, 3, 4}));
  EXPECT_EQ(Wire::DataOf(wire.Frame(0x16, {0x10, 0x00, 1, 0})), B{0x5A});
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x16, {0xFE, 0x21, 4, 0})), kChipFailed) << "past the data flash";
}

// A socket in "match" mode takes the chip the parameter block describes, and keeps it (contents
// and all) while the same chip is selected again.
TEST_F(Engine, Lpc900MatchSocketTakesTheChipItsParametersDescribe) {
  unit().UpdateState([](UnitState& s) { s.socketMode = SocketMode::Match; });
  const Descriptor d = Lpc900Family();
  Load(d, false);
  EXPECT_TRUE(unit().State().socket.zones[2].present) << "the algorithm's own chip";
  ASSERT_EQ(PowerOn(), kStatusDone);
  const auto chip9102 = Geometry({2048, 64, 7680, 512, 0, 8});
  ASSERT_EQ(SendChipParams(wire, chip9102), kStatusDone);
  SocketState socket = unit().State().socket;
  EXPECT_FALSE(socket.zones[2].present);
  EXPECT_EQ(socket.zones[3].memory.Size(), 8u);
  EXPECT_EQ(socket.zones[1].begin, 0x1E00u);

  unit().UpdateState([](UnitState& s) { s.socket.zones[0].memory.Set(5, 0x42); });
  Load(d, false);
  ASSERT_EQ(PowerOn(), kStatusDone);
  ASSERT_EQ(SendChipParams(wire, chip9102), kStatusDone);
  EXPECT_EQ(unit().State().socket.zones[0].memory.Get(5), 0x42) << "the same chip selected again";

  ASSERT_EQ(SendChipParams(wire, Geometry({1024, 64, 7680, 512, 512, 12})), kStatusDone);
  socket = unit().State().socket;
  EXPECT_TRUE(socket.zones[2].present) << "another chip";
  EXPECT_EQ(socket.zones[0].memory.Get(5), 0xFF);
}

// The algorithm arrives before the chip parameter block (and after a run that left none): a chip
// the family's algorithm runs stays seated until the block says which chip is selected.
TEST_F(Engine, Lpc900MatchSocketKeepsItsChipUntilTheParametersCome) {
  unit().UpdateState([](UnitState& s) { s.socketMode = SocketMode::Match; });
  const Descriptor d = Lpc900Family();
  const auto chip9102 = Geometry({2048, 64, 7680, 512, 0, 8});
  Descriptor own = d;
  ASSERT_TRUE(Lpc900ChipGeometry(own, chip9102));
  unit().UpdateState([&](UnitState& s) {
    s.socket = BlankChipFor(own);
    s.socket.zones[0].memory.Set(5, 0x42);
    s.chipParams.clear();
  });
  Load(d, false);
  EXPECT_EQ(unit().State().socket.zones[0].memory.Get(5), 0x42) << "kept at the algorithm's download";
  ASSERT_EQ(SendOfflineChipParams(wire, chip9102, 64), kStatusDone);
  SocketState socket = unit().State().socket;
  EXPECT_EQ(socket.zones[0].memory.Get(5), 0x42) << "the chip the block describes";
  EXPECT_EQ(socket.zones[3].memory.Size(), 8u);

  // A chip the algorithm cannot run, and one another block describes, are replaced.
  unit().UpdateState([](UnitState& s) { s.socket.id = {0x1E, 0x05}; });
  Load(d, false);
  EXPECT_EQ(unit().State().socket.id, d.id);
  unit().UpdateState([&](UnitState& s) { s.socket = BlankChipFor(own); s.socket.zones[0].memory.Set(5, 0x42); });
  ASSERT_EQ(SendOfflineChipParams(wire, Geometry({1024, 64, 7680, 512, 512, 12}), 64), kStatusDone);
  socket = unit().State().socket;
  EXPECT_TRUE(socket.zones[2].present);
  EXPECT_EQ(socket.zones[0].memory.Get(5), 0xFF);
}

TEST_F(Engine, LocksHiddenZonesAndEmptySockets) {
  Descriptor d = Chip();
  d.protect = {true, false, true, true};
  d.zones[0].writeOnly = false;
  d.zones[1].writeOnly = true;
  Load(d);
  PowerOn();
  unit().UpdateState([](UnitState& s) {
    s.socket.zones[0].memory.Set(0, 0x11);
    s.socket.zones[1].memory.Set(0, 0x22);
  });
  EXPECT_EQ(Wire::DataOf(wire.Frame(0x14, {0x00, 0x02, 1, 0})), (std::vector<std::uint8_t>{0x3F, 0xFF}))
      << "a write-only zone reads blank";
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x1D, {})), kStatusDone);
  EXPECT_TRUE(unit().State().socket.protect);
  EXPECT_EQ(Wire::DataOf(wire.Frame(0x12, {0x00, 0x00, 1, 0})), std::vector<std::uint8_t>{0xFF}) << "hidden";
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x13, {0x00, 0x00, 0x00})), kChipProtected) << "refused while locked";
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x1E, {})), kStatusDone);
  EXPECT_EQ(Wire::DataOf(wire.Frame(0x12, {0x00, 0x00, 1, 0})), std::vector<std::uint8_t>{0x11});

  unit().UpdateState([](UnitState& s) { s.socket = {}; });
  EXPECT_EQ(Wire::DataOf(wire.Frame(0x12, {0x00, 0x00, 2, 0})), (std::vector<std::uint8_t>{0xFF, 0xFF}));
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x13, {0x00, 0x00, 0x00})), kChipFailed);
  EXPECT_EQ(Wire::DataOf(wire.Frame(0x1A, {})), (std::vector<std::uint8_t>{0xFF, 0xFF}));
}

TEST_F(Engine, ALockBitsChipLocksOnlyAsItsLockBitsSay) {
  // The 89S5x lock byte: bit 0 stops further programming, bit 1 also verify (reads), a cleared
  // bit being programmed.
  struct Row {
    const char* mode;
    std::uint8_t lockByte;
    bool locked, hidden, refused;
  } rows[] = {
      {"no protection", 0xFF, false, false, false},
      {"programming disabled", 0xFE, true, false, true},
      {"verify disabled", 0xFC, true, true, true},
      {"external execution disabled", 0xF8, true, true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mode);
    Descriptor d = Chip();
    d.zones[3] = {true, 0, 0, false, false, 0xFF, 8, ProgramStyle::And, true};
    d.protect = {true, false, true, true, false, true};
    Load(d);
    PowerOn();
    unit().UpdateState([&](UnitState& s) {
      s.socket.zones[0].memory.Set(0, 0x11);
      s.socket.zones[3].memory.Set(0, r.lockByte);
    });
    EXPECT_EQ(Wire::StatusOf(wire.Frame(0x1D, {})), kStatusDone);
    EXPECT_EQ(unit().State().socket.protect, r.locked);
    const std::uint8_t seen = r.hidden ? 0xFF : 0x11;
    EXPECT_EQ(Wire::DataOf(wire.Frame(0x12, {0x00, 0x00, 1, 0})), std::vector<std::uint8_t>{seen});
    EXPECT_EQ(Wire::StatusOf(wire.Frame(0x13, {0x00, 0x00, 0x01})), r.refused ? kChipProtected : kStatusDone);
  }
}

// A one-time-programmable zone locked for good by a bit of another (A25L016's OTP sector and its
// status bit): once the bit is cleared the zone refuses programming and keeps its bytes through an
// erase, and a write that would set the bit again is refused whole.
TEST_F(Engine, AnOtpZoneLocksForGoodByItsBit) {
  Descriptor d = Chip();
  d.opcodes.push_back({0x16, Role::Read, 3});
  d.opcodes.push_back({0x17, Role::Program, 3});
  d.zones[1] = {true, 0x200, 0x23F, false, false, 0xFF, 8, ProgramStyle::And, false};
  d.zones[3] = {true, 0, 1, false, false, 0xFF, 8, ProgramStyle::Overwrite, false};
  d.otpLock = {true, 1, 3, 1, 0};
  d.protect = {};
  ASSERT_TRUE(ValidateDescriptor(d));
  Load(d);
  PowerOn();
  auto sector = [&] { return Wire::DataOf(wire.Frame(0x14, {0x00, 0x02, 2, 0})); };
  auto status = [&] { return Wire::DataOf(wire.Frame(0x16, {0x00, 0x00, 2, 0})); };
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x15, {0x00, 0x02, 0x5A, 0x0F})), kStatusDone) << "open: it programs";
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x17, {0x00, 0x00, 0xFF, 0xFE})), kStatusDone) << "the lock";
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x15, {0x00, 0x02, 0x00, 0x00})), kChipProtected);
  EXPECT_EQ(sector(), (std::vector<std::uint8_t>{0x5A, 0x0F}));
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x17, {0x00, 0x00, 0x7F, 0x7F})), kChipProtected) << "the bit set again";
  EXPECT_EQ(status(), (std::vector<std::uint8_t>{0xFF, 0xFE})) << "nothing of the refused write taken";
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x17, {0x00, 0x00, 0x7F, 0x7E})), kStatusDone);
  EXPECT_EQ(status(), (std::vector<std::uint8_t>{0x7F, 0x7E})) << "the other bits change, the lock stays";
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x1B, {})), kStatusDone);
  EXPECT_EQ(sector(), (std::vector<std::uint8_t>{0x5A, 0x0F})) << "kept through the erase";
  EXPECT_EQ(status(), (std::vector<std::uint8_t>{0xFF, 0xFE}));
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x15, {0x00, 0x02, 0x00})), kChipProtected);
}

TEST_F(Engine, EraseStyles) {
  struct Row {
    const char* name;
    EraseStyle style;
    std::uint8_t zones;
    bool keepsProtect;
    std::uint8_t status;
    bool zone0Blank, zone1Blank, protect;
    bool lockRefuses = false;  // the lock refuses the erase
  } rows[] = {
      {"none", EraseStyle::None, 0x0F, false, kChipCannot, false, false, true},
      {"chip", EraseStyle::Chip, 0x0F, false, kStatusDone, true, true, false},
      {"chip, zone 1 only", EraseStyle::Chip, 0x02, false, kStatusDone, false, true, false},
      {"chip, keeps the lock", EraseStyle::Chip, 0x0F, true, kStatusDone, true, true, true},
      // Sector by sector: an erase that names no sector is refused, and nothing is erased.
      {"sectors of zone 0", EraseStyle::Sector, 0x0F, false, kChipFailed, false, false, true},
      // A lock that refuses the erase: the chip says it is locked and keeps everything.
      {"chip, refused by the lock", EraseStyle::Chip, 0x0F, false, kChipProtected, false, false, true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Descriptor d = Chip();
    d.protect = {true, false, false, false};
    d.protect.refuseErase = r.lockRefuses;
    d.erase = {r.style, r.style == EraseStyle::Sector ? 0x100u : 0u, r.zones, r.keepsProtect};
    Load(d);
    PowerOn();
    unit().UpdateState([](UnitState& s) {
      s.socket.zones[0].memory.Set(0, 0);
      s.socket.zones[1].memory.Set(0, 0);
      s.socket.protect = true;
    });
    EXPECT_EQ(Wire::StatusOf(wire.Frame(0x1B, {0x80})), r.status);
    UnitState s = unit().State();
    EXPECT_EQ(s.socket.zones[0].memory.Get(0) == 0xFF, r.zone0Blank);
    EXPECT_EQ(s.socket.zones[1].memory.Get(0) == 0x3F, r.zone1Blank);
    EXPECT_EQ(s.socket.protect, r.protect);
  }
}

TEST_F(Engine, BlockFailuresOnceOrAlways) {
  Load(Chip());
  PowerOn();
  struct Row {
    BlockFailure fault;
    std::vector<std::uint8_t> statuses;  // of six reads of zone 0 in a row
  } rows[] = {
      {{2, 1, -1, 0xE1, 0}, {0xA0, 0xE1, 0xA0, 0xA0, 0xA0, 0xA0}},
      {{2, 2, -1, 0xE7, 0}, {0xA0, 0xE7, 0xE7, 0xA0, 0xA0, 0xA0}},
      {{3, -1, -1, 0xE1, 0}, {0xA0, 0xA0, 0xE1, 0xE1, 0xE1, 0xE1}},
      {{1, 1, 0x13, 0xE1, 0}, {0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0}},  // programs only
  };
  for (const Row& r : rows) {
    unit().ArmFaults([&](Faults& f) { f.blockFailure = r.fault; });
    std::vector<std::uint8_t> got;
    for (int i = 0; i < 6; ++i) got.push_back(Wire::StatusOf(wire.Frame(0x12, {0, 0, 1, 0})));
    EXPECT_EQ(got, r.statuses);
  }
  // Power frames are never block frames.
  unit().ArmFaults([](Faults& f) { f.blockFailure = {1, -1, -1, 0xE1, 0}; });
  EXPECT_EQ(PowerOn(), kStatusDone);
}

TEST_F(Engine, NewProtocolPowerOffCommand) {
  Descriptor d = Chip();
  d.opcodes[1].opcode = 0x41;
  Load(d);
  PowerOn();
  EXPECT_EQ(wire.Command(0x41, {})[2], kStatusDone);
  EXPECT_FALSE(unit().State().chipPowered);
  EXPECT_EQ(wire.Command(0x42, {})[2], kStatusRefused);
}

// --- authentication chips ---

// Length and address, four bytes each, as the authentication commands carry them.
std::vector<std::uint8_t> LengthAddress(std::uint32_t length, std::uint32_t address) {
  std::vector<std::uint8_t> p;
  for (std::uint32_t v : {length, address})
    for (int i = 0; i < 4; ++i) p.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return p;
}

// Whether any logged transfer of the pipe shows these bytes in clear.
bool LoggedInClear(const Unit& unit, int pipe, const std::vector<std::uint8_t>& bytes) {
  for (const TrafficEntry& e : unit.Traffic(pipe))
    if (std::search(e.bytes.begin(), e.bytes.end(), bytes.begin(), bytes.end()) != e.bytes.end()) return true;
  return false;
}

TEST_F(Engine, PasswordLockKeepsItsByteAndRefusesAnother) {
  Descriptor d = Chip();
  d.protect = {true, false, true, false, true};
  d.opcodes[0].opcode = 0x40;
  d.opcodes[8].opcode = 0x4D;  // protect
  d.opcodes[9].opcode = 0x4F;  // unprotect
  d.idCheckAtPowerOn = false;
  Load(d);
  ASSERT_EQ(wire.Command(0x40, {0x02, 0x5A, 0x00, 0x00})[2], kStatusDone);
  struct Row {
    const char* what;
    std::uint8_t op;
    std::vector<std::uint8_t> params;
    std::uint8_t status;
    bool locked;
  } rows[] = {
      {"protect without a byte", 0x4D, {}, kChipFailed, false},
      {"protect with 5A", 0x4D, {0x5A}, kStatusDone, true},
      {"unprotect with another byte", 0x4F, {0x5B}, kChipFailed, true},
      {"unprotect without a byte", 0x4F, {}, kChipFailed, true},
      {"unprotect with 5A", 0x4F, {0x5A}, kStatusDone, false},
      {"unprotect an open chip with any byte", 0x4F, {0x11}, kStatusDone, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(wire.Command(r.op, r.params)[2], r.status);
    EXPECT_EQ(unit().State().socket.protect, r.locked);
  }
  // The byte is kept with the chip, so a protect with a new byte replaces it.
  ASSERT_EQ(wire.Command(0x4D, {0xC3})[2], kStatusDone);
  EXPECT_EQ(unit().State().socket.secret, std::vector<std::uint8_t>{0xC3});
  EXPECT_EQ(wire.Command(0x4F, {0x5A})[2], kChipFailed);
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x13, {0x00, 0x00, 0x00})), kChipProtected) << "refused while locked";
  // The password never shows in the log: not with the power-on, nor with (un)protect.
  for (const TrafficEntry& e : unit().Traffic(kCommandPipe)) {
    if (e.bytes.size() < 9 || (e.bytes[2] != 0x40 && e.bytes[2] != 0x4D && e.bytes[2] != 0x4F)) continue;
    EXPECT_EQ(e.bytes[8], kMaskByte) << int{e.bytes[2]};
  }
}

// A chip whose algorithm takes its password with the power-on: locked, it powers on only with the
// password at that byte of the power-on's data. The unit's record of the chip's work lists every
// power-on, erase and (un)protect with the bytes the chip got and its answer.
TEST_F(Engine, APasswordChipPowersOnOnlyWithItsPassword) {
  Descriptor d = Chip();
  d.protect = {true, false, true, false, true};
  d.protect.powerOnPassword = 1;
  d.opcodes[0].opcode = 0x40;
  d.opcodes[7].opcode = 0x4B;  // erase
  d.opcodes[8].opcode = 0x4D;  // protect
  d.opcodes[9].opcode = 0x4F;  // unprotect
  d.idCheckAtPowerOn = false;
  d.erase = {EraseStyle::Sector, 0x100, 0x0F, true};
  Load(d);
  unit().ClearChipWork();
  auto powerOn = [&](std::vector<std::uint8_t> data) {
    if (!data.empty()) data.push_back(0);  // the count announces the bytes and one more
    return wire.Command(0x40, data)[2];
  };
  EXPECT_EQ(powerOn({}), kStatusDone) << "an open chip needs no password";
  ASSERT_EQ(wire.Command(0x4D, {0x5A})[2], kStatusDone);
  EXPECT_EQ(wire.Command(0x4B, {0, 0, 0, 0, 0x00, 0x01, 0, 0})[2], kStatusDone);
  EXPECT_EQ(powerOn({}), kChipProtected);
  EXPECT_EQ(powerOn({0x02}), kChipProtected);
  EXPECT_EQ(powerOn({0x02, 0x5B, 0x00}), kChipProtected);
  EXPECT_EQ(powerOn({0x5A, 0x02, 0x00}), kChipProtected) << "the password at its own byte";
  EXPECT_EQ(powerOn({0x02, 0x5A, 0x00}), kStatusDone);
  EXPECT_EQ(wire.Command(0x4F, {0x5A})[2], kStatusDone);
  EXPECT_EQ(powerOn({}), kStatusDone);
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x1B, {})), kStatusRefused) << "the erase goes as a command";
  const std::vector<ChipWork> expected = {
      {ChipWorkKind::PowerOn, {}, 0, kStatusDone},
      {ChipWorkKind::Protect, {0x5A}, 0, kStatusDone},
      {ChipWorkKind::EraseSector, {}, 0x100, kStatusDone},
      {ChipWorkKind::PowerOn, {}, 0, kChipProtected},
      {ChipWorkKind::PowerOn, {0x02}, 0, kChipProtected},
      {ChipWorkKind::PowerOn, {0x02, 0x5B, 0x00}, 0, kChipProtected},
      {ChipWorkKind::PowerOn, {0x5A, 0x02, 0x00}, 0, kChipProtected},
      {ChipWorkKind::PowerOn, {0x02, 0x5A, 0x00}, 0, kStatusDone},
      {ChipWorkKind::Unprotect, {0x5A}, 0, kStatusDone},
      {ChipWorkKind::PowerOn, {}, 0, kStatusDone},
  };
  EXPECT_EQ(unit().ChipWorkDone(), expected);
  EXPECT_EQ(ChipWorkText(expected[5]), "power-on 02 5B 00 (answered 0xC2)");
  EXPECT_EQ(ChipWorkText(expected[2]), "sector erase at 0x100");
  // A lock that refuses erasing refuses a sector too, and the sector keeps its bytes.
  d.protect.refuseErase = true;
  Load(d);
  ASSERT_EQ(powerOn({}), kStatusDone);
  unit().UpdateState([](UnitState& s) { s.socket.zones[0].memory.Set(0x100, 0x00); });
  ASSERT_EQ(wire.Command(0x4D, {0x5A})[2], kStatusDone);
  EXPECT_EQ(wire.Command(0x4B, {0, 0, 0, 0, 0x00, 0x01, 0, 0})[2], kChipProtected);
  EXPECT_EQ(unit().State().socket.zones[0].memory.Get(0x100), 0x00);
  ASSERT_EQ(wire.Command(0x4F, {0x5A})[2], kStatusDone);
  EXPECT_EQ(wire.Command(0x4B, {0, 0, 0, 0, 0x00, 0x01, 0, 0})[2], kStatusDone);
  EXPECT_EQ(unit().State().socket.zones[0].memory.Get(0x100), 0xFF);
  unit().ClearChipWork();
  EXPECT_TRUE(unit().ChipWorkDone().empty());
  // The descriptor says it, and says it back.
  Descriptor back;
  ASSERT_TRUE(ParseDescriptor(WriteDescriptor(d), back));
  EXPECT_EQ(back.protect, d.protect);
  std::string error;
  EXPECT_FALSE(ParseDescriptor("fbsim 1\nprotect lock password-at-power-on 1\n", back, &error));
  EXPECT_NE(error.find("needs password"), std::string::npos) << error;
}

TEST_F(Engine, Ds28e01WritesABlockOnlyWithItsCode) {
  Descriptor d;
  d.family = Family::Ds28e01;
  d.id = {0x2F};
  d.opcodes = {{0x40, Role::PowerOn, -1},        {0x41, Role::PowerOff, -1},
               {0x42, Role::Read, 0},            {0x48, Role::AuthReadHash, -1},
               {0x4A, Role::AuthWriteBlock, -1}, {0x4C, Role::AuthWriteCode, -1},
               {0x4E, Role::AuthLoadSecret, -1}};
  d.zones[0] = {true, 0, 0x7F, false, false, 0xFF, 8, ProgramStyle::Overwrite, false};
  Load(d);
  unit().UpdateState([](UnitState& s) { s.socket.id = {0x2F, 1, 2, 3, 4, 5, 6, 7}; });
  // Nothing before the chip is powered.
  const std::vector<std::uint8_t> secret{0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58};
  EXPECT_EQ(wire.Command(0x4E, LengthAddress(8, 0), true, secret)[2], kChipNotPowered);
  ASSERT_EQ(wire.Command(0x40, {})[2], kStatusDone);
  unit().ClearTraffic();

  ASSERT_EQ(wire.Command(0x4E, LengthAddress(8, 0), true, secret)[2], kStatusDone);
  EXPECT_EQ(unit().State().socket.secret, secret);
  // A code before any block is in the scratchpad is refused.
  EXPECT_EQ(wire.Command(0x4C, LengthAddress(20, 0x10), true, std::vector<std::uint8_t>(20))[2], kChipFailed);

  const std::vector<std::uint8_t> block{1, 2, 3, 4, 5, 6, 7, 8};
  for (bool rightCode : {false, true}) {
    SCOPED_TRACE(rightCode ? "right code" : "wrong code");
    ASSERT_EQ(wire.Command(0x4A, LengthAddress(8, 0x28), true, block)[2], kStatusDone);
    auto hash = wire.CommandIn(0x48, LengthAddress(64, 0x28), 64);
    ASSERT_EQ(hash.first[2], kStatusDone);
    ASSERT_EQ(hash.closing[2], kStatusDone);
    const auto& h = hash.data;
    // The secret's halves, the page as it stands (blank), the scratchpad, address and ID.
    EXPECT_EQ(std::vector<std::uint8_t>(h.begin(), h.begin() + 4), (std::vector<std::uint8_t>{0x51, 0x52, 0x53, 0x54}));
    EXPECT_TRUE(std::all_of(h.begin() + 4, h.begin() + 36, [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(std::vector<std::uint8_t>(h.begin() + 36, h.begin() + 44), block);
    EXPECT_EQ(h[44], 0x28);
    EXPECT_EQ(h[46], 0x2F);
    EXPECT_EQ(std::vector<std::uint8_t>(h.begin() + 51, h.begin() + 55), (std::vector<std::uint8_t>{0x55, 0x56, 0x57, 0x58}));
    EXPECT_EQ(h[55], 0x80);
    EXPECT_EQ(h[62], 0x01);
    EXPECT_EQ(h[63], 0xB8);
    auto code = AuthCode(std::span<const std::uint8_t, 64>(h.data(), 64));
    std::vector<std::uint8_t> sent(code.begin(), code.end());
    if (!rightCode) sent[19] ^= 1;
    EXPECT_EQ(wire.Command(0x4C, LengthAddress(20, 0x28), true, sent)[2], rightCode ? kStatusDone : kChipFailed);
    std::vector<std::uint8_t> memory(8);
    unit().State().socket.zones[0].memory.Read(0x28, memory);
    EXPECT_EQ(memory, rightCode ? block : std::vector<std::uint8_t>(8, 0xFF));
  }
  // The secret, the hash input and the codes are masked in the log; the block data is not.
  EXPECT_FALSE(LoggedInClear(unit(), kBulkOutPipe, secret));
  EXPECT_FALSE(LoggedInClear(unit(), kBulkInPipe, {0x51, 0x52, 0x53, 0x54}));
  EXPECT_TRUE(LoggedInClear(unit(), kBulkOutPipe, block));
}

TEST_F(Engine, Ds2460KeepsItsSecretsAndChecksCodes) {
  Descriptor d;
  d.family = Family::Ds2460;
  d.opcodes = {{0x18, Role::PowerOn, -1}, {0x19, Role::PowerOff, -1}, {0x1E, Role::Read, 3},
               {0x1F, Role::Program, 3},  {0x3C, Role::AuthMac, -1}};
  d.zones[3] = {true, 0, 0x3F, false, false, 0, 8, ProgramStyle::Overwrite, true};
  Load(d);
  ASSERT_EQ(Wire::StatusOf(wire.Frame(0x18, {}, 0)), kStatusDone);
  unit().ClearTraffic();
  std::vector<std::uint8_t> secrets(24);
  for (std::size_t i = 0; i < secrets.size(); ++i) secrets[i] = static_cast<std::uint8_t>(0xC0 + i);
  // The secrets sit at zone 3 address 8, as in the host's buffer.
  std::vector<std::uint8_t> payload{8, 0};
  payload.insert(payload.end(), secrets.begin(), secrets.end());
  payload.push_back(3);  // the selector is not kept
  ASSERT_EQ(Wire::StatusOf(wire.Frame(0x1F, payload)), kStatusDone);
  EXPECT_EQ(unit().State().socket.secret, secrets);
  // A frame from address 4: its first four bytes lie before the secrets.
  ASSERT_EQ(Wire::StatusOf(wire.Frame(0x1F, {4, 0, 0xEE, 0xEE, 0xEE, 0xEE, 0x5A})), kStatusDone);
  const std::vector<std::uint8_t> kept = unit().State().socket.secret;
  EXPECT_EQ(kept[0], 0x5A);
  EXPECT_EQ(std::count(kept.begin(), kept.end(), 0xEE), 0);
  unit().UpdateState([&](UnitState& s) { s.socket.secret = secrets; });
  // They do not read back.
  EXPECT_EQ(Wire::DataOf(wire.Frame(0x1E, {0, 0, 24, 0})), std::vector<std::uint8_t>(24, 0));

  for (std::uint8_t selector : {1, 2, 3, 9}) {
    SCOPED_TRACE(int{selector});
    const std::size_t first = (selector == 2 || selector == 3 ? selector - 1u : 0u) * 8;
    std::array<std::uint8_t, 64> block{};
    std::copy_n(secrets.begin() + static_cast<std::ptrdiff_t>(first), 4, block.begin());
    std::copy_n(secrets.begin() + static_cast<std::ptrdiff_t>(first + 4), 4, block.begin() + 48);
    block[55] = 0x80;
    block[62] = 0x01;
    block[63] = 0xB8;
    auto code = AuthCode(block);
    std::vector<std::uint8_t> mac{0, 0, selector};
    mac.insert(mac.end(), code.begin(), code.end());
    EXPECT_EQ(Wire::StatusOf(wire.Frame(0x3C, mac)), kStatusDone);
    mac[5] ^= 0x40;
    EXPECT_EQ(Wire::StatusOf(wire.Frame(0x3C, mac)), kChipFailed);
  }
  EXPECT_FALSE(LoggedInClear(unit(), kBulkOutPipe, {secrets.begin(), secrets.begin() + 8}));
}

TEST(SparseMemory, BlankCellsPagesAndBounds) {
  SparseMemory m(3 * SparseMemory::kPageSize + 10, 0x3FFF, true);
  EXPECT_EQ(m.Get(0), 0x3F);
  EXPECT_EQ(m.Get(1), 0xFF);
  std::vector<std::uint8_t> data(SparseMemory::kPageSize + 4, 0x12);
  m.Write(SparseMemory::kPageSize - 2, data);
  EXPECT_EQ(m.Pages().size(), 3u);
  EXPECT_EQ(m.Get(SparseMemory::kPageSize - 3), 0xFF);
  EXPECT_EQ(m.Get(SparseMemory::kPageSize - 2), 0x12);
  EXPECT_EQ(m.Get(2 * SparseMemory::kPageSize + 1), 0x12);
  EXPECT_EQ(m.Get(2 * SparseMemory::kPageSize + 2), 0x3F);
  // Past the end: writes are lost, reads are blank.
  m.Write(m.Size() - 1, std::vector<std::uint8_t>{1, 2, 3});
  EXPECT_EQ(m.Get(m.Size() - 1), 1);
  EXPECT_EQ(m.Get(m.Size()), 0x3F);
  // A memory written with blanks equals one never written.
  SparseMemory a(100, 0xFF, false), b(100, 0xFF, false);
  a.Write(10, std::vector<std::uint8_t>(5, 0xFF));
  EXPECT_EQ(a, b);
  a.Set(11, 0);
  EXPECT_FALSE(a == b);
  a.Erase();
  EXPECT_EQ(a, b);
}

TEST(SocketInUnitState, SavedAndLoadedWithTheChipWork) {
  UnitState s = UnitState::FromConfig({});
  s.algorithmPresent = true;
  s.algorithmCode = {1, 2, 3};
  s.blockLoad = {4, 5};
  s.powerPinBlock = {6};
  s.chipParams = {7, 8};
  s.chipPowered = true;
  s.powerOnData = {9};
  s.socket = BlankChipFor(Chip());
  s.socket.zones[0].memory.Set(0x1234, 0x56);
  s.socket.zones[1].memory.Set(7, 0x01);
  s.socket.protect = true;
  s.socket.secret = {0xDE, 0xAD};
  std::string text = SaveUnitState(s);
  auto back = LoadUnitState(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->algorithmCode, s.algorithmCode);
  EXPECT_EQ(back->blockLoad, s.blockLoad);
  EXPECT_EQ(back->powerPinBlock, s.powerPinBlock);
  EXPECT_EQ(back->chipParams, s.chipParams);
  EXPECT_TRUE(back->chipPowered);
  EXPECT_EQ(back->powerOnData, s.powerOnData);
  EXPECT_EQ(back->socket, s.socket);
  // Only written pages are kept in the file.
  auto count = [&](const std::string& key) {
    std::size_t n = 0;
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("SocketZone0.Page"), 1u);
  EXPECT_EQ(count("SocketZone1.Page"), 1u);
  // A broken page refuses the whole state.
  std::string bad = text + "SocketZone0.Page999999=00\n";
  EXPECT_FALSE(LoadUnitState(bad));
  // State files from before the socket load with an empty one.
  auto old = LoadUnitState("ModelName=Briskcut 3300U\n");
  ASSERT_TRUE(old);
  EXPECT_FALSE(old->socket.inserted);
}

TEST(SocketInStateFolder, TwoProcessesShareTheChip) {
  const char* out = std::getenv("FB_TEST_OUTPUT");
  auto folder = std::filesystem::path(out ? out : "/tmp") / "sim_chip_state";
  std::filesystem::remove_all(folder);
  VirtualClock clock;
  Simulator first(clock, folder);
  Simulator second(clock, folder);
  InstallChipEngines(first);
  InstallChipEngines(second);
  first.GetUnit(0).UpdateState([](UnitState& s) { s.socket = BlankChipFor(Chip()); });
  Wire wire(first.GetUnit(0));
  std::string code = WriteDescriptor(Chip());
  std::vector<std::uint8_t> bytes(code.begin(), code.end());
  wire.Command(kCmdAlgorithmCode, {static_cast<std::uint8_t>(bytes.size()), static_cast<std::uint8_t>(bytes.size() >> 8)},
               true, bytes);
  wire.Frame(0x10, {}, 0);
  ASSERT_EQ(Wire::StatusOf(wire.Frame(0x13, {0x00, 0x01, 0x77})), kStatusDone);

  // The other process sees the chip as programmed, and the algorithm as loaded.
  Wire other(second.GetUnit(0));
  UnitState s = second.GetUnit(0).State();
  EXPECT_TRUE(s.algorithmPresent);
  EXPECT_EQ(s.socket.zones[0].memory.Get(0x100), 0x77);
  EXPECT_EQ(Wire::DataOf(other.Frame(0x12, {0x00, 0x01, 1, 0})), std::vector<std::uint8_t>{0x77});
}

// A programmer that another process plugs in while this one runs (fusebay-sim add-unit) runs the
// algorithms it is given here as the first one does.
TEST(SocketInStateFolder, AUnitAnotherProcessAddsRunsAlgorithms) {
  const char* out = std::getenv("FB_TEST_OUTPUT");
  auto folder = std::filesystem::path(out ? out : "/tmp") / "sim_chip_added_unit";
  std::filesystem::remove_all(folder);
  VirtualClock clock;
  Simulator running(clock, folder);
  InstallChipEngines(running);
  Simulator tool(clock, folder);
  ASSERT_NE(tool.AddUnit(), nullptr);
  ASSERT_EQ(running.UnitCount(), 2);
  Unit& added = running.GetUnit(1);
  added.UpdateState([](UnitState& s) { s.socket = BlankChipFor(Chip()); });
  Wire wire(added);
  std::string code = WriteDescriptor(Chip());
  std::vector<std::uint8_t> bytes(code.begin(), code.end());
  EXPECT_EQ(wire.Command(kCmdAlgorithmCode, {static_cast<std::uint8_t>(bytes.size()), static_cast<std::uint8_t>(bytes.size() >> 8)},
                         true, bytes)[2],
            kStatusDone);
  EXPECT_TRUE(added.State().algorithmPresent);
  EXPECT_EQ(Wire::StatusOf(wire.Frame(0x10, {}, 0)), kStatusDone);
}

// The parts of a data EEPROM that a "crc-mcu" chip signs: two of size / 3 bytes and the rest, so a
// size that is not a multiple of three leaves no byte out. The programmer answers a signature
// read at each part's first address, and at no other.
TEST(CrcSignature, TheChipSignsTheThirdsOfItsDataEeprom) {
  using Parts = std::array<EepromPart, 3>;
  struct Row {
    std::uint32_t size;
    Parts parts;
  } rows[] = {
      {3, Parts{{{0, 1}, {1, 1}, {2, 1}}}},
      {300, Parts{{{0, 100}, {100, 100}, {200, 100}}}},
      {301, Parts{{{0, 100}, {100, 100}, {200, 101}}}},
      {302, Parts{{{0, 100}, {100, 100}, {200, 102}}}},
      {4096, Parts{{{0, 1365}, {1365, 1365}, {2730, 1366}}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.size);
    EXPECT_EQ(EepromThirds(r.size), r.parts);
    Descriptor d;
    d.family = Family::CrcMcu;
    d.zones[1] = {.present = true, .begin = 0x100, .end = 0x100 + r.size - 1};
    for (const EepromPart& p : r.parts) {
      const std::optional<SignedRange> signed_ = SignedRangeAt(d, 1, 0x100 + p.offset, 0, 4);
      ASSERT_TRUE(signed_.has_value()) << p.offset;
      EXPECT_EQ(signed_->offset, p.offset);
      EXPECT_EQ(signed_->length, p.length);
    }
    EXPECT_FALSE(SignedRangeAt(d, 1, 0x100 + r.parts[2].offset + 1, 0, 4).has_value());
    EXPECT_FALSE(SignedRangeAt(d, 1, 0x100 + r.parts[1].offset, 0, 8).has_value()) << "a signature is 4 bytes";
  }
}

}  // namespace
}  // namespace fb::sim
