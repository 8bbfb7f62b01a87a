#pragma once
// Hexadecimal digits as the readers check them: a value 0-15, or kNotDigit.

#include <array>
#include <cstdint>

namespace hexloader {

inline constexpr std::uint8_t kNotDigit = 0xFF;

inline constexpr std::array<std::uint8_t, 256> kDigitValue = [] {
  std::array<std::uint8_t, 256> t{};
  t.fill(kNotDigit);
  for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<std::uint8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) t[c] = static_cast<std::uint8_t>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c) t[c] = static_cast<std::uint8_t>(c - 'a' + 10);
  return t;
}();

}  // namespace hexloader
