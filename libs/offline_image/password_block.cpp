/*
 * Converts a six-digit project password to and from its four-byte block and checks typed text
 * against a block. Digits are packed four bits each into 24 bits, which are then rotated; matching
 * rebuilds a block from the typed text and compares the bytes.
 */
#include "libs/offline_image/password_block.h"

namespace fb::offline {

namespace {

constexpr std::uint32_t kMask24 = 0xFFFFFF;

// The top 3 bits of the 24 re-enter at the bottom: 0x800001 becomes 0x00000C. e must not exceed 24
// bits.
std::uint32_t Scrambled(std::uint32_t e) { return ((e << 3) | (e >> 21)) & kMask24; }
std::uint32_t Unscrambled(std::uint32_t r) { return ((r >> 3) | (r << 21)) & kMask24; }

}  // namespace

std::optional<PasswordBlock> MakePasswordBlock(std::string_view digits) {
  if (digits.size() != 6) return std::nullopt;
  std::uint32_t e = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    e = (e << 4) | static_cast<std::uint32_t>(c - '0');
  }
  const std::uint32_t r = Scrambled(e);
  return PasswordBlock{0x01, static_cast<std::uint8_t>(r >> 16), static_cast<std::uint8_t>(r >> 8),
                       static_cast<std::uint8_t>(r)};
}

bool HasPassword(const PasswordBlock& block) { return block[0] == 0x01; }

std::string UnscrambleDigits(const PasswordBlock& block) {
  const std::uint32_t e = Unscrambled((std::uint32_t{block[1]} << 16) | (std::uint32_t{block[2]} << 8) | block[3]);
  std::string digits(6, '0');
  for (int i = 5, v = static_cast<int>(e); i >= 0; --i, v >>= 4) {
    const int nibble = v & 0xF;
    // Letters appear only for a block whose bytes do not unscramble to decimal digits.
    digits[static_cast<std::size_t>(i)] = static_cast<char>(nibble < 10 ? '0' + nibble : 'A' + nibble - 10);
  }
  return digits;
}

bool PasswordMatches(const PasswordBlock& block, std::string_view typed) {
  // The typed text goes through the same scramble, so the comparison never depends on where the
  // texts first differ.
  const auto candidate = MakePasswordBlock(typed);
  // Byte 0 of 0xFF differs from the 0x01 that HasPassword demands, so text that is not six digits
  // cannot match.
  const PasswordBlock other = candidate.value_or(PasswordBlock{0xFF, 0, 0, 0});
  unsigned diff = 0;
  for (std::size_t i = 0; i < block.size(); ++i) diff |= static_cast<unsigned>(block[i] ^ other[i]);
  return HasPassword(block) && diff == 0;
}

}  // namespace fb::offline
