#pragma once
// TfmHispeed: the adapter notice that loading a chip of the high-speed family shows, modally.
// Kind 0: the chip needs the dedicated adapter (text and picture); any other kind: a faster
// variant of the chip exists (text only, on a narrower window).

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace fb {

class TfmHispeed : public QDialog {
  Q_OBJECT

 public:
  explicit TfmHispeed(QWidget* parent = nullptr);

  // Which notice: 0 the dedicated adapter, otherwise the faster programming.
  void SetNoticeKind(int kind) { kind_ = kind; }
  int NoticeKind() const { return kind_; }
  // The memo's text for NoticeKind.
  QString NoticeText() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The maker and product code of the dedicated adapter named in the notice.
  static constexpr const char* kAdapterMaker = "Briskcut";
  static constexpr const char* kAdapterCode = "BA-SPH48";
  void SetupUi();
  struct Widgets {
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* Button1 = nullptr;
  };
  Widgets ui_;
  int kind_ = 0;
};

}  // namespace fb
