#pragma once
// The bytes a power-on carries when its caller gives none, on every path that powers a chip on:
// the window's power-on, in frames and in commands, and the offline project's power-on step. One
// rule, so that a chip programmed by the project gets the power-on the window gives it.

#include <cstdint>
#include <optional>
#include <vector>

#include "fusebay/common/link_options.h"
#include "fusebay/common/zone_data.h"
#include "fusebay/link/basic_info.h"

namespace fb {

// The bytes a chip family powers on with, whatever the caller gives: an XC8xx's boot mode (02)
// and the two bytes of zone 3 it keeps its password in; an R5F's seven ID-code bytes from
// 0xFFDF..0xFFFB. Empty for every other chip; nullopt when the buffer does not hold them.
std::optional<std::vector<std::uint8_t>> FamilyPowerOnData(const CBasicInfo& chip, IZoneData* zones);

// The buffer's power-on range (a zone's POWERON_PARAMETER option: a word zone's words with their
// bytes swapped), else, for a power-on sent as a frame, a MOTOROLA or FREESCALE microcontroller's
// range of zone 2 (of the highest present of zones 2, 1, 0 for 0xFFF6..0xFFFD). Empty when neither
// applies; nullopt when the buffer does not hold the range.
std::optional<std::vector<std::uint8_t>> RangePowerOnData(const CBasicInfo& chip, const PowerOnParameterGroup& range,
                                                          IZoneData* zones, bool frame);

// A power-on without the caller's data: the family's bytes, else the range's.
std::optional<std::vector<std::uint8_t>> PowerOnDataOf(const CBasicInfo& chip, const PowerOnParameterGroup& range,
                                                       IZoneData* zones, bool frame);

}  // namespace fb
