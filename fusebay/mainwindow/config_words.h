#pragma once
// Configuration words of the main window without Qt: the walk over the configuration text of the
// configuration form, the parsers of an item's head and attribute code, the parameter check-box
// tag, the two buffer callbacks handed to the form, the calibration rule and the choice of the
// LPC900 configuration dialog.
//
// A head that is not well formed never raises: its parsers answer -1 (numbers) or "0" (texts),
// and such an item is not offered in a parameter box, nor one whose range the box's tag cannot
// hold (address or length past 4095, no bytes) or that lies outside the configuration zone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fusebay/common/zone_data.h"
#include "platform/setform/setform.h"

namespace fb {

class CBasicInfo;

inline constexpr int kConfigZone = 3;
inline constexpr int kMaxConfigItemField = 4095;  // address and length in the box's tag

// The configuration zone's image length L: the zone's cells, twice for a word zone; 0 without it.
int ConfigImageLength(const CBasicInfo& chip);

// One item of the configuration text: its head (before the first ":") and its ";"-ended values.
struct ConfigTextItem {
  std::string head;
  std::vector<std::string> values;
};
std::vector<ConfigTextItem> WalkConfigText(std::string_view text);

// The heads of every item when the chip has a configuration file, else nothing; always 0.
int GetConfigParameterList(const CBasicInfo& chip, std::string_view configText, std::vector<std::string>& list);
std::string GetParameterText(std::string_view head);
int GetParameterAddress(std::string_view head);
int GetParameterLength(std::string_view head);
std::string GetParameterCode(std::string_view head);
// From the attribute code text: offered for programming; value lines hidden from the information
// pane. Its phase and read/verify access are the operations' (GetParameterPhase,
// GetParameterAccess).
bool IsParameterShown(std::string_view code);
bool AreParameterValuesHidden(std::string_view code);

inline constexpr std::uint32_t kParameterTagZone1 = 0x1000000;
inline constexpr std::uint32_t kParameterTagZone2 = 0x2000000;
inline constexpr std::uint32_t ConfigItemTag(int address, int length) {
  return 0x3000000u + static_cast<std::uint32_t>(address) * 4096u + static_cast<std::uint32_t>(length);
}

// An item as the operation dialogs offer it.
struct ConfigWordItem {
  std::string text;  // caption
  std::string code;  // attribute code text
  int address = 0;
  int length = 0;
  bool shown = false;  // offered for programming
  std::uint32_t Tag() const { return ConfigItemTag(address, length); }
};
// The items of a configuration text whose range a box can hold and that lie inside an image of
// imageLength bytes, in text order.
std::vector<ConfigWordItem> ConfigWordItems(std::string_view configText, int imageLength);

// The two callbacks of the configuration form: a range of the form's list is written into the
// buffer (not forced) or read from it. A version other than 1 answers (code AND 0xF00) - 0x100 and
// touches nothing; an index outside the list, a range outside its zone or no data transfers
// nothing and answers 0; otherwise the transfer's success (1 or 0).
int SetBufferCallback(IZoneData& buffer, int code, const setform::CfgZoneRange* ranges, int index,
                      std::uint8_t* data);
int GetBufferCallback(IZoneData& buffer, int code, const setform::CfgZoneRange* ranges, int index,
                      std::uint8_t* data);

// The calibration rule: for a chip with the calibration key, byte L-5 of an image of L >= 5 bytes
// must be 0 to 3.
bool CalibrationImageValid(const CBasicInfo& chip, const std::vector<std::uint8_t>& image);

// The LPC900 sub-family of the current chip (the chip rules' number tables).
int GetLpcFamily(const CBasicInfo& chip);
enum class Lpc900ConfigDialog { Config900, Lpc98x, Lpc952, Lpc9151, Lpc9102 };
Lpc900ConfigDialog Lpc900DialogFor(const CBasicInfo& chip);

// Where the chip's configuration form comes from: the file in the language's configuration folder
// (nullopt when the chip has none or it is not there), the plug-in folder, and whether the file is
// a raw form (".cf").
struct ConfigFormPlace {
  std::string file;
  std::string pluginFolder;
  bool raw = false;
};
std::optional<ConfigFormPlace> FindConfigForm(const CBasicInfo& chip, std::string_view cfgFolder);

}  // namespace fb
