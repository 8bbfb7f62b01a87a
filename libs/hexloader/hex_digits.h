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

// The data bytes of a record taken two digits at a time, from data byte k up to count: each is
// added to sum and handed to store(k, value). Stops at the end of the piece or at a pair that is
// not two digits, which the caller's single steps then deal with.
template <class Store>
void DataBytes(const unsigned char*& p, const unsigned char* end, unsigned k, unsigned count, unsigned& digits,
               std::uint8_t& sum, Store&& store) {
  for (; k < count && end - p >= 2; ++k, p += 2, digits += 2) {
    const std::uint8_t hi = kDigitValue[p[0]], lo = kDigitValue[p[1]];
    if ((hi | lo) & 0xF0) return;
    const auto value = static_cast<std::uint8_t>(hi << 4 | lo);
    sum = static_cast<std::uint8_t>(sum + value);
    store(k, value);
  }
}

}  // namespace hexloader
