#pragma once
// The drag-to-pan panel apart from its window: the panel follows the pointer while the button is
// held, and each axis stops following once an edge of the panel comes inside its parent.

namespace fb {

struct PanelPlace {
  int left, top, width, height;
  bool operator==(const PanelPlace&) const = default;
};

class ScrollPanelModel {
 public:
  // Pointer positions are the panel's own coordinates, negative left of or above it.
  void Press(int x, int y);
  void Release() { dragging_ = false; }
  // The panel's new left and top for a pointer move, in a parent of that size.
  PanelPlace Move(int x, int y, PanelPlace place, int parentWidth, int parentHeight);

  bool Dragging() const { return dragging_; }
  bool AtTop() const { return top_; }
  bool AtBottom() const { return bottom_; }
  bool AtLeft() const { return left_; }
  bool AtRight() const { return right_; }
  int LastDx() const { return dx_; }
  int LastDy() const { return dy_; }

 private:
  int pressX_ = 0, pressY_ = 0;
  int dx_ = 0, dy_ = 0;
  bool dragging_ = false;
  bool top_ = false, bottom_ = false, left_ = false, right_ = false;
};

}  // namespace fb
