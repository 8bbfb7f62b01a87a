/*
 * Turns a pending cancel on the link into ec::UserCancel, first adding an empty status line if
 * there is a bar.
 */
#include "fusebay/operations/step_stop.h"

#include "fusebay/link/basic_comm.h"
#include "fusebay/link/feedback.h"

namespace fb {

ErrorCode StopBeforeStep(const CBasicComm& comm, IStatusLine* hintBar) {
  if (ErrorCode r = comm.CancelResult(); !r) return r;
  if (hintBar) HintBarAddMessage(*hintBar, kCategoryStatus, "");
  return ec::UserCancel;
}

}  // namespace fb
