#pragma once
// The behaviour that the real controls of the design surface (button, check box, combo box,
// panel) share on top of their widget: mouse, focus and resize messages never reach the widget,
// so it never clicks, toggles or drops down; presses move or resize it instead.

#include <QMouseEvent>
#include <QWidget>

#include "fusebay/controls/ui/design_drag.h"

namespace fb {

struct DesignTraits {
  DragRules rules;
  bool arrowCursor;        // the ordinary cursor is the arrow, not the widget's default
  TColor focusColour;
  bool fillsBackground;    // the colour is the background's, else the button face's
  bool movesItself;        // a drag moves the control; otherwise the host moves it
  bool repaintsParent;     // each mouse move repaints the parent too; else itself, while held
  bool resizeTellsHost;    // a resize fires OnSetFocused
};

template <class Base>
class DesignControl : public Base {
 public:
  DesignControl(QWidget* owner, const DesignTraits& traits)
      : Base(owner), traits_(traits), drag_(*this, traits.rules, traits.arrowCursor) {}

  TColor Color() const { return color_; }
  void SetColor(TColor color) {
    color_ = color;
    SetDesignColour(*this, color, traits_.fillsBackground ? this->backgroundRole() : QPalette::Button);
  }
  const DragTracker& Drag() const { return drag_.Tracker(); }

 protected:
  virtual void FireSetFocused() = 0;
  virtual void FireMoving() = 0;

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) (void)drag_.Press(PointerIn(*event));
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    const DragStep step = drag_.Move(PointerIn(*event), LeftHeld(*event));
    if (step.shift && traits_.movesItself) {
      this->move(this->pos() + QPoint(step.shift->x, step.shift->y));
      FireSetFocused();
    } else if (step.shift && *step.shift != DragPoint{}) {
      FireMoving();
    }
    if (traits_.repaintsParent) {
      this->update();
      if (this->parentWidget()) this->parentWidget()->update();
    } else if (drag_.Tracker().Held()) {
      this->update();
    }
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    const DragStep step = drag_.Release(PointerIn(*event));
    if (step.shift && traits_.movesItself) this->move(this->pos() + QPoint(step.shift->x, step.shift->y));
  }
  void focusInEvent(QFocusEvent*) override {
    SetColor(traits_.focusColour);
    this->update();
    FireSetFocused();
  }
  void focusOutEvent(QFocusEvent*) override {
    SetColor(clBtnFace);
    this->update();
  }
  void resizeEvent(QResizeEvent*) override {
    if (!traits_.resizeTellsHost) return;
    FireSetFocused();
    this->update();
  }

 private:
  DesignTraits traits_;
  DesignDrag drag_;
  TColor color_ = clBtnFace;
};

}  // namespace fb
