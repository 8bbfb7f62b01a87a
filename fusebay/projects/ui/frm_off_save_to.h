#pragma once
// TfrmOffSaveTo, the offline-project dialog: name, password, quantity limit, remark and the
// medium the project goes to. Accepting closes a running Vaultdesk and stores the values in the
// main window's offline settings (the password only as the image's scrambled block). The view
// button starts Vaultdesk without a project.

#include <QDialog>
#include <functional>

#include "libs/handover/vaultdesk_handover.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QGroupBox;

namespace fb {

class CBasicComm;
class CBasicInfo;
class IUserPrompt;
struct OfflineSettingsGroup;

struct OffSaveToLinks {
  CBasicInfo& chip;  // its write block size changes for a CF build of an LPC902
  CBasicComm* comm = nullptr;  // null: no programmer to ask for its card
  OfflineSettingsGroup& settings;
  IUserPrompt& prompt;
  // Asks a running Vaultdesk to close and waits for it, boundedly.
  std::function<handover::CloseResult()> closeVaultdesk;
  // Starts Vaultdesk without a project.
  std::function<void()> preview;
};

class TfrmOffSaveTo : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmOffSaveTo(const OffSaveToLinks& links, QWidget* parent = nullptr);

  void FormShow();
  void BtnOKClick();
  void BtnCloseClick() { reject(); }
  void BtnPreviewClick();
  // Names the project and picks its target as a user would, then OK (with its checks).
  void SaveAs(const QString& name, bool onCard);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetupUi();
  struct Widgets {
    QLineEdit *edProjectName = nullptr, *edSecurity = nullptr, *edConfirm = nullptr, *editMultiCtrl = nullptr,
              *edMemo = nullptr;
    QRadioButton *rdbInnerFlash = nullptr, *rdbCFCard = nullptr;
    QPushButton *BtnOK = nullptr, *BtnClose = nullptr, *BtnPreview = nullptr;
  };
  Widgets ui_;
  void Tell(const std::string& text);
  QLineEdit* Edit(const char* name, QWidget* parent);

  OffSaveToLinks links_;
};

}  // namespace fb
