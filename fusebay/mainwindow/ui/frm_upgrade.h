#pragma once
// The firmware-upgrade dialog: the programmer's online and offline firmware versions against the
// update file's, and their update, offered by the programmer's board.

#include <functional>

#include "fusebay/controls/ui/run_guard.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace fb {

class CBasicComm;

// An update cannot be stopped half-way: Cancel, Escape and the close box wait for its end.
class TfrmUpgrade : public TGuardedDialog {
  Q_OBJECT

 public:
  // pump lets pending window messages run before each update (null: none).
  TfrmUpgrade(CBasicComm& comm, std::function<void()> pump, QWidget* parent = nullptr);

  void ReadVersions();
  // The rows the board offers; run when the dialog is shown.
  void Prepare();
  // Updates the ticked rows; a second call while one runs is ignored.
  void BtnExecuteClick();
  int BoardVersion() const { return board_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void SetupUi();
  struct Widgets {
    QCheckBox *ckbOn = nullptr, *ckbOff = nullptr, *ckbBoot = nullptr;
    QLabel *lblOnOldV = nullptr, *lblOnNewV = nullptr, *lblOnResult = nullptr;
    QLabel *lblOffOldV = nullptr, *lblOffNewV = nullptr, *lblOffResult = nullptr;
    QLabel *lblBootOldV = nullptr, *lblBootNewV = nullptr, *lblBootResult = nullptr;
    QLabel* lblLink = nullptr;
    QPushButton *BtnExecute = nullptr, *BtnCancel = nullptr;
  };
  Widgets ui_;
  void Pump();

  CBasicComm& comm_;
  std::function<void()> pump_;
  int onOld_ = 0, onNew_ = 0, offOld_ = 0, offNew_ = 0, board_ = 0;
  bool prepared_ = false;
  bool offLabels_ = false;  // the board shows the offline row's labels
};

}  // namespace fb
