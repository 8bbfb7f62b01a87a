#pragma once
// A real push button on the design surface: it never clicks; dragging moves it, dragging its
// right or bottom edge resizes it.

#include <QPushButton>

#include "fusebay/controls/ui/design_drag.h"

namespace fb {

class TButtonDg : public QPushButton {
  Q_OBJECT
  Q_PROPERTY(int Color READ Color WRITE SetColor)

 public:
  explicit TButtonDg(QWidget* owner);

  TColor Color() const { return color_; }
  void SetColor(TColor color);
  const DragTracker& Drag() const { return drag_.Tracker(); }

 signals:
  void OnSetFocused();

 protected:
  // None of these reaches the button: it must not click, toggle its look or take the press.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  DesignDrag drag_;
  TColor color_ = clBtnFace;
};

}  // namespace fb
