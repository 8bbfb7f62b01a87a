#include "fusebay/link/hcs301_serial.h"

#include <algorithm>

namespace fb {

namespace {

constexpr int kDigits = 8;
constexpr std::int64_t kDecimalModulus = 100000000;  // 10^8

}  // namespace

std::uint32_t NextHcs301Serial(std::uint32_t value, std::int32_t step, bool hex) {
  if (hex) return value + static_cast<std::uint32_t>(step);
  std::int64_t number = 0;
  for (int i = kDigits - 1; i >= 0; --i) number = number * 10 + ((value >> (4 * i)) & 0xF);
  number = ((number + step) % kDecimalModulus + kDecimalModulus) % kDecimalModulus;
  std::uint32_t packed = 0;
  for (int i = 0; i < kDigits; ++i, number /= 10) packed |= static_cast<std::uint32_t>(number % 10) << (4 * i);
  return packed;
}

std::vector<std::uint8_t> Hcs301SerialBytes(std::uint32_t value, int words, bool lowestFirst) {
  if (words < 1) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(words) * 2, 0);
  for (std::size_t k = 0; k < bytes.size() && k < 4; ++k) bytes[k] = static_cast<std::uint8_t>(value >> (8 * k));
  if (!lowestFirst) std::reverse(bytes.begin(), bytes.end());
  return bytes;
}

}  // namespace fb
