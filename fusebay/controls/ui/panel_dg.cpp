#include "fusebay/controls/ui/panel_dg.h"

#include <QMouseEvent>

namespace fb {

TPanelDg::TPanelDg(QWidget* owner) : CaptionPanel(owner), drag_(*this, kPanelDgDrag, false) {
  setFocusPolicy(Qt::ClickFocus);
}

void TPanelDg::SetColor(TColor color) {
  color_ = color;
  SetDesignColour(*this, color, backgroundRole());
}

void TPanelDg::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) (void)drag_.Press(PointerIn(*event));
}

void TPanelDg::mouseMoveEvent(QMouseEvent* event) {
  // Any move with the left button down drags, also when the press was elsewhere.
  const DragStep step = drag_.Move(PointerIn(*event), LeftHeld(*event));
  if (step.shift && *step.shift != DragPoint{}) emit OnMoving();
  if (drag_.Tracker().Held()) update();
}

void TPanelDg::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) (void)drag_.Release(PointerIn(*event));
}

void TPanelDg::focusInEvent(QFocusEvent*) {
  SetColor(kDesignFocusColour);
  update();
  emit OnSetFocused();
}

void TPanelDg::focusOutEvent(QFocusEvent*) {
  SetColor(clBtnFace);
  update();
}

void TPanelDg::resizeEvent(QResizeEvent*) {
  emit OnSetFocused();
  update();
}

}  // namespace fb
