#pragma once
// The code range of a run: the part of zone 0 between the dialog's two address edits.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fusebay/link/basic_info.h"

namespace fb {

struct CodeRange {
  std::uint32_t start = 0;   // byte offset from the beginning of zone 0
  std::uint32_t length = 0;  // bytes
};

// An address edit: hexadecimal digits (a leading "0x" allowed); empty is 0. False for any other
// text.
bool ParseAddressText(std::string_view text, std::uint32_t& value);

// The two addresses in either order, each limited to zone 0's End (addresses are unsigned: one
// from 0x80000000 up is beyond End, not below Begin) and taken from Begin (below Begin: 0); the
// length limited to the zone's size; both doubled for a word zone. None when an edit holds no
// hexadecimal number.
std::optional<CodeRange> CodeRangeOf(const tgZoneInfo& zone0, std::string_view beginText,
                                     std::string_view endText);

// The range starts inside zone 0 (its End counted in bytes).
bool CodeRangeInZone(const tgZoneInfo& zone0, std::uint32_t start);

// What a run says when programming the code range writes more than it (WrittenSpan): the block
// size and the first and last device address written.
std::string WholeBlocksText(const CBasicInfo& chip, ZoneSpan written);

// The dialogs offer zone 0's code range for the chip: not for an HCS301, whose zone 0 is no memory
// of the chip.
bool CodeZoneOffered(const CBasicInfo& chip);

}  // namespace fb
