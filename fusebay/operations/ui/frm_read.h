#pragma once
// TfrmRead, the one dialog that reads a memory chip into the data buffer (Tag 82), blank-checks
// it (Tag 66) or verifies it against the buffer (Tag 86): the code range of zone 0 and the
// parameter boxes of zones 1 and 2 and of the configuration items. The run itself is CReadRun;
// the dialog gives it its controls' states, shows its outcome with the sounds, and shows the
// report of a blank check or verify that ran to the end in TfrmResult (hidden meanwhile).
//
// The link lets the window process messages during a run: the run button and the option panel
// are disabled, the exit button asks the link to cancel, and any close asked for meanwhile
// happens when the run has ended.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fusebay/common/app_context.h"
#include "fusebay/common/zone_data.h"
#include "fusebay/operations/parameter_box.h"
#include "fusebay/operations/read_run.h"
#include "fusebay/operations/ui/operation_dialog.h"
#include "fusebay/projects/form_option.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace fb {

class CBasicComm;
class CBasicInfo;
class THintBar;
class TProBar;

// What the dialog works with besides its controls; the main window gives it. Everything must
// outlive the dialog.
struct ReadDialogHost {
  AppContext* app = nullptr;  // state, host (status light, speaker), prompt, clock, pump
  CBasicInfo* chip = nullptr;
  CBasicComm* comm = nullptr;
  IZoneData* buffer = nullptr;
  // The chip's configuration items in their order; null: none.
  std::function<std::vector<ConfigParameterItem>()> configItems;
  // The remembered dialog states: a report keeps the dialog's own through its mode's record
  // while the dialog is hidden. Null: the controls are kept as they are.
  FormOptionSet* formOptions = nullptr;
};

class TfrmRead : public TOperationDialog {
  Q_OBJECT

 public:
  // Builds the form and runs FormCreate for the current chip.
  explicit TfrmRead(const ReadDialogHost& host, QWidget* parent = nullptr);
  ~TfrmRead() override;

  // The mode, set by the main window as the Qt property "Tag" (82 read, 66 blank, 86 verify).
  int Tag() const;
  ReadMode Mode() const;
  // The remembered-state record of the mode.
  FormOptionIndex RecordOfMode() const;

  // The run, with what it keeps between presses (ranges, verdicts, difference lists).
  CReadRun& Run() { return *run_; }

  // --- handlers ------------------------------------------------------------------------------
  void FormCreate();
  void FormShow();
  void ShowOperation();
  void BtnReadClick();
  void Button2Click();
  void ckbVerifyChipIDClick() { ShowOperation(); }
  void ckbCodeClick();

  void ShowChipRange();
  void SetupParameterBoxes();
  void SendZoneRanges();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The controls, by their form names.
  struct Controls {
    QLabel* ImageBeep = nullptr;
    QCheckBox* ckbSound = nullptr;
    TProBar* ProgressBar = nullptr;
    QPushButton *BtnRead = nullptr, *Button2 = nullptr;
    THintBar* HintBar1 = nullptr;
    QWidget* pnlRead = nullptr;
    QCheckBox *ckbVerifyChipID = nullptr, *ckbOverResult = nullptr;
    QGroupBox* grbRange = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr;
    QCheckBox* ckbCode = nullptr;
    QLineEdit *edBgnAdr = nullptr, *edEndAdr = nullptr;
    QCheckBox *ckbParameter1 = nullptr, *ckbParameter2 = nullptr, *ckbParameter3 = nullptr,
              *ckbParameter4 = nullptr;
  };

  void BuildControls();
  QWidget* BuildOptionPanel();
  QCheckBox* FindParameterBox(int n);
  ReadSettings CollectSettings() const;
  // Shows a report while the dialog is hidden; the dialog comes back with its controls as they
  // were.
  void ShowReport(ReadMode mode, const std::vector<std::string>& lines);

  ReadDialogHost host_;
  Controls ui_;
  std::unique_ptr<CReadRun> run_;
};

}  // namespace fb
