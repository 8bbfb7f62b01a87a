/*
 * Declares a widget that doubles as a progress sink: numbers and caption live in value_, the look
 * in plain fields, and painting reads both. The percentage from value_ drives the fill as well as
 * the text, so the two agree.
 */
#pragma once
// The progress gauge of the operation dialogs: a filled bar with the percentage written over it
// in the inverse of the colours beneath.

#include <QImage>
#include <QWidget>

#include "fusebay/common/sinks.h"
#include "fusebay/controls/pro_bar_value.h"

namespace fb {

// SetKind clamps to the first and last names here, so a kind added at either end needs that clamp
// changed too.
enum TProBarKind { pbkText, pbkHorizontal, pbkVertical, pbkPie, pbkNeedle };

// QWidget has to stay the first base, as moc requires of a QObject class with several bases.
class TProBar : public QWidget, public IProgress {
  Q_OBJECT
  Q_PROPERTY(int Kind READ Kind WRITE SetKind)
  Q_PROPERTY(bool ShowText READ ShowText WRITE SetShowText)
  Q_PROPERTY(int BorderStyle READ BorderStyle WRITE SetBorderStyle)
  Q_PROPERTY(int ForeColor READ ForeColor WRITE SetForeColor)
  Q_PROPERTY(int BackColor READ BackColor WRITE SetBackColor)
  Q_PROPERTY(int MinValue READ MinValue WRITE SetMinValue)
  Q_PROPERTY(int MaxValue READ MaxValue WRITE SetMaxValue)
  Q_PROPERTY(int Progress READ Progress WRITE SetProgress)

 public:
  explicit TProBar(QWidget* parent = nullptr);

  int Kind() const { return kind_; }
  bool ShowText() const { return showText_; }
  int BorderStyle() const { return border_; }
  TColor ForeColor() const { return fore_; }
  TColor BackColor() const { return back_; }
  void SetKind(int kind);
  void SetShowText(bool on);
  void SetBorderStyle(int style);
  void SetForeColor(TColor colour);
  void SetBackColor(TColor colour);

  // IProgress. SetProgress repaints at once when the whole percentage changes; AddProgress
  // always does.
  void SetMinValue(std::int32_t value) override;
  void SetMaxValue(std::int32_t value) override;
  // Paints inside the call, so it belongs on the GUI thread like other widget work.
  void SetProgress(std::int32_t value) override;
  void AddProgress(std::int32_t delta) override;
  void SetString(const std::string& text) override;
  std::int32_t Progress() const override { return value_.Progress(); }
  std::int32_t MinValue() const override { return value_.MinValue(); }
  std::int32_t MaxValue() const override { return value_.MaxValue(); }

  int GetPercentDone() const { return value_.GetPercentDone(); }
  QString Caption() const { return QString::fromStdString(value_.Caption()); }
  // The gauge as painted.
  QImage Render() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect PaintRect() const;
  // Expects r from PaintRect and clips p to it, which keeps the border clear.
  void DrawKind(QPainter& p, const QRect& r) const;

  // Holds the range, the progress and the caption; the setters above forward to it.
  ProBarValue value_;
  int kind_ = pbkHorizontal;
  bool showText_ = true;
  // 0 or 1, as SetBorderStyle turns any other number into 1.
  int border_ = 1;
  // Turned into a QColor at each paint with the palette of that moment.
  TColor fore_ = clBlack;
  TColor back_ = clWhite;
};

}  // namespace fb
