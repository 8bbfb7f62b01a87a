#pragma once
// The six password digits of a protected project, unpacked from the four bytes its listing keeps
// (flag, then 24 bits), and the check of what the person typed. No Qt.

#include <array>
#include <cstdint>
#include <string_view>

namespace fb::vault {

using PasswordDigits = std::array<std::uint8_t, 6>;

// bytes: the flag byte, then three bytes that hold the digits rotated left by 3 within 24 bits.
PasswordDigits UnpackPasswordDigits(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3);
// True when typed is exactly six hexadecimal characters (either case) equal to the digits. The
// time taken does not depend on where the first difference is.
bool TypedPasswordMatches(std::string_view typed, const PasswordDigits& digits);

}  // namespace fb::vault
