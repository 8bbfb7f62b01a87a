#pragma once
// The LPC900 configuration dialogs: TfrmConfig900 (the general one, with a sector selector) and
// the per-family TfrmCfgLPC98X, TfrmCfgLPC952, TfrmCfgLPC9102 and TfrmCfgLpc9151. Each is built
// from its table of bits (lpc900_config.h), reads zone 3 when it opens and writes it on "set".

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "fusebay/chiptools/lpc900/lpc900_config.h"
#include "fusebay/chiptools/lpc900/ui/lpc900_host.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace fb {

class TfrmLpc900Config : public QDialog {
  Q_OBJECT

 public:
  // The chip must fit the dialog (Lpc900ConfigRefusal says when it does not).
  TfrmLpc900Config(const Lpc900DialogHost& host, Lpc900Form form, int subFamily, QWidget* parent = nullptr);

  const Lpc900DialogTable& Table() const { return table_; }
  int SubFamily() const { return subFamily_; }

  // The controls as the zone set them; the zone written by "set" (false when nothing was written:
  // a boot vector that is not a number, or a buffer that refused).
  void ReadZone();
  bool BtnSettingClick();
  void cbSectorChange();
  void chkISPClick();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct Controls {
    QLineEdit* edBootVect = nullptr;
    QGroupBox *gbBoot = nullptr, *gbDCCP = nullptr;
    QComboBox* cbSector = nullptr;  // the general dialog only
    QPushButton *BtnSetting = nullptr, *BtnCancel = nullptr;
  };

  void BuildControls();
  std::vector<std::uint8_t> Zone() const;
  Lpc900ConfigState State() const;
  void ShowFlags(std::uint8_t flags);
  std::uint8_t BoxFlags(int row) const;

  Lpc900DialogHost host_;
  Controls ui_;
  Lpc900DialogTable table_;
  int subFamily_ = 0;
  int sectors_ = 0;
  int shownRows_ = 0;
  std::vector<QButtonGroup*> groups_;
  std::vector<QCheckBox*> boxes_;
  // Per row: MOVC, program, ISP boxes (one row in the general dialog).
  std::vector<std::array<QCheckBox*, 3>> rows_;
  CLpc900SectorFlags sectorFlags_;
};

// A text that says why the chip cannot be shown in the dialog; nothing when it can.
std::optional<std::string> Lpc900ConfigRefusal(const CBasicInfo& chip, Lpc900Form form);

}  // namespace fb
