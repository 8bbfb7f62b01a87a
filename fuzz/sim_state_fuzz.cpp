// A unit state file as another program, an older build or a hand may leave it: any bytes load or
// are refused, and what loads is saved as a text that loads back to the same unit and saves the
// same again.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sim/core/unit_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto record = fb::sim::LoadUnitRecord(text);
  if (!record) return 0;
  const std::string once = fb::sim::SaveUnitRecord(record->state, record->faults, record->plugged);
  auto again = fb::sim::LoadUnitRecord(once);
  if (!again) std::abort();
  if (!(again->faults == record->faults) || again->plugged != record->plugged) std::abort();
  if (!(again->state.socket == record->state.socket) || !(again->state.pins == record->state.pins)) std::abort();
  if (again->state.socketMode != record->state.socketMode) std::abort();
  if (fb::sim::SaveUnitRecord(again->state, again->faults, again->plugged) != once) std::abort();
  return 0;
}
