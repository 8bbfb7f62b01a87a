/*
 * Turns the hexadecimal numbers in option texts into values. ParseBlankValue only locates its word
 * and leaves the rest of the text to ParseHexNumber, so both follow the same digit rules.
 */
#include "fusebay/link/option_text.h"

namespace fb {

std::optional<std::uint32_t> ParseHexNumber(std::string_view text) {
  text = TrimBlanks(text);
  // Eight digits fill 32 bits exactly, so the shift below never loses one; leading zeros count
  // too.
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

int ParseBlankValue(std::string_view option, int* value) {
  constexpr std::string_view kWord = "BLANK_VALUE";
  const std::size_t at = option.find(kWord);
  // The word, its separator, and at least one character of the value.
  if (at == std::string_view::npos || option.size() < at + kWord.size() + 2) return 0;
  // For "BLANK_VALUE=FF" this skips 11 + 1 characters and parses "FF" as 255.
  auto number = ParseHexNumber(option.substr(at + kWord.size() + 1));
  if (!number) return -1;
  if (value) *value = static_cast<int>(*number);
  return 1;
}

}  // namespace fb
