#pragma once
// The Verify dialog: the chip's CRCs and configuration bytes beside the buffer's, each row
// marked "OK" or "ERROR"; the status line tells only how the chip read went.

#include "plugins/ravelin/ravelin_dialog.h"

namespace fb::ravelin {

class TfrmRavelinVerify : public TRavelinDialog {
  Q_OBJECT

 public:
  TfrmRavelinVerify(ChipVerifyCallback callback, QWidget* parent);

  void VerifyClick();

 private:
  static constexpr int kRows = 5;  // code, three EEPROM thirds, configuration

  ChipVerifyCallback callback_;
  TAnotherEdit* chip_[kRows];
  TAnotherEdit* buffer_[kRows];
  TAnotherEdit* result_[kRows];
  QPushButton* Verify;
};

}  // namespace fb::ravelin
