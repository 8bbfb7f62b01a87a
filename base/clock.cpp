/*
 * Real time for IClock, read from the steady clock so that setting the system's date cannot
 * stretch or cut a wait.
 */
#include "base/clock.h"

#include <chrono>
#include <thread>

namespace fb {

std::uint64_t SystemClock::NowMs() {
  using namespace std::chrono;
  // Counted from an arbitrary epoch: only differences between readings mean anything.
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SystemClock::SleepMs(std::uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

SystemClock& SystemClock::Instance() {
  static SystemClock clock;
  return clock;
}

}  // namespace fb
