#pragma once
// Intel HEX and Motorola S-record lines as the writers emit them: upper-case digits, the
// format's checksum, CR LF.

#include <cstddef>
#include <cstdint>

namespace fb {

// Room a line of n data bytes needs.
constexpr std::size_t LineRoom(std::size_t n) { return 16 + 2 * n; }

// ":" length, offset, type, data, two's complement checksum.
char* FormatIntelRecord(char* out, std::uint8_t type, std::uint16_t offset, const std::uint8_t* data,
                        std::size_t n);
// The extended linear address record (type 04) of the upper 16 address bits.
char* FormatIntelUpper(char* out, std::uint16_t upper);
inline constexpr char kIntelEnd[] = ":00000001FF\r\n";

// "S", type, length, the address in addressBytes bytes, data, ones' complement checksum.
char* FormatSRecord(char* out, char type, int addressBytes, std::uint32_t address, const std::uint8_t* data,
                    std::size_t n);
inline constexpr char kS9End[] = "S9030000FC\r\n";

}  // namespace fb
