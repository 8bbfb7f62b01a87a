#pragma once
// TfrmProgramGuide, the batch wizard: four settings pages (what to program, which operations,
// counts and limits) and a fifth page whose Start button runs the production loop
// (guide_run.h) on every chip put into the socket, with its log, counters, progress and
// socket picture.
//
// The loop's handlers run on this dialog's thread, posted by the worker; a chip's handler pumps
// the window, so Stop and Exit can arrive mid-chip. Exit then cancels the chip and closes once
// its handler has returned; the worker is stopped and joined before the loop is torn down.

#include <functional>
#include <memory>
#include <string>

#include "fusebay/operations/guide_run.h"
#include "fusebay/operations/operation_list.h"
#include "fusebay/operations/ui/operation_dialog.h"
#include "fusebay/operations/ui/operation_list_editor.h"
#include "fusebay/operations/ui/frm_program.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace fb {

class CGuideWorker;
class TLineMemo;
class TPinsConnected;
class TProBar;

// Where an engine of another chip kind sends its progress and log lines.
struct GuideEngineSinks {
  IProgress& progress;
  IOperationLog& log;
};
// Makes the engine of a chip kind the memory engine does not serve (PLD/GAL chips).
using GuideEngineFactory = std::function<std::unique_ptr<IGuideEngine>(const GuideEngineSinks&)>;

class TfrmProgramGuide : public TOperationDialog, private IGuideView {
  Q_OBJECT

 public:
  // otherEngine: the engine of PLD/GAL chips; without one the batch of such a chip cannot start.
  explicit TfrmProgramGuide(const ProgramDialogHost& host, GuideEngineFactory otherEngine = {},
                            QWidget* parent = nullptr);
  ~TfrmProgramGuide() override;

  // --- the loop (made when the wizard is shown) ------------------------------------------------
  CGuideRun* Machine() const { return machine_.get(); }
  CGuideWorker* Worker() const { return worker_.get(); }
  int Page() const;

  // --- handlers ------------------------------------------------------------------------------
  void FormCreate();
  void FormShow();
  void FormClose() override;
  void LayoutOperationPages();
  void BtnNextClick();
  void BtnPrevClick();
  void BtnCloseClick();
  void StartBatch();
  void StopBatch();
  void ckbCodeClick();
  void ckbINCClick();
  void ckbManualClick();
  void ckbAutoClick();
  void BtnAddClick();
  void BtnDeleteClick();
  void BtnClearClick();
  // The list the pages make (the manual list when ckbManual is ticked).
  OperationCodes ComposeList() const;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A chip is being programmed (its handler pumps the window).
  bool RunInProgress() const override;
  // The worker ends now, the chip is cancelled; the wizard closes once the chip's handler has
  // returned.
  void CancelRun() override;

 private:
  static constexpr int kPageCount = 5;
  static constexpr int kLastPage = kPageCount - 1;
  // The controls, by their form names; the operation boxes and lists of pages 1 and 2 are the
  // editor's.
  struct Controls {
    QLabel *lblTop = nullptr, *lblBottom = nullptr, *imgLeft = nullptr;
    TPinsConnected* PinsConnected = nullptr;
    QCheckBox* ckbSound = nullptr;
    QPushButton *BtnPrev = nullptr, *BtnNext = nullptr, *BtnClose = nullptr;
    QStackedWidget* PageControl = nullptr;
    QWidget *shtProgramContent = nullptr, *shtAutoOperation = nullptr, *shtManualOperation = nullptr,
            *shtSetting = nullptr, *shtBgnProgram = nullptr;
    // page 0
    QGroupBox* GroupBox2 = nullptr;
    QCheckBox *ckbCode = nullptr, *ckbParameter1 = nullptr, *ckbParameter2 = nullptr, *ckbParameter3 = nullptr,
              *ckbParameter4 = nullptr, *ckbINC = nullptr;
    QLineEdit *edBgnAdr = nullptr, *edEndAdr = nullptr;
    // pages 1 and 2
    QCheckBox *ckbManual = nullptr, *ckbAuto = nullptr;
    // page 3
    QLineEdit *edWillProgrammed = nullptr, *edMaxFailedTimes = nullptr, *edProgrammed = nullptr,
              *edPushOutLimited = nullptr, *edPushInOKLimited = nullptr;
    QComboBox* cmbBrisk = nullptr;
    // page 4
    QFrame* pnlBatch = nullptr;
    TLineMemo* LineMemo = nullptr;
    QLabel *lblProgrammed = nullptr, *lblFailed = nullptr, *lblProgress = nullptr, *ImageBeep = nullptr;
    TProBar* ProgressBar = nullptr;
  };

  // IGuideView
  IOperationLog& Log() override;
  IProgress& Progress() override;
  void SetProgrammedText(const std::string& text) override;
  void SetFailedText(const std::string& text) override;
  void SetProgressText(const std::string& text) override;
  void BatchEnded() override;
  void ShowPins(const std::array<int, 48>& states) override;
  void StartAlarm(int ms) override;
  void StopAlarm() override;
  bool SoundOn() const override;

  void BuildControls();
  QWidget* BuildContentPage();
  QWidget* BuildAutoPage();
  QWidget* BuildManualPage();
  QWidget* BuildSettingPage();
  QWidget* BuildBatchPage();
  void ShowContentRange();
  void BuildParameterBoxes();
  void GoTo(int page);
  // The settings of page 3 for the loop; false (the user told) when a count is out of range.
  bool ReadSettings();
  // A count or limit edit as its labels name it ("预期编程芯片数", "在 … 秒种内，取出该芯片").
  QString FieldName(const QLineEdit& edit) const;
  bool Pld() const;
  // Runs a handler the worker posted, then a close asked for while it ran.
  void RunPosted(const std::function<void()>& call);

  ProgramDialogHost host_;
  GuideEngineFactory otherEngine_;
  OperationAvailability offered_;
  Controls ui_;
  OperationListEditor editor_;
  QString titles_[4], hints_[4];
  std::unique_ptr<CProgramModule> module_;
  std::unique_ptr<IGuideEngine> engine_;
  std::unique_ptr<CGuideRun> machine_;
  std::unique_ptr<CGuideWorker> worker_;
};

}  // namespace fb
