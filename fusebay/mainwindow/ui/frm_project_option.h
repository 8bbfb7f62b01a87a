#pragma once
// The project-properties dialog: the open project's path, chip, description, buffer CRC and file
// dates on the first page; the password change on the second; the protect box. Passwords are
// checked against the project's hash and never kept in clear.

#include <QDialog>
#include <functional>
#include <string>

#include "fusebay/projects/project_protection.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace fb {

class IUserPrompt;
struct ProjectStateGroup;

struct ProjectOptionHost {
  ProjectStateGroup* project = nullptr;
  IUserPrompt* prompt = nullptr;
  std::string path;      // the project file
  std::string chipText;  // maker, three blanks, chip name
  std::string crc;       // the buffer's CRC over zones 0 to 3
  // Saves the project to the path (false: the user has been told).
  std::function<bool(const std::string& path)> save;
  // Asks for the project's password under that caption; true when the right one was given.
  std::function<bool(const QString& caption)> askPassword;
  std::function<ProjectLockState()> lockState;
  std::function<void(const ProjectLockState&)> applyLock;
};

class TfrmProjectOption : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmProjectOption(ProjectOptionHost host, QWidget* parent = nullptr);

  void FormShow();
  void ckbProtectClick();
  void BtnModifySecretClick();
  void BtnOKClick();
  void BtnCancelClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  static constexpr int kPasswordLength = 8;
  void SetupUi();
  struct Widgets {
    QTabWidget* PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr;
    QLineEdit *edProjectName = nullptr, *edProjectChip = nullptr, *edDescrip = nullptr, *edBuffCRC = nullptr;
    QLineEdit *edCreateTime = nullptr, *edModifyTime = nullptr;
    QLineEdit *edOldS = nullptr, *edS1 = nullptr, *edS2 = nullptr;
    QPushButton* BtnModifySecret = nullptr;
    QCheckBox* ckbProtect = nullptr;
    QPushButton *BtnOK = nullptr, *BtnCancel = nullptr;
  };
  Widgets ui_;
  void Tell(int message);

  ProjectOptionHost host_;
};

}  // namespace fb
