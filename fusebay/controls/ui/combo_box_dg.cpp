#include "fusebay/controls/ui/combo_box_dg.h"

#include <QMouseEvent>

namespace fb {

TComboBoxDg::TComboBoxDg(QWidget* owner) : QComboBox(owner), drag_(*this, kComboBoxDgDrag, true) {
  setToolTip("000000_000000;");
}

void TComboBoxDg::SetColor(TColor color) {
  color_ = color;
  SetDesignColour(*this, color, QPalette::Button);
}

bool TComboBoxDg::SetField(std::int32_t BitFieldTag::*field, int value, int max) {
  if (!FitsBitField(value, max)) return false;
  fields_.*field = value;
  tag_ = PackBitFieldTag(fields_);
  emit OnMoving();
  return true;
}

bool TComboBoxDg::SetBgnAdr(int value) { return SetField(&BitFieldTag::bgnAdr, value, kMaxBitFieldBgnAdr); }
bool TComboBoxDg::SetLen(int value) { return SetField(&BitFieldTag::len, value, kMaxBitFieldLen); }

void TComboBoxDg::SetTag(int tag) {
  const BitFieldTag split = UnpackBitFieldTag(tag);
  fields_.bgnAdr = split.bgnAdr;
  fields_.len = split.len;
  tag_ = tag;
}

void TComboBoxDg::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) (void)drag_.Press(PointerIn(*event));
}

void TComboBoxDg::mouseMoveEvent(QMouseEvent* event) {
  const DragStep step = drag_.Move(PointerIn(*event), LeftHeld(*event));
  if (step.shift && *step.shift != DragPoint{}) emit OnMoving();
  update();
  if (parentWidget()) parentWidget()->update();
}

void TComboBoxDg::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) (void)drag_.Release(PointerIn(*event));
}

void TComboBoxDg::focusInEvent(QFocusEvent*) {
  SetColor(kDesignFocusColour);
  update();
  emit OnSetFocused();
}

void TComboBoxDg::focusOutEvent(QFocusEvent*) {
  SetColor(clBtnFace);
  update();
}

void TComboBoxDg::resizeEvent(QResizeEvent*) {
  emit OnSetFocused();
  update();
}

}  // namespace fb
