/*
 * Joins a repeating Qt timer to a callback. Start and Stop set active_, and Fire checks it, so
 * firing by hand after Stop calls nothing.
 */
#include "fusebay/operations/ui/dialog_timer.h"

namespace fb {
namespace {

bool manualTimers = false;

}  // namespace

DialogTimer::DialogTimer(std::function<void()> onTimeout) : onTimeout_(std::move(onTimeout)) {
  QObject::connect(&timer_, &QTimer::timeout, [this] { Fire(); });
}

void DialogTimer::Start(int intervalMs) {
  active_ = true;
  interval_ = intervalMs;
  // Read at each Start only: a timer already running keeps ticking when the mode changes.
  if (manualTimers)
    timer_.stop();
  else
    timer_.start(intervalMs);
}

void DialogTimer::Stop() {
  active_ = false;
  timer_.stop();
}

void DialogTimer::Fire() {
  if (active_ && onTimeout_) onTimeout_();
}

void DialogTimer::SetManual(bool manual) { manualTimers = manual; }

bool DialogTimer::Manual() { return manualTimers; }

}  // namespace fb
