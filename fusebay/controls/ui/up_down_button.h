/*
 * Declares a widget that keeps its appearance, meaning type, border and colour, apart from its
 * mouse state. The appearance changes through the setters, which repaint; the mouse state lives in
 * state_ and changes only through the protected event handlers.
 */
#pragma once
// The small arrow button that pages a status line's history and scrolls the side bar's lists.

#include <QWidget>

#include "fusebay/common/colors.h"
#include "fusebay/controls/up_down_button_state.h"

namespace fb {

class TUpDownButton : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int ButtonType READ ButtonType WRITE fSetBtnType)
  Q_PROPERTY(int BorderStyle READ BorderStyle WRITE fSetBdrStyle)
  Q_PROPERTY(int Color READ Color WRITE SetColor)
  Q_PROPERTY(bool MouseIn READ MouseIn)

 public:
  // The owner is the parent and is repainted whenever the button's state changes.
  explicit TUpDownButton(QWidget* owner);

  TUpDownButtonType ButtonType() const { return type_; }
  TUpDownBorderStyle BorderStyle() const { return border_; }
  TColor Color() const { return color_; }
  bool MouseIn() const { return state_.MouseIn(); }
  bool DrawnPressed() const { return state_.DrawnPressed(); }

  // Takes a plain int because the property system can pass any number; unknown values are
  // replaced, not rejected.
  void fSetBtnType(int type);
  void fSetBdrStyle(int style);
  void SetColor(TColor color);

 signals:
  void MouseDown(Qt::MouseButton button);
  void MouseUp(Qt::MouseButton button);
  void MouseEnter();
  void MouseLeave();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  // The one place that emits the four signals; button is handed on only with MouseDown and
  // MouseUp, and moves across the edge pass Qt::NoButton.
  void Fire(const std::vector<UpDownButtonState::Event>& events, Qt::MouseButton button);
  void DrawNormalEdge(QPainter& p, bool pressed);
  void DrawFlatEdge(QPainter& p, bool pressed);
  void DrawUltraFlatEdge(QPainter& p, bool pressed);
  void DrawUpDownArrow(QPainter& p);

  // Source of both MouseIn and DrawnPressed, so painting and the signals follow the same state.
  UpDownButtonState state_;
  TUpDownButtonType type_ = ebudbtUp;
  TUpDownBorderStyle border_ = ebsNone;
  TColor color_ = clBtnFace;
};

}  // namespace fb
