#pragma once
// The Caps Lock and Num Lock states for the status bar. Qt has no portable query for them; on
// Linux the keyboard LEDs the kernel exposes under /sys/class/leds tell them, for every program
// and display alike. Where no such LED exists the states are unknown and the panels stay empty.

#include <filesystem>
#include <string>
#include <vector>

namespace fb {

struct LockKeyState {
  bool caps = false;
  bool num = false;
};

class CLockKeyLeds {
 public:
  // Finds the keyboards' lock LEDs below folder (the system's by default).
  explicit CLockKeyLeds(const std::filesystem::path& folder = "/sys/class/leds");
  // A key is on when any keyboard's LED for it is lit.
  LockKeyState Read() const;
  bool Known() const { return !caps_.empty() || !num_.empty(); }

 private:
  std::vector<std::filesystem::path> caps_, num_;
};

// The panel texts: "CAPS" / "NUM" while the key is on, else empty.
std::string CapsPanelText(const LockKeyState& state);
std::string NumPanelText(const LockKeyState& state);

}  // namespace fb
