#pragma once
// What a Verify of the ticked content compares, decided before it touches the chip: the program
// run's Verify step and the verify dialog ask the same question, and a verify that compares
// nothing never ends as "passed".

#include <array>
#include <string>

#include "base/error_codes.h"
#include "fusebay/common/operation_codes.h"

#include "fusebay/operations/parameter_box.h"

namespace fb {

class CBasicComm;

enum class VerifyScope {
  Compares,        // something ticked is compared with the chip
  NothingTicked,   // the chip offers something to compare, but none of it is ticked
  NothingOffered,  // nothing the chip offers can be read back and compared
};

// code: zone 0's code range is ticked (and lies in the zone); boxes: the dialog's parameter boxes,
// ticked or not, with their Tags and Hints. Asks the link which zones its verify leaves alone.
VerifyScope ScopeOfVerify(CBasicComm& comm, bool code, const std::array<TContentBox, kParameterBoxCount>& boxes = {});

// Why a verify of the scope cannot pass: 0 when it compares something, 0x91027 when the chip
// offers something to compare but none of it is ticked, 0x91028 when nothing it offers can be read
// back.
ErrorCode RefusalOfVerify(VerifyScope scope);

// How a run's Verify step ends when its scope compares nothing, on every engine: after the run's
// Program step what was programmed is said to be not compared, and the run goes on (to the steps
// and the security fuse after it); otherwise the step fails with the reason.
struct UncomparedVerify {
  ErrorCode code;    // 0: the run goes on
  std::string line;  // the step's end line when it goes on
};
UncomparedVerify VerifyComparingNothing(VerifyScope scope, bool programRan);

// A list that reaches a Verify before any Program, with a scope that compares nothing, fails at
// that Verify whatever the steps before it did to the chip: the code the run is refused with
// before its first step; 0 when the list programs first, has no Verify, or the verify compares.
ErrorCode RefuseVerifyComparingNothing(const OperationCodes& list, VerifyScope scope);

}  // namespace fb
