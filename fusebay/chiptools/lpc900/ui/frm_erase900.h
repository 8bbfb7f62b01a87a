#pragma once
// TfrmErase900: erases an LPC900 chip with the family's own frames: the whole chip, everything
// but the ISP code, or a chosen sector, page, or page of every sector. The frames run on the
// erase worker, so the window goes on painting.


#include "fusebay/chiptools/lpc900/lpc900_layout.h"
#include "fusebay/chiptools/lpc900/ui/lpc900_host.h"
#include "fusebay/operations/ui/operation_dialog.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace fb {

class THintBar;

class TfrmErase900 : public TOperationDialog {
  Q_OBJECT

 public:
  explicit TfrmErase900(const Lpc900DialogHost& host, QWidget* parent = nullptr);
  ~TfrmErase900() override;

  void FormCreate();
  void FormShow();
  void ShowOperation();
  void BtnEraseClick();
  // The chosen erase, chip powered first and off after a success: 0 or the first failure.
  ErrorCode EraseSelected();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct Controls {
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton *rbEraseAll = nullptr, *rbEraseNoISP = nullptr, *rbAppoint = nullptr;
    QComboBox *cbSector = nullptr, *cbPage = nullptr;
    QCheckBox* ckbSound = nullptr;
    QLabel* ImageBeep = nullptr;
    QPushButton *BtnErase = nullptr, *BtnCancel = nullptr;
    THintBar* HintBar1 = nullptr;
  };

  void BuildControls();
  QWidget* BuildChoices();
  void RunErase();

  Lpc900DialogHost host_;
  Controls ui_;
  int sectorCount_ = 0, pagesPerSector_ = 0;
};

}  // namespace fb
