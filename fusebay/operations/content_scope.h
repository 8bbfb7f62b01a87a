#pragma once
// What a read or a blank check of the ticked content covers, decided before it touches the chip:
// the read/blank dialog and the program run's steps ask the same question, and a run that would
// read or check nothing is refused with its reason instead of ending in "done". A verify's scope
// is verify_scope.h; a list with no step at all is operation_list.h's.

#include <array>

#include "base/error_codes.h"
#include "fusebay/common/operation_codes.h"
#include "fusebay/operations/parameter_box.h"

namespace fb {

class CBasicComm;

using ContentBoxes = std::array<TContentBox, kParameterBoxCount>;

// Why a read of the ticked content cannot read anything: 0x9102E when neither the code range
// (code: ticked and within zone 0) nor any box is ticked; 0 otherwise.
ErrorCode RefusalOfRead(bool code, const ContentBoxes& boxes);

// Why a blank check of the ticked content cannot check anything: 0 when it checks the code range
// or a ticked zone 1 or 2 (configuration items are never blank-checked); 0x9102C when the chip
// offers such a zone but none is ticked; 0x9102D when it offers none (an HCS301: its words cannot
// be read back).
ErrorCode RefusalOfBlankCheck(CBasicComm& comm, bool code, const ContentBoxes& boxes);

// A list whose Read or Blank step would read or check nothing is refused before its first step,
// whatever the steps before it would do to the chip: the refusal of the first such step, 0 when
// there is none.
ErrorCode RefuseStepsOfNothing(const OperationCodes& list, ErrorCode readRefusal, ErrorCode blankRefusal);

}  // namespace fb
