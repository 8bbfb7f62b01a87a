#pragma once
// The four small dialogs on the data buffer: TfrmFillData (a repeated value over an address
// range), TfrmFindData (a byte string typed as hexadecimal pairs or as text), TfrmLocate (the
// caret to an address) and TfrmExchange (the word width of a byte swap). Each lists the chip's
// present zones; addresses are the zone's device addresses.

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace fb {

class CZoneBuffer;
class IUserPrompt;
struct FindState;

// A present zone as the dialogs list it.
struct ZoneChoice {
  int zone = 0;
  std::string name;
  std::uint32_t begin = 0, end = 0;
};

// The zone list the fill, find and go-to dialogs share.
class TZoneListDialog : public QDialog {
  Q_OBJECT
 public:
  // The selected item's zone with its Begin and End; false when none is selected.
  bool ZoneRangeOfItem(int& zone, std::uint32_t& begin, std::uint32_t& end) const;
  // The item of a zone; 0 when the zone is not listed.
  int ItemOfZone(int zone) const;

 protected:
  TZoneListDialog(std::vector<ZoneChoice> zones, CZoneBuffer& buffer, IUserPrompt& prompt, QWidget* parent);
  QComboBox* MakeZoneList();
  QComboBox* ZoneList() const { return ui_.cmbZone; }
  // Hexadecimal digits only, upper case; Enter runs next.
  void TakeHexKeys(QLineEdit* edit, std::function<void()> enter);
  void InputError();
  bool eventFilter(QObject* watched, QEvent* event) override;

  std::vector<ZoneChoice> zones_;
  CZoneBuffer& buffer_;
  IUserPrompt& prompt_;

 private:
  struct Widgets {
    QComboBox* cmbZone = nullptr;
  };
  Widgets ui_;
  std::vector<std::pair<QLineEdit*, std::function<void()>>> hexEdits_;
};

class TfrmFillData : public TZoneListDialog {
  Q_OBJECT
 public:
  TfrmFillData(std::vector<ZoneChoice> zones, CZoneBuffer& buffer, IUserPrompt& prompt, QWidget* parent = nullptr);

  // The zone and range the dialog opens with (the editor's selection).
  void PresetRange(int zone, std::uint32_t begin, std::uint32_t end) {
    PresetZone = zone;
    PresetBegin = begin;
    PresetEnd = end;
  }

  void FormShow();
  void cmbZoneChange();
  void BtnOKClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void SetupUi();
  struct Widgets {
    QGroupBox* GroupBox1 = nullptr;
    QLineEdit *edBgn = nullptr, *edEnd = nullptr, *edData = nullptr;
    QRadioButton *rdbOneByte = nullptr, *rdbTwoByte = nullptr, *rdbThreeByte = nullptr, *rdbFourByte = nullptr;
    QPushButton *BtnOK = nullptr, *BtnClose = nullptr;
  };
  Widgets ui_;
  int PresetZone = -1;
  std::uint32_t PresetBegin = 0, PresetEnd = 0;
};

class TfrmFindData : public TZoneListDialog {
  Q_OBJECT
 public:
  TfrmFindData(std::vector<ZoneChoice> zones, CZoneBuffer& buffer, IUserPrompt& prompt, FindState& state,
               QWidget* parent = nullptr);

  void FormShow();
  void edHexChange();
  void edAscChange();
  void BtnFindClick();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetupUi();
  struct Widgets {
    QLineEdit *edHex = nullptr, *edAsc = nullptr;
    QPushButton *BtnFind = nullptr, *BtnClose = nullptr;
  };
  Widgets ui_;
  FindState& state_;
  bool mirroring_ = false;
};

class TfrmLocate : public TZoneListDialog {
  Q_OBJECT
 public:
  TfrmLocate(std::vector<ZoneChoice> zones, CZoneBuffer& buffer, IUserPrompt& prompt, QWidget* parent = nullptr);

  void FormShow();
  void BtnLocateClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void SetupUi();
  struct Widgets {
    QLineEdit* edAdr = nullptr;
    QPushButton *BtnLocate = nullptr, *BtnClose = nullptr;
  };
  Widgets ui_;
};

class TfrmExchange : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmExchange(QWidget* parent = nullptr);

  // The word width chosen: 16, 32 or 64 bits.
  int WordBits() const { return wordBits_; }

  void BtnOKClick();
  void BtnCancelClick() { reject(); }

 private:
  void SetupUi();
  struct Widgets {
    QGroupBox* RadioGroup1 = nullptr;
    QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr, *RadioButton3 = nullptr;
    QPushButton *BtnOK = nullptr, *BtnCancel = nullptr;
  };
  Widgets ui_;
  int wordBits_ = 16;
};

}  // namespace fb
