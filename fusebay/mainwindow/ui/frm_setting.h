#pragma once
// The system settings dialog (pin check, checksum zones and serial-number area) and the NAND
// programming-window dialog.

#include <QDialog>
#include <array>
#include <string>

#include "fusebay/common/main_state.h"
#include "fusebay/link/basic_info.h"

class QCheckBox;
class QLabel;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace fb {

// The zone boxes carry this tag: the remembered states tick them for every new chip.
inline constexpr int kChecksumZoneTag = 84;

class TfrmSetting : public QDialog {
  Q_OBJECT

 public:
  // The dialog works on settings; the chip's zones name and offer the zone boxes.
  TfrmSetting(SettingsGroup& settings, const CBasicInfo& chip, bool canCheckPins, QWidget* parent = nullptr);

  // The showing: the boxes from the settings (after the remembered states are restored).
  void Prepare();
  // OK: the two flags stored, the zones when the hex view shows them; closes.
  void BtnOKClick();
  void ApplyChecksumZones();
  // Leaves one zone out of the checksum selection (before ApplyChecksumZones).
  void LeaveOutChecksumZone(int zone);
  // Whether OK also stores the zone selectors (false while the fuse-map editor shows).
  void SetHexViewShown(bool shown) { hexViewShown_ = shown; }

 private:
  void SetupUi();
  struct Widgets {
    QCheckBox* ckbCheckPin = nullptr;
    std::array<QCheckBox*, 4> ckbZone{};
    QRadioButton *rdbIncludeSN = nullptr, *rdbExceptSN = nullptr;
    QPushButton *BtnOK = nullptr, *BtnCancel = nullptr;
  };
  Widgets ui_;
  SettingsGroup& settings_;
  const CBasicInfo& chip_;
  bool canCheckPins_;
  bool hexViewShown_ = true;
};

class TfrmNandBgnEnd : public QDialog {
  Q_OBJECT

 public:
  // chipEnd: the chip's last address, which no window passes.
  TfrmNandBgnEnd(NandRangeGroup& range, std::uint32_t chipEnd, QWidget* parent = nullptr);

  // OK stores the window and closes with Accepted; a window whose end would pass the chip's last
  // address (or 4 GiB) is refused with a message and the dialog stays open.
  void BtnOKClick();
  // The status under the edits ("" unless OK refused).
  QString Problem() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetupUi();
  struct Widgets {
    QLineEdit* edBgn = nullptr;
    QComboBox* cmbSizes = nullptr;
    QPushButton *BtnOK = nullptr, *BtnCancel = nullptr;
  };
  Widgets ui_;
  NandRangeGroup& range_;
  std::uint32_t chipEnd_;
  QLabel* problem_ = nullptr;
};

}  // namespace fb
