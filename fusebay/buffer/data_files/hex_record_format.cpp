/*
 * Builds one Intel HEX record in the caller's buffer, which has to hold HexRecordChars(count)
 * characters, as no bound is checked and no closing zero is added.
 */
#include "fusebay/buffer/data_files/hex_record_format.h"

namespace fb {
namespace {

char* PutByte(char* p, std::uint8_t v) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  p[0] = kDigits[v >> 4];
  p[1] = kDigits[v & 15];
  return p + 2;
}

}  // namespace

char* FormatHexRecord(char* out, std::uint8_t type, std::uint16_t offset, const std::uint8_t* data,
                      std::uint8_t count) {
  const auto hi = static_cast<std::uint8_t>(offset >> 8), lo = static_cast<std::uint8_t>(offset);
  unsigned sum = count + hi + lo + type;
  char* p = out;
  *p++ = ':';
  p = PutByte(p, count);
  p = PutByte(p, hi);
  p = PutByte(p, lo);
  p = PutByte(p, type);
  for (std::uint8_t i = 0; i < count; ++i) {
    sum += data[i];
    p = PutByte(p, data[i]);
  }
  // Makes all the record's bytes sum to 0 modulo 256: type 1 at offset 0 without data sums to 1,
  // giving FF.
  p = PutByte(p, static_cast<std::uint8_t>(-sum));
  *p++ = '\r';
  *p++ = '\n';
  return p;
}

}  // namespace fb
