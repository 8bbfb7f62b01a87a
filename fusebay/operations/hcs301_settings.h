#pragma once
// The HCS301 counter's dialog values: the three typed numbers checked together, so a refused
// field leaves every setting as it was.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fusebay/common/main_state.h"
#include "fusebay/common/user_prompt.h"
#include "fusebay/common/zone_data.h"
#include "fusebay/operations/parameter_box.h"

namespace fb {

// How many words of serial number the counter may place: the serial-number item of the chip's
// form (the item at byte 12 of zone 3), in words; 0 when the form has none.
int Hcs301SerialRoom(const std::vector<ConfigParameterItem>& items);

struct Hcs301Typed {
  std::string step;    // decimal
  std::string data;    // hexadecimal, without "0x"
  std::string length;  // decimal, in address units (2 bytes each)
  bool hex = true;
  bool up = false;
};

// Stores the typed values into settings (Hcs301On is not the dialog's) when all are good: the
// step a decimal int32, the start value 1 to 8 hex digits that fit the counter's length, the
// length 1 to room words (Hcs301SerialRoom). Otherwise nothing changes and error says which field
// is wrong.
bool StoreHcs301Values(const Hcs301Typed& typed, int room, Hcs301SettingsGroup& settings, std::string& error);

// The serial-number box of the program dialog, the one-touch dialog or the batch wizard clicked
// while an HCS301 is selected (also as its remembered state is restored). Ticked while the
// counter is off: the HCS301 dialog (showSettings), then the counter starts from the value set
// there, in zone 3 at once. Ticked while it runs: it runs on from its current number, which goes
// into zone 3 again, whatever another chip or a file left there. Unticked once the dialog is
// shown: the counter stops. False, said through prompt, when the counter's length is not 1 to
// room words: the counter is off, zone 3 unchanged, and the caller unticks the box.
bool Hcs301BoxClicked(bool ticked, bool dialogShown, Hcs301SettingsGroup& settings, IZoneData& zones, int room,
                      IUserPrompt& prompt, const std::function<void()>& showSettings);

// Edit3's text for a value: lower-case hex without leading zeros.
std::string Hcs301DataText(int value);

}  // namespace fb
