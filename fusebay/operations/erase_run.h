#pragma once
// The erase dialog's job: the chip erase may take many seconds and the link's erase call does not
// return until the programmer answers, so one CBasicComm::EraseChip runs on a worker thread of
// the job's own while the dialog polls it with a timer. The worker stores the erase's code and
// EraseOk before EraseDone (release), so a reader that sees EraseDone (acquire) sees both. While
// the worker runs the GUI thread makes no link call. The worker is always joined: by Finish, by
// the next Start and by the destructor, so closing the program waits for an erase under way.

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "fusebay/common/app_context.h"
#include "base/error_codes.h"
#include "fusebay/operations/chip_power.h"

namespace fb {

class CBasicComm;

class CEraseRun {
 public:
  CEraseRun(AppContext& app, CBasicComm& comm);
  ~CEraseRun();
  CEraseRun(const CEraseRun&) = delete;
  CEraseRun& operator=(const CEraseRun&) = delete;

  // Takes the start time, powers the chip on (a MOTOROLA/FREESCALE microcontroller with the
  // power-on range's data), lets the window take a stop and starts the worker. 0, or the
  // power-on's failure or 0x91002 for a stop: no worker then, the chip off after a stop (an
  // AT91SAM7 that answers "protected" is erased all the same).
  ErrorCode Start();
  // The worker's flags.
  bool EraseDone() const { return done_.load(std::memory_order_acquire); }
  bool EraseOk() const { return ok_.load(std::memory_order_relaxed); }
  ErrorCode Code() const { return code_.load(std::memory_order_relaxed); }
  // Started and not yet finished.
  bool Busy() const { return busy_; }
  // After EraseDone: joins the worker, powers the chip off (forced) and takes the end time.
  // The erase's code.
  ErrorCode Finish();
  // Waits for the worker (tests and shut-down).
  void Join();

  std::uint32_t StartTick = 0;
  std::uint32_t EndTick = 0;
  std::uint32_t ElapsedMs() const { return EndTick - StartTick; }

 private:
  std::uint32_t Now() const;

  AppContext& app_;
  CBasicComm& comm_;
  CChipPower power_;
  std::thread worker_;
  std::atomic<bool> done_{false};
  std::atomic<bool> ok_{false};
  std::atomic<std::int32_t> code_{0};
  bool busy_ = false;
};

// The busy bar's next position: one step on (past the maximum it starts again from the
// beginning), and the maximum itself when less than a step remains.
int BusyBarNext(int position, int maximum, int step);

// The wait animation's frames, 0 to 3; the frame counter is shared by every erase dialog of the
// program, so a new dialog goes on where the last one stopped.
inline constexpr int kWaitFrames = 4;
int NextWaitFrame(int frame);

}  // namespace fb
