#include "fusebay/controls/ui/check_box_dg.h"

#include <QMouseEvent>

namespace fb {

TCheckBoxDg::TCheckBoxDg(QWidget* owner) : QCheckBox(owner), drag_(*this, kCheckBoxDgDrag, true) {
  setToolTip("00_00");
}

void TCheckBoxDg::SetColor(TColor color) {
  color_ = color;
  SetDesignColour(*this, color, backgroundRole());
}

bool TCheckBoxDg::SetField(std::int32_t BitFieldTag::*field, int value, int max) {
  if (!FitsBitField(value, max)) return false;
  fields_.*field = value;
  tag_ = PackBitFieldTag(fields_);
  emit OnMoving();
  return true;
}

bool TCheckBoxDg::SetBgnAdr(int value) { return SetField(&BitFieldTag::bgnAdr, value, kMaxBitFieldBgnAdr); }
bool TCheckBoxDg::SetLen(int value) { return SetField(&BitFieldTag::len, value, kMaxBitFieldLen); }
bool TCheckBoxDg::SetLevel(int value) { return SetField(&BitFieldTag::level, value, kMaxBitFieldLevel); }

void TCheckBoxDg::MirrorValues() {
  setToolTip(QString::fromStdString(ValuePairHint(value_, notValue_)));
  emit OnMoving();
}

void TCheckBoxDg::SetValue(int value) {
  value_ = value;
  MirrorValues();
}

void TCheckBoxDg::SetNotValue(int value) {
  notValue_ = value;
  MirrorValues();
}

void TCheckBoxDg::SetTag(int tag) {
  fields_ = UnpackBitFieldTag(tag);
  tag_ = tag;
}

bool TCheckBoxDg::SetHint(const QString& text) {
  if (!ParseValuePairHint(text.toStdString(), value_, notValue_)) return false;
  setToolTip(text);
  return true;
}

void TCheckBoxDg::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) (void)drag_.Press(PointerIn(*event));
}

void TCheckBoxDg::mouseMoveEvent(QMouseEvent* event) {
  const DragStep step = drag_.Move(PointerIn(*event), LeftHeld(*event));
  // The host moves the control.
  if (step.shift && *step.shift != DragPoint{}) emit OnMoving();
  update();
  if (parentWidget()) parentWidget()->update();
}

void TCheckBoxDg::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) (void)drag_.Release(PointerIn(*event));
}

void TCheckBoxDg::focusInEvent(QFocusEvent*) {
  SetColor(kDesignFocusColour);
  update();
  emit OnSetFocused();
}

void TCheckBoxDg::focusOutEvent(QFocusEvent*) {
  SetColor(clBtnFace);
  update();
}

void TCheckBoxDg::resizeEvent(QResizeEvent*) {}

}  // namespace fb
