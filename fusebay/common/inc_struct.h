#pragma once
// The serial-number area record: what the serial-number dialog and the project loader hand to the
// buffer, and what the main window keeps of it among its serial-number settings.

#include <cstdint>

namespace fb {

// Addresses are device addresses (word addresses in a word zone), both inclusive.
struct tgINCStruct {
  std::uint32_t BgnAdr = 0;
  std::uint32_t EndAdr = 0;
  std::uint32_t Zone = 0;
  std::uint32_t IsNumber = 1;  // 1: binary or packed BCD; 0: ASCII digits
  std::uint32_t IsHex = 1;     // 1: base 16; 0: base 10
  std::int32_t Step = 1;
  std::uint32_t FromHigh = 0;        // 1: least significant unit at EndAdr
  std::uint32_t IgnoreHighByte = 0;  // word zone: count only the low byte of each word

  bool operator==(const tgINCStruct&) const = default;
};

}  // namespace fb
