#pragma once
// One Intel HEX record as text: ':', the length, the 16-bit offset, the type, the data and the
// two's-complement checksum in upper-case digits, then CR LF.

#include <cstddef>
#include <cstdint>

namespace fb {

// Room a record of count data bytes takes.
constexpr std::size_t HexRecordChars(std::size_t count) { return 13 + 2 * count; }

// Writes the record at out and returns the end of what was written.
char* FormatHexRecord(char* out, std::uint8_t type, std::uint16_t offset, const std::uint8_t* data,
                      std::uint8_t count);

}  // namespace fb
