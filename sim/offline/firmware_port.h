#pragma once
// The firmware's way to the chip while it runs an offline project: each piece of chip work goes
// to the unit's own command handlers in the form the computer would send it (a command packet
// and its status, an old-protocol frame through its carrier, the data of a bulk transfer), so
// the offline run and the computer's operations meet one chip model.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/core/packet.h"
#include "sim/core/unit.h"

namespace fb::sim {

class FirmwarePort {
 public:
  explicit FirmwarePort(Unit& unit) : unit_(unit) {}

  // False when the unit is unplugged (without power nothing runs).
  bool Open();
  // A command packet (byte 0 gets the sequence number) and its status.
  bool Command(Packet packet, Packet& status);
  // A command with data going out: the command, its data, the closing status.
  bool CommandWithData(Packet packet, std::span<const std::uint8_t> data, Packet& status);
  // A whole frame (mark, opcode, length, payload, check byte) and the chip's reply frame.
  bool Frame(std::span<const std::uint8_t> frame, std::vector<std::uint8_t>& reply);
  // The data of a bulk transfer under way: exactly out.size() bytes in, or all of bytes out.
  bool Pull(std::span<std::uint8_t> out);
  bool Push(std::span<const std::uint8_t> bytes);
  // The next status the unit posted.
  bool Status(Packet& status);
  // What the last command asked that the simulation has no model of; empty when it had one.
  std::string NotModelled() const { return unit_.NotModelled(); }
  // The supplies that over-current tripped (bit 0 supply 1, bit 1 supply 2), as the programmer
  // answers the query the computer asks; 0 when none did or the query went unanswered.
  int TrippedSupplies();
  // Whether the programmer senses a chip in its socket.
  bool ChipSeated() const;

 private:
  bool Send(Packet& packet);

  Unit& unit_;
  std::optional<std::uint64_t> token_;
  std::uint8_t sequence_ = 0;
};

// The XOR check byte of an old-protocol frame.
std::uint8_t FrameCheck(std::span<const std::uint8_t> bytes);

}  // namespace fb::sim
