#pragma once
// The status line of the operation dialogs: "category|message" with the category word at the
// left and the message beyond a separator, blinking on request, with a history paged by two
// arrow buttons.

#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fusebay/common/sinks.h"
#include "fusebay/controls/status_line_model.h"
#include "fusebay/controls/ui/blink_clock.h"
#include "fusebay/controls/ui/ui_helpers.h"

namespace fb {

class TUpDownButton;

class TStringBar : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int clDefaultStringColor READ clDefaultStringColor WRITE SetDefaultStringColor)
  Q_PROPERTY(int clStringColor READ clStringColor WRITE SetStringColor)
  Q_PROPERTY(int clLineColor READ clLineColor WRITE SetLineColor)
  Q_PROPERTY(QString strDisplay READ strDisplay WRITE SetDString)
  Q_PROPERTY(bool FLASH READ FLASH WRITE SetFlashOrNot)
  Q_PROPERTY(bool ShowLines READ ShowLines WRITE SetLinesVisible)

 public:
  // Text stops once it passes the width less this, clear of the arrow buttons.
  static constexpr int kRightMargin = 30;

  explicit TStringBar(QWidget* parent = nullptr);
  ~TStringBar() override;

  TColor clDefaultStringColor() const { return model_.DefaultColor(); }
  TColor clStringColor() const { return model_.StringColor(); }
  TColor clLineColor() const { return lineColor_; }
  QString strDisplay() const { return QString::fromStdString(model_.Display()); }
  bool FLASH() const { return model_.Flash(); }
  bool ShowLines() const { return showLines_; }

  void SetDString(const QString& text);
  void SetStringColor(TColor colour);
  void SetDefaultStringColor(TColor colour);
  void SetLineColor(TColor colour);
  void SetFlashOrNot(bool on);
  void SetLinesVisible(bool on);

  // While blinking, phase false hides the message part.
  bool BlinkPhase() const { return blinkPhase_; }
  bool Blinking() const { return blink_.Running(); }
  // Vertical position of the text cells (of the first row).
  int TextTop() const;

  // How many rows the bar shows at once, one under the other: the history's lines up to the
  // one on display, which comes last (and alone blinks). One by default. With more than one, a
  // message wider than a row goes on in the rows below, broken between words, so that it shows
  // whole; earlier lines give way to it. A row is still cut before the buttons.
  int Rows() const { return rows_; }
  struct RowInView {
    std::string text;
    TColor colour;
  };
  // The history lines in view, the one on display last.
  std::vector<RowInView> RowsInView() const;
  // The rows the message part of a line takes (always one in a bar of one row).
  std::vector<QString> MessageRows(const QString& line) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Starts or stops the blink subscription to match the model, and repaints.
  void Refresh();
  void SetRowCount(int rows);
  // The height one row of text takes.
  int RowHeight() const;

  StatusLineModel model_;

 private:
  static constexpr int kSeparatorX = 80;
  static constexpr int kPrefixLeft = 5;
  static constexpr int kMessageLeft = 85;
  const MixedTextFonts& Fonts() const;

  int RowTextTop(int row) const;

  TColor lineColor_ = clBlack;
  bool showLines_ = true;
  int rows_ = 1;
  bool blinkPhase_ = true;
  mutable std::optional<MixedTextFonts> fonts_;
  BlinkSubscription blink_;
};

// The history pages by the keyboard too: the bar is a Tab stop, and Up or Page Up, Down or Page
// Down there do what the arrows do.
class THintBar : public TStringBar, public IStatusLine {
  Q_OBJECT

 public:
  explicit THintBar(QWidget* parent = nullptr);
  ~THintBar() override;

  void AddString(const std::string& text, TColor colour = clDefault) override;
  void EditString(const std::string& text, TColor colour = clDefault) override;
  void Clear() override;
  void ClearExceptFirst() override;
  void LastLineFlash(bool on) override;
  // Several lines at once: the bar grows to hold them, the arrows still page the history.
  void SetRows(int rows);

  const StatusLineModel& History() const { return model_; }
  TUpDownButton* UpButton() const { return up_; }
  TUpDownButton* DownButton() const { return down_; }

 public slots:
  void fUpMouseDown();
  void fDownMouseDown();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  static constexpr int kButtonWidth = 17;
  static constexpr int kButtonHeight = 8;
  TUpDownButton* up_;
  TUpDownButton* down_;
};

// The status line an operation dialog puts along its bottom edge, named and coloured as every
// such dialog has it; the dialog's layout places it.
THintBar* NewDialogHintBar(QWidget* dialog);

// The status line of the window a progress bar is in (its first, where there are several); null
// when the bar is not a widget or its window has none. A host reaches a plug-in dialog's line
// this way: the plug-in's record carries only its bar, and both are built from these controls.
IStatusLine* StatusLineBeside(IProgress* bar);

}  // namespace fb
