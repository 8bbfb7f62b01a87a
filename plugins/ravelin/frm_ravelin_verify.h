#pragma once
// The Verify dialog: the chip's CRCs and configuration bytes beside the buffer's, each row
// marked "OK" or "ERROR"; the status line tells how the chip read went and, after a good read,
// whether any row differs.

#include "plugins/ravelin/ravelin_dialog.h"

namespace fb::ravelin {

class TfrmRavelinVerify : public TRavelinDialog {
  Q_OBJECT

 public:
  TfrmRavelinVerify(ChipVerifyCallback callback, QWidget* parent);

  void VerifyClick();

 private:
  static constexpr int kRows = kRavelinVerifyRows;  // code, three EEPROM thirds, configuration

  ChipVerifyCallback callback_;
  TAnotherEdit* chip_[kRows];
  TAnotherEdit* buffer_[kRows];
  TAnotherEdit* result_[kRows];
  QPushButton* Verify;
};

}  // namespace fb::ravelin
