#include "fusebay/operations/content_scope.h"

#include "fusebay/link/basic_comm.h"
#include "fusebay/operations/code_range.h"

namespace fb {

ErrorCode RefusalOfRead(bool code, const ContentBoxes& boxes) {
  if (code) return ec::Ok;
  for (int k = 0; k < kParameterBoxCount; ++k) {
    const ParameterBoxItem item = DecodeParameterBox(boxes[static_cast<std::size_t>(k)], k);
    if (item.ticked && item.kind != ParameterBoxItem::None) return ec::Ok;
  }
  return ec::NothingToRead;
}

ErrorCode RefusalOfBlankCheck(CBasicComm& comm, bool code, const ContentBoxes& boxes) {
  // A zone the chip does not give back is checked by nobody, ticked or not.
  const bool codeChecked = CodeZoneOffered(comm.Chip()) && !comm.ZoneVerifySkipped(0);
  if (code && codeChecked) return ec::Ok;
  bool offered = codeChecked;
  // Only the first two boxes are blank-checked, and only when they hold zone 1 or 2.
  for (int k = 0; k < 2; ++k) {
    const ParameterBoxItem item = DecodeParameterBox(boxes[static_cast<std::size_t>(k)], k);
    if (item.kind != ParameterBoxItem::Zone1 && item.kind != ParameterBoxItem::Zone2) continue;
    if (comm.ZoneVerifySkipped(item.zone)) continue;
    if (item.ticked) return ec::Ok;
    offered = true;
  }
  return offered ? ec::NothingToBlank : ec::NotBlankChecked;
}

ErrorCode RefuseStepsOfNothing(const OperationCodes& list, ErrorCode readRefusal, ErrorCode blankRefusal) {
  for (std::uint32_t code : list) {
    if (code == kOperationListEnd) break;
    if (code == opRead && readRefusal) return readRefusal;
    if (code == opBlank && blankRefusal) return blankRefusal;
  }
  return ec::Ok;
}

}  // namespace fb
