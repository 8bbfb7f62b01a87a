#pragma once
// The project information dialog of the save-as command: the project's description, a new
// password and the external data source. The password is kept only as its hash; the data-source
// list names the libraries of the folder and loads only the one chosen, when OK is pressed.

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace fb {

class IUserPrompt;
struct ProjectStateGroup;

struct SecretHost {
  ProjectStateGroup* project = nullptr;
  IUserPrompt* prompt = nullptr;
  // The data-source libraries' names; loading one makes it the program's data source (false:
  // the loader has told the user why).
  std::function<std::vector<std::string>()> listSources;
  std::function<bool(const std::string& name)> loadSource;
};

class TfrmSecret : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmSecret(SecretHost host, QWidget* parent = nullptr);

  void FormShow();
  void BtnSetClick();
  void BtnCancelClick();
  void ckbUseExDSClick();
  void cmbExDSEnter();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static constexpr int kPasswordLength = 8;
  static constexpr int kDescriptionLength = 20;
  void SetupUi();
  struct Widgets {
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr;
    QLineEdit *edD = nullptr, *edS1 = nullptr, *edS2 = nullptr;
    QCheckBox* ckbUseExDS = nullptr;
    QComboBox* cmbExDS = nullptr;
    QPushButton *BtnSet = nullptr, *BtnCancel = nullptr;
  };
  Widgets ui_;
  void Tell(int message);

  SecretHost host_;
};

}  // namespace fb
