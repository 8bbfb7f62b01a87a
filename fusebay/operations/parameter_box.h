#pragma once
// The parameter boxes of the operation dialogs (ckbParameter1 .. ckbParameter4): what a box stands
// for is carried in its Tag, and a configuration item's attribute code in its Hint. The engine and
// the read/blank/verify run decode boxes here; the dialogs make their Tags here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fb {

// Tags of the parameter boxes: a whole zone, or one configuration item of zone 3 (its byte
// address in bits 12 to 23, its length in bits 0 to 11). Any other Tag: the box has no source.
inline constexpr std::uint32_t kTagZone1 = 0x1000000;
inline constexpr std::uint32_t kTagZone2 = 0x2000000;
inline constexpr std::uint32_t kTagConfigItem = 0x3000000;
// The largest address and length a configuration item's Tag can name.
inline constexpr std::uint32_t kTagFieldMax = 0xFFF;

// A check box of a dialog as the runs see it.
struct TContentBox {
  bool Checked = false;
  std::uint32_t Tag = 0;
  // Configuration items: the item's attribute code, hexadecimal without "0x" (empty = 0).
  std::string Hint;
  std::string Caption;  // carried only
};

// The parameter boxes of an operation dialog: zone 1, zone 2 and configuration items.
inline constexpr int kParameterBoxCount = 4;

// One configuration item of the chip, as the configuration words of the main window describe it.
struct ConfigParameterItem {
  std::string code;  // attribute code, hexadecimal text without "0x"
  std::string text;  // caption
  int address = 0;   // byte address in zone 3; -1 when the item names none
  int length = 0;    // bytes; -1 when the item names none
  bool shown = true;
};

// The attribute code's read/verify access (bits 4 to 7): 1 read, blank check and verify, 2 read
// and blank check, 3 verify and blank check; 0 for any other value (not offered).
int GetParameterAccess(std::string_view code);
// The attribute code's programming phase (bits 8 to 11): 1 or 2; 0 for any other value.
int GetParameterPhase(std::string_view code);

// The Tag of an item's box. None when the Tag cannot name the item: an address or length outside
// 12 bits (it would spill into the zone digit), no bytes, or bytes past the end of zone 3.
std::optional<std::uint32_t> ConfigItemTag(const ConfigParameterItem& item, std::uint32_t zone3Size);

// A box decoded.
struct ParameterBoxItem {
  enum Kind { None, Zone1, Zone2, Config };
  int box = 0;  // 0..3
  bool ticked = false;
  Kind kind = None;
  int zone = -1;               // 1, 2, or 3 for an item
  std::uint32_t address = 0;   // byte address of an item in zone 3
  std::uint32_t length = 0;    // byte count of an item
  int phase = 0;               // 0 in the steps, 1 or 2 after the list
  int access = 0;              // 1 read and verify, 2 read only, 3 verify only, 0 none
  bool Verified() const { return access == 1 || access == 3; }
};

ParameterBoxItem DecodeParameterBox(const TContentBox& box, int index);

}  // namespace fb
