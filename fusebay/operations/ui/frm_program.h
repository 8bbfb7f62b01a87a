#pragma once
// TfrmProgram, the program dialog of memory chips (every chip type but PLD/GAL): it runs the
// operation engine once per press of its Program button with the main window's operation list,
// counts the chips programmed, handles serial numbers around each chip and reports the outcome
// in its status line with sounds. Tag 80 works by button; Tag 65 is the automatic mode, which
// programs each chip as soon as the socket has held it for three polls.
//
// The dialog is modal and the engine pumps window messages during a run, so the exit button,
// Escape and the window's close button can arrive mid-run: a run is never started twice, the
// dialog never closes and the engine is never deleted before the run has ended (a close asked
// for meanwhile cancels the run and happens when it ends).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fusebay/common/app_context.h"
#include "base/error_codes.h"
#include "fusebay/operations/content_boxes.h"
#include "fusebay/operations/operation_list.h"
#include "fusebay/operations/program_module.h"
#include "fusebay/operations/ui/operation_dialog.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace fb {

class CBasicComm;
class CBasicInfo;
class CZoneBuffer;
class StatusLineModel;
class THintBar;
class TProBar;

// What the dialog works with besides its controls; the main window gives it. Everything must
// outlive the dialog.
struct ProgramDialogHost {
  AppContext* app = nullptr;  // state, host (status light, speaker), prompt, clock, pump
  CBasicInfo* chip = nullptr;
  CBasicComm* comm = nullptr;
  CZoneBuffer* buffer = nullptr;
  ISerialNumberHooks* serialNumbers = nullptr;  // null: none available
  Lpc900Frames lpc900;
  // The chip's configuration items in their order; null: none.
  std::function<std::vector<ConfigParameterItem>()> configItems;
  // The operation-list dialog, modal, restored from and saved to its remembered state; true when
  // it closed with OK. Null: there is none and the setup button does nothing.
  std::function<bool(QWidget* parent, const std::string& caption)> operationSetup;
  // The HCS301 serial-number settings, modal, taking a length of 1 to room words. Null: the
  // settings stay as they are.
  std::function<void(QWidget* parent, int room)> hcs301Settings;
};

// The serial-number box of the program dialog, One Touch or the batch wizard clicked while an
// HCS301 is selected (Hcs301BoxClicked), with the room the chip's form gives the serial number;
// a counter that cannot start unticks the box.
void Hcs301SerialBoxClicked(const ProgramDialogHost& host, QCheckBox& box, bool dialogShown, QWidget* parent);

class TfrmProgram : public TOperationDialog {
  Q_OBJECT

 public:
  static constexpr int kAutoTimerMs = 150;
  static constexpr int kPollsToDecide = 3;

  // Builds the form and runs FormCreate for the current chip.
  explicit TfrmProgram(const ProgramDialogHost& host, QWidget* parent = nullptr);
  ~TfrmProgram() override;

  // The mode, set by the main window as the Qt property "Tag" (80 button, 65 automatic).
  int Tag() const;
  bool AutoMode() const { return Tag() != kTagByButton; }

  // The automatic mode's chip polls (timer 1040); tests fire it on virtual time.
  DialogTimer& AutoRunTimer() { return autoRunTimer_; }

  // --- members -------------------------------------------------------------------------------
  // Created when the dialog is shown, deleted when it closes.
  CProgramModule* Engine() const { return engine_.get(); }
  // What the chip's algorithm offers.
  const OperationAvailability& Offered() const { return offered_; }
  // The automatic mode's polls are kept between dialogs; this starts them afresh.
  static void ResetChipPolls() { chipSeenCount_ = chipMissingCount_ = 0; }
  // Whether the automatic mode awaits a new chip (every new dialog awaits one).
  static bool WaitingForChip() { return waitingForChip_; }
  // The status line's lines, the operation list's first.
  const StatusLineModel& StatusLines() const;

  // --- handlers ------------------------------------------------------------------------------
  void FormCreate();
  void FormShow();
  void FormClose() override;
  void BtnProgramClick();
  void BtnAutoRunClick();
  void BtnCancelClick();
  void BtnSetupClick() { OpenOperationSetup({}); }
  void ckbCodeClick();
  void ckbINCClick();
  void AutoTimer();

  void ShowContentRange();
  void BuildParameterBoxes();
  QCheckBox* FindParameterBox(int n);
  void OpenOperationSetup(const std::string& caption);
  void ShowOperationList();
  // One chip: 0, or the code that ended it (already shown in the status line).
  ErrorCode RunProgram();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static constexpr int kTagByButton = 80;

  struct Widgets {
    QFrame* pnlProgram = nullptr;
    QGroupBox* GroupBox = nullptr;
    QCheckBox *ckbCode = nullptr, *ckbParameter1 = nullptr, *ckbParameter2 = nullptr,
              *ckbParameter3 = nullptr, *ckbParameter4 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr;
    QLineEdit *edBgnAdr = nullptr, *edEndAdr = nullptr;
    QCheckBox *ckbINC = nullptr, *ckbSound = nullptr;
    QLabel* ImageBeep = nullptr;
    TProBar* ProgressBar = nullptr;
    QPushButton* BtnSetup = nullptr;
    QFrame* pnlCNT = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* edCNT = nullptr;
    QWidget* PaintBox1 = nullptr;
    QPushButton *BtnProgram = nullptr, *BtnAutoRun = nullptr, *BtnCancel = nullptr;
    THintBar* HintBar1 = nullptr;
  };

  void BuildControls();
  void SetPanelsEnabled();
  ProgramSettings CollectSettings() const;
  // The count in edCNT (empty: 0); false after telling the user that it is not a number.
  bool ReadCount(std::int64_t& count);
  // The status line's answer to a run that ended with code (not 0).
  void ReportFailure(ErrorCode code);
  // The line of a poll: it replaces the last line, but never the operation list's line.
  void ShowPollLine(const std::string& text);
  ProgramDialogHost host_;
  Widgets ui_;
  DialogTimer autoRunTimer_;
  std::unique_ptr<CProgramModule> engine_;
  OperationAvailability offered_;
  bool shown_ = false;
  // The automatic mode's polls: consecutive polls with and without a chip, and whether a chip
  // is awaited.
  static int chipSeenCount_;
  static int chipMissingCount_;
  static bool waitingForChip_;
};

}  // namespace fb
