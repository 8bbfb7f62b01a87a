#pragma once
// Whether a process this program started detached (so not its child) has ended: watched through a
// process descriptor, which no later process can reuse, or by its id on a system without them.

#include <cstdint>

namespace fb {

class ProcessEndWatch {
 public:
  ProcessEndWatch() = default;
  explicit ProcessEndWatch(std::int64_t process);
  ~ProcessEndWatch();
  ProcessEndWatch(ProcessEndWatch&& other) noexcept;
  ProcessEndWatch& operator=(ProcessEndWatch&& other) noexcept;
  ProcessEndWatch(const ProcessEndWatch&) = delete;
  ProcessEndWatch& operator=(const ProcessEndWatch&) = delete;

  // A process is watched.
  bool Watching() const { return fd_ >= 0 || id_ > 0 || gone_; }
  // One look, never waiting; false when none is watched.
  bool Ended() const;

 private:
  void Forget();

  int fd_ = -1;            // becomes readable when the process ends
  std::int64_t id_ = 0;    // looked up by id where no descriptor can be had
  bool gone_ = false;      // it had ended before the watch began
};

}  // namespace fb
