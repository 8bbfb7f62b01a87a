#include "fusebay/controls/drag_tracker.h"

#include <cstdlib>

namespace fb {

std::optional<DragCursor> DragTracker::TestEdges(DragPoint p, int width, int height, bool press) {
  const bool right = p.x > width - rules_.rightEdge;
  const bool bottom = p.y > height - kDragBottomEdge;
  std::optional<DragCursor> cursor;
  if (right) {
    // On a press the right edge always means a resize; a hover at the right edge leaves the
    // resizing flag of a painted control as it was.
    if (press || !rules_.resizingFlag) move_ = false;
    if (rules_.threeModes && bottom) {
      mode_ = kDragBoth;
      cursor = DragCursor::SizeDiagonal;
    } else {
      mode_ = kDragWidth;
      cursor = DragCursor::SizeHorizontal;
    }
  }
  if (rules_.threeModes && bottom) {
    if (press || !rules_.resizingFlag) move_ = false;
    else move_ = true;  // the painted control's hover at the bottom clears its resizing flag
    mode_ = right ? kDragBoth : kDragHeight;
    cursor = right ? DragCursor::SizeDiagonal : DragCursor::SizeVertical;
  }
  return cursor;
}

DragStep DragTracker::Press(DragPoint p, int width, int height) {
  held_ = true;
  press_ = p;
  move_ = true;
  DragStep step;
  step.cursor = TestEdges(p, width, height, true).value_or(DragCursor::Ordinary);
  return step;
}

DragStep DragTracker::Resize(DragPoint p, int mode) const {
  DragStep step;
  if (mode == kDragWidth || mode == kDragBoth) step.width = std::abs(p.x);
  if (mode == kDragHeight || mode == kDragBoth) step.height = std::abs(p.y);
  return step;
}

DragStep DragTracker::Move(DragPoint p, int width, int height, bool leftButton) {
  if (rules_.heldFromButton) held_ = leftButton;
  if (!held_) {
    DragStep step;
    step.cursor = TestEdges(p, width, height, false).value_or(DragCursor::Ordinary);
    return step;
  }
  if (move_) {
    DragStep step;
    step.shift = DragPoint{p.x - press_.x, p.y - press_.y};
    return step;
  }
  return Resize(p, mode_);
}

DragStep DragTracker::Release(DragPoint p) {
  held_ = false;
  release_ = p;
  if (move_) {
    DragStep step;
    step.shift = DragPoint{p.x - press_.x, p.y - press_.y};
    return step;
  }
  if (mode_ > kDragNone && (rules_.releaseModes & (1u << mode_))) return Resize(p, mode_);
  return {};
}

}  // namespace fb
