// Option texts of the catalogue as the load rules read them: never more than four offsets, never
// more than 256 protect values, and a word zone's offsets always even.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fusebay/mainwindow/chip_load_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool word : {false, true}) {
    int count = 0;
    std::uint32_t values[4] = {};
    static_cast<void>(fb::ParseZoneOffsets(text, count, values, word));
    if (count < 0 || count > 4) std::abort();
    for (int i = 0; word && i < count; ++i)
      if (values[i] % 2) std::abort();
  }
  if (fb::RenesasProtectValues(text).size() > 256) std::abort();
  return 0;
}
