#pragma once
// A real combo box on the design surface: it never drops down; it describes a bit field (begin
// address and length) packed into Tag.

#include <QComboBox>

#include "fusebay/controls/bit_field_tag.h"
#include "fusebay/controls/ui/design_drag.h"

namespace fb {

class TComboBoxDg : public QComboBox {
  Q_OBJECT
  Q_PROPERTY(int Color READ Color WRITE SetColor)
  Q_PROPERTY(int Tag READ Tag WRITE SetPlainTag)
  Q_PROPERTY(int _BgnAdr READ GetBgnAdr WRITE SetBgnAdr)
  Q_PROPERTY(int _Len READ GetLen WRITE SetLen)

 public:
  explicit TComboBoxDg(QWidget* owner);

  TColor Color() const { return color_; }
  void SetColor(TColor color);
  const DragTracker& Drag() const { return drag_.Tracker(); }

  int Tag() const { return tag_; }
  void SetPlainTag(int tag) { tag_ = tag; }
  QString Hint() const { return toolTip(); }

  int GetBgnAdr() const { return fields_.bgnAdr; }
  int GetLen() const { return fields_.len; }
  // Store, rebuild Tag, fire OnMoving; out of range (0-0xFFFF, 0-255): false, no change, no event.
  bool SetBgnAdr(int value);
  bool SetLen(int value);
  // Split into begin address and length; Tag takes the value as it is. No event.
  void SetTag(int tag);

 signals:
  void OnSetFocused();
  void OnMoving();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool SetField(std::int32_t BitFieldTag::*field, int value, int max);

  DesignDrag drag_;
  TColor color_ = clBtnFace;
  int tag_ = 1;
  BitFieldTag fields_;
};

}  // namespace fb
