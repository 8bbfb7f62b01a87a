#pragma once
// POF files as the program uses them: the zones of a chip written into one file and read back.
//
// How zones map onto the packets (the packet layout itself is the codec's):
//   - the logic data, zone 0 (or zones 0..3 laid one after another when read into a zone
//     layout), is one byte-per-byte tag-17 packet from address 0, its bit field the bit count;
//   - the user flash, zone 1 followed by zone 2, is one byte-per-byte tag-24 packet from address 0;
//   - the security word's low byte is the byte the caller puts into zone 3 (written as 0);
//   - the device name is the chip's name; a file naming another device is refused (names compare
//     without regard to case; a file without a name is taken).
// A read fills a copy and hands it over only when the whole file was good: a failed read leaves
// the caller's bytes as they were.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/error_codes.h"

namespace fb::pof {

// The text a read leaves for the user is shorter than this (with its end it fits in 512 bytes).
inline constexpr std::size_t kMessageBytes = 512;

// Reads the logic data into zones (the zone layout; packets past its end refuse the file),
// checks the device name against chipName, and puts the security word's low byte into
// securityByte. message: what was read or why it failed, for the user. taken, when given: how
// far into the layout the file's logic data reach (the end of its furthest packet), what the
// file holds for the zones without its headers.
ErrorCode ReadPof(const std::filesystem::path& file, std::span<std::uint8_t> zones, std::string_view chipName,
                  std::string& message, std::uint8_t& securityByte, std::uint64_t* taken = nullptr);

// Reads user-flash bytes from offset into dest; bytes the file does not hold are left as they were.
ErrorCode ReadPofUserFlash(const std::filesystem::path& file, std::uint32_t offset, std::span<std::uint8_t> dest);

// Writes a POF file (replaced whole or not at all): the logic data and the two user-flash zones.
// bitCount: the logic bits the file says it holds; no more than ceil(bitCount / 8) logic bytes
// are written.
ErrorCode WritePof(const std::filesystem::path& file, std::string_view chipName, std::span<const std::uint8_t> logic,
                   std::span<const std::uint8_t> userFlash1, std::span<const std::uint8_t> userFlash2,
                   std::uint64_t bitCount);
// The same with logic data only.
ErrorCode WritePof(const std::filesystem::path& file, std::string_view chipName, std::span<const std::uint8_t> logic,
                   std::uint64_t bitCount);

}  // namespace fb::pof
