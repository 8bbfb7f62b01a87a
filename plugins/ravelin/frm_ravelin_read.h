#pragma once
// The Read dialog: what the chip reports (ID, code CRC, the three EEPROM CRCs paged by the
// up-down, the five configuration bytes), filled by the host's read callback at each press.

#include "plugins/ravelin/ravelin_dialog.h"

class QSpinBox;

namespace fb::ravelin {

class TfrmRavelinRead : public TRavelinDialog {
  Q_OBJECT

 public:
  TfrmRavelinRead(ChipReadCallback callback, QWidget* parent);

  void btnReadClick();
  void UpDown1Click();

  // The three EEPROM CRCs of the last read (zero before the first).
  std::uint8_t EepromCrcs[3][4] = {};

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  ChipReadCallback callback_;
  TAnotherEdit* edChipIdentify;
  QLabel* ImgOK;
  QLabel* ImgError;
  TAnotherEdit* edChipCode;
  TAnotherEdit* edChipEEPROM;
  QSpinBox* UpDown1;
  TAnotherEdit* edConfig[5];
  QPushButton* btnRead;
};

}  // namespace fb::ravelin
