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

CodeRange FitCodeRange(const tgZoneInfo& z, ZoneEnds ends, std::uint32_t first, std::uint32_t last) {
  CodeRange range;
  range.ends = ends;
  const std::uint32_t low = std::min(first, last), high = std::max(first, last);
  // Wide signed arithmetic: every 32-bit address compares as the unsigned number it is, the
  // zone's ends too (the record holds them as the catalogue's 32-bit values).
  const std::int64_t begin = static_cast<std::uint32_t>(z.Begin), end = static_cast<std::uint32_t>(z.End);
  const std::int64_t unit = z.WordMode ? 2 : 1;
  // Nothing of the zone lies in the range: a verdict on its first or last byte would be on a byte
  // the user never asked about.
  if (std::int64_t{high} < begin || end < begin) {
    range.fit = RangeFit::BeforeBegin;
    return range;
  }
  if (std::int64_t{low} > end) {
    range.fit = RangeFit::PastEnd;
    range.start = static_cast<std::uint32_t>((end - begin + 1) * unit);
    return range;
  }
  const std::int64_t from = std::max<std::int64_t>(low, begin), to = std::min<std::int64_t>(high, end);
  if (from != low || to != high) range.fit = RangeFit::Cut;
  range.first = static_cast<std::uint32_t>(from);
  range.last = static_cast<std::uint32_t>(to);
  range.start = static_cast<std::uint32_t>((from - begin) * unit);
  // A zone the chip does not have holds no byte, whatever its ends say.
  range.length = static_cast<std::uint32_t>(std::min<std::int64_t>((to - from + 1) * unit, std::max(z.Size, 0)));
  return range;
}

std::optional<CodeRange> CodeRangeOf(const tgZoneInfo& z, ZoneEnds ends, std::string_view beginText,
                                     std::string_view endText) {
  std::uint32_t begin = 0, end = 0;
  if (!ParseAddressText(beginText, begin) || !ParseAddressText(endText, end)) return std::nullopt;
  return FitCodeRange(z, ends, begin, end);
}

ZoneEnds ZoneEndsOf(const ChipOptionsGroup& options) {
  return options.NandWindowed ? ZoneEnds::NandWindow : ZoneEnds::Chip;
}

ErrorCode RangeRefusal(const CodeRange& range) {
  if (range.fit == RangeFit::BeforeBegin) return ec::RangeBeforeBegin;
  if (range.fit == RangeFit::PastEnd) return ec::RangePastEnd;
  return ec::Ok;
}

std::string RangeCutText(const CodeRange& range) {
  if (range.fit != RangeFit::Cut) return {};
  return Txt(range.ends == ZoneEnds::NandWindow ? T_RangeCutToWindow : T_RangeCut,
             {HexUpper(range.first, 8), HexUpper(range.last, 8)});
}

bool CodeRangeInZone(const tgZoneInfo& z, std::uint32_t start) {
  const std::int64_t end = std::int64_t{static_cast<std::uint32_t>(z.End)} * (z.WordMode ? 2 : 1);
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
