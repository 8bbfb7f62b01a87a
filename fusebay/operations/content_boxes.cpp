#include "fusebay/operations/content_boxes.h"

#include <cstdio>

#include "fusebay/link/basic_info.h"

namespace fb {
namespace {

std::string Hex8(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  return text;
}

}  // namespace

ContentBoxLayout LayoutContentBoxes(const CBasicInfo& chip, bool withZone1,
                                    const std::vector<ConfigParameterItem>& items) {
  ContentBoxLayout out;
  const tgZoneInfo& code = chip.Zone[0];
  out.code.Caption = code.Name;
  out.beginText = Hex8(code.Begin);
  out.endText = Hex8(code.End);

  std::size_t n = 0;
  auto zoneBox = [&](int zone, std::uint32_t tag) {
    TContentBox& b = out.parameters[n];
    b.Caption = chip.Zone[static_cast<std::size_t>(zone)].Name;
    b.Tag = tag;
    out.shown[n++] = true;
  };
  if (chip.Zone[1].Present && withZone1) zoneBox(1, kTagZone1);
  if (chip.Zone[2].Present) zoneBox(2, kTagZone2);
  for (const ConfigParameterItem& item : items) {
    if (n >= out.parameters.size()) {
      out.overflow = true;
      break;
    }
    TContentBox& b = out.parameters[n];
    b.Hint = item.code;
    out.item[n] = true;
    if (!item.shown) continue;
    b.Caption = item.text;
    b.Tag = kTagConfigItem + static_cast<std::uint32_t>(item.address) * 4096 + static_cast<std::uint32_t>(item.length);
    out.shown[n++] = true;
  }
  return out;
}

}  // namespace fb
