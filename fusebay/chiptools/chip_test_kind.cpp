#include "fusebay/chiptools/chip_test_kind.h"

#include "fusebay/link/basic_info.h"

namespace fb {

ChipTestKind ChipTestOf(const CBasicInfo& chip) {
  switch (chip.Rules.kind) {
    case ChipKind::Sram: {
      // The space test runs over zone 0: without it there is no memory to test.
      const tgZoneInfo& memory = chip.Zone[0];
      return memory.Present && memory.Size > 0 ? ChipTestKind::Sram : ChipTestKind::None;
    }
    case ChipKind::Logic: return ChipTestKind::Logic;
    default: return ChipTestKind::None;
  }
}

}  // namespace fb
