#pragma once
// The LPC900 algorithm's fixed frames on the simulated chip: flash CRCs, the configuration image
// and the sector, page and chip erases (descriptor README, "LPC900").

#include <cstdint>
#include <span>
#include <vector>

#include "sim/core/chip_engine.h"
#include "sim/core/exchange.h"
#include "sim/descriptor/descriptor.h"

namespace fb::sim {

// Frames the family answers whatever the descriptor's op lines say.
bool IsLpc900Frame(std::uint8_t opcode);
FrameReply Lpc900Frame(Exchange& exchange, const Descriptor& d, std::uint8_t opcode,
                       std::span<const std::uint8_t> payload);

// The chip's flash signature, one bit per step, kept apart from the host's table-driven form so
// that each checks the other.
std::uint32_t Lpc900Signature(std::span<const std::uint8_t> bytes);

// The flash (zone 0 then zone 1) of the chip in the socket, and its 32-byte configuration image.
std::vector<std::uint8_t> Lpc900Flash(const SocketState& socket);
std::vector<std::uint8_t> Lpc900ConfigImage(const SocketState& socket);

}  // namespace fb::sim
