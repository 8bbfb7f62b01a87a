#include "fusebay/operations/code_range.h"

#include <algorithm>

#include "base/messages.h"
#include "base/text.h"
#include "fusebay/link/option_text.h"

namespace fb {

bool ParseAddressText(std::string_view text, std::uint32_t& value) {
  std::string_view t = TrimBlanks(text);
  if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t.remove_prefix(2);
  if (t.empty()) {
    value = 0;
    return true;
  }
  auto parsed = ParseHexNumber(t);
  if (!parsed) return false;
  value = *parsed;
  return true;
}

std::optional<CodeRange> CodeRangeOf(const tgZoneInfo& z, std::string_view beginText,
                                     std::string_view endText) {
  std::uint32_t begin = 0, end = 0;
  if (!ParseAddressText(beginText, begin) || !ParseAddressText(endText, end)) return std::nullopt;
  // Wide signed arithmetic: every 32-bit address compares as the unsigned number it is.
  auto offset = [&](std::uint32_t address) {
    const std::int64_t limited = std::min<std::int64_t>(address, z.End);
    return std::max<std::int64_t>(limited - z.Begin, 0);
  };
  const std::int64_t b = offset(begin), e = offset(end);
  std::uint64_t start = static_cast<std::uint64_t>(std::min(b, e));
  std::uint64_t length = static_cast<std::uint64_t>(std::max(b, e) - std::min(b, e) + 1);
  length = std::min<std::uint64_t>(length, static_cast<std::uint32_t>(std::max(z.Size, 0)));
  if (z.WordMode) {
    start *= 2;
    length *= 2;
  }
  return CodeRange{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(length)};
}

bool CodeRangeInZone(const tgZoneInfo& z, std::uint32_t start) {
  const std::int64_t end = std::int64_t{z.End} * (z.WordMode ? 2 : 1);
  return end >= static_cast<std::int64_t>(start);
}

std::string WholeBlocksText(const CBasicInfo& chip, ZoneSpan written) {
  const tgZoneInfo& z = chip.Zone[0];
  const std::uint64_t unit = z.WordMode ? 2 : 1, base = static_cast<std::uint32_t>(z.Begin);
  const std::uint64_t first = base + written.start / unit;
  const std::uint64_t last = base + (std::uint64_t{written.start} + written.length) / unit - (written.length ? 1 : 0);
  return Txt(T_RangeInWholeBlocks,
             {std::to_string(chip.Capabilities.writeBlock), HexUpper(first, 8), HexUpper(last, 8)});
}

bool CodeZoneOffered(const CBasicInfo& chip) { return !chip.Rules.Has(ChipRule::Hcs301); }

}  // namespace fb
