/*
 * Passes pointer positions and the control's current size to a DragTracker, then applies the
 * cursor and size it decides on. The returned step still carries the shift, because moving the
 * control is left to the caller. Helpers read mouse events and set a control's colour.
 */
#include "fusebay/controls/ui/design_drag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "fusebay/controls/ui/ui_helpers.h"

namespace fb {

DesignDrag::DesignDrag(QWidget& control, const DragRules& rules, bool arrowCursor)
    : control_(control), tracker_(rules), arrowCursor_(arrowCursor) {
  // Hovering over the edges changes the cursor, so moves without a button must arrive too.
  control_.setMouseTracking(true);
}

void DesignDrag::Apply(const DragStep& step) {
  if (step.cursor) {
    switch (*step.cursor) {
      case DragCursor::Ordinary:
        // An explicit arrow overrides the cursor the widget would otherwise show; unsetCursor()
        // gives that one back.
        if (arrowCursor_) control_.setCursor(Qt::ArrowCursor);
        else control_.unsetCursor();
        break;
      case DragCursor::SizeHorizontal: control_.setCursor(Qt::SizeHorCursor); break;
      case DragCursor::SizeVertical: control_.setCursor(Qt::SizeVerCursor); break;
      case DragCursor::SizeDiagonal: control_.setCursor(Qt::SizeFDiagCursor); break;
    }
  }
  if (step.height) control_.resize(control_.width(), *step.height);
  // Reads the height just set, so both changes survive: 80 by 20 with a new height of 30 and width
  // of 100 goes to 80 by 30, then 100 by 30.
  if (step.width) control_.resize(*step.width, control_.height());
}

DragStep DesignDrag::Press(QPoint p) {
  // Focus comes first, so the control's focus handler runs before the tracker sees the press.
  control_.setFocus(Qt::MouseFocusReason);
  DragStep step = tracker_.Press({p.x(), p.y()}, control_.width(), control_.height());
  Apply(step);
  return step;
}

DragStep DesignDrag::Move(QPoint p, bool leftButton) {
  DragStep step = tracker_.Move({p.x(), p.y()}, control_.width(), control_.height(), leftButton);
  Apply(step);
  return step;
}

DragStep DesignDrag::Release(QPoint p) {
  DragStep step = tracker_.Release({p.x(), p.y()});
  Apply(step);
  return step;
}

QPoint PointerIn(const QMouseEvent& event) { return event.position().toPoint(); }

bool LeftHeld(const QMouseEvent& event) { return event.buttons() & Qt::LeftButton; }

void SetDesignColour(QWidget& control, TColor colour, QPalette::ColorRole role) {
  QPalette pal = control.palette();
  pal.setColor(role, ToQColor(colour, QApplication::palette()));
  control.setPalette(pal);
  if (role == control.backgroundRole()) control.setAutoFillBackground(true);
}

}  // namespace fb
