// Fuzzes the logic-chip vector library: the bytes are a "TestTC.lib". Every section is loaded
// and its vectors turned into power pins, drive masks, level sets and output checks. Besides
// "no crash": the power-pin lists stay within 8 socket pins 1..48, and no bit outside the
// chip's socket pins is ever cleared in a mask or level set.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fusebay/chiptools/logic_test.h"
#include "fusebay/common/testing/fakes.h"
#include "platform/linkvane/testing/null_linkvane.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool OnlyChipPinsLow(const fb::PinSet& set, int chipPins) {
  for (int pin = 1; pin <= fb::kSocketPins; ++pin) {
    const bool inside = pin >= fb::LogicSocketPin(chipPins, 0) && pin <= fb::LogicSocketPin(chipPins, chipPins - 1);
    if (!inside && !fb::PinBit(set, pin)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fb::CTtlLibrary library;
  library.LoadText(std::string_view(reinterpret_cast<const char*>(data), size));
  fb::testing::FakeApp app;
  fb::linkvane::testing::NullLinkvane link;
  fb::CBasicInfo chip;
  fb::CBasicComm comm(app.ctx, link, &chip);
  int sections = 0;
  for (const std::string& name : library.ChipNames()) {
    if (++sections > 64) break;
    fb::CLogicTest test(app.ctx, comm, chip);
    if (!test.LoadChipSection(library, name)) continue;
    Check(test.ChipPins >= 1 && test.ChipPins <= fb::kSocketPins);
    test.SetPowerPins();
    for (int list : {fb::kPowerPinsSupply, fb::kPowerPinsGround, fb::kPowerPinsKind1}) {
      const int count = chip.PowerPinCounts[static_cast<std::size_t>(list)];
      Check(count >= 0 && count <= fb::kMaxPowerPins);
      for (int i = 0; i < count; ++i) {
        const int pin = chip.PowerPins[static_cast<std::size_t>(list)][static_cast<std::size_t>(i)];
        Check(pin >= 1 && pin <= fb::kSocketPins);
      }
    }
    for (std::size_t n = 2; n < test.Vectors.size() && n < 512; ++n) {
      const std::string& line = test.Vectors[n];
      fb::PinSet mask{};
      if (!test.BuildDriveMask(line, mask)) continue;
      Check(OnlyChipPinsLow(mask, test.ChipPins));
      fb::LevelSets sets{};
      const int count = test.BuildLevels(line, sets);
      Check(count == 1 || count == 3);
      for (const fb::PinSet& s : sets) Check(OnlyChipPinsLow(s, test.ChipPins));
      static_cast<void>(test.CheckOutputs(mask, line));
    }
  }
  return 0;
}
