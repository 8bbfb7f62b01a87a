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

  // The connector to show (its interface type) and the chip's adapter text under the picture.
  void SetConnector(std::uint32_t interfaceType, const std::string& adapter) {
    InterfaceType = interfaceType;
    Adapter = adapter;
  }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void SetupUi();
  struct Widgets {
    QLabel* Image1 = nullptr;
    QLabel* Label[12] = {};  // Label1 .. Label10: the connector's pins; Label11: the adapter text
    QPushButton* Button1 = nullptr;
  };
  Widgets ui_;
  std::uint32_t InterfaceType = 0;
  std::string Adapter;
};

}  // namespace fb
