/*
 * Turns mouse, key and timer input into button state and returns the events each input fires, in
 * order. The pressed and hover flags steer the picture, while the clicked flag marks a press still
 * owed its click: Press sets it, a double press drops it and Release spends it.
 */
#include "fusebay/controls/ez_rgn_btn_state.h"

namespace fb {

namespace {
constexpr int kKeyEnter = 13;
}

EzRgnBtnState::Events EzRgnBtnState::ClickIfEnabled() const {
  return enabled_ ? Events{Event::Click} : Events{};
}

EzRgnBtnState::Events EzRgnBtnState::Press() {
  pressed_ = true;
  clicked_ = true;
  return {Event::MouseDown};
}

EzRgnBtnState::Events EzRgnBtnState::Release(bool inside) {
  pressed_ = false;
  Events events{Event::MouseUp};
  // A disabled button still reports the press and release, only the click is held back.
  if (clicked_ && inside && enabled_) events.push_back(Event::Click);
  clicked_ = false;
  return events;
}

EzRgnBtnState::Events EzRgnBtnState::Enter() {
  if (hover_) return {};
  hover_ = true;
  return {Event::MouseEnter};
}

EzRgnBtnState::Events EzRgnBtnState::Leave() {
  hover_ = false;
  return {Event::MouseLeave};
}

EzRgnBtnState::Events EzRgnBtnState::KeyDown(int key) {
  return key == kKeyEnter ? ClickIfEnabled() : Events{};
}

EzRgnBtnState::Events EzRgnBtnState::RepeatTick() const { return ClickIfEnabled(); }

bool EzRgnBtnState::SetEnabled(bool enabled) {
  if (enabled == enabled_) return false;
  enabled_ = enabled;
  return true;
}

// Dragging a held press off the button gives Idle, unless it is forced down.
EzPicture EzRgnBtnState::Choice() const {
  if (((pressed_ && hover_) || forcedDown_) && enabled_) return EzPicture::Down;
  if (hover_ && !pressed_ && enabled_) return EzPicture::Up;
  return EzPicture::Idle;
}

int CaptionByteLength(std::string_view utf8) {
  int n = 0;
  for (unsigned char c : utf8) {
    if (c < 0x80)
      n += 1;
    else if (c >= 0xC0)
      n += 2;  // a lead byte; continuation bytes add nothing
  }
  return n;
}

EzCaptionOrigin CaptionOrigin(int width, int height, int aWidth, int aHeight, std::string_view caption) {
  // Four ASCII letters at aWidth 6 in a width of 100 start at (100 - 24) / 2 = 38.
  return {(width - CaptionByteLength(caption) * aWidth) / 2, (height - aHeight) / 2};
}

}  // namespace fb
