#pragma once
// TfrmProgramSetup, the operation-list dialog of the program dialog: the list is put together
// either from six boxes for the steps around Program, or by hand, operation name after name. Set
// writes the main window's operation list and closes with OK; Cancel and Esc write nothing.

#include <QDialog>

#include "fusebay/common/main_state.h"
#include "fusebay/operations/operation_list.h"
#include "fusebay/operations/ui/operation_list_editor.h"
#include "fusebay/projects/form_option.h"

class QCheckBox;
class QFrame;
class QPushButton;
class QStackedLayout;

namespace fb {

class CBasicInfo;

class TfrmProgramSetup : public QDialog {
  Q_OBJECT

 public:
  // Lays out the offered boxes and names for the chip and lists state's operation list.
  TfrmProgramSetup(MainState& state, const CBasicInfo& chip, QWidget* parent = nullptr);

  // What the chip offers, as the program dialog worked it out.
  const OperationAvailability& Offered() const { return offered_; }

  // --- handlers ------------------------------------------------------------------------------
  void FormShow();
  // Both also run when the remembered state of ckbManual is restored.
  void ckbManualClick();
  void BtnAddClick();
  void BtnDeleteClick();
  void BtnClearClick();
  void BtnSetClick();
  // The list from the boxes (ticked counts, shown or not) / from the target list's names.
  OperationCodes ComposeAutoList() const;
  OperationCodes ComposeManualList() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The controls, by their form names; the operation boxes and lists are the editor's.
  struct Controls {
    QFrame *pnlAuto = nullptr, *pnlManul = nullptr;
    QCheckBox* ckbManual = nullptr;
    QPushButton *BtnSet = nullptr, *BtnCancel = nullptr;
  };

  void BuildControls();
  void FillLists();

  MainState& state_;
  const CBasicInfo& chip_;
  OperationAvailability offered_;
  Controls ui_;
  OperationListEditor editor_;
  QStackedLayout* panels_ = nullptr;
};

// The program dialog's setup hook: the dialog for the chip (caption replaced when one is given),
// restored from record, shown modally and, after Set, saved back to record. True after Set.
bool RunProgramSetup(QWidget* parent, const std::string& caption, MainState& state, const CBasicInfo& chip,
                     tgFormOption& record);

}  // namespace fb
