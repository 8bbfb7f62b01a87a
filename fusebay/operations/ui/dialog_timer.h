#pragma once
// A dialog's timer (the delayed error sound, the chip polls of the automatic mode). In the program
// it is a QTimer; tests switch every dialog timer to manual and fire it themselves, so that a
// dialog that polls runs on the test's virtual time instead of real time.

#include <QTimer>
#include <functional>

namespace fb {

class DialogTimer {
 public:
  explicit DialogTimer(std::function<void()> onTimeout);
  DialogTimer(const DialogTimer&) = delete;
  DialogTimer& operator=(const DialogTimer&) = delete;

  void Start(int intervalMs);
  void Stop();
  bool Active() const { return active_; }
  int Interval() const { return interval_; }
  // One timeout, as the timer would give it (tests drive manual timers this way).
  void Fire();

  // With manual on, timers started afterwards never fire by themselves.
  static void SetManual(bool manual);
  static bool Manual();

 private:
  std::function<void()> onTimeout_;
  QTimer timer_;
  bool active_ = false;
  int interval_ = 0;
};

}  // namespace fb
