#pragma once
// The picture button apart from drawing: which picture shows, which events a mouse or key action
// fires, when the repeat timer runs and where the caption goes.

#include <string_view>
#include <vector>

namespace fb {

enum TPaintMode { pmNormal = 0, pmCrop = 1, pmTransparent = 2 };

// Which of the button's pictures the state asks for (each with its fall-backs).
enum class EzPicture { Idle, Up, Down };

class EzRgnBtnState {
 public:
  enum class Event { MouseDown, MouseUp, MouseEnter, MouseLeave, Click };
  using Events = std::vector<Event>;

  Events Press();
  // The release's click needs the press before it (not a double click's) and the pointer inside.
  Events Release(bool inside);
  // The second press of a double click is ignored, and so is the release's click after it.
  void DoublePress() { clicked_ = false; }
  Events Enter();
  Events Leave();
  // Enter clicks an enabled button; other keys do nothing.
  Events KeyDown(int key);
  Events RepeatTick() const;

  bool Enabled() const { return enabled_; }
  // False when unchanged.
  bool SetEnabled(bool enabled);
  bool AutoRepeat() const { return autoRepeat_; }
  void SetAutoRepeat(bool on) { autoRepeat_ = on; }
  void SetForcedDown(bool on) { forcedDown_ = on; }

  bool Pressed() const { return pressed_; }
  bool Hover() const { return hover_; }
  bool ForcedDown() const { return forcedDown_; }
  // The repeat timer runs while an auto-repeat button is held with the pointer over it.
  bool RepeatRuns() const { return autoRepeat_ && hover_ && pressed_; }
  EzPicture Choice() const;

 private:
  Events ClickIfEnabled() const;

  bool enabled_ = true;
  bool autoRepeat_ = false;
  bool pressed_ = false;
  bool hover_ = false;
  bool forcedDown_ = false;
  bool clicked_ = false;
};

// Length of a caption as the code-page text it stands for: a double-byte character counts two.
int CaptionByteLength(std::string_view utf8);

struct EzCaptionOrigin {
  int x, y;
  bool operator==(const EzCaptionOrigin&) const = default;
};

// The caption's left and top: centred by the width of "a" times the byte length, and by the
// height of "a".
EzCaptionOrigin CaptionOrigin(int width, int height, int aWidth, int aHeight, std::string_view caption);

}  // namespace fb
