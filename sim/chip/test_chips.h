#pragma once
// The chip tests' side of the programmer: an SRAM's line and block tests, and a logic chip driven
// and read pin by pin through frames 0x30..0x34 (arm, release, drive mask, level set, read back).

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "sim/core/exchange.h"
#include "sim/descriptor/descriptor.h"

namespace fb::sim {

// Gates and flip-flops of a logic chip, by chip pin (1-based).
struct LogicGate {
  enum Kind : std::uint8_t { Nand, Inverter } kind = Nand;
  int out = 0, a = 0, b = 0;
};
struct LogicFlipFlop {
  int d = 0, clk = 0, q = 0, qn = 0, pre = 0, clr = 0;  // preset and clear active low
};
struct LogicChipModel {
  std::string_view name;
  int pins = 0;
  int vcc = 0, gnd = 0;
  std::vector<LogicGate> gates;
  std::vector<LogicFlipFlop> flops;
};

// The model of a chip name (letter case ignored); null for a chip the simulator does not know.
const LogicChipModel* FindLogicChip(std::string_view name);

// The SRAM tests answer as the chip in the socket would: an SRAM seated and within reach is
// tested (with its defects); where there is none (an empty socket, a chip that is no SRAM) the
// data lines read back nothing written, and where the seated one is smaller than the algorithm's
// zone 0 its missing address lines and cells fail.
// SRAM power-on: the line test. 0xE1 with B1 d (data line) or B2 00 a (address line) on a fault.
std::uint8_t SramLineTest(const Descriptor& d, const UnitState& state, const Faults& faults,
                          std::vector<std::uint8_t>& reply);
// SRAM block test of bytes at a byte address of zone 0: the data on a pass, else 0xE1 with
// the first bad cell's byte address, little-endian.
std::uint8_t SramBlockTest(const Descriptor& d, const UnitState& state, const Faults& faults, std::uint32_t address,
                           std::uint32_t bytes, std::vector<std::uint8_t>& reply);

// What the logic test program keeps between frames.
class LogicSocket {
 public:
  using Pins = std::array<std::uint8_t, 6>;
  // One logic frame; reply gets the read-back set for logic-read.
  std::uint8_t Frame(Role role, const UnitState& state, const Faults& faults, std::span<const std::uint8_t> payload,
                     std::vector<std::uint8_t>& reply);
  // The level every socket pin shows (bit k-1: socket pin k).
  Pins ReadBack(const UnitState& state, const Faults& faults) const;

 private:
  void Clock(const UnitState& state, const Faults& faults, const Pins& before);
  Pins mask_ = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};  // bit 0: driven
  Pins levels_ = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::vector<bool> q_;
  bool armed_ = false;
};

}  // namespace fb::sim
