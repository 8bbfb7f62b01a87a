/*
 * Runs one erase on a thread of its own while the calling thread keeps pumping its window.
 * ChooseErase picks the kind, EraseOperations turns it into a callable, and RunEraseOnWorker
 * resets the shared flags, starts the worker and polls until EraseDone.
 */
#include "fusebay/mainwindow/erase_worker.h"

#include <utility>

namespace fb {

EraseKind ChooseErase(const tgDevice& chip, bool wholeChip) {
  if (chip.Rules.family != ChipFamily::Lpc900) return EraseKind::Chip;
  return !chip.Zone[1].Present || wholeChip ? EraseKind::Lpc900All : EraseKind::Lpc900AllButIsp;
}

std::function<ErrorCode()> EraseOperations::For(EraseKind kind) const {
  switch (kind) {
    case EraseKind::Lpc900All: return Lpc900EraseAll;
    case EraseKind::Lpc900AllButIsp: return Lpc900EraseAllButIsp;
    case EraseKind::Chip: break;
  }
  return EraseChip;
}

void CEraseWorker::Start(std::function<ErrorCode()> erase) {
  Join();
  // Set before the thread exists, so Busy() is already true when Start returns.
  busy_.store(true, std::memory_order_release);
  thread_ = std::thread([this, erase = std::move(erase)] {
    // The result starts as a failure, so an empty function reports ec::Erase.
    ErrorCode result = ec::Erase;
    try {
      if (erase) result = erase();
    } catch (...) {
      result = ec::Erase;
    }
    // EraseCode is stored before the release of EraseDone too, so a caller that has seen EraseDone
    // reads a settled code.
    flags_.EraseCode.store(result, std::memory_order_relaxed);
    flags_.EraseOk.store(result == ec::Ok, std::memory_order_relaxed);
    flags_.EraseDone.store(true, std::memory_order_release);
    busy_.store(false, std::memory_order_release);
  });
}

void CEraseWorker::Join() {
  if (thread_.joinable()) thread_.join();
}

bool RunEraseOnWorker(CEraseWorker& worker, EraseThreadStateGroup& flags, bool wholeChip,
                      std::function<ErrorCode()> erase, IClock& clock,
                      const std::function<void()>& pump) {
  flags.EraseWholeChip = wholeChip;
  flags.EraseDone.store(false, std::memory_order_relaxed);
  flags.EraseOk.store(false, std::memory_order_relaxed);
  flags.EraseCode.store(ec::Erase, std::memory_order_relaxed);
  worker.Start(std::move(erase));
  while (!flags.EraseDone.load(std::memory_order_acquire)) {
    if (pump) pump();
    // An erase that ends during pump() is noticed here, which saves a sleep of kEraseLookMs.
    if (flags.EraseDone.load(std::memory_order_acquire)) break;
    clock.SleepMs(kEraseLookMs);
  }
  worker.Join();
  return flags.EraseOk.load(std::memory_order_relaxed);
}

}  // namespace fb
