/*
 * Zeroes the header tables of a chip record and derives its rules from the key texts, then its
 * capabilities from those rules, in that order.
 */
#include "fusebay/link/basic_info.h"

namespace fb {

void tgDevice::UpdateRules() {
  Rules = RulesFor({Family, ChipType, Maker, SpecialKey, SpecialKey2, ChipName, ConfigFile});
  Capabilities = CapabilitiesFor(Rules);
}

CBasicInfo::CBasicInfo() { Clear(); }

CBasicInfo::CBasicInfo(AppContext& ctx) : ctx_(&ctx) { Clear(); }

void CBasicInfo::Clear() {
  Timeout.fill(0);
  PowerPinCounts.fill(0);
  Tag99Count = 0;
  PinRecordCount = 0;
  ExemptSocketPinCount = 0;
  for (auto& record : PinRecords) record.fill(0);
  Tag113Values.fill(0);
}

}  // namespace fb
