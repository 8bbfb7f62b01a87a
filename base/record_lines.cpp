/*
 * Builds Intel HEX and S-record lines in the caller's buffer. Each function returns the position
 * after its last character, so the helpers chain and a caller can append the next line. No NUL is
 * written, so that pointer alone tells the length.
 */
#include "base/record_lines.h"

namespace fb {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

char* PutByte(char* p, std::uint8_t v) {
  p[0] = kDigits[v >> 4];
  p[1] = kDigits[v & 15];
  return p + 2;
}

char* PutData(char* p, const std::uint8_t* data, std::size_t n, unsigned& sum) {
  for (std::size_t i = 0; i < n; ++i) {
    sum += data[i];
    p = PutByte(p, data[i]);
  }
  return p;
}

char* EndLine(char* p) {
  *p++ = '\r';
  *p++ = '\n';
  return p;
}

}  // namespace

char* FormatIntelRecord(char* out, std::uint8_t type, std::uint16_t offset, const std::uint8_t* data,
                        std::size_t n) {
  // The count field is one byte, so n must not exceed 255.
  const auto length = static_cast<std::uint8_t>(n);
  const auto hi = static_cast<std::uint8_t>(offset >> 8), lo = static_cast<std::uint8_t>(offset);
  unsigned sum = length + hi + lo + type;
  char* p = out;
  *p++ = ':';
  p = PutByte(p, length);
  p = PutByte(p, hi);
  p = PutByte(p, lo);
  p = PutByte(p, type);
  p = PutData(p, data, n, sum);
  // Makes the line's bytes add up to 0 modulo 256: for an upper half of 0x0800 the sum is 2 + 4 +
  // 8 = 0x0E, so F2 is written.
  p = PutByte(p, static_cast<std::uint8_t>(0u - sum));
  return EndLine(p);
}

char* FormatIntelUpper(char* out, std::uint16_t upper) {
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)};
  return FormatIntelRecord(out, 0x04, 0, bytes, 2);
}

char* FormatSRecord(char* out, char type, int addressBytes, std::uint32_t address, const std::uint8_t* data,
                    std::size_t n) {
  // Counts address, data and checksum bytes: 2 + 16 + 1 gives 0x13. The field is one byte, so n +
  // addressBytes may be at most 254.
  const auto length = static_cast<std::uint8_t>(n + static_cast<std::size_t>(addressBytes) + 1);
  unsigned sum = length;
  char* p = out;
  *p++ = 'S';
  *p++ = type;
  p = PutByte(p, length);
  for (int i = addressBytes - 1; i >= 0; --i) {
    const auto b = static_cast<std::uint8_t>(address >> (8 * i));
    sum += b;
    p = PutByte(p, b);
  }
  p = PutData(p, data, n, sum);
  p = PutByte(p, static_cast<std::uint8_t>(~sum));
  return EndLine(p);
}

}  // namespace fb
