#pragma once
// The erase worker: a whole-chip erase runs on a thread of its own while the user-interface
// thread keeps the window alive. The worker reports through two flags of the main window:
// EraseOk first, then EraseDone (release), so a caller that sees EraseDone (acquire) reads a
// settled EraseOk.

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "base/clock.h"
#include "base/error_codes.h"
#include "fusebay/common/main_state.h"
#include "fusebay/link/basic_info.h"

namespace fb {

// How often a waiting caller looks at the done flag.
inline constexpr std::uint32_t kEraseLookMs = 500;

enum class EraseKind { Chip, Lpc900All, Lpc900AllButIsp };

// LPC900 chips: the whole chip when it has no zone 1 or the caller asks for it, else every
// sector but the boot code; every other chip: the link's chip erase.
EraseKind ChooseErase(const tgDevice& chip, bool wholeChip);

// What the worker can run; an operation that is not bound fails as an erase failure.
struct EraseOperations {
  std::function<ErrorCode()> EraseChip;
  std::function<ErrorCode()> Lpc900EraseAll;
  std::function<ErrorCode()> Lpc900EraseAllButIsp;

  std::function<ErrorCode()> For(EraseKind kind) const;
};

class CEraseWorker {
 public:
  explicit CEraseWorker(EraseThreadStateGroup& flags) : flags_(flags) {}
  ~CEraseWorker() { Join(); }
  CEraseWorker(const CEraseWorker&) = delete;
  CEraseWorker& operator=(const CEraseWorker&) = delete;

  // Ends the previous worker, then runs erase on a new thread. The caller clears the flags
  // first. A failure, an exception included, only shows as EraseOk false.
  void Start(std::function<ErrorCode()> erase);
  // A started worker has not finished its erase yet.
  bool Busy() const { return busy_.load(std::memory_order_acquire); }
  // Waits for the thread to end (at once after EraseDone).
  void Join();

 private:
  EraseThreadStateGroup& flags_;
  std::thread thread_;
  std::atomic<bool> busy_{false};
};

// The caller's side of one erase: sets EraseWholeChip, clears the flags, starts the worker, then
// until EraseDone lets the window run (pump) and sleeps kEraseLookMs; joins and returns EraseOk.
// EraseCode then holds the erase's result.
bool RunEraseOnWorker(CEraseWorker& worker, EraseThreadStateGroup& flags, bool wholeChip,
                      std::function<ErrorCode()> erase, IClock& clock,
                      const std::function<void()>& pump);

}  // namespace fb
