// The frame of a run: the pin check, the algorithm and the power steps around the operation list,
// and the automatic mode's look into the socket. The dialogs ask for these; the engine alone
// sends them.

#include <string>

#include "fusebay/link/basic_comm.h"
#include "fusebay/operations/program_module.h"

namespace fb {

ErrorCode CProgramModule::BeginRun() {
  IdText.clear();
  links_.comm.StartRun();
  if (ErrorCode r = links_.comm.CheckPinContact()) return r;
  if (ErrorCode r = links_.comm.EnsureAlgorithm()) return r;
  if (ErrorCode r = links_.comm.PowerOnIfNeeded()) {
    // It may have powered the chip before it failed; that failure is the one returned.
    static_cast<void>(EndRun());
    return r;
  }
  return ec::Ok;
}

ErrorCode CProgramModule::PowerOnForRun() {
  if (!OneTimePower()) return ec::Ok;
  const ErrorCode r = PowerOn(true);
  // The power-on's failure is the one returned.
  if (r) static_cast<void>(EndRun());
  return r;
}

ErrorCode CProgramModule::EndRun() {
  ErrorCode off = PowerOffFailure(links_.comm.PowerOffIfNeeded());
  if (OneTimePower())
    if (ErrorCode r = PowerOff(true); !off) off = r;
  return off;
}

ErrorCode CProgramModule::PollSocket() {
  ErrorCode r = PowerOn();
  std::string id;
  if (r == ec::Ok && Chip().Rules.family == ChipFamily::Lpc900)
    r = links_.lpc900.ReadId ? links_.lpc900.ReadId(id) : ErrorCode(ec::BadRequest);
  else if (r == ec::Ok)
    r = links_.comm.ReadId(&id);
  const ErrorCode off = PowerOff();
  return r ? r : off;
}

}  // namespace fb
