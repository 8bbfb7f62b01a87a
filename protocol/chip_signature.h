#pragma once
// How a chip that signs its memory (the LPC900 family's CRCs, the "P89V5xX2" family's code and
// EEPROM signatures) answers a 32-bit signature: least significant byte first. The host's checks,
// the offline project's stored patterns and the simulated chips all order the bytes through here.

#include <array>
#include <cstdint>
#include <span>

namespace fb {

inline constexpr std::size_t kSignatureBytes = 4;

// The four bytes the chip answers for a signature.
constexpr std::array<std::uint8_t, kSignatureBytes> SignatureReply(std::uint32_t signature) {
  return {static_cast<std::uint8_t>(signature), static_cast<std::uint8_t>(signature >> 8),
          static_cast<std::uint8_t>(signature >> 16), static_cast<std::uint8_t>(signature >> 24)};
}

// The signature in the chip's answer (its first four bytes; missing bytes count as 0).
constexpr std::uint32_t SignatureOfReply(std::span<const std::uint8_t> reply) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < kSignatureBytes && i < reply.size(); ++i) v |= std::uint32_t{reply[i]} << (8 * i);
  return v;
}

}  // namespace fb
