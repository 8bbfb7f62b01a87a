/*
 * Lays out the boxes with one running index that moves on only when a box is marked shown, so the
 * shown boxes are contiguous from the first.
 */
#include "fusebay/operations/content_boxes.h"

#include "base/messages.h"
#include "base/text.h"
#include "fusebay/link/basic_info.h"

namespace fb {
ContentBoxLayout LayoutContentBoxes(const CBasicInfo& chip, bool withZone1,
                                    const std::vector<ConfigParameterItem>& items) {
  ContentBoxLayout out;
  const tgZoneInfo& code = chip.Zone[0];
  out.code.Caption = ZoneName(code.Name);
  out.beginText = HexUpper(static_cast<std::uint32_t>(code.Begin), 8);
  out.endText = HexUpper(static_cast<std::uint32_t>(code.End), 8);

  std::size_t n = 0;
  auto zoneBox = [&](int zone, std::uint32_t tag) {
    TContentBox& b = out.parameters[n];
    b.Caption = ZoneName(chip.Zone[static_cast<std::size_t>(zone)].Name);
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
    // A last item that is not offered leaves its hint in a box that stays hidden.
    if (!item.shown) continue;
    b.Caption = item.text;
    // Address 2 and length 3 give kTagConfigItem + 8195; a length of 4096 or more would run into
    // the address part.
    b.Tag = kTagConfigItem + static_cast<std::uint32_t>(item.address) * 4096 + static_cast<std::uint32_t>(item.length);
    out.shown[n++] = true;
  }
  return out;
}

}  // namespace fb
