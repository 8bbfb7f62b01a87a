#pragma once
// The configuration form: one group per configuration item, a drop-down list per named bit field
// (or a hexadecimal field where a field names no values, and for every item when the form shows
// bytes), a button per plug-in, and OK / Cancel. It edits its own copy of the image; the layer
// takes it after OK.

#include <QDialog>
#include <cstdint>
#include <set>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace fb::setform {

class CSetform;

class TfrmSetform : public QDialog {
  Q_OBJECT

 public:
  TfrmSetform(CSetform& setform, std::vector<std::uint8_t> image, bool editable, bool byFields,
              QWidget* parent = nullptr);

  const std::vector<std::uint8_t>& Image() const { return image_; }
  // The image changed underneath (the host wrote the buffer): the controls show it.
  void ReplaceImage(const std::vector<std::uint8_t>& image);
  // A plug-in button: runs the plug-in and says in the status line what came of it.
  void PluginClick(int index);
  void BtnDefaultsClick();
  // OK takes every typed text; one the form refuses keeps it open and is said in the status line.
  void BtnOKClick();

 private:
  void SetupUi(bool editable, bool byFields);
  struct Widgets {
    QPushButton *BtnOK = nullptr, *BtnCancel = nullptr, *BtnDefaults = nullptr;
    QLabel* lblStatus = nullptr;
    std::vector<QPushButton*> PluginButtons;
  };
  Widgets ui_;
  // One editing control and what it stands for.
  struct Editor {
    int item = 0;
    int field = -1;  // -1: the item's bytes
    QComboBox* combo = nullptr;
    QLineEdit* edit = nullptr;
  };
  void Build(bool editable, bool byFields);
  // The form's size: every item where the screen has room.
  void FitItems(QScrollArea& scroll, QWidget& page);
  // Every control shows the image, but for those whose typed text was refused.
  void ShowValues();
  // The control's value into the image, then every control shows it (unless show is false); false,
  // and said, when its text was refused.
  bool TakeEditor(std::size_t k, bool show = true);
  QString RefusalText(const Editor& e) const;
  void ForgetRefusals();
  bool English() const;

  CSetform& setform_;
  std::vector<std::uint8_t> image_;
  std::vector<Editor> editors_;
  std::set<std::size_t> refused_;  // editors whose text was not taken
  bool updating_ = false;
};

}  // namespace fb::setform
