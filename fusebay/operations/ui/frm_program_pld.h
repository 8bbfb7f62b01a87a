#pragma once
// TfrmProgramPLD, the dialog that programs one PLD/GAL chip per press: erase, blank check and
// verify around programming as ticked, the security fuse, an ID check for the chips that have
// one, and the count of chips programmed while it is open. The press itself is CPldProgramRun
// over the dialog's PLD engine.
//
// The link lets the window process messages during a run: the choices are disabled, and the exit
// button, Escape or the close box close the dialog only once the run has ended.

#include <memory>

#include "fusebay/operations/program_pld_module.h"
#include "fusebay/operations/pld_program_run.h"
#include "fusebay/operations/ui/frm_pld_dialog.h"
#include "fusebay/operations/ui/operation_dialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace fb {

class THintBar;
class TProBar;

class TfrmProgramPLD : public TOperationDialog {
  Q_OBJECT

 public:
  explicit TfrmProgramPLD(const PldDialogHost& host, QWidget* parent = nullptr);
  ~TfrmProgramPLD() override;

  // --- handlers ------------------------------------------------------------------------------
  void FormShow();
  void ShowOperationLine();
  void ComposeOperationList();
  void BtnProgramClick();
  void BtnCloseClick();
  void ckbCodeClick();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void FormClose() override;

 private:
  // The controls, by their form names.
  struct Controls {
    QWidget *pnlProgram = nullptr, *Panel = nullptr, *pnlCNT = nullptr;
    QCheckBox *ckbEraseFir = nullptr, *ckbBeforeBlank = nullptr, *ckbVerifyAft = nullptr;
    QGroupBox* GroupBox = nullptr;
    QCheckBox *ckbCode = nullptr, *ckbParameter1 = nullptr, *ckbReadID = nullptr, *ckbSound = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *ImageBeep = nullptr;
    QLineEdit *edBgnAdr = nullptr, *edEndAdr = nullptr, *edCNT = nullptr;
    TProBar* ProgressBar = nullptr;
    THintBar* HintBar1 = nullptr;
    QPushButton *BtnProgram = nullptr, *BtnCancel = nullptr;
  };

  void BuildControls();
  QWidget* BuildChoices();
  QWidget* BuildCounter();
  void EnableChoices(bool on);
  PldProgramSteps Steps() const;

  PldDialogHost host_;
  Controls ui_;
  // The engine, from the showing to the closing.
  std::unique_ptr<CProgramPLDModule> engine_;
  std::unique_ptr<CPldProgramRun> run_;
  bool shown_ = false;
};

}  // namespace fb
