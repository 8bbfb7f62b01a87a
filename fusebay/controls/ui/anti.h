#pragma once
// A plain control that shows its name and can slide itself into view from the bottom.

#include <QWidget>

class QVariantAnimation;

namespace fb {

class TAnti : public QWidget {
  Q_OBJECT

 public:
  explicit TAnti(QWidget* parent = nullptr);

  // Shows the control rising from its bottom edge to its full height.
  void Anti();
  QVariantAnimation* Slide() const { return slide_; }
  // Pixels of the control in view while it slides; its height once it is in.
  int Shown() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  static constexpr int kSlideMs = 1000;
  void SetShown(int pixels);

  QVariantAnimation* slide_;
  int shown_ = -1;
};

}  // namespace fb
