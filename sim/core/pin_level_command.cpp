// Command 0x28: which socket contacts touch something, measured with the pull-up or the
// pull-down stream that the host loaded just before (command 0x2D).

#include <algorithm>

#include "sim/core/firmware_commands.h"
#include "sim/core/firmware_marks.h"
#include "sim/core/unit.h"

namespace fb::sim {

namespace {

constexpr std::uint8_t kPinLevels = 0x28;
constexpr std::uint8_t kPullUp = 0xFF, kPullDown = 0x00;

bool Loaded(const UnitState& s, std::string_view mark) {
  return s.blockLoad.size() >= mark.size() &&
         std::equal(mark.begin(), mark.end(), s.blockLoad.begin());
}

void PinLevels(Exchange& ex) {
  const Command& c = ex.command();
  const std::uint8_t direction = c.Param(0);
  const UnitState& s = ex.PeekState();
  // Without the matching stream the measuring logic is not there.
  bool ready = c.ParamLength() == 1 && ((direction == kPullUp && Loaded(s, kPullUpStreamMark)) ||
                                        (direction == kPullDown && Loaded(s, kPullDownStreamMark)));
  if (!ready) {
    ex.Answer(kStatusRefused);
    return;
  }
  SocketPins pins = s.pins;
  if (ex.ArmedFaults().noChip) {
    // Only what is not the chip still touches.
    pins.chipPins = 0;
    pins.pullUp.reset();
    pins.pullDown.reset();
  }
  PinLevelBytes levels = MeasurePins(pins, direction == kPullUp);
  ex.Answer(kStatusDone, levels);
}

}  // namespace

void InstallPinLevelCommand(Unit& unit) { unit.SetCommandHandler(kPinLevels, PinLevels); }

}  // namespace fb::sim
