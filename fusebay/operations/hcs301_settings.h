#pragma once
// The HCS301 counter's dialog values: the three typed numbers checked together, so a refused
// field leaves every setting as it was.

#include <cstdint>
#include <string>

#include "fusebay/common/main_state.h"

namespace fb {

// The counter sits in zone 3 from this byte on.
inline constexpr std::uint32_t kHcs301CounterOffset = 12;

struct Hcs301Typed {
  std::string step;    // decimal
  std::string data;    // hexadecimal, without "0x"
  std::string length;  // decimal, in address units (2 bytes each)
  bool hex = true;
  bool up = false;
};

// Stores the typed values into settings (Hcs301On is not the dialog's) when all are good: the
// step a decimal int32, the start value 1 to 8 hex digits that fit the counter's length, the
// length at least 1 and small enough for zone 3 (zone3Size bytes) from byte 12. Otherwise
// nothing changes and error says which field is wrong.
bool StoreHcs301Values(const Hcs301Typed& typed, std::uint32_t zone3Size, Hcs301SettingsGroup& settings,
                       std::string& error);

// Edit3's text for a value: lower-case hex without leading zeros.
std::string Hcs301DataText(int value);

}  // namespace fb
