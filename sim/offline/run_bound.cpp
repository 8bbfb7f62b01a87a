#include "sim/offline/run_bound.h"

#include <algorithm>

namespace fb::sim {

bool RunFitsItsZones(const offline::MenuEntry& entry, const std::vector<offline::ZoneEntry>& zones) {
  std::uint64_t largest = 0;
  for (const offline::ZoneEntry& z : zones)
    if (!(z.length & offline::kZoneNoData)) largest = std::max<std::uint64_t>(largest, z.length);
  std::uint64_t zoneBytes = 0;
  for (const offline::ZoneEntry& z : zones)
    zoneBytes += z.length & offline::kZoneNoData ? std::min<std::uint64_t>(z.length & ~offline::kZoneNoData, largest)
                                                 : z.length;
  std::uint64_t room = kRunPasses * zoneBytes;
  for (const offline::OperationSection& section : entry.sections) room += section.steps.size();
  std::uint64_t moved = 0;
  for (const offline::OperationSection& section : entry.sections)
    for (const offline::OperationStep& step : section.steps) {
      // A step moves less than 2^48 and the room is far below 2^63: the sum cannot wrap.
      moved += std::uint64_t{step.repeatCount} * offline::StepRepeatBytes(step);
      if (moved > room) return false;
    }
  return true;
}

}  // namespace fb::sim
