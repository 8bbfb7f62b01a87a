#pragma once
// The note library's two picture forms.

#include <QDialog>

class QLabel;
class QPushButton;

namespace fb::partsheet {

// The socket picture with an OK button.
class TfrmPartsheet : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmPartsheet(QWidget* parent = nullptr);
  void btnOKClick() { close(); }

 private:
  QLabel* Image1;
  QPushButton* btnOK;
};

// The adapter-setting picture with its warning.
class TfrmEmc78m : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmEmc78m(QWidget* parent = nullptr);
  void Button1Click() { close(); }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Image1;
  QPushButton* Button1;
};

}  // namespace fb::partsheet
