/*
 * Adds a step to a serial number held as raw binary, packed BCD or ASCII digits, one byte or one
 * word at a time. Each call returns the new bytes and a carry in units of the next higher
 * position, which goes in as the step for that position.
 */
#include "fusebay/buffer/serial_number.h"
#include "base/text.h"

#include <algorithm>

namespace fb {
namespace {

std::uint8_t ToPackedBcd(std::int64_t twoDigits) {
  return static_cast<std::uint8_t>((twoDigits / 10) * 16 + twoDigits % 10);
}

// Only the low nibble is limited to 9: 0x3C reads as 39. A high nibble above 9 yields 100 or more,
// which SnAddToByte tests for.
std::int64_t FromPackedBcd(std::uint8_t b) { return 10 * (b >> 4) + std::min(b & 0x0F, 9); }

SnByte AddAsciiHex(std::uint8_t ch, std::int64_t v) {
  // Characters below '0' count as 0, and others that are not upper-case hex digits count as 15.
  std::int64_t d = ch < '0' ? 0 : ch <= '9' ? ch - '0' : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10 : 15;
  std::int64_t s = d % 16 + v % 16;
  // A negative step can leave s below zero; the digit is still taken within 0 to F.
  std::uint8_t digit = static_cast<std::uint8_t>(kHexDigitsUpper[((s % 16) + 16) % 16]);
  return {digit, s / 16 + v / 16};
}

SnByte AddAsciiDecimal(std::uint8_t ch, std::int64_t v) {
  std::int64_t d = std::clamp<int>(ch, '0', '9') - '0';
  std::int64_t s = d + v % 10;
  // '7' plus 25 gives 7 + 5 = 12, so the digit is '2' and the carry 1 + 2 = 3.
  return {static_cast<std::uint8_t>('0' + s % 10), s / 10 + v / 10};
}

}  // namespace

SnMode SnModeOf(const tgINCStruct& inc) {
  if (inc.IsNumber) return inc.IsHex ? SnMode::Binary : SnMode::PackedBcd;
  return inc.IsHex ? SnMode::AsciiHex : SnMode::AsciiDecimal;
}

SnByte SnAddToByte(SnMode mode, std::uint8_t byte, std::int64_t v) {
  switch (mode) {
    case SnMode::Binary: {
      std::int64_t s = byte + v;
      return {static_cast<std::uint8_t>(s & 0xFF), s / 256};
    }
    case SnMode::PackedBcd: {
      std::int64_t t = FromPackedBcd(byte);
      if (t > 99) {  // a high nibble above 9 counts as 00 plus one
        t = 0;
        v += 1;
      }
      std::int64_t s = v + t;
      return {ToPackedBcd(s % 100), s / 100};
    }
    case SnMode::AsciiHex:
      return AddAsciiHex(byte, v);
    case SnMode::AsciiDecimal:
      break;
  }
  return AddAsciiDecimal(byte, v);
}

SnWord SnAddToWord(SnMode mode, std::uint8_t hi, std::uint8_t lo, std::int64_t v) {
  switch (mode) {
    case SnMode::Binary: {
      std::int64_t s = 256 * hi + lo + v;
      return {static_cast<std::uint8_t>((s / 256) & 0xFF), static_cast<std::uint8_t>(s % 256), s / 65536};
    }
    case SnMode::PackedBcd: {
      std::int64_t s = v + 100 * FromPackedBcd(hi) + FromPackedBcd(lo);
      // 0x99 0x99 plus 1 makes 10000, leaving 00 00 and a carry of 1.
      std::int64_t four = s % 10000;
      return {ToPackedBcd(four / 100), ToPackedBcd(s % 100), s / 10000};
    }
    case SnMode::AsciiHex:
    case SnMode::AsciiDecimal:
      break;
  }
  // The low character must go first because its carry is the step for the high one: "19" plus 1
  // gives '0' carry 1, then '2'.
  SnByte low = SnAddToByte(mode, lo, v);
  SnByte high = SnAddToByte(mode, hi, low.carry);
  return {high.value, low.value, high.carry};
}

}  // namespace fb
