#pragma once
// TfrmDetectEPROM: identifies the EPROM in the socket by the ID its reading algorithms get from
// it, and makes the chosen candidate current. Any close but Select brings back the chip the user
// last asked for, over what the probes left in the chip record.

#include <string>
#include <vector>

#include "fusebay/chiptools/eprom_detect.h"
#include "fusebay/chiptools/ui/chip_test_host.h"
#include "fusebay/controls/ui/run_guard.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace fb {

class TProBar;

class TfrmDetectEPROM : public TGuardedDialog {
  Q_OBJECT

 public:
  // Reads the lists and offers the pin counts (FormCreate).
  explicit TfrmDetectEPROM(const ChipTestHost& host, QWidget* parent = nullptr);

  void FormCreate();
  void BtnDetectClick();
  void BtnSelectClick();
  void BtnCancelClick() { reject(); }

  CEpromDetect& Detector() { return detect_; }

 protected:
  void FormClose() override;

 private:
  struct Widgets {
    QLabel *lblPins = nullptr, *lblDevice = nullptr;
    QComboBox* cmbPins = nullptr;
    QCheckBox* ckbAutoPins = nullptr;
    QComboBox* cmbDevice = nullptr;
    QPushButton *BtnDetect = nullptr, *BtnSelect = nullptr, *BtnCancel = nullptr;
    TProBar* ProgressBar = nullptr;
  };
  void SetUpWidgets();

  Widgets ui_;
  ChipTestHost host_;
  CEpromDetect detect_;
  bool selected_ = false;
};

}  // namespace fb
