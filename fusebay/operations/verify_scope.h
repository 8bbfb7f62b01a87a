#pragma once
// What a Verify of the ticked content compares, decided before it touches the chip: the program
// run's Verify step and the verify dialog ask the same question, and a verify that compares
// nothing never ends as "passed".

#include <array>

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
VerifyScope ScopeOfVerify(CBasicComm& comm, bool code, const std::array<TContentBox, kParameterBoxCount>& boxes);

}  // namespace fb
