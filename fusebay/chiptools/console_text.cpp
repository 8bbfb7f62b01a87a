/*
 * Reads the numbers and byte lists typed into the console's fields and builds text lines for its
 * log. One digit parser, Parse, sits under the hexadecimal, decimal and byte-list readers, so they
 * share its strictness: no sign, prefix or blank, and nothing above 32 bits. No state is kept
 * between calls.
 */
#include "fusebay/chiptools/console_text.h"

#include <cstdio>

#include "base/messages.h"

namespace fb::console {

namespace {

std::string_view Trim(std::string_view t) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!t.empty() && blank(t.front())) t.remove_prefix(1);
  while (!t.empty() && blank(t.back())) t.remove_suffix(1);
  return t;
}

std::optional<std::uint32_t> Parse(std::string_view text, unsigned radix) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    unsigned digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (radix == 16 && c >= 'A' && c <= 'F')
      digit = static_cast<unsigned>(c - 'A' + 10);
    else if (radix == 16 && c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else
      return std::nullopt;
    // The old value is at most 0xFFFFFFFF, so times 16 plus 15 still fits 64 bits and the check
    // below sees the true number.
    value = value * radix + digit;
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

ByteList ParseByteList(std::string_view text, std::size_t limit) {
  ByteList out;
  text = Trim(text);
  if (text.empty()) return out;
  // Only one comma goes: "12,34," gives two bytes, while "12,," leaves an empty last piece, which
  // is a bad number.
  if (text.back() == ',') text.remove_suffix(1);
  while (true) {
    const std::size_t comma = text.find(',');
    auto value = Parse(text.substr(0, comma), 16);
    if (!value) {
      out.bytes.clear();
      out.badNumber = true;
      return out;
    }
    // Checked before the push, so exactly limit bytes still pass.
    if (out.bytes.size() == limit) {
      out.bytes.clear();
      out.tooLong = true;
      return out;
    }
    // A piece may be wider than a byte: 1FF is stored as FF.
    out.bytes.push_back(static_cast<std::uint8_t>(*value));
    if (comma == std::string_view::npos) return out;
    text.remove_prefix(comma + 1);
  }
}

std::optional<std::uint32_t> ParseHex(std::string_view text, std::uint32_t emptyValue) {
  return text.empty() ? std::optional(emptyValue) : Parse(text, 16);
}

std::optional<std::uint32_t> ParseDecimal(std::string_view text, std::uint32_t emptyValue) {
  return text.empty() ? std::optional(emptyValue) : Parse(text, 10);
}

std::string ConversionError(std::string_view text) {
  return "'" + std::string(text) + "' is not a valid integer value";
}

std::vector<std::string> Dump(std::span<const std::uint8_t> bytes) {
  std::string line = "  ";
  line.reserve(2 + bytes.size() * 3);
  for (std::uint8_t b : bytes) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02X ", b);
    line += pair;
  }
  return {Txt(T_ConsoleReturned), line};
}

std::vector<std::string> DelayMarker(std::uint32_t delayMs) {
  return {"", "  ==Delay " + std::to_string(delayMs) + "ms==", "", std::string(kStars), ""};
}

}  // namespace fb::console
