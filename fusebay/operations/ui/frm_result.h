#pragma once
// TfrmResult, the window that shows the report of a blank check or verify that ran to the end,
// and saves it as a text file (UTF-8, CR LF line ends, written whole or not at all).

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "fusebay/common/app_context.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace fb {

class TfrmResult : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmResult(AppContext& app, QWidget* parent = nullptr);

  // The report, CR LF between lines; set before the window is shown.
  void SetResultText(const QString& text) { resultText_ = text; }
  const QString& ResultText() const { return resultText_; }

  // The file to save to: by default the save dialog ("文本文件(*.txt)", default extension txt,
  // asking before it overwrites); nothing when the user cancels. Tests give their own.
  using FileChooser = std::function<std::optional<QString>()>;
  void SetFileChooser(FileChooser choose) { chooseFile_ = std::move(choose); }

  void FormShow();
  void BtnSaveClick();
  void BtnCloseClick() { reject(); }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct Widgets {
    QPlainTextEdit* txtResult = nullptr;
    QLabel* lbl = nullptr;  // carries the form's font
    QPushButton *BtnSave = nullptr, *BtnClose = nullptr;
  };

  void BuildControls();

  AppContext& app_;
  Widgets ui_;
  QString resultText_;
  FileChooser chooseFile_;
};

}  // namespace fb
