#pragma once
// A real push button on the design surface: it never clicks; dragging moves it, dragging its
// right or bottom edge resizes it.

#include <QPushButton>

#include "fusebay/controls/ui/design_control.h"

namespace fb {

class TButtonDg : public DesignControl<QPushButton> {
  Q_OBJECT
  Q_PROPERTY(int Color READ Color WRITE SetColor)

 public:
  explicit TButtonDg(QWidget* owner);

 signals:
  void OnSetFocused();

 protected:
  void FireSetFocused() override { emit OnSetFocused(); }
  void FireMoving() override {}
};

}  // namespace fb
