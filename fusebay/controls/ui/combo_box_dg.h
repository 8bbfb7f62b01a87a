#pragma once
// A real combo box on the design surface: it never drops down; it describes a bit field (begin
// address and length) packed into Tag.

#include <QComboBox>

#include "fusebay/controls/bit_field_tag.h"
#include "fusebay/controls/ui/design_control.h"

namespace fb {

class TComboBoxDg : public DesignControl<QComboBox> {
  Q_OBJECT
  Q_PROPERTY(int Color READ Color WRITE SetColor)
  Q_PROPERTY(int Tag READ Tag WRITE SetPlainTag)
  Q_PROPERTY(int _BgnAdr READ GetBgnAdr WRITE SetBgnAdr)
  Q_PROPERTY(int _Len READ GetLen WRITE SetLen)

 public:
  explicit TComboBoxDg(QWidget* owner);

  int Tag() const { return tag_; }
  void SetPlainTag(int tag) { tag_ = tag; }
  QString Hint() const { return toolTip(); }

  int GetBgnAdr() const { return fields_.bgnAdr; }
  int GetLen() const { return fields_.len; }
  // Store, rebuild Tag, fire OnMoving; out of range (0-0xFFFF, 0-255): false, no change, no event.
  bool SetBgnAdr(int value) { return Store(&BitFieldTag::bgnAdr, value); }
  bool SetLen(int value) { return Store(&BitFieldTag::len, value); }
  // Split into begin address and length; Tag takes the value as it is. No event.
  void SetTag(int tag);

 signals:
  void OnSetFocused();
  void OnMoving();

 protected:
  void FireSetFocused() override { emit OnSetFocused(); }
  void FireMoving() override { emit OnMoving(); }

 private:
  bool Store(std::int32_t BitFieldTag::*field, int value);

  int tag_ = 1;
  BitFieldTag fields_;  // the level stays 0
};

}  // namespace fb
