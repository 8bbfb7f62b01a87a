#pragma once
// TfrmOneTouch, the one-touch production run: one press of Run runs the ticked operations on the
// whole chip in the socket (every zone, every offered configuration item, the full code range),
// logs the run, counts the chips done and gives each its serial number.
//
// The engine pumps window messages during a run, so Exit, the sound picture and the timer stay
// live: Exit during a run cancels it and makes Run usable again at once, but a press of Run
// before the run has returned starts nothing; the dialog never closes and the engine is never
// deleted before the run has ended.

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "fusebay/operations/one_touch_run.h"
#include "fusebay/operations/ui/operation_dialog.h"
#include "fusebay/operations/program_pld_module.h"
#include "fusebay/operations/ui/dialog_timer.h"
#include "fusebay/operations/ui/frm_program.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace fb {

class TLineMemo;
class TProBar;

class TfrmOneTouch : public TOperationDialog {
  Q_OBJECT

 public:
  // The one-touch dialog needs what the program dialog needs (its setup hook excepted).
  explicit TfrmOneTouch(const ProgramDialogHost& host, QWidget* parent = nullptr);
  ~TfrmOneTouch() override;

  // --- members -------------------------------------------------------------------------------
  // The memory-chip engine: made when the dialog is shown, deleted when it closes.
  CProgramModule* Engine() const { return engine_.get(); }
  // PLD/GAL chips: the engine the maker gives (no maker: the dialog runs nothing for them).
  using PldEngineMaker = std::function<std::unique_ptr<CProgramPLDModule>(IProgress& progress, IOperationLog& log)>;
  void SetPldEngineMaker(PldEngineMaker make) { makePldEngine_ = std::move(make); }
  CProgramPLDModule* PldEngine() const { return pldEngine_.get(); }
  // The number of the chip of the current run.
  int ChipNumber() const { return run_ ? run_->ChipNumber : 0; }
  const std::string& BeginText() const { return beginText_; }
  const std::string& EndText() const { return endText_; }

  // --- handlers ------------------------------------------------------------------------------
  void FormCreate();
  void FormShow();
  void FormClose() override;
  void PrepareContentBoxes();
  void LayoutOperations();
  void BtnRunClick();
  void BtnCloseClick();
  void ckbSelectAllClick();
  void ckbINCClick();
  void UntickHiddenBoxes();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Widgets {
    QGroupBox* gbOperate = nullptr;
    QCheckBox *ckbUnProtect = nullptr, *ckbErase = nullptr, *ckbID = nullptr, *ckbBlank = nullptr,
              *ckbProgram = nullptr, *ckbVerify = nullptr, *ckbProtect = nullptr, *ckbINC = nullptr,
              *ckbSecret = nullptr, *ckbSelectAll = nullptr;
    TLineMemo* LineMemo = nullptr;
    TProBar* ProgressBar = nullptr;
    QLabel* ImageBeep = nullptr;
    QCheckBox* ckbSound = nullptr;
    QFrame* pnlCNT = nullptr;
    QLabel* lblCounter = nullptr;
    QLineEdit* edCNT = nullptr;
    QWidget* PaintBox1 = nullptr;
    QPushButton *BtnRun = nullptr, *BtnClose = nullptr;
    // Made by the dialog, out of view: the content boxes.
    QCheckBox *ckbCode = nullptr, *ckbParameter1 = nullptr, *ckbParameter2 = nullptr,
              *ckbParameter3 = nullptr, *ckbParameter4 = nullptr;
  };

  void BuildControls();
  QCheckBox* OperationBox(OneTouchBox box) const;
  OneTouchRequest CollectRequest() const;
  // One press of Run, its run marked.
  void RunChip();

  ProgramDialogHost host_;
  Widgets ui_;
  std::unique_ptr<CProgramModule> engine_;
  PldEngineMaker makePldEngine_;
  std::unique_ptr<CProgramPLDModule> pldEngine_;
  std::unique_ptr<COneTouchRun> run_;
  std::string beginText_, endText_;
};

}  // namespace fb
