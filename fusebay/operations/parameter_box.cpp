/*
 * Turns a configuration item into the number its check box carries, and turns a box back into
 * zone, address, length, phase and access. ConfigItemTag refuses what would not survive the round
 * trip, so DecodeParameterBox can split the Tag without checking it again. Phase and access come
 * from the Hint instead.
 */
#include "fusebay/operations/parameter_box.h"

#include "fusebay/link/option_text.h"

namespace fb {
namespace {

std::uint32_t CodeValue(std::string_view code) { return ParseHexNumber(code).value_or(0); }

}  // namespace

// Text that does not parse counts as 0 and so gives no access. Code "120" gives access 2 here and
// phase 1 below.
int GetParameterAccess(std::string_view code) {
  const int access = static_cast<int>((CodeValue(code) >> 4) & 0xF);
  return access >= 1 && access <= 3 ? access : 0;
}

int GetParameterPhase(std::string_view code) {
  const int phase = static_cast<int>((CodeValue(code) >> 8) & 0xF);
  return phase == 1 || phase == 2 ? phase : 0;
}

std::optional<std::uint32_t> ConfigItemTag(const ConfigParameterItem& item, std::uint32_t zone3Size) {
  if (item.address < 0 || item.length <= 0) return std::nullopt;
  const auto address = static_cast<std::uint32_t>(item.address);
  const auto length = static_cast<std::uint32_t>(item.length);
  if (address > kTagFieldMax || length > kTagFieldMax) return std::nullopt;
  if (std::uint64_t{address} + length > zone3Size) return std::nullopt;
  // Address 16 with length 4 gives 0x3010004, which decodes to the same pair.
  return kTagConfigItem + address * 4096 + length;
}

ParameterBoxItem DecodeParameterBox(const TContentBox& b, int index) {
  ParameterBoxItem item;
  item.box = index;
  item.ticked = b.Checked;
  if (b.Tag == kTagZone1) {
    item.kind = ParameterBoxItem::Zone1;
    item.zone = 1;
  } else if (b.Tag == kTagZone2) {
    item.kind = ParameterBoxItem::Zone2;
    item.zone = 2;
  } else if (b.Tag / 0x1000000 == 3) {
    item.kind = ParameterBoxItem::Config;
    item.zone = 3;
    item.address = (b.Tag - kTagConfigItem) / 4096;
    item.length = b.Tag & kTagFieldMax;
    item.phase = GetParameterPhase(b.Hint);
    item.access = GetParameterAccess(b.Hint);
  }
  return item;
}

}  // namespace fb
