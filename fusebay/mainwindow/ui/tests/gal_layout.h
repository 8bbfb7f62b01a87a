#pragma once
// Where a GAL keeps each fuse of the window's fuse map, by a layout table of the tests' own (not
// the program's): what the tests compare a programmed chip with, and how they name a fuse.

#include <cstdint>
#include <vector>

namespace fb {
class CBasicInfo;
class CFuseMap;
}  // namespace fb

namespace fb::testing {

// For each byte of the chip's zone 0 (its rows one after the other, row r holding column r of the
// map's AND array) or zone 1 (the fuses behind the array, in the chip's order), the fuse of the
// map it holds, numbered as the fuse map numbers its fuses; -1 where the layout names none. Empty
// for another zone or a chip whose key has no layout here.
std::vector<std::int64_t> GalChipFuses(const CBasicInfo& chip, const CFuseMap& map, int zone);

// The chip's zone 0 or 1 as it holds the map's design (0 where the layout names no fuse); false
// for another zone or a chip without a layout.
bool GalChipZone(const CBasicInfo& chip, const CFuseMap& map, int zone, std::vector<std::uint8_t>& out);

}  // namespace fb::testing
