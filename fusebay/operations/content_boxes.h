#pragma once
// The content boxes of the operation dialogs: ckbCode for zone 0's code range and the four
// parameter boxes, given to zone 1, zone 2 and the chip's configuration items in that order.

#include <array>
#include <string>
#include <vector>

#include "fusebay/operations/parameter_box.h"  // ConfigParameterItem, TContentBox
#include "fusebay/operations/program_module.h"

namespace fb {

class CBasicInfo;

struct ContentBoxLayout {
  TContentBox code;  // caption: zone 0's name
  // Caption, Tag and Hint of each parameter box (the Checked states are the dialog's).
  std::array<TContentBox, kParameterBoxCount> parameters;
  // The boxes that were given a zone or an offered item; the others stay hidden.
  std::array<bool, kParameterBoxCount> shown{};
  // The boxes a configuration item went through (offered or not).
  std::array<bool, kParameterBoxCount> item{};
  // The chip has more offered items than boxes: the rest have none.
  bool overflow = false;
  // Zone 0's range, 8 upper-case hexadecimal digits each.
  std::string beginText, endText;
};

// withZone1: zone 1 gets a box when present (the program dialog leaves it out for NAND flash).
// An item that is not offered takes no box: it stops on the box the next item then takes.
ContentBoxLayout LayoutContentBoxes(const CBasicInfo& chip, bool withZone1,
                                    const std::vector<ConfigParameterItem>& items);

}  // namespace fb
