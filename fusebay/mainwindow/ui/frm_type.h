#pragma once
// TfrmType: the programmer-model dialog shown at start-up when no programmer answered.

#include <QDialog>
#include <cstdint>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace fb {

class TfrmType : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmType(QWidget* parent = nullptr);

  // The model code the user confirmed: 1, 2, 4 or 8; 0 before OK.
  int ModelCode() const { return modelCode_; }

  void BtnOKClick();
  void BtnCancelClick() { reject(); }

 private:
  void SetupUi();
  struct Widgets {
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QRadioButton *rdbBrisk3K = nullptr, *rdbBriskR8 = nullptr, *rdbBriskR5 = nullptr,
                 *rdbTiny = nullptr;
    QPushButton *BtnOK = nullptr, *BtnCancel = nullptr, *BtnDetect = nullptr;
  };
  Widgets ui_;
  int modelCode_ = 0;
};

}  // namespace fb
