#pragma once
// Texts of the engineering console: the byte lists and numbers typed into its fields, and the
// lines it writes into its log.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fb::console {

// The custom command's buffer; the vendor request's holds 64.
inline constexpr std::size_t kCommandBufferSize = 65536;
inline constexpr std::size_t kVendorBufferSize = 64;

struct ByteList {
  std::vector<std::uint8_t> bytes;
  bool badNumber = false;  // a piece is not a number
  bool tooLong = false;  // more bytes than the buffer holds
};

// Comma-separated hexadecimal pieces, low byte of each kept. The text is trimmed first; a comma
// at the very end adds nothing; an empty piece or a blank inside is not a number.
ByteList ParseByteList(std::string_view text, std::size_t limit);

// A field read as a number: hexadecimal or decimal digits only, fitting 32 bits. An empty text
// gives emptyValue.
std::optional<std::uint32_t> ParseHex(std::string_view text, std::uint32_t emptyValue = 0);
std::optional<std::uint32_t> ParseDecimal(std::string_view text, std::uint32_t emptyValue = 0);

// The program's conversion error for a field text.
std::string ConversionError(std::string_view text);

// --- the log ---
inline constexpr std::string_view kSeparator = "-----------------------------";  // 29
inline constexpr std::string_view kStars = "****************************";      // 28

// "Returned:" (in the active language) and the bytes as upper-case hexadecimal pairs, each followed by a blank.
std::vector<std::string> Dump(std::span<const std::uint8_t> bytes);
// The marker written after each step of a command sequence.
std::vector<std::string> DelayMarker(std::uint32_t delayMs);

}  // namespace fb::console
