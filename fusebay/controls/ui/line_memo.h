#pragma once
// The coloured operation log of the batch and one-touch dialogs: the newest line in view, blinking
// on request; a line "-" is a separator rule. A line wider than the log goes on in the rows below
// it, so that a long reason is read whole.

#include <QAbstractScrollArea>
#include <optional>

#include "fusebay/common/sinks.h"
#include "fusebay/controls/line_memo_model.h"
#include "fusebay/controls/ui/blink_clock.h"
#include "fusebay/controls/ui/ui_helpers.h"

namespace fb {

class TLineMemo : public QAbstractScrollArea, public IOperationLog {
  Q_OBJECT
  Q_PROPERTY(int clLineColor READ GetLineColor WRITE SetLineColor)
  Q_PROPERTY(int clBackColor READ GetBackColor WRITE SetBackColor)

 public:
  explicit TLineMemo(QWidget* parent = nullptr);
  ~TLineMemo() override;

  void AppendAString(const std::string& text, TColor colour, bool flash) override;
  void EndFlash() override;
  bool EditAString(const std::string& text, int index, TColor colour, bool flash);
  bool EditLastString(const std::string& text, TColor colour, bool flash);
  void Clear();
  void BgnFlash();
  void MoveToLast();

  TColor GetLineColor() const { return lineColor_; }
  void SetLineColor(TColor colour);
  TColor GetBackColor() const { return backColor_; }
  void SetBackColor(TColor colour);

  void MoveScrollPostionY(long delta, bool repaint);
  void SetScrollPositionY(unsigned line, bool repaint);

  const LineMemoModel& Lines() const { return model_; }
  bool Blinking() const { return blink_.Running(); }
  // Height of a character cell of the double-byte font; a line takes this plus 4 pixels.
  int CharHeight() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  const MixedTextFonts& Fonts() const;
  // Fits the model to the viewport and the scroll bar to the model.
  void Relayout();
  // The lines broken again for the viewport's width, when it changed.
  void BreakRows();

  LineMemoModel model_;
  TColor lineColor_ = clMaroon;
  TColor backColor_ = clBtnFace;
  int wheelRemainder_ = 0;
  int breakWidth_ = -1;
  bool syncing_ = false;
  mutable std::optional<MixedTextFonts> fonts_;
  BlinkSubscription blink_;
};

}  // namespace fb
