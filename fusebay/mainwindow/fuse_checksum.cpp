/*
 * Formats the fuse map's checksum, taking the map's own text unless the chip's rules ask for the
 * weighted sum.
 */
#include "fusebay/mainwindow/fuse_checksum.h"

#include <cstdint>
#include <cstdio>

namespace fb {

std::string FuseChecksumText(const ChipRules& rules, const CFuseMap& map) {
  std::string text;
  if (!rules.Has(ChipRule::Atf16v8Checksum)) {
    map.GetCheckSum(text);
    return text;
  }
  std::uint64_t sum = 0;
  // With only fuses 0 and 9 set the sum is 1 + 2 = 3, shown as "00 00 00 03 ".
  for (std::int64_t i = 0; i < map.Size(); ++i) sum += std::uint64_t{map.Value(i)} << (i % 8);
  char digits[24];
  std::snprintf(digits, sizeof digits, "%08llX", static_cast<unsigned long long>(sum));
  for (int pair = 0; pair < 4; ++pair) text += std::string(digits + 2 * pair, 2) + " ";
  return text;
}

}  // namespace fb
