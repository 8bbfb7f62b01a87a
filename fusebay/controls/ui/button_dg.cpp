#include "fusebay/controls/ui/button_dg.h"

#include <QMouseEvent>

namespace fb {

TButtonDg::TButtonDg(QWidget* owner) : QPushButton(owner), drag_(*this, kButtonDgDrag, false) {}

void TButtonDg::SetColor(TColor color) {
  color_ = color;
  SetDesignColour(*this, color, QPalette::Button);
}

void TButtonDg::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) (void)drag_.Press(PointerIn(*event));
}

void TButtonDg::mouseMoveEvent(QMouseEvent* event) {
  const DragStep step = drag_.Move(PointerIn(*event), LeftHeld(*event));
  if (step.shift) {
    // The button moves itself; the host hears of every step.
    move(pos() + QPoint(step.shift->x, step.shift->y));
    emit OnSetFocused();
  }
  update();
  if (parentWidget()) parentWidget()->update();
}

void TButtonDg::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const DragStep step = drag_.Release(PointerIn(*event));
  if (step.shift) move(pos() + QPoint(step.shift->x, step.shift->y));
}

void TButtonDg::focusInEvent(QFocusEvent*) {
  SetColor(kButtonDgFocusColour);
  update();
  emit OnSetFocused();
}

void TButtonDg::focusOutEvent(QFocusEvent*) {
  SetColor(clBtnFace);
  update();
}

void TButtonDg::resizeEvent(QResizeEvent*) {
  emit OnSetFocused();
  update();
}

}  // namespace fb
