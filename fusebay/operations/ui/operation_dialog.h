#pragma once
// What every operation dialog does alike: the sound switch (a check box, often shown through a
// picture the user clicks), the error sound that follows a failure by a moment, and the guard
// around a run. The device link lets the window process messages during a run, so a close asked
// for meanwhile (exit button, Escape, the window's close box) must not close the dialog under the
// run: it waits for the run's end, or is refused, as the dialog's close rules say.
//
// A dialog derives from it, names its sound controls with SetSoundSwitch, and runs through
// GuardedRun (or marks a run with a RunScope and calls RunEnded once the scope has closed); what
// its close must stop goes in FormClose, which never runs during a run.

#include <QDialog>
#include <functional>

#include "fusebay/common/error_codes.h"
#include "fusebay/operations/ui/dialog_timer.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace fb {

class CBasicComm;
class THintBar;
class TProBar;

class TOperationDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kErrorSoundDelayMs = 400;

  // How a close asked for during a run is met.
  struct CloseRules {
    // It waits for the run's end; otherwise it is refused and forgotten.
    bool waitForRun = true;
    // It also asks the link to cancel the run.
    bool cancelsRun = true;
    // Escape asks for it like the close box; otherwise Escape does nothing during a run.
    bool escapeDuringRun = true;
  };

  // Marks a run for its own lifetime.
  class RunScope {
   public:
    explicit RunScope(TOperationDialog& dialog) : dialog_(dialog) { dialog_.running_ = true; }
    ~RunScope() { dialog_.running_ = false; }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

   private:
    TOperationDialog& dialog_;
  };

  // comm sounds the error and is cancelled by a close during a run; null: neither.
  TOperationDialog(CBasicComm* comm, CloseRules rules, QWidget* parent);
  ~TOperationDialog() override;

  // The delayed error sound.
  DialogTimer EroTimer;

  // A run is under way; a close was asked for during it and is due at its end.
  bool Running() const { return RunInProgress(); }
  bool ClosePending() const { return closePending_; }

  // --- handlers ------------------------------------------------------------------------------
  // One error sound when the sound is on; the timer stops.
  void EroTimerTimer();
  // The sound picture toggles the sound box and shows its new state.
  void ImageBeepClick();

 public slots:
  void done(int result) override;

 protected:
  // The box that holds whether sounds are on, and the picture that shows and toggles it (null:
  // the box is shown itself).
  void SetSoundSwitch(QCheckBox* box, QLabel* picture = nullptr);
  bool SoundOn() const;
  void ShowBeepImage();
  // The error sound in a moment, unless the user cancelled.
  void SoundErrorLater(ErrorCode code);
  // At the end of a run, its scope closed: a close asked for meanwhile happens now.
  void RunEnded();
  // A run of its own: body marked as a run, then RunEnded.
  void GuardedRun(const std::function<void()>& body);

  // The controls the operation dialogs share, named as the remembered states know them; parent
  // null: the dialog. The sound picture, a square the user clicks ("ImageBeep").
  QLabel* NewSoundPicture(QWidget* parent = nullptr);
  // The sound box ("ckbSound"), usually kept out of sight and shown through the picture.
  QCheckBox* NewSoundBox();
  // A push button that is never the default one, wide enough for a longer caption.
  QPushButton* NewButton(const char* name, const char* caption);
  // The run's progress bar ("ProgressBar").
  TProBar* NewProgressBar(QWidget* parent = nullptr);
  // The hint bar along the dialog's foot ("HintBar1"), showing this many lines.
  static constexpr int kHintBarRows = 4;
  THintBar* NewHintBar();

  // What a close stops besides the error sound (engines, workers, timers).
  virtual void FormClose() {}
  // A run is under way: by default, while a RunScope lives.
  virtual bool RunInProgress() const { return running_; }
  // What a close during a run does to it (the close rules permitting): the link is cancelled.
  virtual void CancelRun();

  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // A close asked for: true when the dialog may close now.
  bool MayClose();

  CBasicComm* comm_;
  CloseRules rules_;
  QCheckBox* soundBox_ = nullptr;
  QLabel* soundPicture_ = nullptr;
  bool running_ = false;
  bool closePending_ = false;
  bool closing_ = false;
};

}  // namespace fb
