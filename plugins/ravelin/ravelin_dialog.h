#pragma once
// What the Ravelin dialogs share: the read-only value fields, the progress bar the host advances,
// the sound box, the status line and the close button; and the guard that keeps the dialog open
// and its button disabled while the host's callback runs (the link lets window messages through).

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

#include "fusebay/common/chip_plugins.h"

class QCheckBox;
class QLabel;
class QLayout;
class QPushButton;

namespace fb {

class TAnotherEdit;
class THintBar;
class TProBar;

namespace ravelin {

// "12 34 56 78": the four bytes in address order.
QString CrcText(const std::uint8_t (&crc)[4]);
// "0F"
QString ByteText(std::int32_t value);
// The status line after a chip read: "Success" black, "ID Error" red, or "Error" red; nothing
// when the host has said on the line why the read did not start (hostSaid).
void ShowReadResult(THintBar& bar, const ChipReadRecord& r, bool hostSaid);
// After a verify: as after a read, but "Verify Error" red when the read succeeded and a row differs.
void ShowVerifyResult(THintBar& bar, const ChipVerifyRecord& v, bool hostSaid);

class TRavelinDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TRavelinDialog(QWidget* parent);

  // A read-only field of the dialogs' look.
  TAnotherEdit* Field(const char* name);
  void btnCloseClick() { close(); }

 protected:
  // The rows above the common controls, then the dialog's own button.
  void Finish(QLayout* rows, QPushButton* action);
  // Runs the host's callback with the action button disabled and any close held back; true when
  // the host wrote on the status line meanwhile.
  bool RunCallback(const std::function<void()>& call);
  // The bar at 0 of 10 and the record's sound flag and bar.
  void PrepareRecord(ChipReadRecord& r);
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

  TProBar* ProgressBar;
  QCheckBox* ckbSound;
  QLabel* imgSound;
  THintBar* HintBar1;
  QPushButton* btnClose;

 private:
  QPushButton* action_ = nullptr;
  bool running_ = false;
  bool closeWanted_ = false;
};

}  // namespace ravelin
}  // namespace fb
