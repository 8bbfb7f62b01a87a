/*
 * Prepares a read, blank check or verify: it turns a dialog tag into a mode, plans the parameter
 * boxes for a chip and mode, and passes the zone ranges to the device link. The functions share no
 * state, and the plan only describes boxes without touching the dialog.
 */
#include "fusebay/operations/read_setup.h"

#include <algorithm>

#include "base/messages.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/zone_bytes.h"

namespace fb {

std::optional<ReadMode> ReadModeOf(int tag) {
  switch (tag) {
    case static_cast<int>(ReadMode::Read): return ReadMode::Read;
    case static_cast<int>(ReadMode::Blank): return ReadMode::Blank;
    case static_cast<int>(ReadMode::Verify): return ReadMode::Verify;
    default: return std::nullopt;
  }
}

ReadParameterBoxes PlanReadParameterBoxes(const CBasicInfo& chip, const std::vector<ConfigParameterItem>& items,
                                          ReadMode mode) {
  ReadParameterBoxes plan;
  for (int k : {1, 2}) {
    const tgZoneInfo& zone = chip.Zone[static_cast<std::size_t>(k)];
    if (zone.Present && ZoneReadsBack(zone))
      plan.boxes.push_back({ZoneName(zone.Name), k == 1 ? kTagZone1 : kTagZone2, {}, true});
  }
  // A negative size counts as 0, since the cast would otherwise turn it into a huge unsigned
  // limit.
  const auto zone3Size = static_cast<std::uint32_t>(std::max(chip.Zone[3].Size, 0));
  for (const ConfigParameterItem& item : items) {
    const int access = GetParameterAccess(item.code);
    const bool offered = access != 0 && !(access == 2 && mode == ReadMode::Verify) &&
                         !(access == 3 && mode == ReadMode::Read);
    if (!offered) continue;
    // A Tag that cannot name the item would name some other zone or bytes.
    const std::optional<std::uint32_t> tag = ConfigItemTag(item, zone3Size);
    if (!tag) continue;
    // Tested only once an item has qualified, so exactly filling the boxes does not set tooMany.
    if (plan.boxes.size() == kParameterBoxCount) {
      plan.tooMany = true;
      break;
    }
    // In a blank check the item still takes up a box, though a hidden one.
    plan.boxes.push_back({item.text, *tag, item.code, mode != ReadMode::Blank});
  }
  return plan;
}

void SendZoneRanges(CBasicComm& comm, const CBasicInfo& chip, std::uint32_t start, std::uint32_t length) {
  comm.SetZoneRange0(MakeZoneRange(chip, 0, static_cast<int>(start), static_cast<int>(length)));
  comm.SetZoneRange1(MakeZoneRange(chip, 1));
  comm.SetZoneRange2(MakeZoneRange(chip, 2));
  comm.SetZoneRange3(MakeZoneRange(chip, 3));
}

}  // namespace fb
