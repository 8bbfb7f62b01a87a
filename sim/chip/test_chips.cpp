/*
 * Plays the chip's part in the SRAM and logic tests. The SRAM functions answer from the seated
 * memory's size and the socket's defects, without reading its cells. LogicSocket keeps the drive
 * mask, the levels and the flip-flop states between frames; ReadBack works out the pins from them
 * on request, and Clock compares two such read-backs to find clock edges. A logic chip drives its
 * outputs only when it is seated, its name is known and the power block supplies its pins.
 */
#include "sim/chip/test_chips.h"

#include <algorithm>
#include <bit>
#include <cctype>

#include "sim/chip/chip_core.h"

namespace fb::sim {

namespace {

constexpr int kPins = 48;

bool Bit(const LogicSocket::Pins& set, int socketPin) {
  // A pin off the socket reads high, the same as an undriven one.
  if (socketPin < 1 || socketPin > kPins) return true;
  // Socket pin 10 is k = 9, so bit 1 of byte 1.
  const int k = socketPin - 1;
  return (set[static_cast<std::size_t>(k / 8)] >> (k % 8)) & 1;
}

void SetBit(LogicSocket::Pins& set, int socketPin, bool on) {
  if (socketPin < 1 || socketPin > kPins) return;
  const int k = socketPin - 1;
  auto& b = set[static_cast<std::size_t>(k / 8)];
  b = static_cast<std::uint8_t>(on ? b | (1u << (k % 8)) : b & ~(1u << (k % 8)));
}

bool SameName(std::string_view a, std::string_view b) {
  // The sizes are compared first so that equal cannot run past b. The casts matter because toupper
  // is undefined for most negative values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

const std::vector<LogicChipModel>& Models() {
  using G = LogicGate;
  // Built once and kept for the whole run, so pointers into it stay valid. A row gives name, pin
  // count, supply pin, ground pin, gates and flip-flops; a gate lists its output before its
  // inputs, and an inverter's second input is an unused 0.
  static const std::vector<LogicChipModel> models = {
      {"74HC00", 14, 14, 7, {{G::Nand, 3, 1, 2}, {G::Nand, 6, 4, 5}, {G::Nand, 8, 9, 10}, {G::Nand, 11, 12, 13}}, {}},
      {"74HC04", 14, 14, 7,
       {{G::Inverter, 2, 1, 0}, {G::Inverter, 4, 3, 0}, {G::Inverter, 6, 5, 0},
        {G::Inverter, 8, 9, 0}, {G::Inverter, 10, 11, 0}, {G::Inverter, 12, 13, 0}}, {}},
      {"74HC74", 14, 14, 7, {}, {{2, 3, 5, 6, 4, 1}, {12, 11, 9, 8, 10, 13}}},
      {"CD4049", 16, 1, 8,
       {{G::Inverter, 2, 3, 0}, {G::Inverter, 4, 5, 0}, {G::Inverter, 6, 7, 0},
        {G::Inverter, 10, 9, 0}, {G::Inverter, 12, 11, 0}, {G::Inverter, 15, 14, 0}}, {}},
  };
  return models;
}

// Two decimal digits in one byte: 0x31 gives 31.
int Bcd(std::uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

// The socket pin of chip pin p (1-based) of an n-pin chip.
int SocketPin(int n, int p) { return (kPins - n) / 2 + p; }

const LogicChipModel* SeatedModel(const UnitState& s, const Faults& faults) {
  if (!ChipSeated(s, faults) || s.socket.family != FamilyName(Family::Logic)) return nullptr;
  return FindLogicChip(s.socket.name);
}

// Cells of a zone: address lines count cells, not bytes.
std::uint64_t Cells(const SocketZone& z) { return z.memory.Size() / (z.memory.WordCells() ? 2 : 1); }

// Zone 0 of the SRAM in reach of the programmer; null when the socket holds none.
const SocketZone* SeatedSram(const UnitState& s, const Faults& faults) {
  if (!ChipSeated(s, faults) || s.socket.family != FamilyName(Family::Sram) || !s.socket.zones[0].present) return nullptr;
  return &s.socket.zones[0];
}

// The chip is supplied when the power/pin block gives its supply pin kind 2 and its ground kind 0.
bool Supplied(const UnitState& s, const LogicChipModel& m) {
  const auto& block = s.powerPinBlock;
  bool vcc = false, gnd = false;
  // Pairs of kind and BCD pin start at byte 2, and an odd last byte is ignored. A 74HC00 has its
  // supply on socket pin 31 and its ground on 24, so the block must hold the pairs 02 31 and 00
  // 24.
  for (std::size_t i = 2; i + 1 < block.size(); i += 2) {
    const int pin = Bcd(block[i + 1]);
    if (block[i] == 2 && pin == SocketPin(m.pins, m.vcc)) vcc = true;
    if (block[i] == 0 && pin == SocketPin(m.pins, m.gnd)) gnd = true;
  }
  return vcc && gnd;
}

}  // namespace

const LogicChipModel* FindLogicChip(std::string_view name) {
  for (const auto& m : Models())
    if (SameName(m.name, name)) return &m;
  return nullptr;
}

std::uint8_t SramLineTest(const Descriptor& d, const UnitState& state, const Faults& faults,
                          std::vector<std::uint8_t>& reply) {
  const SocketZone* sram = SeatedSram(state, faults);
  // Nothing answers on the data bus: the first data line already reads back wrong.
  if (!sram) {
    reply = {0xB1, 0x00};
    return kChipFailed;
  }
  const ChipDefects& f = state.socket.defects;
  // Data lines are tested before address lines, so with both defects set only the data line is
  // reported. A negative number means no defect.
  if (f.stuckDataLine >= 0) {
    reply = {0xB1, static_cast<std::uint8_t>(f.stuckDataLine)};
    return kChipFailed;
  }
  if (f.openAddressLine >= 0) {
    reply = {0xB2, 0x00, static_cast<std::uint8_t>(f.openAddressLine)};
    return kChipFailed;
  }
  // A smaller SRAM has no pin for the algorithm's top address lines: the first one it lacks.
  const ZoneBehaviour& z = d.zones[0];
  const std::uint64_t cells = Cells(*sram);
  if (z.present && cells < std::uint64_t{z.end} - z.begin + 1) {
    reply = {0xB2, 0x00, static_cast<std::uint8_t>(cells > 1 ? std::bit_width(cells - 1) : 0)};
    return kChipFailed;
  }
  return kStatusDone;
}

std::uint8_t SramBlockTest(const Descriptor& d, const UnitState& state, const Faults& faults, std::uint32_t address,
                           std::uint32_t bytes, std::vector<std::uint8_t>& reply) {
  reply.clear();
  if (!state.chipPowered) return kChipNotPowered;
  const ZoneBehaviour& z = d.zones[0];
  if (!z.present || address < z.FirstByte() || address > z.LastByte()) return kChipFailed;
  const std::uint64_t first = address - z.FirstByte();
  // The first byte from the block's first on that the socket's SRAM lacks or holds badly.
  const SocketZone* sram = SeatedSram(state, faults);
  // Without an SRAM, or past its end, the block's own first byte is bad. For 0x100 bytes from
  // offset 0x1F80 on a 0x2000-byte SRAM, bad is 0x2000, which is below 0x2080, so the test fails
  // there.
  std::uint64_t bad = std::max<std::uint64_t>(first, sram ? sram->memory.Size() : 0);
  const std::int64_t cell = state.socket.defects.badCell;
  // A bad cell before this block must not fail it, so only one at or after first can lower bad.
  if (sram && cell >= 0 && static_cast<std::uint64_t>(cell) >= first) bad = std::min(bad, static_cast<std::uint64_t>(cell));
  if (bad < first + bytes) {
    const std::uint64_t at = z.FirstByte() + bad;
    for (int i = 0; i < 4; ++i) reply.push_back(static_cast<std::uint8_t>(at >> (8 * i)));
    return kChipFailed;
  }
  // A pass returns zeros for the length asked; the stored contents are not read.
  reply.assign(bytes, 0);
  return kStatusDone;
}

std::uint8_t LogicSocket::Frame(Role role, const UnitState& state, const Faults& faults,
                                std::span<const std::uint8_t> payload, std::vector<std::uint8_t>& reply) {
  reply.clear();
  Pins set{};
  // Only the mask and level frames insist on six bytes; arm, release and read ignore the payload.
  const bool sixBytes = payload.size() == set.size();
  if (sixBytes) std::copy(payload.begin(), payload.end(), set.begin());
  switch (role) {
    case Role::LogicArm: armed_ = true; return kStatusDone;
    case Role::LogicRelease:
      armed_ = false;
      // All ones means no pin is driven. The levels and flip-flop states survive a release.
      mask_.fill(0xFF);
      return kStatusDone;
    case Role::LogicMask:
      if (!sixBytes) return kChipBadFrame;
      mask_ = set;
      return kStatusDone;
    case Role::LogicLevels: {
      if (!sixBytes) return kChipBadFrame;
      // The pins must be read before the new levels are stored; afterwards the old clock level is
      // gone and Clock would find no edge.
      const Pins before = ReadBack(state, faults);
      levels_ = set;
      Clock(state, faults, before);
      return kStatusDone;
    }
    case Role::LogicRead: {
      const Pins now = ReadBack(state, faults);
      reply.assign(now.begin(), now.end());
      return kStatusDone;
    }
    default: return kChipCannot;
  }
}

void LogicSocket::Clock(const UnitState& state, const Faults& faults, const Pins& before) {
  const LogicChipModel* m = SeatedModel(state, faults);
  if (!m || !Supplied(state, *m)) return;
  // Still worked out with the old q_ and shared by the whole loop, so one flip-flop's new state
  // cannot reach another's data input in the same step.
  const Pins after = ReadBack(state, faults);
  q_.resize(m->flops.size(), false);
  for (std::size_t i = 0; i < m->flops.size(); ++i) {
    const LogicFlipFlop& f = m->flops[i];
    const int clk = SocketPin(m->pins, f.clk);
    // A rising clock takes the data level of the same new set. On a 74HC74 the first clock, chip
    // pin 3, is socket pin 20 and its data, chip pin 2, is socket pin 19.
    if (!Bit(before, clk) && Bit(after, clk)) q_[i] = Bit(after, SocketPin(m->pins, f.d));
    // Preset and clear act on the level, without an edge. Clear comes last and wins when both are
    // low.
    if (!Bit(after, SocketPin(m->pins, f.pre))) q_[i] = true;
    if (!Bit(after, SocketPin(m->pins, f.clr))) q_[i] = false;
  }
}

LogicSocket::Pins LogicSocket::ReadBack(const UnitState& state, const Faults& faults) const {
  Pins out{};
  // Undriven pins are pulled high; driven ones show their level while the program is armed.
  for (int k = 1; k <= kPins; ++k) SetBit(out, k, !armed_ || Bit(mask_, k) || Bit(levels_, k));
  const LogicChipModel* m = SeatedModel(state, faults);
  const ChipDefects& defects = state.socket.defects;
  if (m && Supplied(state, *m)) {
    // Inputs come from this snapshot, so an output written to out cannot feed a later gate in the
    // same pass.
    const Pins in = out;
    auto level = [&](int chipPin) { return Bit(in, SocketPin(m->pins, chipPin)); };
    auto drive = [&](int chipPin, bool high) {
      const int pin = SocketPin(m->pins, chipPin);
      // An output the programmer drives as well shows the programmer's level.
      if (Bit(mask_, pin) || !armed_) SetBit(out, pin, high);
    };
    for (std::size_t g = 0; g < m->gates.size(); ++g) {
      const LogicGate& gate = m->gates[g];
      bool high = gate.kind == LogicGate::Nand ? !(level(gate.a) && level(gate.b)) : !level(gate.a);
      // deadGate counts from 0 in the model's gate order, not by pin.
      if (static_cast<int>(g) == defects.deadGate) high = true;
      drive(gate.out, high);
    }
    for (std::size_t i = 0; i < m->flops.size(); ++i) {
      const LogicFlipFlop& f = m->flops[i];
      // q_ is empty until Clock first runs on a supplied chip; a state not yet stored reads low.
      bool q = i < q_.size() && q_[i];
      if (!level(f.pre)) q = true;
      if (!level(f.clr)) q = false;
      drive(f.q, q);
      drive(f.qn, !q);
    }
  }
  // Done last, so a stuck pin beats both the programmer and the chip. Clock sees pins through here
  // too, so a stuck clock pin shows no edge.
  if (defects.stuckPin >= 1) SetBit(out, defects.stuckPin, defects.stuckLevel != 0);
  return out;
}

}  // namespace fb::sim
