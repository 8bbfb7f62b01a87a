#pragma once
// TfrmInputSecret, the password prompt of a protected project. The caller sets the caption and
// decides what the answer unlocks. The password is compared here and never shown or logged.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace fb {

struct ProjectStateGroup;
class IUserPrompt;

// A password field: shown as "*", at most length characters (0: no limit), and no source for
// the clipboard or the input method's memory.
void MakePasswordField(QLineEdit* edit, int length);

class TfrmInputSecret : public QDialog {
  Q_OBJECT

 public:
  // project: the typed text is checked against ProjectKeyHash; PasswordGiven is set when it was
  // right, cleared after Cancel, unchanged after Esc.
  TfrmInputSecret(ProjectStateGroup& project, IUserPrompt& prompt, QWidget* parent = nullptr);

  void FormShow();
  void BtnSetClick();
  void BtnCancelClick();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetupUi();
  struct Widgets {
    QLabel *Label1 = nullptr, *Label2 = nullptr;
    QLineEdit* edSecret = nullptr;
    QPushButton *BtnSet = nullptr, *BtnCancel = nullptr;
  };
  Widgets ui_;
  ProjectStateGroup& project_;
  IUserPrompt& prompt_;
};

}  // namespace fb
