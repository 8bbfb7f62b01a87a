#pragma once
// How the controls of the design surface turn presses, hovers and releases into moves and
// resizes. A press inside a control starts a move; a press near its right (or, for some classes,
// bottom) edge starts a resize to the pointer's position.

#include <cstdint>
#include <optional>

namespace fb {

struct DragPoint {
  int x = 0, y = 0;
  bool operator==(const DragPoint&) const = default;
};

enum class DragCursor { Ordinary, SizeHorizontal, SizeVertical, SizeDiagonal };

// Resize modes: which edges follow the pointer.
enum DragMode : int { kDragNone = 0, kDragWidth = 1, kDragHeight = 2, kDragBoth = 3 };

struct DragRules {
  int rightEdge;              // a point with x > Width - rightEdge is at the right edge
  bool threeModes;            // false: only the width is ever resized
  bool heldFromButton;        // during a move, held is the left button's state, not the press flag
  std::uint8_t releaseModes;  // bit m set: mode m is applied once more at the release
  bool resizingFlag;          // keeps "resizing" instead of "move": hovering at the right edge
                              // leaves it, hovering at the bottom edge clears it
};

inline constexpr int kDragBottomEdge = 5;

inline constexpr DragRules kButtonDgDrag{5, true, false, 0b1110, false};
inline constexpr DragRules kCheckBoxDgDrag{5, false, false, 0b0010, false};
inline constexpr DragRules kComboBoxDgDrag{10, false, false, 0b0000, false};
inline constexpr DragRules kPanelDgDrag{5, true, true, 0b1110, false};
inline constexpr DragRules kDragControlDrag{5, true, true, 0b1110, true};

// What a control does after one mouse message.
struct DragStep {
  std::optional<DragCursor> cursor;  // set when the cursor is to change
  std::optional<DragPoint> shift;    // a move step by this displacement (it may be (0, 0))
  std::optional<int> height;         // applied before the width
  std::optional<int> width;
};

class DragTracker {
 public:
  explicit DragTracker(const DragRules& rules) : rules_(rules) {}

  // Left button down at p (client coordinates) on a control of width x height.
  DragStep Press(DragPoint p, int width, int height);
  // Pointer moved to p; leftButton is the button's state carried by the message.
  DragStep Move(DragPoint p, int width, int height, bool leftButton);
  DragStep Release(DragPoint p);

  bool Held() const { return held_; }
  // Classes that follow the button's state while moving also drop held when it is up.
  void SetHeld(bool held) { held_ = held; }
  bool Moving() const { return move_; }
  int Mode() const { return mode_; }
  DragPoint PressPoint() const { return press_; }
  DragPoint ReleasePoint() const { return release_; }

 private:
  // Steps 4 and 5 of a press, also used for hovering: returns the edge cursor, if any.
  std::optional<DragCursor> TestEdges(DragPoint p, int width, int height, bool press);
  DragStep Resize(DragPoint p, int mode) const;

  DragRules rules_;
  DragPoint press_, release_;
  bool held_ = false;
  bool move_ = false;
  int mode_ = kDragNone;
};

}  // namespace fb
