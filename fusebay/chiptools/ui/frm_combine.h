#pragma once
// TfrmCombine: the command-sequence window. Composes a list of the engineering console's chip
// actions, each with a delay after it, and runs the list through the open console.

#include "fusebay/chiptools/command_sequence.h"
#include "fusebay/common/app_context.h"
#include "fusebay/controls/ui/run_guard.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace fb {

class TEzRgnBtn;

class TfrmCombine : public TGuardedDialog {
  Q_OBJECT

 public:
  explicit TfrmCombine(const AppContext& app, QWidget* parent = nullptr);
  ~TfrmCombine() override;

  void FormShow();
  void BtnAddClick();
  void BtnDelClick();
  void BtnClearClick();
  void lstOperateClick();
  void edTimeChange();
  void BtnDoClick();
  void BtnCloseClick();

  const CCommandSequence& Steps() const { return steps_; }
  // Shown without blocking from a modal console: it becomes the console's own window while the
  // console is open (a modal window lets only its own windows take input), and goes back when
  // the console closes, so that it lives on.
  void ShowFrom(QWidget* console);
  void ConsoleClosing();

 protected:
  void showEvent(QShowEvent* event) override;
  // The steps' names follow the language of the forms (the window lives for the whole run).
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The slices a delay is waited in, so that the windows repaint meanwhile.
  static constexpr std::uint32_t kRepaintSliceMs = 50;
  struct Widgets {
    QListWidget* lstSource = nullptr;
    QListWidget* lstOperate = nullptr;
    QPushButton *BtnAdd = nullptr, *BtnDel = nullptr, *BtnClear = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* edTime = nullptr;
    TEzRgnBtn *BtnDo = nullptr, *BtnClose = nullptr;  // picture buttons
  };
  void SetUpWidgets();
  void WaitRepainting(std::uint32_t ms);

  Widgets ui_;
  AppContext app_;
  QWidget* home_;
  CCommandSequence steps_;
};

}  // namespace fb
