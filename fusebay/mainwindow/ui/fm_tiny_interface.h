#pragma once
// TfmTinyInterface: the pin-out of the programmer's ten-pin download connector for a chip that is
// programmed through it. The creator sets the interface type (1..5) and the chip's adapter text.

#include <QDialog>
#include <cstdint>
#include <string>

class QLabel;
class QPushButton;

namespace fb {

class TfmTinyInterface : public QDialog {
  Q_OBJECT

 public:
  explicit TfmTinyInterface(QWidget* parent = nullptr);

  std::uint32_t InterfaceType = 0;
  std::string Adapter;  // the chip's adapter text, shown under the picture

  // Label1 .. Label10: the connector's pins; Label11: the adapter text.

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct Widgets {
    QLabel* Image1 = nullptr;
    QLabel* Label[12] = {};
    QPushButton* Button1 = nullptr;
  };
  Widgets ui_;
};

}  // namespace fb
