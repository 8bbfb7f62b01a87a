/*
 * Matches the folder's entries by name ending and only ever raises a flag, so a second keyboard's
 * dark light cannot clear a lit one.
 */
#include "vaultdesk/ui/lock_keys.h"

#include <fstream>
#include <string>

namespace fb::vault {

LockStates ReadLockStates(const std::filesystem::path& leds) {
  LockStates states;
  std::error_code error;
  std::filesystem::directory_iterator it(leds, error);
  if (error) return states;
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    bool* state = nullptr;
    if (name.ends_with("::capslock")) state = &states.caps;
    if (name.ends_with("::numlock")) state = &states.num;
    if (name.ends_with("::scrolllock")) state = &states.scroll;
    if (!state) continue;
    std::ifstream in(entry.path() / "brightness");
    int brightness = 0;
    // A brightness file that cannot be opened or parsed counts as off.
    if (in >> brightness && brightness > 0) *state = true;
  }
  return states;
}

}  // namespace fb::vault
