#pragma once
// A real check box on the design surface: it never toggles; it describes a bit field (begin
// address, length, level) packed into Tag, and a value pair mirrored into its Hint.

#include <QCheckBox>

#include "fusebay/controls/bit_field_tag.h"
#include "fusebay/controls/ui/design_control.h"

namespace fb {

class TCheckBoxDg : public DesignControl<QCheckBox> {
  Q_OBJECT
  Q_PROPERTY(int Color READ Color WRITE SetColor)
  Q_PROPERTY(int Tag READ Tag WRITE SetPlainTag)
  Q_PROPERTY(int _BgnAdr READ GetBgnAdr WRITE SetBgnAdr)
  Q_PROPERTY(int _Len READ GetLen WRITE SetLen)
  Q_PROPERTY(int _Level READ GetLevel WRITE SetLevel)
  Q_PROPERTY(int _Value READ GetValue WRITE SetValue)
  Q_PROPERTY(int _NotValue READ GetNotValue WRITE SetNotValue)

 public:
  explicit TCheckBoxDg(QWidget* owner);

  // The standard Tag and Hint (the tool tip), written as they are.
  int Tag() const { return tag_; }
  void SetPlainTag(int tag) { tag_ = tag; }
  QString Hint() const { return toolTip(); }

  int GetBgnAdr() const { return fields_.bgnAdr; }
  int GetLen() const { return fields_.len; }
  int GetLevel() const { return fields_.level; }
  int GetValue() const { return value_; }
  int GetNotValue() const { return notValue_; }
  // Each stores, rebuilds Tag and fires OnMoving; a value that does not fit its bits (begin
  // address 0-0xFFFF, length and level 0-255) is refused: false, nothing changes, no event.
  bool SetBgnAdr(int value) { return Store(&BitFieldTag::bgnAdr, value); }
  bool SetLen(int value) { return Store(&BitFieldTag::len, value); }
  bool SetLevel(int value) { return Store(&BitFieldTag::level, value); }
  // Store, rebuild Hint, fire OnMoving.
  void SetValue(int value);
  void SetNotValue(int value);
  // Split a packed value into the three fields; Tag takes it as it is. No event.
  void SetTag(int tag);
  // Read both values from text "VVVVVV_NNNNNN"; Hint takes it. Text that is not two hex halves
  // changes nothing and gives false. No event.
  bool SetHint(const QString& text);

 signals:
  void OnSetFocused();
  void OnMoving();

 protected:
  void FireSetFocused() override { emit OnSetFocused(); }
  void FireMoving() override { emit OnMoving(); }

 private:
  bool Store(std::int32_t BitFieldTag::*field, int value);
  void MirrorValues();

  int tag_ = 1;
  BitFieldTag fields_;
  int value_ = 0;
  int notValue_ = 0xFFFFFF;
};

}  // namespace fb
