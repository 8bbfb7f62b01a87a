#pragma once
// TfrmErase, the erase dialog of memory chips: the erase runs on the job's worker thread while a
// 400 ms timer moves the wait animation and the busy bar and looks for the worker's result. An
// erase cannot be cancelled, and the dialog cannot be closed while one runs.

#include <functional>
#include <memory>
#include <utility>

#include "fusebay/common/app_context.h"
#include "fusebay/operations/erase_run.h"
#include "fusebay/operations/ui/operation_dialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace fb {

class CBasicComm;
class CBasicInfo;
class THintBar;

struct EraseDialogHost {
  AppContext* app = nullptr;  // state, host (status light, speaker), clock
  CBasicInfo* chip = nullptr;
  CBasicComm* comm = nullptr;
};

class TfrmErase : public TOperationDialog {
  Q_OBJECT

 public:
  static constexpr int kTimerMs = 400;

  explicit TfrmErase(const EraseDialogHost& host, QWidget* parent = nullptr);
  // Waits for an erase under way (the program's exit included).
  ~TfrmErase() override;

  // Watches the worker and moves the animation; tests fire it on virtual time.
  DialogTimer& Timer() { return timer_; }

  // The animation's frame, shared by every erase dialog of the program.
  static int WaitFrame() { return waitFrame_; }
  // The busy bar's steps (taken modulo 20); seeded with the time, tests give their own.
  void SetBusySteps(std::function<int()> random) { random_ = std::move(random); }

  CEraseRun& Job() { return *job_; }
  // The animation frame the wait picture shows.
  int ShownFrame() const;
  // From the start of an erase until its result is shown.
  bool Erasing() const;

  // --- handlers ------------------------------------------------------------------------------
  void FormCreate();
  void FormShow();
  void ShowOperation();
  void BtnEraseClick();
  void BtnCloseClick();
  void StartErase();
  void TimerTimer();
  void FormClose() override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool RunInProgress() const override { return Erasing(); }

 private:
  struct Widgets {
    QGroupBox* GroupBox1 = nullptr;
    QWidget* PaintBox = nullptr;
    QLabel* lblInfor = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* ImageBeep = nullptr;
    QCheckBox* ckbSound = nullptr;
    QPushButton *BtnErase = nullptr, *BtnClose = nullptr;
    THintBar* HintBar1 = nullptr;
  };

  void BuildControls();
  // Puts the result on show once the worker is done.
  void ShowResult();
  // An erase that never started: the label's verdict and the bar are this run's, not the last one's.
  void ShowNotErased();
  // The speaker picture as the sound box says.
  void ShowSoundPicture();

  static int waitFrame_;

  Widgets ui_;
  DialogTimer timer_;
  std::function<int()> random_;
  EraseDialogHost host_;
  std::unique_ptr<CEraseRun> job_;
};

}  // namespace fb
