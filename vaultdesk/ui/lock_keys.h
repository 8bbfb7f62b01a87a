#pragma once
// The state of the lock keys (Caps, Num, Scroll) for the status bar's panes, read from the
// keyboard lights the kernel lists under /sys/class/leds ("input3::capslock" ...). No Qt.

#include <filesystem>

namespace fb::vault {

struct LockStates {
  bool caps = false;
  bool num = false;
  bool scroll = false;
  bool operator==(const LockStates&) const = default;
};

// A light that is on for any keyboard counts; no lights (no keyboard, a remote display): all off.
LockStates ReadLockStates(const std::filesystem::path& leds = "/sys/class/leds");

}  // namespace fb::vault
