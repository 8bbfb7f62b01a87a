#pragma once
// Building old-protocol frames: 0x12, opcode, length (payload + check byte, little-endian),
// payload, check byte (XOR of everything before it, or 0 for the power frames).

#include <cstdint>
#include <span>
#include <vector>

namespace fb::link {

// The most data one block frame carries: its count and its reply length are 16-bit.
inline constexpr int kMaxBlockData = 0xFFFE;

std::uint8_t FrameCheck(std::span<const std::uint8_t> bytes);
// Empty when the payload does not fit the 16-bit length field.
std::vector<std::uint8_t> BuildFrame(int opcode, std::span<const std::uint8_t> payload,
                                     bool zeroCheck);
// The address bytes of a block frame: bits 0-7, 8-15 and, for width 3, bits 16-23. False for a
// width the frames do not know (only 2 and 3).
bool AppendAddress(std::vector<std::uint8_t>& out, std::uint32_t address, int width);

}  // namespace fb::link
