#pragma once
// What every operation dialog does alike, on top of the run guard (TGuardedDialog): the sound
// switch (a check box, often shown through a picture the user clicks), the error sound that
// follows a failure by a moment, a close during a run that cancels the link, and the controls
// the operation dialogs share.
//
// A dialog derives from it, names its sound controls with SetSoundSwitch, and runs through
// GuardedRun (or marks a run with a RunScope and calls RunEnded once the scope has closed); what
// its close must stop goes in FormClose, which never runs during a run.

#include "fusebay/common/error_codes.h"
#include "fusebay/controls/ui/run_guard.h"
#include "fusebay/operations/ui/dialog_timer.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace fb {

class CBasicComm;
class THintBar;
class TProBar;

class TOperationDialog : public TGuardedDialog {
  Q_OBJECT

 public:
  static constexpr int kErrorSoundDelayMs = 400;

  // comm sounds the error and is cancelled by a close during a run; null: neither.
  TOperationDialog(CBasicComm* comm, CloseRules rules, QWidget* parent);
  ~TOperationDialog() override;

  // The delayed error sound.
  DialogTimer EroTimer;

  // --- handlers ------------------------------------------------------------------------------
  // One error sound when the sound is on; the timer stops.
  void EroTimerTimer();
  // The sound picture toggles the sound box and shows its new state.
  void ImageBeepClick();

 protected:
  // The box that holds whether sounds are on, and the picture that shows and toggles it (null:
  // the box is shown itself).
  void SetSoundSwitch(QCheckBox* box, QLabel* picture = nullptr);
  bool SoundOn() const;
  void ShowBeepImage();
  // The error sound in a moment, unless the user cancelled.
  void SoundErrorLater(ErrorCode code);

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

  // What a close during a run does to it (the close rules permitting): the link is cancelled.
  void CancelRun() override;
  // A close stops the error sound before the dialog's own FormClose.
  void BeforeFormClose() override { EroTimer.Stop(); }

 private:
  CBasicComm* comm_;
  QCheckBox* soundBox_ = nullptr;
  QLabel* soundPicture_ = nullptr;
};

}  // namespace fb
