#pragma once
// What the controls of the design surface share: turning their mouse messages into moves and
// resizes through a DragTracker, the cursors of the decision, and the colour they show focused.

#include <QPalette>
#include <QPoint>

#include "fusebay/common/colors.h"
#include "fusebay/controls/drag_tracker.h"

class QMouseEvent;
class QWidget;

namespace fb {

class DesignDrag {
 public:
  // arrowCursor: the ordinary cursor is the arrow rather than the widget's default.
  DesignDrag(QWidget& control, const DragRules& rules, bool arrowCursor);

  // Focus for the press, the move-or-resize decision and its cursor.
  DragStep Press(QPoint p);
  // The cursor while hovering, the resize while held; the caller acts on the returned shift.
  DragStep Move(QPoint p, bool leftButton);
  // The resize the class applies at the release; the caller acts on the returned shift.
  DragStep Release(QPoint p);

  DragTracker& Tracker() { return tracker_; }
  const DragTracker& Tracker() const { return tracker_; }

 private:
  void Apply(const DragStep& step);

  QWidget& control_;
  DragTracker tracker_;
  bool arrowCursor_;
};

QPoint PointerIn(const QMouseEvent& event);
bool LeftHeld(const QMouseEvent& event);

// The focus colours of the design controls.
inline constexpr TColor kButtonDgFocusColour = 0xC0C0C0;
inline constexpr TColor kDesignFocusColour = 0x959492;

// The control's colour: the palette role its style paints the face with (the background role
// also fills the background); system colours are taken from the application palette.
void SetDesignColour(QWidget& control, TColor colour, QPalette::ColorRole role);

}  // namespace fb
