/*
 * Turns an opcode and its payload into a finished frame: AppendAddress lays out address bytes for
 * a payload, and BuildFrame adds the header and closes with the result of FrameCheck.
 */
#include "fusebay/link/frame_builder.h"

#include "fusebay/link/packets.h"

namespace fb::link {

std::uint8_t FrameCheck(std::span<const std::uint8_t> bytes) {
  std::uint8_t check = 0;
  for (std::uint8_t b : bytes) check ^= b;
  return check;
}

std::vector<std::uint8_t> BuildFrame(int opcode, std::span<const std::uint8_t> payload,
                                     bool zeroCheck) {
  // The check byte counts too: a payload of 3 bytes gives length 4, sent as 04 00.
  std::size_t length = payload.size() + 1;
  if (length > 0xFFFF) return {};
  std::vector<std::uint8_t> frame;
  frame.reserve(length + kFrameHeader);
  frame = {kFrameMark, static_cast<std::uint8_t>(opcode), static_cast<std::uint8_t>(length),
           static_cast<std::uint8_t>(length >> 8)};
  frame.insert(frame.end(), payload.begin(), payload.end());
  // Computed before the byte is appended, so it covers header and payload.
  frame.push_back(zeroCheck ? 0 : FrameCheck(frame));
  return frame;
}

bool AppendAddress(std::vector<std::uint8_t>& out, std::uint32_t address, int width) {
  if (width != 2 && width != 3) return false;
  out.push_back(static_cast<std::uint8_t>(address));
  out.push_back(static_cast<std::uint8_t>(address >> 8));
  if (width == 3) out.push_back(static_cast<std::uint8_t>(address >> 16));
  return true;
}

}  // namespace fb::link
