#pragma once
// Which protocol carries each chip operation, worked out once per chip from the opcodes of its
// algorithm header: an opcode below 64 goes as an old-protocol frame, one of 64 or more as a
// new-protocol command. Each operation goes by its own opcode, so one chip may use both; the
// status block and the chip parameter block go by the power-on opcode, the zone program by the
// zone's program opcode and the other zone operations by its read opcode.

#include <array>
#include <cstdint>

#include "fusebay/link/basic_info.h"

namespace fb {

enum class WireProtocol : std::uint8_t { Old, New };

// The protocol of a bare opcode.
WireProtocol ProtocolOf(int opcode);

struct ProtocolChoice {
  WireProtocol PowerOn = WireProtocol::Old;
  WireProtocol PowerOff = WireProtocol::Old;
  WireProtocol Protect = WireProtocol::Old;
  WireProtocol Unprotect = WireProtocol::Old;
  WireProtocol Erase = WireProtocol::Old;
  WireProtocol ReadId = WireProtocol::Old;
  std::array<WireProtocol, kZoneCount> Read{};
  std::array<WireProtocol, kZoneCount> Program{};

  // A PLD's fuse rows and security byte go as bulk transfers on the new protocol; its zone-0
  // program opcode decides for all of them.
  bool PldBulk() const { return Program[0] == WireProtocol::New; }

  static ProtocolChoice For(const CBasicInfo& chip);
  bool operator==(const ProtocolChoice&) const = default;
};

}  // namespace fb
