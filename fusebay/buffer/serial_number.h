#pragma once
// The arithmetic of one unit of a serial number: a byte, or a word of two bytes (high byte
// first), in one of four number styles. Integer division truncates and remainders keep the sign
// of the dividend, so a negative step borrows nothing.

#include <cstdint>

#include "fusebay/buffer/zone_types.h"

namespace fb {

enum class SnMode { Binary, PackedBcd, AsciiHex, AsciiDecimal };

SnMode SnModeOf(const tgINCStruct& inc);

struct SnByte {
  std::uint8_t value;
  std::int64_t carry;
};

struct SnWord {
  std::uint8_t hi;
  std::uint8_t lo;
  std::int64_t carry;
};

SnByte SnAddToByte(SnMode mode, std::uint8_t byte, std::int64_t add);
SnWord SnAddToWord(SnMode mode, std::uint8_t hi, std::uint8_t lo, std::int64_t add);

}  // namespace fb
