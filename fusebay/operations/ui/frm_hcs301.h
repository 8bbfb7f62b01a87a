#pragma once
// TfrmHCS301, the HCS301 counter's settings: start value, step, length in address units,
// counting base and direction. OK stores all values or, when one is wrong, none.

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace fb {

class IUserPrompt;
struct Hcs301SettingsGroup;

class TfrmHCS301 : public QDialog {
  Q_OBJECT

 public:
  // room: the words the chip's form gives its serial number (Hcs301SerialRoom), the longest
  // length OK takes.
  TfrmHCS301(Hcs301SettingsGroup& settings, IUserPrompt& prompt, int room, QWidget* parent = nullptr);

  void FormShow();
  void Button1Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct Widgets {
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label5 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;
  };

  void BuildControls();

  Widgets ui_;
  Hcs301SettingsGroup& settings_;
  IUserPrompt& prompt_;
  int room_;
};

}  // namespace fb
