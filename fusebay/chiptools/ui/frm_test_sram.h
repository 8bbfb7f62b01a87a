#pragma once
// TfrmTestSRAM: the SRAM test dialog: range, quick or deep test, the three result fields, the
// status line and the sounds. The run itself is CSramTest.

#include <memory>

#include "fusebay/chiptools/sram_test.h"
#include "fusebay/chiptools/ui/chip_test_host.h"
#include "fusebay/operations/ui/operation_dialog.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace fb {

class THintBar;
class TProBar;

class TfrmTestSRAM : public TOperationDialog {
  Q_OBJECT

 public:
  explicit TfrmTestSRAM(const ChipTestHost& host, QWidget* parent = nullptr);
  ~TfrmTestSRAM() override;

  void FormCreate();
  void FormShow();
  void ShowTestMode();
  void BtnTestClick();
  void BtnCancelClick();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Widgets {
    QGroupBox* gbRange = nullptr;
    QWidget* PaintBox1 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr;
    QLineEdit *edBgnAdr = nullptr, *edEndAdr = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QWidget* PaintBox2 = nullptr;
    QLabel *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr;
    QLineEdit *edAdr = nullptr, *edData = nullptr, *edSpace = nullptr;
    QFrame* pnlTestStyle = nullptr;
    QRadioButton *rdbSimple = nullptr, *rdbMore = nullptr;
    QPushButton *BtnTest = nullptr, *BtnCancel = nullptr;
    TProBar* ProgressBar = nullptr;
    THintBar* HintBar1 = nullptr;
    QCheckBox* ckbSound = nullptr;
    QLabel* ImageBeep = nullptr;
  };
  void SetUpWidgets();
  void ShowField(QLineEdit* field, const SramField& value);

  Widgets ui_;
  ChipTestHost host_;
  // The range of the last test.
  std::uint32_t TestBegin = 0, TestLength = 0;
  // The chip has no SRAM to test: the test button stays off.
  bool refused_ = false;
};

}  // namespace fb
