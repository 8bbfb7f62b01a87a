#pragma once
// TfrmReadPLD, the one dialog that reads a PLD/GAL chip into the fuse-map editor (Tag 82),
// blank-checks it (Tag 66) or verifies it against the editor (Tag 86); map-driven chips go
// through their fuse map and the data buffer. The run itself is CPldReadRun.
//
// The link lets the window process messages during a run: the choices and the run button are
// disabled, the exit button asks the running pass to stop at its next row, and a close asked for
// meanwhile happens when the run has ended. The run button stays off until then, so a second
// press cannot start a nested run.

#include <memory>

#include "fusebay/operations/pld_read_run.h"
#include "fusebay/operations/ui/frm_pld_dialog.h"
#include "fusebay/operations/ui/operation_dialog.h"
#include "fusebay/projects/form_option.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;

namespace fb {

class THintBar;
class TProBar;

class TfrmReadPLD : public TOperationDialog {
  Q_OBJECT

 public:
  // Builds the form and runs FormCreate for the current chip.
  explicit TfrmReadPLD(const PldDialogHost& host, QWidget* parent = nullptr);
  ~TfrmReadPLD() override;

  // The mode, set by the main window as the Qt property "Tag" (82 read, 66 blank, 86 verify).
  int Tag() const;
  PldReadMode Mode() const;
  FormOptionIndex RecordOfMode() const;

  CPldReadRun& Run() { return *run_; }

  // --- handlers ------------------------------------------------------------------------------
  void FormCreate();
  void FormShow();
  void ShowOperationLine();
  void BtnReadClick();
  void BtnCloseClick();
  void ckbCodeClick();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The controls, by their form names.
  struct Controls {
    QGroupBox* GroupBox = nullptr;
    QCheckBox *ckbCode = nullptr, *ckbParameter1 = nullptr, *chkOverClose = nullptr, *ckbReadID = nullptr,
              *ckbSound = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *ImageBeep = nullptr;
    QLineEdit *edBgnAdr = nullptr, *edEndAdr = nullptr;
    QWidget* Panel = nullptr;
    TProBar* ProgressBar = nullptr;
    THintBar* HintBar1 = nullptr;
    QPushButton *BtnRead = nullptr, *BtnCancel = nullptr;
  };

  void BuildControls();
  QLayout* BuildChoices();

  PldDialogHost host_;
  Controls ui_;
  std::unique_ptr<CPldReadRun> run_;
};

}  // namespace fb
