#pragma once
// The code range of a run: the part of zone 0 between the dialog's two address edits.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fusebay/link/basic_info.h"

namespace fb {

// How a typed range lies against zone 0.
enum class RangeFit {
  Inside,    // within the zone (an address below Begin counts as Begin)
  CutAtEnd,  // ends past the zone's End: cut there, and the run says so
  PastEnd,   // starts past the zone's End: nothing of the chip is in it, the run is refused
};

struct CodeRange {
  std::uint32_t start = 0;   // byte offset from the beginning of zone 0
  std::uint32_t length = 0;  // bytes; 0 for a range past the end
  RangeFit fit = RangeFit::Inside;
  std::uint32_t typedLast = 0;  // the larger of the two addresses as typed
  std::uint32_t zoneLast = 0;   // zone 0's End, in the same units
  bool operator==(const CodeRange&) const = default;
};

// An address edit: hexadecimal digits (a leading "0x" allowed); empty is 0. False for any other
// text.
bool ParseAddressText(std::string_view text, std::uint32_t& value);

// The one rule for a range of zone 0 between two typed addresses (in the zone's units, either
// order; unsigned, so one from 0x80000000 up is past the end, not below Begin): taken from Begin
// (below Begin: Begin); a range that starts past End is no range (PastEnd, length 0), one that
// ends past End is cut there (CutAtEnd); the length limited to the zone's size; both doubled for
// a word zone. Past End no byte outside the typed range is in it; below Begin the range starts at
// Begin, as the address edits always took it.
CodeRange FitCodeRange(const tgZoneInfo& zone0, std::uint32_t first, std::uint32_t last);

// FitCodeRange of the two address edits. None when an edit holds no hexadecimal number.
std::optional<CodeRange> CodeRangeOf(const tgZoneInfo& zone0, std::string_view beginText,
                                     std::string_view endText);

// The line a run shows for a range cut at the zone's end: the typed end and the zone's.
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
