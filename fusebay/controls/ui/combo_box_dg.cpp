/*
 * Keeps a begin address and length in step with a packed tag; Store reports accepted changes
 * through OnMoving.
 */
#include "fusebay/controls/ui/combo_box_dg.h"

namespace fb {

TComboBoxDg::TComboBoxDg(QWidget* owner)
    : DesignControl(owner, {kComboBoxDgDrag, true, kDesignFocusColour, false, false, true, true}) {
  setToolTip("000000_000000;");
}

bool TComboBoxDg::Store(std::int32_t BitFieldTag::*field, int value) {
  const auto tag = StoreBitField(fields_, field, value);
  if (!tag) return false;
  tag_ = *tag;
  emit OnMoving();
  return true;
}

void TComboBoxDg::SetTag(int tag) {
  // Split into a local first, so that the tag's level does not get into fields_.
  const BitFieldTag split = UnpackBitFieldTag(tag);
  fields_.bgnAdr = split.bgnAdr;
  fields_.len = split.len;
  tag_ = tag;
}

}  // namespace fb

#include "moc_combo_box_dg.cpp"
