#pragma once
// A real panel on the design surface: dragging it or its edges reports a move or resizes it;
// any move with the left button down drags it, also when the press was elsewhere.

#include "fusebay/controls/ui/caption_panel.h"
#include "fusebay/controls/ui/design_control.h"

namespace fb {

class TPanelDg : public DesignControl<CaptionPanel> {
  Q_OBJECT
  Q_PROPERTY(int Color READ Color WRITE SetColor)

 public:
  explicit TPanelDg(QWidget* owner);

 signals:
  void OnSetFocused();
  void OnMoving();

 protected:
  void FireSetFocused() override { emit OnSetFocused(); }
  void FireMoving() override { emit OnMoving(); }
};

}  // namespace fb
