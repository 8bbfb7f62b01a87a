/*
 * Turns a configuration text into items the operation dialogs can offer, and moves bytes between
 * the configuration form and the zone buffer. WalkConfigText cuts the text into heads and values;
 * ConfigWordItems runs the head parsers over each result and keeps the items whose range fits the
 * image. Both buffer callbacks go through Transfer, which checks the version, index and range
 * before it touches the buffer. The remaining functions read the chip record to check calibration,
 * choose an LPC900 dialog and locate the form file. Nothing here keeps state between calls.
 */
#include "fusebay/mainwindow/config_words.h"

#include <limits>

#include "base/paths.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/option_text.h"
#include "platform/setform/cfg_form_file.h"

namespace fb {
namespace {

// A hexadecimal number as the item texts write it (no prefix); nullopt for anything else,
// including an empty text and values past int.
std::optional<int> Hex(std::string_view text) {
  // Blanks are refused before the parse, and the int limit below keeps the cast from going
  // negative, so a caller's -1 can only mean failure.
  if (text.empty() || text.find_first_of(" \t\r\n") != std::string_view::npos) return std::nullopt;
  const auto v = ParseHexNumber(text);
  if (!v || *v > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) return std::nullopt;
  return static_cast<int>(*v);
}

// The code's value; an empty or malformed code counts as 0.
std::uint32_t CodeValue(std::string_view code) {
  if (code.empty()) return 0;
  const auto v = ParseHexNumber(code);
  return v && code.find_first_of(" \t\r\n") == std::string_view::npos ? *v : 0;
}

// The address and length texts of a head: after "(" up to the "-" after it, and from there to the
// ")" after that.
bool RangeTexts(std::string_view head, std::string_view& address, std::string_view& length) {
  // Each search starts after the mark found before it, so a "-" in the caption does no harm:
  // "A-B(10-2)" gives "10" and "2". The results are views into head and are set only on success.
  const auto open = head.find('(');
  if (open == std::string_view::npos) return false;
  const auto dash = head.find('-', open + 1);
  if (dash == std::string_view::npos) return false;
  const auto close = head.find(')', dash + 1);
  if (close == std::string_view::npos) return false;
  address = head.substr(open + 1, dash - open - 1);
  length = head.substr(dash + 1, close - dash - 1);
  return true;
}

// The low byte of code is the number of ranges and bits 8 to 11 are the version: 0x102 allows
// index 0 or 1, while 0x203 returns 0x100 before any pointer is looked at.
int Transfer(IZoneData& buffer, bool toBuffer, int code, const setform::CfgZoneRange* ranges, int index,
             std::uint8_t* data) {
  if ((code & 0xF00) != setform::kCallbackVersion) return (code & 0xF00) - setform::kCallbackVersion;
  const int count = code & 0xFF;
  if (!ranges || !data || index < 0 || index >= count) return 0;
  const setform::CfgZoneRange& r = ranges[index];
  if (r.zone < 0 || r.zone >= kZoneCount || r.address < 0 || r.length <= 0) return 0;
  const std::uint32_t size = buffer.GetZoneSizes(r.zone);
  // The sum is taken in 64 bits so that a large address plus length cannot wrap and pass as inside
  // the zone.
  if (size == kNoZone || static_cast<std::uint64_t>(r.address) + static_cast<std::uint64_t>(r.length) > size) return 0;
  const auto address = static_cast<std::uint32_t>(r.address);
  const auto length = static_cast<std::uint32_t>(r.length);
  const bool ok = toBuffer ? buffer.SetData(r.zone, address, length, data, false)
                           : buffer.GetData(r.zone, address, length, data);
  return ok ? 1 : 0;
}

}  // namespace

int ConfigImageLength(const CBasicInfo& chip) {
  const tgZoneInfo& z = chip.Zone[kConfigZone];
  return z.Present ? z.Size : 0;
}

// "A(10-2)<1>:x;y;||" gives the head "A(10-2)<1>" and the values "x" and "y". Text after the last
// "||" and a value without its ";" are dropped; an item without ":" is still added, with an empty
// head.
std::vector<ConfigTextItem> WalkConfigText(std::string_view text) {
  std::vector<ConfigTextItem> items;
  for (auto end = text.find("||"); end != std::string_view::npos; end = text.find("||")) {
    const std::string_view item = text.substr(0, end);
    text.remove_prefix(end + 2);
    ConfigTextItem out;
    const auto colon = item.find(':');
    if (colon != std::string_view::npos) {
      out.head = std::string(item.substr(0, colon));
      std::string_view values = item.substr(colon + 1);
      for (auto semi = values.find(';'); semi != std::string_view::npos; semi = values.find(';')) {
        out.values.emplace_back(values.substr(0, semi));
        values.remove_prefix(semi + 1);
      }
    }
    items.push_back(std::move(out));
  }
  return items;
}

int GetConfigParameterList(const CBasicInfo& chip, std::string_view configText, std::vector<std::string>& list) {
  list.clear();
  if (!chip.HasConfigFile) return 0;
  for (ConfigTextItem& item : WalkConfigText(configText)) list.push_back(std::move(item.head));
  return 0;
}

std::string GetParameterText(std::string_view head) {
  const auto open = head.find('(');
  return open == std::string_view::npos ? "0" : std::string(head.substr(0, open));
}

// Both numbers are hexadecimal: "CFG(10-2)" has address 16 and length 2.
int GetParameterAddress(std::string_view head) {
  std::string_view address, length;
  if (!RangeTexts(head, address, length)) return -1;
  return Hex(address).value_or(-1);
}

int GetParameterLength(std::string_view head) {
  std::string_view address, length;
  if (!RangeTexts(head, address, length)) return -1;
  return Hex(length).value_or(-1);
}

// The head's last character is dropped as the closing bracket, so ">" must end the head.
std::string GetParameterCode(std::string_view head) {
  const auto lt = head.find('<');
  if (lt == std::string_view::npos) return "0";
  std::string_view code = head.substr(lt + 1);
  if (!code.empty()) code.remove_suffix(1);
  return std::string(code);
}

// Tests the low three bits of the code's last hexadecimal digit: 0x19 is shown, 0x18 is not. An
// empty or malformed code counts as 0 and is not shown.
bool IsParameterShown(std::string_view code) { return ((CodeValue(code) % 16) & 7) != 0; }

// Bit 3 alone decides, independently of the shown bits, so 0x19 is shown with its values hidden.
bool AreParameterValuesHidden(std::string_view code) { return CodeValue(code) % 16 >= 8; }

// A parser's -1 fails the same range test as a bad number, so malformed heads need no check of
// their own. With an image of 16 bytes, address 14 with length 2 stays and address 15 with length
// 2 is skipped.
std::vector<ConfigWordItem> ConfigWordItems(std::string_view configText, int imageLength) {
  std::vector<ConfigWordItem> items;
  for (const ConfigTextItem& t : WalkConfigText(configText)) {
    ConfigWordItem item;
    item.address = GetParameterAddress(t.head);
    item.length = GetParameterLength(t.head);
    // The box's tag holds 12 bits of each; the item must lie in the zone.
    if (item.address < 0 || item.address > kMaxConfigItemField || item.length < 1 ||
        item.length > kMaxConfigItemField || item.address + item.length > imageLength)
      continue;
    item.text = GetParameterText(t.head);
    item.code = GetParameterCode(t.head);
    item.shown = IsParameterShown(item.code);
    items.push_back(std::move(item));
  }
  return items;
}

int SetBufferCallback(IZoneData& buffer, int code, const setform::CfgZoneRange* ranges, int index,
                      std::uint8_t* data) {
  return Transfer(buffer, true, code, ranges, index, data);
}

int GetBufferCallback(IZoneData& buffer, int code, const setform::CfgZoneRange* ranges, int index,
                      std::uint8_t* data) {
  return Transfer(buffer, false, code, ranges, index, data);
}

bool CalibrationImageValid(const CBasicInfo& chip, const std::vector<std::uint8_t>& image) {
  if (!chip.Rules.Has(ChipRule::Calibration)) return true;
  const std::size_t n = image.size();
  // The size test must come first, because n is unsigned and n - 5 would wrap for a shorter image.
  // For 16 bytes the byte checked is at index 11.
  return n < 5 || image[n - 5] <= 3;
}

int GetLpcFamily(const CBasicInfo& chip) { return chip.Rules.lpcFamily; }

Lpc900ConfigDialog Lpc900DialogFor(const CBasicInfo& chip) {
  const int n = GetLpcFamily(chip);
  // The order sets the priority: family 5 wins over the Lpc952Config rule, which in turn wins over
  // families 2, 7 and 6.
  if (n == 5) return Lpc900ConfigDialog::Lpc98x;
  if (chip.Rules.Has(ChipRule::Lpc952Config)) return Lpc900ConfigDialog::Lpc952;
  if (n == 2 || n == 7) return Lpc900ConfigDialog::Lpc9151;
  if (n == 6) return Lpc900ConfigDialog::Lpc9102;
  return Lpc900ConfigDialog::Config900;
}

std::optional<ConfigFormPlace> FindConfigForm(const CBasicInfo& chip, std::string_view cfgFolder) {
  if (!chip.HasConfigFile || !IsBareName(chip.ConfigFile)) return std::nullopt;
  // The folder and name are joined as they are, so cfgFolder must end with its separator.
  const auto file = ExistingProgramPath(std::string(cfgFolder) + chip.ConfigFile);
  if (!file) return std::nullopt;
  ConfigFormPlace place;
  place.file = file->string();
  place.pluginFolder = (ProgramFolder() / "DLL").string();
  place.raw = setform::IsRawFormName(chip.ConfigFile);
  return place;
}

}  // namespace fb
