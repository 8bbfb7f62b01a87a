#pragma once
// An engine's running flag held for the life of one run, and dropped however the run ends. The
// link pumps the window during a run, so a second press can reach the engine while the flag is
// up: the engine tests the flag before it takes one of these.

namespace fb {

class RunningScope {
 public:
  explicit RunningScope(bool& running) : running_(running) { running_ = true; }
  ~RunningScope() { running_ = false; }
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;

 private:
  bool& running_;
};

}  // namespace fb
