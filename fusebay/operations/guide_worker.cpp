#include "fusebay/operations/guide_worker.h"

#include <algorithm>
#include <chrono>

#include "fusebay/operations/guide_run.h"

namespace fb {

CGuideWorker::CGuideWorker(CGuideRun& machine, IClock& clock, Post post)
    : machine_(machine), clock_(clock), post_(std::move(post)) {}

CGuideWorker::~CGuideWorker() { Stop(); }

void CGuideWorker::Start() {
  if (thread_.joinable()) return;
  alive_ = std::make_shared<std::atomic<bool>>(true);
  thread_ = std::jthread([this](std::stop_token stop) { Loop(std::move(stop)); });
}

void CGuideWorker::Stop() {
  alive_->store(false);
  if (!thread_.joinable()) return;
  thread_.request_stop();
  thread_.join();
}

bool CGuideWorker::WaitOnClock(const std::stop_token& stop, std::uint32_t ms) {
  // Slices, so a stop is seen within one of them on the real clock.
  do {
    if (stop.stop_requested()) return false;
    const std::uint32_t slice = std::min(ms, CGuideRun::kSliceMs);
    clock_.SleepMs(slice);
    ms -= slice;
  } while (ms > 0);
  return !stop.stop_requested();
}

void CGuideWorker::Loop(std::stop_token stop) {
  const std::shared_ptr<std::atomic<bool>> alive = alive_;
  while (!stop.stop_requested()) {
    if (machine_.State() == kGuideIdle) {
      // Between batches: look again every slice of real time, without advancing the clock.
      std::unique_lock lock(mutex_);
      answer_.wait_for(lock, stop, std::chrono::milliseconds(CGuideRun::kSliceMs),
                       [this] { return machine_.State() != kGuideIdle; });
      continue;
    }
    if (!WaitOnClock(stop, machine_.TurnWaitMs())) return;
    const std::int8_t state = machine_.State();
    if (state == kGuideIdle) continue;
    {
      std::lock_guard lock(mutex_);
      answered_ = false;
    }
    post_([this, alive, state] {
      if (!alive->load()) return;
      machine_.Dispatch(state);
      // The wizard may have stopped the worker while the handler pumped the window.
      if (!alive->load()) return;
      turns_.fetch_add(1);
      {
        std::lock_guard lock(mutex_);
        answered_ = true;
      }
      answer_.notify_all();
    });
    std::unique_lock lock(mutex_);
    if (!answer_.wait(lock, stop, [this] { return answered_; })) return;
  }
}

}  // namespace fb
