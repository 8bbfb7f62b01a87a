/*
 * Converts between separate bit fields and one packed 32-bit tag, and between a pair of values and
 * its hex text. StoreBitField checks the range before it packs, while PackBitFieldTag itself
 * checks nothing.
 */
#include "fusebay/controls/bit_field_tag.h"

#include <cstdio>

namespace fb {
namespace {

std::optional<std::uint32_t> ParseHex32(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char ch : digits) {
    int d;
    if (ch >= '0' && ch <= '9') d = ch - '0';
    else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
    else return std::nullopt;
    // Testing after each digit keeps v far below the 64-bit limit however long the text is;
    // leading zeros do no harm.
    v = v * 16 + static_cast<std::uint64_t>(d);
    if (v > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

std::string Hex6(std::int32_t v) {
  char buf[16];
  // Six digits is a minimum: 255 gives 0000FF, but -1 gives all eight, FFFFFFFF.
  std::snprintf(buf, sizeof buf, "%06X", static_cast<unsigned>(static_cast<std::uint32_t>(v)));
  return buf;
}

}  // namespace

std::int32_t PackBitFieldTag(const BitFieldTag& f) {
  // Level 1, begin address 0x20 and length 8 give 0x01002008.
  const std::uint32_t packed = (static_cast<std::uint32_t>(f.level) << 24) +
                               (static_cast<std::uint32_t>(f.bgnAdr) << 8) + static_cast<std::uint32_t>(f.len);
  return static_cast<std::int32_t>(packed);
}

std::optional<std::int32_t> StoreBitField(BitFieldTag& fields, std::int32_t BitFieldTag::*field, std::int32_t value) {
  const std::int32_t max = field == &BitFieldTag::bgnAdr ? kMaxBitFieldBgnAdr
                           : field == &BitFieldTag::len  ? kMaxBitFieldLen
                                                         : kMaxBitFieldLevel;
  if (!FitsBitField(value, max)) return std::nullopt;
  fields.*field = value;
  return PackBitFieldTag(fields);
}

BitFieldTag UnpackBitFieldTag(std::int32_t tag) {
  // A tag of -1 gives level 0, begin address 0 and length -1, which pack back to -1.
  const std::int32_t low = tag % (1 << 24);
  return {tag / (1 << 24), low / 256, tag % 256};
}

std::string ValuePairHint(std::int32_t value, std::int32_t notValue) {
  return Hex6(value) + "_" + Hex6(notValue);
}

bool ParseValuePairHint(std::string_view text, std::int32_t& value, std::int32_t& notValue) {
  if (text.size() < 3) return false;
  // "000001_0000FF" has 13 characters, so h is 6 and the halves start at 0 and 7.
  const std::size_t h = (text.size() - 1) / 2;
  const auto first = ParseHex32(text.substr(0, h));
  const auto second = ParseHex32(text.substr(h + 1, h));
  if (!first || !second) return false;
  value = static_cast<std::int32_t>(*first);
  notValue = static_cast<std::int32_t>(*second);
  return true;
}

}  // namespace fb
