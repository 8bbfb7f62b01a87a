// The configuration text as the main window parses it: any bytes walk without harm, the parsers of
// a head never raise, and an item offered to the operation dialogs has a range its check box's tag
// holds, inside the configuration zone.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fusebay/mainwindow/config_words.h"
#include "fusebay/operations/parameter_box.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes: the zone's image length.
  const int imageLength = data[0] | (data[1] & 0x1F) << 8;
  std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  std::size_t walked = 0;
  for (const fb::ConfigTextItem& item : fb::WalkConfigText(text)) {
    ++walked;
    Check(item.head.find("||") == std::string::npos && item.head.find(':') == std::string::npos);
    const int address = fb::GetParameterAddress(item.head);
    const int length = fb::GetParameterLength(item.head);
    Check(address >= -1 && length >= -1);
    const std::string code = fb::GetParameterCode(item.head);
    const int phase = fb::GetParameterPhase(code);
    const int access = fb::GetParameterAccess(code);
    Check(phase >= 0 && phase <= 2 && access >= 0 && access <= 3);
    (void)fb::IsParameterShown(code);
    (void)fb::AreParameterValuesHidden(code);
    (void)fb::GetParameterText(item.head);
  }
  const auto offered = fb::ConfigWordItems(text, imageLength);
  Check(offered.size() <= walked);
  for (const fb::ConfigWordItem& item : offered) {
    Check(item.address >= 0 && item.length >= 1 && item.address + item.length <= imageLength);
    const std::uint32_t tag = item.Tag();
    Check(tag >> 24 == 3);
    Check(static_cast<int>((tag >> 12) & 0xFFF) == item.address && static_cast<int>(tag & 0xFFF) == item.length);
  }
  return 0;
}
