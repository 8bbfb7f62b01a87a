#pragma once
// The small arrow button's states and geometry, apart from drawing: pressed while held,
// drawn pressed only while held with the pointer over it.

#include <array>
#include <vector>

namespace fb {

enum TUpDownButtonType { ebudbtUp, ebudbtDown };
enum TUpDownBorderStyle { ebsNone, ebsNormal, ebsFlat, ebsUltraFlat };

class UpDownButtonState {
 public:
  // Events to fire, in order, after a state change.
  enum class Event { MouseEnter, MouseLeave, MouseDown, MouseUp };

  std::vector<Event> Press(bool leftButton);
  std::vector<Event> Release(bool leftButton);
  std::vector<Event> Enter();
  std::vector<Event> Leave();

  bool MouseIn() const { return mouseIn_; }
  bool Pressed() const { return pressed_; }
  bool DrawnPressed() const { return drawnPressed_; }

 private:
  bool mouseIn_ = false;
  bool pressed_ = false;
  bool drawnPressed_ = false;
};

struct ArrowPoint {
  int x, y;
  bool operator==(const ArrowPoint&) const = default;
};

// The 7 x 4 triangle centred on a button of width x height.
std::array<ArrowPoint, 3> ArrowPoints(TUpDownButtonType type, int width, int height);

}  // namespace fb
