#pragma once
// The protect and unprotect dialogs of the microcontrollers that guard themselves with a one-byte
// password (byte 0 of zone 3, sent with the power-on).

#include "fusebay/controls/ui/run_guard.h"
#include "fusebay/mainwindow/small_dialogs.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace fb {

class IZoneData;

class TfrmProtect : public TGuardedDialog {
  Q_OBJECT

 public:
  TfrmProtect(IZoneData& buffer, IProtectSteps& steps, QWidget* parent = nullptr) : TfrmProtect(buffer, steps, true, parent) {}

  // The password byte into zone 3 (refused when the buffer will not take it), then the sequence;
  // what went wrong shows in the status line.
  void Run();
  QString StatusText() const;

 protected:
  TfrmProtect(IZoneData& buffer, IProtectSteps& steps, bool protect, QWidget* parent);

 private:
  void SetupUi(bool protect);
  struct Widgets {
    QLineEdit* edConfigData = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton *Button = nullptr, *BtnClose = nullptr;
  };
  Widgets ui_;
  void SetStatus(const QString& text);

  IZoneData& buffer_;
  IProtectSteps& steps_;
  bool protect_;
  QLabel* status_ = nullptr;
};

class TfrmUnprotect : public TfrmProtect {
  Q_OBJECT

 public:
  TfrmUnprotect(IZoneData& buffer, IProtectSteps& steps, QWidget* parent = nullptr)
      : TfrmProtect(buffer, steps, false, parent) {}
};

}  // namespace fb
