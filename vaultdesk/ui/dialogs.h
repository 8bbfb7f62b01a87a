#pragma once
// Vaultdesk's two dialogs, built from the language resources' templates (title and control
// texts) and laid out with Qt layouts: the password prompt of a protected project and About.

#include <QDialog>
#include <string>

#include "vaultdesk/ui/password_digits.h"

class QLabel;
class QLineEdit;

namespace fb::vault {

class IVaultFeedback;

class CPasswordDlg : public QDialog {
  Q_OBJECT

 public:
  // feedback: where "wrong password" goes (null: a message box over the prompt).
  explicit CPasswordDlg(IVaultFeedback* feedback = nullptr, QWidget* parent = nullptr);

  // name: the project's name as listed (UTF-8).
  void SetPromptFileName(const std::string& name);
  void UnpackPasswordDigits(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3);
  // Sets the prompt text; the dialog is then ready to show.
  bool OnInitDialog();
  // Closes with OK when the six typed characters match; otherwise says so and stays open.
  void OnOK();

  QString PromptText() const;

 protected:
  void accept() override { OnOK(); }

 private:
  IVaultFeedback* feedback_;
  std::string fileName_;
  PasswordDigits digits_{};
  QLabel* prompt_ = nullptr;
  QLineEdit* edit_ = nullptr;
};

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

// The pictures of the two dialogs, drawn so that no bitmap ships with the program.
QPixmap DrawLockPicture(int size);
QPixmap DrawProgramPicture(int size);

}  // namespace fb::vault
