/*
 * Writes bytes as a comma-separated list such as 0x0A,0xFF and reads such a list back, accepting
 * either letter case, one or two digits and blanks around the values.
 */
#include "fusebay/buffer/clipboard_text.h"
#include "base/text.h"

#include <cctype>

namespace fb {
namespace {

// Blanks and control characters, as a text field trims them.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

int HexValue(char c) {
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string ConvertByteToChar(const std::uint8_t* data, std::size_t count) {
  std::string text;
  text.reserve(count * 5);
  for (std::size_t i = 0; i < count; ++i) {
    if (i) text += ',';
    text += "0x";
    text += kHexDigitsUpper[data[i] >> 4];
    text += kHexDigitsUpper[data[i] & 0x0F];
  }
  return text;
}

bool IfHexStyle(std::string_view s) {
  // At most two digits may follow the prefix, so a value never exceeds 0xFF and the narrowing cast
  // in ParseClipboardText loses nothing.
  if (s.size() < 3 || s.size() > 4 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return false;
  for (std::size_t i = 2; i < s.size(); ++i)
    if (HexValue(s[i]) < 0) return false;
  return true;
}

std::vector<std::uint8_t> ParseClipboardText(std::string_view text) {
  std::vector<std::uint8_t> values;
  text = Trim(text);
  while (true) {
    std::size_t comma = text.find(',');
    std::string_view piece = Trim(text.substr(0, comma));
    // Reading ends at the first piece that is not a value and keeps those before it: 0x12,zz,0x34
    // gives just 0x12, and empty text gives an empty list.
    if (!IfHexStyle(piece)) break;
    int v = 0;
    for (std::size_t i = 2; i < piece.size(); ++i) v = v * 16 + HexValue(piece[i]);
    values.push_back(static_cast<std::uint8_t>(v));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return values;
}

}  // namespace fb
