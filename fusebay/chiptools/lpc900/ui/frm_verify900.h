#pragma once
// The LPC900 verify dialogs: the chip's global and sector CRCs against the same CRCs over the
// buffer, the configuration bytes and, in TfrmVerify900, the data EEPROM. Every row shows its
// result; a row that failed makes the run a verify failure. TfrmVerify900 has eight sector rows;
// TfrmVerifyLPC954 a list of sixteen. Each shows the rows of the chip's own sectors only.

#include <QStringList>
#include <cstdint>
#include <vector>

#include "fusebay/chiptools/lpc900/lpc900_layout.h"
#include "fusebay/chiptools/lpc900/ui/lpc900_host.h"
#include "fusebay/operations/ui/operation_dialog.h"

class QCheckBox;
class QLabel;
class QLayout;
class QPushButton;
class QTreeWidget;

namespace fb {

class THintBar;
class TProBar;

// What the chip gave in one verify run.
struct Lpc900ChipSide {
  std::vector<std::uint8_t> config;
  Lpc900Crc global{};
  std::vector<Lpc900Crc> sectors;
  std::vector<std::uint8_t> eeprom;
};

// The buffer side: CRCs over zones 0 and 1, zone 3 and, when asked, zone 2.
struct Lpc900BufferSide {
  Lpc900BufferCrcs crcs;
  std::vector<std::uint8_t> config;
  std::vector<std::uint8_t> eeprom;
};
Lpc900BufferSide ReadBufferSide(const Lpc900DialogHost& host, bool eeprom);

// Powers on, reads the configuration, the global and every sector's CRC (and the EEPROM), powers
// off; each read moves the bar one step.
ErrorCode ReadChipSide(const Lpc900DialogHost& host, int sectors, bool eeprom, TProBar& bar, THintBar& hint,
                       Lpc900ChipSide& out);

class TfrmVerify900 : public TOperationDialog {
  Q_OBJECT

 public:
  explicit TfrmVerify900(const Lpc900DialogHost& host, QWidget* parent = nullptr);
  ~TfrmVerify900() override;

  void FormShow();
  void BtnVerifyClick();
  void ckbEEPClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  static constexpr int kRows = 8;
  struct Controls {
    QLabel* lblSec[kRows]{};
    TAnotherEdit *edChipSec[kRows]{}, *edBuffSec[kRows]{}, *edResultSec[kRows]{};
    TAnotherEdit *edChipTotal = nullptr, *edBuffTotal = nullptr, *edResultTotal = nullptr;
    TAnotherEdit *edChipData = nullptr, *edBuffData = nullptr, *edResultData = nullptr;
    TAnotherEdit *edChipEEP = nullptr, *edBuffEEP = nullptr, *edResultEEP = nullptr;
    QCheckBox *ckbEEP = nullptr, *ckbSound = nullptr;
    QPushButton *BtnVerify = nullptr, *BtnCancel = nullptr;
    TProBar* ProgressBar = nullptr;
    THintBar* HintBar1 = nullptr;
  };

  void BuildControls();
  QLayout* BuildRows();
  void RunVerify();
  void WriteFirstLine();
  void ClearFields();
  // Only the chip's own sectors have a row.
  void ShowSectorRows();
  bool EepromOffered() const;
  // Shows every row's result; the rows that failed.
  QStringList Compare(const Lpc900BufferSide& buffer, const Lpc900ChipSide& chip, bool eeprom);

  Lpc900DialogHost host_;
  Controls ui_;
  int sectors_ = 0;
};

class TfrmVerifyLPC954 : public TOperationDialog {
  Q_OBJECT

 public:
  explicit TfrmVerifyLPC954(const Lpc900DialogHost& host, QWidget* parent = nullptr);
  ~TfrmVerifyLPC954() override;

  void FormShow();
  void BtnVerifyClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  static constexpr int kSectorRows = 16;
  struct Controls {
    QTreeWidget* ListView1 = nullptr;
    QCheckBox* ckbSound = nullptr;
    QPushButton *BtnVerify = nullptr, *BtnCancel = nullptr;
    TProBar* ProgressBar = nullptr;
    THintBar* HintBar1 = nullptr;
  };

  void BuildControls();
  void RunVerify();
  // A failed row is added to failed by its caption.
  void SetRow(int row, const QString& chip, const QString& buffer, bool ok, QStringList& failed);

  Lpc900DialogHost host_;
  Controls ui_;
  int sectors_ = 0;
};

}  // namespace fb
