// Vaultdesk's project parser and medium layout: any bytes are refused or parsed, and a parsed
// project laid out for either medium parses back to the same layout.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "vaultdesk/core/project_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fb::vault;
  std::span<const std::uint8_t> input(data, size);
  for (OffsetUnit unit : {OffsetUnit::Bytes, OffsetUnit::Sectors}) {
    CProjectImage p;
    if (!ParseProject(p, input, unit)) continue;
    for (Medium m : {Medium::Flash, Medium::Cf}) {
      auto laid = BuildMediumImage(p, m, p.quantity);
      if (laid.size() == 1) continue;  // no record the layout keeps: nothing to read back
      CProjectImage back;
      if (!ParseProject(back, laid, m == Medium::Cf ? OffsetUnit::Sectors : OffsetUnit::Bytes)) std::abort();
      if (BuildMediumImage(back, m, back.quantity) != laid) std::abort();
    }
  }
  return 0;
}
