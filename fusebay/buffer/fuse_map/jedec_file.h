#pragma once
// JEDEC fuse files of the fuse-map editor. The reader takes the fields F (default state), L (fuse
// list), G (security fuse), C (fuse checksum, not compared) and QP/QF (not compared here: QF, the
// count of fuses the file was made for, goes to the caller to compare with the chip's) and skips
// every other field; the writer produces a fixed layout of 40 fuses a line, without fuse or
// transmission checksum.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fb {

class CFuseMap;

namespace jedec {

// Larger files are refused whole.
inline constexpr std::uintmax_t kMaxFileBytes = 16u << 20;

// Parses the fields of text into the map's fuses (values only; the typed marks stay). Returns the
// index at which it stopped: text.size() when the whole text was accepted, otherwise the index of
// the character that broke a rule. An L number at or past the map's size stops it there, so no
// fuse outside the map is written. security takes a G field's value; fuseCount (when given) a QF
// field's, nullopt without one.
std::size_t ParseFuseMap(CFuseMap& map, std::string_view text, int& security,
                         std::optional<std::uint64_t>* fuseCount = nullptr);

// Reads a file into the map: false while the map is read-only, when the file cannot be read, is
// larger than kMaxFileBytes, holds a zero byte before other text or an STX without its ETX (a
// file cut short: nothing is parsed), or when the parse stops early (the fuses written before the
// stop stay). After a parse the map's change event fires, whatever its result.
bool LoadJEDFile(CFuseMap& map, const std::filesystem::path& file, int& security,
                 std::optional<std::uint64_t>* fuseCount = nullptr);
// The same for the file's bytes.
bool LoadJedecText(CFuseMap& map, std::string_view content, int& security,
                   std::optional<std::uint64_t>* fuseCount = nullptr);

// The bytes SaveJEDFile writes; false for a negative count.
bool FormatJedec(const CFuseMap& map, std::string_view device, std::string_view maker, int fuseCount, int pinCount,
                 std::string& out);
// Writes the map as a new file (replaced whole or not at all). The device and maker texts are
// UTF-8; the file holds them in the code page, at most 199 bytes each, without '*', STX or ETX.
bool SaveJEDFile(const CFuseMap& map, const std::filesystem::path& file, std::string_view device,
                 std::string_view maker, int fuseCount, int pinCount);

}  // namespace jedec
}  // namespace fb
