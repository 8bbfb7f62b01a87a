#pragma once
// What the read/blank/verify dialog sets up when it is shown: its mode, the parameter boxes the
// chip offers in that mode, and the zone settings the device link works with.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fusebay/operations/parameter_box.h"

namespace fb {

class CBasicComm;
class CBasicInfo;

// The dialog's mode is its Tag.
enum class ReadMode : int { Read = 82, Blank = 66, Verify = 86 };
std::optional<ReadMode> ReadModeOf(int tag);


struct ReadParameterBox {
  std::string caption;
  std::uint32_t tag = 0;
  std::string hint;   // a configuration item's attribute code
  bool shown = true;  // a blank check shows no configuration item
};

struct ReadParameterBoxes {
  // For ckbParameter1, ckbParameter2 ... in order; the boxes after them stay hidden.
  std::vector<ReadParameterBox> boxes;
  // An item offered in this mode found no box left.
  bool tooMany = false;
};

// Zones 1 and 2 first (unless present only for writing), then the configuration items offered
// in this mode (access 1, 2 not for verify, 3 not for read) whose place a Tag can name.
ReadParameterBoxes PlanReadParameterBoxes(const CBasicInfo& chip, const std::vector<ConfigParameterItem>& items,
                                          ReadMode mode);

// Hands the four zones' settings to the link: zones 1 to 3 as the chip record has them, zone 0
// for the code range start .. start + length.
void SendZoneRanges(CBasicComm& comm, const CBasicInfo& chip, std::uint32_t start, std::uint32_t length);

}  // namespace fb
