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

CodeRange FitCodeRange(const tgZoneInfo& z, std::uint32_t first, std::uint32_t last) {
  CodeRange range;
  range.typedLast = std::max(first, last);
  range.zoneLast = static_cast<std::uint32_t>(std::max(z.End, 0));
  const std::uint32_t low = std::min(first, last);
  // Wide signed arithmetic: every 32-bit address compares as the unsigned number it is.
  const std::int64_t end = z.End;
  if (std::int64_t{low} > end) {
    // Nothing of the chip lies in the range: a verdict on the last byte would be on a byte the
    // user never asked about.
    range.fit = RangeFit::PastEnd;
    range.start = static_cast<std::uint32_t>(std::max<std::int64_t>(end - z.Begin + 1, 0) * (z.WordMode ? 2 : 1));
    return range;
  }
  if (std::int64_t{range.typedLast} > end) range.fit = RangeFit::CutAtEnd;
  auto offset = [&](std::uint32_t address) {
    const std::int64_t limited = std::min<std::int64_t>(address, end);
    return std::max<std::int64_t>(limited - z.Begin, 0);
  };
  const std::int64_t b = offset(low), e = offset(range.typedLast);
  std::uint64_t start = static_cast<std::uint64_t>(b);
  std::uint64_t length = static_cast<std::uint64_t>(e - b + 1);
  length = std::min<std::uint64_t>(length, static_cast<std::uint32_t>(std::max(z.Size, 0)));
  if (z.WordMode) {
    start *= 2;
    length *= 2;
  }
  range.start = static_cast<std::uint32_t>(start);
  range.length = static_cast<std::uint32_t>(length);
  return range;
}

std::optional<CodeRange> CodeRangeOf(const tgZoneInfo& z, std::string_view beginText,
                                     std::string_view endText) {
  std::uint32_t begin = 0, end = 0;
  if (!ParseAddressText(beginText, begin) || !ParseAddressText(endText, end)) return std::nullopt;
  return FitCodeRange(z, begin, end);
}

std::string RangeCutText(const CodeRange& range) {
  return Txt(T_RangeCutAtEnd, {HexUpper(range.typedLast, 8), HexUpper(range.zoneLast, 8)});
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
