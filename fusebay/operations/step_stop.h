#pragma once
// The test every run makes before each of its steps: has the user asked it to stop?

#include "base/error_codes.h"
#include "fusebay/common/sinks.h"

namespace fb {

class CBasicComm;

// 0 to go on; 0x91002 when the user asked the run to stop (the request stands until the run
// ends). A status line gets a line of its own for the stop, which the dialog's report fills: the
// last step's own line still says that step was done.
ErrorCode StopBeforeStep(const CBasicComm& comm, IStatusLine* hintBar);

}  // namespace fb
