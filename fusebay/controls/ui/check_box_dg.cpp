/*
 * Keeps a bit field in step with its packed tag, and a value pair in step with the tool tip.
 * Changes made through the setters fire OnMoving, while SetTag and SetHint load values silently.
 */
#include "fusebay/controls/ui/check_box_dg.h"

namespace fb {

TCheckBoxDg::TCheckBoxDg(QWidget* owner)
    : DesignControl(owner, {kCheckBoxDgDrag, true, kDesignFocusColour, true, false, true, false}) {
  setToolTip("00_00");
}

bool TCheckBoxDg::Store(std::int32_t BitFieldTag::*field, int value) {
  const auto tag = StoreBitField(fields_, field, value);
  if (!tag) return false;
  // Reached only when StoreBitField accepted the value, so a refusal leaves tag_ alone and fires
  // nothing.
  tag_ = *tag;
  emit OnMoving();
  return true;
}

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

}  // namespace fb

#include "moc_check_box_dg.cpp"
