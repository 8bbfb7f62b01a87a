#pragma once
// Which test a chip's Test command runs. The side bar's Test button, the chip menu's test entry
// and the SRAM test itself ask this one question.

#include <cstdint>

namespace fb {

class CBasicInfo;

enum class ChipTestKind : std::uint8_t {
  None,   // a chip that is programmed, not tested
  Sram,   // an SRAM with its memory zone: the bus and space tests
  Logic,  // a TTL/CMOS chip: its vectors of the logic-chip library
};

ChipTestKind ChipTestOf(const CBasicInfo& chip);

}  // namespace fb
