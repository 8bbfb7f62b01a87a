#pragma once
// A real panel on the design surface: dragging it or its edges reports a move or resizes it.

#include "fusebay/controls/ui/caption_panel.h"
#include "fusebay/controls/ui/design_drag.h"

namespace fb {

class TPanelDg : public CaptionPanel {
  Q_OBJECT
  Q_PROPERTY(int Color READ Color WRITE SetColor)

 public:
  explicit TPanelDg(QWidget* owner);

  TColor Color() const { return color_; }
  void SetColor(TColor color);
  const DragTracker& Drag() const { return drag_.Tracker(); }

 signals:
  void OnSetFocused();
  void OnMoving();

 protected:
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
