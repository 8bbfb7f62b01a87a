#pragma once
// The seam where chip operations plug in: chip opcodes sent as command packets and old-protocol
// frames are handed to an engine that runs them against the chip in the socket. Without an
// engine the unit refuses them.

#include <cstdint>
#include <span>
#include <vector>

namespace fb::sim {

class Exchange;
struct UnitState;

struct FrameReply {
  std::uint8_t status = 0xA5;        // byte 1 of the reply frame
  std::vector<std::uint8_t> data;    // from byte 4; the unit adds header and check byte
};

class IChipEngine {
 public:
  virtual ~IChipEngine() = default;
  // A command no fixed handler takes (chip opcodes 0x40 and above among them). It answers
  // through the exchange.
  virtual void HandleCommand(Exchange& exchange) = 0;
  // A whole frame (header, payload, check byte as sent) delivered through a carrier.
  virtual FrameReply HandleFrame(Exchange& exchange, std::span<const std::uint8_t> frame) = 0;
  // Frames with this opcode carry a secret under the unit's current algorithm; their bytes are
  // masked in the traffic log.
  virtual bool FrameIsSecret(const UnitState& /*state*/, std::uint8_t /*opcode*/) { return false; }
  // Commands with this opcode carry a secret in their parameter bytes (a chip's password), which
  // the traffic log masks; the header stays readable.
  virtual bool CommandParamsAreSecret(const UnitState& /*state*/, std::uint8_t /*opcode*/) { return false; }
};

}  // namespace fb::sim
