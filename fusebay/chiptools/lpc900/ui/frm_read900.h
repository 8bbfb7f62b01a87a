#pragma once
// TfrmRead900: reads an LPC900 chip's configuration bytes, device ID, global and sector CRCs and,
// on request, its data EEPROM; shows them and writes the configuration image and the EEPROM
// into the buffer.

#include <cstdint>
#include <vector>

#include "fusebay/chiptools/lpc900/lpc900_layout.h"
#include "fusebay/chiptools/lpc900/ui/lpc900_host.h"
#include "fusebay/operations/ui/operation_dialog.h"

class QCheckBox;
class QLabel;
class QLayout;
class QPushButton;
class QSpinBox;

namespace fb {

class THintBar;
class TProBar;

class TfrmRead900 : public TOperationDialog {
  Q_OBJECT

 public:
  explicit TfrmRead900(const Lpc900DialogHost& host, QWidget* parent = nullptr);
  ~TfrmRead900() override;

  void FormCreate();
  void FormShow();
  void BtnReadClick();
  void ckbEEPClick();
  void UpDown1Click();
  // Sector texts of the last reads ("  12 34 56 78").
  const std::vector<QString>& SectorTexts() const { return sectorTexts_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct Controls {
    TAnotherEdit *edChipIdentify = nullptr, *edCRC = nullptr, *edUCFG1 = nullptr, *edUCFG2 = nullptr,
                 *edBootVector = nullptr, *edStatusByte = nullptr, *edSecret = nullptr, *edSecCRC = nullptr,
                 *edEEPROM = nullptr;
    QSpinBox* UpDown1 = nullptr;
    QCheckBox *ckbEEP = nullptr, *ckbSound = nullptr;
    QPushButton *BtnRead = nullptr, *BtnCancel = nullptr;
    TProBar* ProgressBar = nullptr;
    THintBar* HintBar1 = nullptr;
  };

  void BuildControls();
  QLayout* BuildFields();
  void ClearFields();
  void WriteFirstLine();
  // One read with the button off; the run ends with it.
  void RunRead();
  bool EepromOffered() const;
  ErrorCode ReadAll(std::vector<std::uint8_t>& config, Lpc900Crc& global, std::vector<std::uint8_t>& eeprom);
  void ShowResults(const std::vector<std::uint8_t>& config, const Lpc900Crc& global,
                   const std::vector<std::uint8_t>& eeprom);

  Lpc900DialogHost host_;
  Controls ui_;
  int sectors_ = 0;
  std::vector<QString> sectorTexts_;
};

}  // namespace fb
