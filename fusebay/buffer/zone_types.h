#pragma once
// The records and enumerations of the zoned data buffer: what a caller hands in to define a zone,
// the serial-number area, the coloured sections, and the caret and selection the view edits.

#include <array>
#include <cstdint>

#include "fusebay/common/colors.h"
#include "fusebay/common/inc_struct.h"

namespace fb {

enum eDisplayStyle : std::uint8_t {
  HEX_BYTE_Style = 0,
  HEX_WORD_Style = 1,  // 16-bit words, high byte at the even offset
};

enum en_ClearStyle : std::uint8_t {
  CLEAR_NONE_Style = 0,
  CLEAR_DEFAULT_Style = 1,
  CLEAR_00_Style = 2,
  CLEAR_FF_Style = 3,
};

// The values are the Tags of the fill menu (0 to 4), and 15 for the whole zone.
enum eFillStyle : std::uint8_t {
  FILL_RANDOM_Style = 0,
  FILL_SHIFTLEFT_Style = 1,
  FILL_SHIFTRIGHT_Style = 2,
  FILL_INC_Style = 3,
  FILL_DEC_Style = 4,
  FILL_INITVALUE_Style = 15,
};

// Which bytes of a file window a reader takes.
enum en_LoadStyle : std::uint8_t {
  LOAD_ALL_Style = 0,
  LOAD_WORD_LOW_Style = 1,
  LOAD_WORD_HIGH_Style = 2,
  LOAD_DWORD_LOW_Style = 3,
  LOAD_DWORD_HIGH_Style = 4,
  LOAD_DWORD_BYTE1_Style = 5,
  LOAD_DWORD_BYTE2_Style = 6,
  LOAD_DWORD_BYTE3_Style = 7,
  LOAD_DWORD_BYTE4_Style = 8,
};

// Where a point of the view lies across a row (the view's hit test speaks the same values).
enum eHorizonSectors : std::uint8_t {
  HS_Address = 0,
  HS_Hex = 1,
  HS_Char = 2,
  HS_Caption = 4,
  HS_Title = 5,
  HS_Memo = 6,
  HS_PictureOpen = 7,
  HS_PictureSave = 8,
  HS_None = 9,
};

// The settings of one zone, as a caller (re)defines it with AssignZone.
class TZoneOption {
 public:
  // Indices of the display flags.
  enum : int {
    DisplayTitle = 0,
    DisplayMemo,
    DisplayCaption,
    DisplayHex,
    DisplayAsc,
    DisplayAdr,
    DisplayBlank,
    DisplayHexSpace,
    DisplayButton,
    kDisplayFlags
  };

  std::uint32_t Size = 1024;
  std::uint32_t InitAdr = 0;  // byte address of the zone's first byte, in both styles
  std::uint32_t BytesPerRow = 16;
  std::uint32_t InitValue = 255;  // fill value; only the low byte is used
  std::uint32_t InitBits = 0;     // word width of a word zone; 0 until a caller sets it
  std::uint32_t AdrWidth = 6;
  bool DeviceAdr = true;
  bool ZoneEnable = true;
  eDisplayStyle Style = HEX_BYTE_Style;
  std::array<bool, kDisplayFlags> Display = {true, true, false, true, true, true, true, true, true};

  bool fGetBoolean(int index) const { return index >= 0 && index < kDisplayFlags && Display[index]; }
  void fSetBoolean(int index, bool on) {
    if (index >= 0 && index < kDisplayFlags) Display[index] = on;
  }

  std::uint32_t fGetSize() const { return Size; }
  void fSetSize(std::uint32_t v) { Size = v; }
  std::uint32_t fGetInitAdr() const { return InitAdr; }
  void fSetInitAdr(std::uint32_t v) { InitAdr = v; }
  std::uint32_t fGetBytesPerRow() const { return BytesPerRow; }
  void fSetBytesPerRow(std::uint32_t v) { BytesPerRow = v; }
  std::uint32_t fGetInitMaskValue() const { return InitValue; }
  void fSetInitMaskValue(std::uint32_t v) { InitValue = v; }
  std::uint32_t fGetInitBits() const { return InitBits; }
  void fSetInitBits(std::uint32_t v) { InitBits = v; }
  std::uint32_t fGetAdrWidth() const { return AdrWidth; }
  void fSetAdrWidth(std::uint32_t v) { AdrWidth = v; }
  bool fGetDeviceAdr() const { return DeviceAdr; }
  void fSetDeviceAdr(bool v) { DeviceAdr = v; }
  bool fGetZoneEnable() const { return ZoneEnable; }
  void fSetZoneEnable(bool v) { ZoneEnable = v; }
  eDisplayStyle fGetStyle() const { return Style; }
  void fSetStyle(eDisplayStyle v) { Style = v; }
};

// A framed range of a zone, left out of the checksum. Addresses are byte addresses (InitAdr +
// offset), both inclusive.
struct tgSolidSection {
  int zone = 0;
  std::uint32_t firstAdr = 0;
  std::uint32_t lastAdr = 0;
  TColor firstColour = clDefault;  // kept, not drawn
  TColor frameColour = clDefault;
  bool used = false;
};

inline constexpr int kMaxSolidSections = 16;

// The caret: one byte of one zone, with the pane and nibble the view shows it in. The offset is
// always inside the zone (0 when the zone is empty).
struct tgCaret {
  int zone = 0;
  std::uint32_t offset = 0;
  eHorizonSectors sector = HS_Hex;
  std::uint8_t nibble = 0;  // 0 high, 1 low
  bool shown = true;
};

// One end of the selection. The offset counts from the zone's first byte along the view's rows,
// so a point on a row before the data (a title row) is negative, and one past the data is at or
// beyond the zone size.
struct tgSelectPoint {
  int zone = 0;
  std::int64_t offset = -1;
  eHorizonSectors sector = HS_Hex;
  std::uint8_t nibble = 0;

  bool SamePoint(const tgSelectPoint& o) const {
    return zone == o.zone && offset == o.offset && nibble == o.nibble;
  }
};

struct tgSelection {
  tgSelectPoint anchor;
  tgSelectPoint end;
  bool clicked = false;  // set by the first click after the zone was last defined
};

}  // namespace fb
