/*
 * Turns a stored password into six 4-bit values, first digit from the highest bits, and compares
 * typed hexadecimal text with them.
 */
#include "vaultdesk/ui/password_digits.h"

namespace fb::vault {

PasswordDigits UnpackPasswordDigits(std::uint8_t /*b0*/, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
  const std::uint32_t v = (std::uint32_t{b1} << 16) | (std::uint32_t{b2} << 8) | b3;
  // Rotates right by 3 within 24 bits: 0x91A2B0 becomes 0x123456, giving the digits 1 to 6 in
  // order.
  const std::uint32_t d = (v >> 3) | ((v & 7u) << 21);
  PasswordDigits digits{};
  for (int k = 0; k < 6; ++k) digits[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>((d >> (20 - 4 * k)) & 0x0F);
  return digits;
}

bool TypedPasswordMatches(std::string_view typed, const PasswordDigits& digits) {
  // Keeps typed[i] in range below; empty or seven-character text ends here.
  if (typed.size() != digits.size()) return false;
  unsigned difference = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const unsigned c = static_cast<unsigned char>(typed[i]);
    // A character without a digit value gets 0x10, which no digit has.
    unsigned value = 0x10;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    difference |= value ^ digits[i];
  }
  return difference == 0;
}

}  // namespace fb::vault
