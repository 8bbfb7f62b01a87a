/*
 * Turns pointer input into button state plus an ordered event list for the caller to fire, and
 * computes the arrow's corners.
 */
#include "fusebay/controls/up_down_button_state.h"

namespace fb {

std::vector<UpDownButtonState::Event> UpDownButtonState::Enter() {
  if (mouseIn_) return {};
  mouseIn_ = true;
  // Leave keeps pressed_, so coming back while still held draws the button pressed again.
  drawnPressed_ = pressed_;
  return {Event::MouseEnter};
}

std::vector<UpDownButtonState::Event> UpDownButtonState::Leave() {
  if (!mouseIn_) return {};
  mouseIn_ = false;
  drawnPressed_ = false;
  return {Event::MouseLeave};
}

std::vector<UpDownButtonState::Event> UpDownButtonState::Press(bool leftButton) {
  std::vector<Event> events;
  if (leftButton && !pressed_) {
    pressed_ = true;
    drawnPressed_ = true;
    // Needs pressed_ set first, since Enter copies it into drawnPressed_; MouseEnter then precedes
    // MouseDown.
    if (!mouseIn_) events = Enter();
  }
  events.push_back(Event::MouseDown);
  return events;
}

std::vector<UpDownButtonState::Event> UpDownButtonState::Release(bool leftButton) {
  if (leftButton && pressed_) {
    pressed_ = false;
    drawnPressed_ = false;
  }
  return {Event::MouseUp};
}

std::array<ArrowPoint, 3> ArrowPoints(TUpDownButtonType type, int width, int height) {
  const int l = (width - 7) / 2;
  if (type == ebudbtUp) {
    const int t = (height - 4) / 2;
    return {{{l + 3, t}, {l, t + 3}, {l + 6, t + 3}}};
  }
  // An odd spare row goes above, mirroring the up arrow: height 9 gives t = 3 here, 2 there.
  const int t = (height - 4) / 2 + (height - 4) % 2;
  return {{{l + 3, t + 3}, {l + 6, t}, {l, t}}};
}

}  // namespace fb
