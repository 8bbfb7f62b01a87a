#pragma once
// Listener pacers for tests; neither waits on real time.
//
// SteppedPacer: the listener polls only when the test lets it, one poll per Step, and Step
// returns once that poll is over. So whether the listener or the link's closing read sees a
// status is the test's choice.
// FreeRunningPacer: the listener polls as fast as it can, truly beside the loops, for the tests
// whose outcome must not depend on who sees a status first (and for ThreadSanitizer).

#include <condition_variable>
#include <mutex>
#include <thread>

#include "fusebay/link/usb_status_listener.h"

namespace fb::testing {

class SteppedPacer final : public IListenerPacer {
 public:
  bool WaitBeforePoll(std::stop_token stop) override {
    std::unique_lock lock(mutex_);
    ++arrivals_;
    waiting_ = true;
    changed_.notify_all();
    bool go = changed_.wait(lock, stop, [&] { return permits_ > 0; });
    waiting_ = false;
    if (!go) return false;
    --permits_;
    ++polls_;
    return true;
  }
  void ListenerStarting() override {
    std::lock_guard lock(mutex_);
    ++running_;
    permits_ = 0;
  }
  void ListenerEnded() override {
    std::lock_guard lock(mutex_);
    --running_;
    ++ends_;
    changed_.notify_all();
  }

  // One poll of the running listener, done when this returns. Nothing when none runs.
  void Step() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_ || running_ == 0; });
    if (running_ == 0) return;
    const long arrivals = arrivals_, ends = ends_;
    ++permits_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return arrivals_ > arrivals || ends_ > ends; });
  }
  int Polls() const {
    std::lock_guard lock(mutex_);
    return polls_;
  }
  // Listeners that have left their loop.
  long Ends() const {
    std::lock_guard lock(mutex_);
    return ends_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  int running_ = 0;
  bool waiting_ = false;
  int permits_ = 0;
  long arrivals_ = 0, ends_ = 0;
  int polls_ = 0;
};

class FreeRunningPacer final : public IListenerPacer {
 public:
  bool WaitBeforePoll(std::stop_token stop) override {
    std::this_thread::yield();
    return !stop.stop_requested();
  }
};

}  // namespace fb::testing
