#pragma once
// TfrmErase900: erases an LPC900 chip with the family's own frames: the whole chip, everything
// but the ISP code, or a chosen sector, page, or page of every sector. The frames run on the
// erase worker, so the window goes on painting.

#include <QDialog>

#include "fusebay/chiptools/lpc900/lpc900_layout.h"
#include "fusebay/chiptools/lpc900/ui/lpc900_host.h"
#include "fusebay/operations/ui/dialog_timer.h"
#include "fusebay/operations/ui/run_guard.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace fb {

class THintBar;

class TfrmErase900 : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kErrorSoundDelayMs = 400;

  explicit TfrmErase900(const Lpc900DialogHost& host, QWidget* parent = nullptr);
  ~TfrmErase900() override;

  QGroupBox* GroupBox1 = nullptr;
  QRadioButton *rbEraseAll = nullptr, *rbEraseNoISP = nullptr, *rbAppoint = nullptr;
  QComboBox *cbSector = nullptr, *cbPage = nullptr;
  QCheckBox* ckbSound = nullptr;
  QLabel* ImageBeep = nullptr;
  QPushButton *BtnErase = nullptr, *BtnCancel = nullptr;
  THintBar* HintBar1 = nullptr;
  DialogTimer EroTimer;
  int SectorCount = 0, PagesPerSector = 0;

  void FormCreate();
  void FormShow();
  void ShowOperation();
  void BtnEraseClick();
  // The chosen erase, chip powered first and off after a success: 0 or the first failure.
  ErrorCode EraseSelected();
  void EroTimerTimer();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Lpc900DialogHost host_;
  RunGuard guard_;
};

}  // namespace fb
