/*
 * Finds the caps and num lock LEDs under a folder once, at construction; each Read opens their
 * brightness files afresh, and the result becomes panel texts.
 */
#include "fusebay/mainwindow/lock_keys.h"

#include <fstream>
#include <system_error>

namespace fb {
namespace {

bool EndsWith(const std::string& text, const std::string& tail) {
  // Without the size test first, the subtraction would wrap for a short text and compare would
  // throw.
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool AnyLit(const std::vector<std::filesystem::path>& leds) {
  for (const auto& led : leds) {
    int brightness = 0;
    // An unreadable LED counts as dark; one lit LED is enough.
    if (std::ifstream(led / "brightness") >> brightness && brightness > 0) return true;
  }
  return false;
}

}  // namespace

CLockKeyLeds::CLockKeyLeds(const std::filesystem::path& folder) {
  std::error_code error;
  // A folder that cannot be opened leaves both lists empty, so Read reports both locks off.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (EndsWith(name, "::capslock")) caps_.push_back(it->path());
    if (EndsWith(name, "::numlock")) num_.push_back(it->path());
  }
}

LockKeyState CLockKeyLeds::Read() const { return {AnyLit(caps_), AnyLit(num_)}; }

std::string CapsPanelText(const LockKeyState& state) { return state.caps ? "CAPS" : ""; }
std::string NumPanelText(const LockKeyState& state) { return state.num ? "NUM" : ""; }

}  // namespace fb
