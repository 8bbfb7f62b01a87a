#pragma once
// The guard around a run of the device inside a window. The device link lets the window process
// messages during a run, so a close asked for meanwhile (exit button, Escape, the window's close
// box) must not close the window under the run: it waits for the run's end, or is refused, as the
// window's close rules say.
//
// TRunGuard is the state (the run under way, the close due at its end); TGuardedDialog is a
// dialog wired to one: derive from it, run through GuardedRun (or mark a run with a RunScope and
// call RunEnded once the scope has closed), and put what a close must stop in FormClose, which
// never runs during a run. A dialog never keeps a running flag of its own.
//
// The user's input reaches a run at its pumps, where it acts (Exit stops the run). What reaches
// none (a wait that keeps input queued, the transfers after the last pump) is dropped when the run
// ends: a key meant for the run must not press the button the run's end gives back.

#include <QDialog>
#include <functional>

class QEvent;

namespace fb {

// Keys, mouse buttons, the wheel, touch, shortcuts and context menus: what the user does.
bool IsUserInput(const QEvent& event);
// Lets the window handle what waits in its queue, the user's input in it dropped.
void DropQueuedUserInput();

class TRunGuard {
 public:
  // How a close asked for during a run is met.
  struct CloseRules {
    // It waits for the run's end; otherwise it is refused and forgotten.
    bool waitForRun = true;
    // It also asks the run to cancel.
    bool cancelsRun = true;
    // Escape asks for it like the close box; otherwise Escape does nothing during a run.
    bool escapeDuringRun = true;
  };

  // cancel: asks the run under way to stop (null: nothing to ask); close: closes the window
  // when a deferred close falls due.
  TRunGuard(CloseRules rules, std::function<void()> cancel, std::function<void()> close);

  // What the end of a run does with the user's input still queued: drops it, or, for a look that
  // is no run the user started (a poll between chips), lets it act once the look is over.
  enum class QueuedInput { Dropped, Kept };

  // Marks a run for its own lifetime. Runs do not nest: a second scope inside a run keeps it.
  class RunScope {
   public:
    explicit RunScope(TRunGuard& guard, QueuedInput queued = QueuedInput::Dropped)
        : guard_(guard), outer_(guard.running_), queued_(queued) {
      guard_.running_ = true;
    }
    ~RunScope();
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

   private:
    TRunGuard& guard_;
    bool outer_;
    QueuedInput queued_;
  };

  // A RunScope lives.
  bool Marked() const { return running_; }
  // A run is under way: marked, or, for a window whose run is an engine's own state, as it says.
  bool Running() const { return runningQuery_ ? runningQuery_() : running_; }
  void SetRunningQuery(std::function<bool()> query) { runningQuery_ = std::move(query); }
  bool ClosePending() const { return closePending_; }

  // A close asked for: true when the window may close now; otherwise it is deferred (and the run
  // asked to cancel) or refused, as the rules say.
  bool MayClose();
  // Escape closes now or asks for a close; false: it does nothing.
  bool EscapeAsksClose() const { return rules_.escapeDuringRun || !Running(); }
  // At the end of a run, its scope closed: a close asked for meanwhile happens now.
  void RunEnded();
  // body marked as a run, then RunEnded once no run is left.
  void GuardedRun(const std::function<void()>& body);
  // Asks the run under way to stop.
  void Cancel() const {
    if (cancel_) cancel_();
  }

 private:
  CloseRules rules_;
  std::function<void()> cancel_;
  std::function<void()> close_;
  std::function<bool()> runningQuery_;
  bool running_ = false;
  bool closePending_ = false;
};

class TGuardedDialog : public QDialog {
  Q_OBJECT

 public:
  using CloseRules = TRunGuard::CloseRules;
  using QueuedInput = TRunGuard::QueuedInput;

  TGuardedDialog(CloseRules rules, QWidget* parent);

  // A run is under way; a close was asked for during it and is due at its end.
  bool Running() const { return RunInProgress(); }
  bool ClosePending() const { return guard_.ClosePending(); }

 public slots:
  void done(int result) override;

 protected:
  class RunScope : public TRunGuard::RunScope {
   public:
    explicit RunScope(TGuardedDialog& dialog, QueuedInput queued = QueuedInput::Dropped)
        : TRunGuard::RunScope(dialog.guard_, queued) {}
  };

  // At the end of a run, its scope closed: a close asked for meanwhile happens now.
  void RunEnded() { guard_.RunEnded(); }
  // A run of its own: body marked as a run, then RunEnded.
  void GuardedRun(const std::function<void()>& body) { guard_.GuardedRun(body); }

  // What a close stops (engines, workers, timers); never called during a run.
  virtual void FormClose() {}
  // What every dialog of a kind stops before its own FormClose (a base's timers).
  virtual void BeforeFormClose() {}
  // A run is under way: by default, while a RunScope lives.
  virtual bool RunInProgress() const { return guard_.Marked(); }
  // What a close during a run does to it (the close rules permitting).
  virtual void CancelRun() {}

  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TRunGuard guard_;
  bool closing_ = false;
};

}  // namespace fb
