/*
 * Converts between an item's or field's bits in the image and the hexadecimal text of an edit. The
 * text functions read the image and format it; the Take functions go the other way, with
 * ByteString for strings of bytes and HexNumber for numbers and fields. Each Take function parses
 * the whole text before it writes, so a refused text cannot leave a half-written value.
 */
#include "platform/setform/item_text.h"

#include <optional>

#include "base/text.h"

namespace fb::setform {
namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The blank-separated words of a text.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// Hexadecimal digits as a number that fits in bits; nothing for other text.
std::optional<std::uint64_t> HexNumber(std::string_view text, int bits) {
  std::uint64_t value = 0;
  int digits = 0;
  for (char c : text) {
    if (IsBlank(c)) continue;
    const int d = DigitValue(c);
    if (d < 0) return std::nullopt;
    // Shifting now would push the top digit out of the 64 bits. Leading zeros never trip this,
    // because value is still 0.
    if (value >> 60) return std::nullopt;  // a 17th significant digit
    value = value << 4 | static_cast<unsigned>(d);
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  // Shifting a 64-bit value by 64 is undefined, so that width skips the test; there the digit
  // check above is enough. For bits = 2, 3 passes and 4 is refused, since 4 >> 2 is 1.
  if (bits < 64 && value >> bits) return std::nullopt;
  return value;
}

// The bytes of a typed string of bytes: one word of one or two digits per byte, or words of
// whole pairs that together give every byte in order.
std::optional<std::vector<std::uint8_t>> ByteString(std::string_view text, std::size_t length) {
  const std::vector<std::string_view> words = Words(text);
  // Both ways of writing are followed at once, and one must hold for every word. For length 2, "1
  // 2" passes as byte words and "0102" as pairs; for length 3, "1 0203" is neither.
  bool byteWords = words.size() == length, pairWords = true;
  std::string digits;
  for (std::string_view w : words) {
    for (char c : w)
      if (DigitValue(c) < 0) return std::nullopt;
    byteWords = byteWords && w.size() <= 2;
    pairWords = pairWords && w.size() % 2 == 0;
    // A lone digit gets its leading zero, so that each byte is exactly two digits when the pairs
    // are read below.
    digits += w.size() == 1 ? "0" + std::string(w) : std::string(w);
  }
  if (!byteWords && !pairWords) return std::nullopt;
  // Words of pairs do not settle the count: "01 02" for length 3 gets this far with 4 digits where
  // 6 are needed.
  if (digits.size() != 2 * length) return std::nullopt;
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; ++i)
    bytes[i] = static_cast<std::uint8_t>(DigitValue(digits[2 * i]) << 4 | DigitValue(digits[2 * i + 1]));
  return bytes;
}

}  // namespace

std::string ItemBytesText(const CfgItem& item, const std::vector<std::uint8_t>& image, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const auto at = static_cast<std::size_t>(item.address + i);
    if (i) text += ' ';
    text += HexUpper(at < image.size() ? image[at] : 0, 2);
  }
  return text;
}

std::string ItemEditText(const CfgItem& item, const std::vector<std::uint8_t>& image) {
  if (!item.IsByteString()) return HexUpper(ItemValue(item, image), item.length * 2);
  return ItemBytesText(item, image, item.length);
}

bool TakeItemText(const CfgItem& item, std::string_view text, std::vector<std::uint8_t>& image) {
  // The copy below checks no bounds, so the item's whole range must lie inside the image before
  // anything is written.
  if (static_cast<std::size_t>(item.address) + static_cast<std::size_t>(item.length) > image.size()) return false;
  if (item.IsByteString()) {
    const auto bytes = ByteString(text, static_cast<std::size_t>(item.length));
    if (!bytes) return false;
    std::copy(bytes->begin(), bytes->end(), image.begin() + item.address);
    return true;
  }
  // The limit is the item's own size: two bytes give 16 bits, so FFFF is taken and 10000 refused.
  const auto value = HexNumber(text, item.length * 8);
  if (!value) return false;
  SetItemValue(item, image, *value);
  return true;
}

std::string FieldEditText(const CfgItem& item, const CfgField& field, const std::vector<std::uint8_t>& image) {
  return HexUpper(FieldValue(item, field, image), (field.width + 3) / 4);
}

bool TakeFieldText(const CfgItem& item, const CfgField& field, std::string_view text,
                   std::vector<std::uint8_t>& image) {
  const auto value = HexNumber(text, field.width);
  if (!value) return false;
  SetFieldValue(item, field, image, static_cast<std::uint32_t>(*value));
  return true;
}

}  // namespace fb::setform
