/*
 * Parses the counter dialog's text, stores the values in the settings, and starts or stops the
 * counter when its box is clicked. The room computed from the chip's items bounds the length in
 * StoreHcs301Values and is handed on when the counter starts. Both paths report a bad length with
 * the same range text.
 */
#include "fusebay/operations/hcs301_settings.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "base/messages.h"
#include "base/text.h"
#include "fusebay/link/hcs301_serial.h"

namespace fb {
namespace {

// The whole trimmed text must be a number: from_chars may stop early, so "12a" is caught by
// comparing end with the text's end. It also takes no leading plus, hence the removal for decimal.
std::optional<std::int64_t> Number(std::string_view text, int base) {
  text = TrimBlanks(text);
  if (base == 10 && !text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string LengthRange(int room) { return Txt(T_Hcs301LengthRange, {std::to_string(room)}); }

}  // namespace

int Hcs301SerialRoom(const std::vector<ConfigParameterItem>& items) {
  for (const ConfigParameterItem& item : items)
    if (item.address == static_cast<int>(kHcs301SerialOffset) && item.length > 0) return item.length / 2;
  return 0;
}

bool StoreHcs301Values(const Hcs301Typed& typed, int room, Hcs301SettingsGroup& settings, std::string& error) {
  auto notNumber = [&](const std::string& text) {
    error = Txt(T_Hcs301NotNumber, {text});
    return false;
  };
  const std::optional<std::int64_t> step = Number(typed.step, 10);
  if (!step || *step < INT32_MIN || *step > INT32_MAX) return notNumber(typed.step);
  const std::string_view dataText = TrimBlanks(typed.data);
  const std::optional<std::int64_t> data = Number(dataText, 16);
  // Digits are counted, not just the value, so "000000001" is refused although it equals 1.
  if (!data || *data < 0 || dataText.size() > 8) return notNumber(typed.data);
  const std::optional<std::int64_t> length = Number(typed.length, 10);
  if (!length) return notNumber(typed.length);
  if (*length < 1 || *length > room) {
    error = LengthRange(room);
    return false;
  }
  // One word holds 16 bits: 1FFFF is refused with length 1 and accepted with length 2.
  if (*length < 2 && *data > 0xFFFF) {
    error = Txt(T_Hcs301DataTooLong, {typed.data, std::to_string(*length)});
    return false;
  }
  settings.Hcs301Step = static_cast<int>(*step);
  // FFFFFFFF is kept as -1; Hcs301DataText casts back to unsigned and shows ffffffff again.
  settings.Hcs301Data = static_cast<int>(static_cast<std::uint32_t>(*data));
  settings.Hcs301Len = static_cast<int>(*length);
  settings.Hcs301Hex = typed.hex;
  settings.Hcs301Up = typed.up;
  return true;
}

bool Hcs301BoxClicked(bool ticked, bool dialogShown, Hcs301SettingsGroup& settings, IZoneData& zones, int room,
                      IUserPrompt& prompt, const std::function<void()>& showSettings) {
  if (!ticked) {
    // Before the dialog is shown, an unticked box leaves Hcs301On as it was.
    if (dialogShown) settings.Hcs301On = false;
    return true;
  }
  // A running counter keeps its settings; its number goes back where the run takes it from.
  if (!settings.Hcs301On && showSettings) showSettings();
  if (StartHcs301Counter(settings, zones, room)) return true;
  settings.Hcs301On = false;
  prompt.Inform(Msg(S_Hint), LengthRange(room));
  return false;
}

std::string Hcs301DataText(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(value));
  return text;
}

}  // namespace fb
