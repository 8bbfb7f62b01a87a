#pragma once
// What every operation dialog does alike, on top of the run guard (TGuardedDialog): the sound
// switch (a check box, often shown through a picture the user clicks), the error sound that
// follows a failure by a moment, a close during a run that cancels the link, and the controls
// the operation dialogs share.
//
// A dialog derives from it, names its sound controls with SetSoundSwitch, and runs through
// GuardedRun (or marks a run with a RunScope and calls RunEnded once the scope has closed); what
// its close must stop goes in FormClose, which never runs during a run.

#include <functional>

#include "base/error_codes.h"
#include "fusebay/controls/ui/run_guard.h"
#include "fusebay/operations/ui/dialog_timer.h"

class QCheckBox;
class QLabel;
class QLayout;
class QPushButton;
class QWidget;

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
  // the box is shown itself). The picture takes the focus by Tab, and Space toggles it.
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
  // Puts the sound box below the dialog's foot, outside every layout, where no one sees it, and
  // out of the Tab order; the picture shows and toggles it. It is never hidden: the reset of
  // hidden boxes and the remembered states treat a hidden box as one the chip does not offer,
  // and would clear the user's choice of sound.
  static constexpr int kOutOfViewTop = 16000;
  void KeepSoundBoxOutOfView(QCheckBox& box);
  // A push button that is never the default one, as wide as its caption needs (80 at least).
  QPushButton* NewButton(const char* name, const char* caption);
  // The run's progress bar ("ProgressBar").
  TProBar* NewProgressBar(QWidget* parent = nullptr);
  // The hint bar along the dialog's foot ("HintBar1"), showing this many lines.
  static constexpr int kHintBarRows = 4;
  THintBar* NewHintBar();

  // --- the form the run dialogs share ------------------------------------------------------------
  enum class FormLook {
    // The content with the sound picture in a column beside it, the sound box out of view, the
    // progress bar and the button row below, the hint bar along the foot.
    SoundPicture,
    // The content over the progress bar and the button row, the sound box at the row's start, the
    // hint bar under it, all inside the dialog's margins (the LPC900 dialogs).
    SoundBoxInRow,
  };
  struct FormButton {
    const char* name;
    const char* caption;
  };
  struct OperationFormPlan {
    FormLook look = FormLook::SoundPicture;
    FormButton run, exit;
    // SoundPicture: the content is made after the sound parts and before the bar and the buttons
    // (otherwise after the hint bar), which is the order the remembered states and Tab see.
    bool contentBeforeBar = true;
    // SoundBoxInRow: whether there is a progress bar, and whether it starts hidden; a still picture
    // ("ImageBeep") beside the sound box.
    bool progressBar = true;
    bool progressHidden = false;
    bool stillPicture = false;
  };
  // What the content maker gives: a widget or a layout (stretching beside the sound picture), and
  // a widget at the start of the button row.
  struct FormContent {
    QWidget* widget = nullptr;
    QLayout* layout = nullptr;
    QWidget* rowLead = nullptr;
  };
  // The parts the form made; those the look has not are null. With the sound box in the row the
  // picture is a still one, not a switch.
  struct OperationForm {
    QLabel* soundPicture = nullptr;
    QCheckBox* soundBox = nullptr;
    TProBar* progressBar = nullptr;
    QPushButton* run = nullptr;
    QPushButton* exit = nullptr;
    THintBar* hintBar = nullptr;
  };
  // Makes the parts, calls content in their creation order, lays the form out and names the sound
  // switch.
  OperationForm BuildOperationForm(const OperationFormPlan& plan, const std::function<FormContent()>& content);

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
