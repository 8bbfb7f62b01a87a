#pragma once
// An operation dialog's guard around a run: the device link lets the window process messages
// during a run, so a close asked for meanwhile (exit button, Escape, the window's close box) must
// wait for the run's end, and a second run must not start.

#include <utility>

namespace fb {

class RunGuard {
 public:
  // Marks a run for its own lifetime.
  class Scope {
   public:
    explicit Scope(RunGuard& guard) : guard_(guard) { guard_.running_ = true; }
    ~Scope() { guard_.running_ = false; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    RunGuard& guard_;
  };

  bool Running() const { return running_; }
  bool ClosePending() const { return closePending_; }
  // A close asked for: true when the dialog may close now; during a run it is remembered.
  bool MayClose() {
    if (!running_) return true;
    closePending_ = true;
    return false;
  }
  // At the end of a run: true when a close was asked for meanwhile (it is due now).
  bool CloseDue() { return std::exchange(closePending_, false); }

 private:
  bool running_ = false;
  bool closePending_ = false;
};

}  // namespace fb
