#pragma once
// What one run of a stored project may cost the programmer, which is held for the whole run. The
// image reader bounds each step by its zone; a run is bounded by what its zones move: a run the
// main program makes passes over each zone at most once per section, in at most 64 sections.

#include <cstdint>
#include <vector>

#include "libs/offline_image/image_format.h"

namespace fb::sim {

// The passes over its zones a run may make.
inline constexpr std::uint64_t kRunPasses = 64;

// Whether the entry's steps, every repetition counted as the image reader counts it, move no
// more than kRunPasses times the image's zones, and one more for each step. A zone entry that
// carries no data counts as no larger than the largest one that does: no zone of a real
// project's chip is known beside it.
bool RunFitsItsZones(const offline::MenuEntry& entry, const std::vector<offline::ZoneEntry>& zones);

}  // namespace fb::sim
