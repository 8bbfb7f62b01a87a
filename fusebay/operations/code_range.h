#pragma once
// The code range of a run: the part of zone 0 between the dialog's two address edits.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error_codes.h"
#include "fusebay/common/link_options.h"
#include "fusebay/link/basic_info.h"

namespace fb {

// Whose ends zone 0 has: the chip's own, or those of the NAND window chosen with Chip > Program
// Range. The lines about a range name the one that applies.
enum class ZoneEnds { Chip, NandWindow };

// How a typed range lies against zone 0.
enum class RangeFit {
  Inside,       // every address typed lies in the zone
  Cut,          // some lie before Begin or past End: the range is cut there, and the run says so
  BeforeBegin,  // all lie before Begin: no byte of the zone, the run is refused
  PastEnd,      // all lie past End: likewise
};

struct CodeRange {
  std::uint32_t start = 0;   // byte offset from the beginning of zone 0
  std::uint32_t length = 0;  // bytes; 0 for a range with no byte of the zone
  RangeFit fit = RangeFit::Inside;
  std::uint32_t first = 0;   // the addresses run, in the zone's units (after a cut)
  std::uint32_t last = 0;
  ZoneEnds ends = ZoneEnds::Chip;
  bool operator==(const CodeRange&) const = default;
};

// An address edit: hexadecimal digits (a leading "0x" allowed); empty is 0. False for any other
// text.
bool ParseAddressText(std::string_view text, std::uint32_t& value);

// The one rule for a range of zone 0 between two typed addresses (in the zone's units, either
// order; unsigned, so one from 0x80000000 up is past the end, not below Begin): a range with no
// address of the zone is no range (BeforeBegin or PastEnd, length 0); one that reaches before
// Begin or past End is cut there (Cut); start and length are doubled for a word zone. No byte
// outside the typed range is ever in it.
CodeRange FitCodeRange(const tgZoneInfo& zone0, ZoneEnds ends, std::uint32_t first, std::uint32_t last);

// FitCodeRange of the two address edits. None when an edit holds no hexadecimal number.
std::optional<CodeRange> CodeRangeOf(const tgZoneInfo& zone0, ZoneEnds ends, std::string_view beginText,
                                     std::string_view endText);

// The ends of zone 0 for the selected chip: a large NAND flash's window, or the chip's own.
ZoneEnds ZoneEndsOf(const ChipOptionsGroup& options);

// Why a run over the range is refused before the chip is asked anything: RangeBeforeBegin or
// RangePastEnd for a range with no byte of the zone, else Ok.
ErrorCode RangeRefusal(const CodeRange& range);

// The line a run shows for a cut range: where it now lies, within the chip's or the window's
// addresses. Empty for a range that was not cut.
std::string RangeCutText(const CodeRange& range);

// The range starts inside zone 0 (its End counted in bytes).
bool CodeRangeInZone(const tgZoneInfo& zone0, std::uint32_t start);

// What a run says when programming the code range writes more than it (WrittenSpan): the block
// size and the first and last device address written.
std::string WholeBlocksText(const CBasicInfo& chip, ZoneSpan written);

// The dialogs offer zone 0's code range for the chip: not for an HCS301, whose zone 0 is no memory
// of the chip.
bool CodeZoneOffered(const CBasicInfo& chip);

}  // namespace fb
