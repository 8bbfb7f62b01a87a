#pragma once
// The checksum text of the fuse map that the chip-information pane shows.

#include <string>

#include "fusebay/buffer/fuse_map/fuse_map.h"
#include "fusebay/link/chip_rules.h"

namespace fb {

// Four hex pairs, each followed by a blank: the map's own checksum, or for the ATF16V8 parts the
// sum of each fuse weighted by its place in its byte (fuse i counts value << (i mod 8)), of which
// the first eight digits show.
std::string FuseChecksumText(const ChipRules& rules, const CFuseMap& map);

}  // namespace fb
