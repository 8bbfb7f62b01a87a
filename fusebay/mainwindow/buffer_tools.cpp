/*
 * Turns what a user types in the fill, find and go-to dialogs into checked values, and stored
 * bytes back into text. Typed text passes through one strict hexadecimal reader, ReadHexField,
 * which the HEX and ASC field conversions share through Group's three-character grid. Addresses
 * are then limited to the zone or refused. FindState carries the last pattern from a search to the
 * next one and to the not-found report; the other functions keep no state.
 */
#include "fusebay/mainwindow/buffer_tools.h"
#include "base/messages.h"
#include "base/text.h"
#include "fusebay/common/user_prompt.h"

#include <algorithm>

namespace fb {

bool AskToMakeEditable(IUserPrompt& prompt, EditableThen then) {
  // Any answer but Yes counts as a refusal. The buffer itself is not unlocked here, so the caller
  // does that after true.
  const PromptButtons buttons = then == EditableThen::Wipes ? PromptButtons::YesNoDefaultNo : PromptButtons::YesNo;
  return prompt.Ask(Msg(S_Hint), Msg(S_BuffLockedHint), buttons, PromptIcon::Information) == PromptAnswer::Yes;
}
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The group of the HEX field at 3i: its two characters, trimmed.
std::string_view Group(std::string_view text, std::size_t i) {
  const std::size_t at = 3 * i;
  if (at >= text.size()) return {};
  return TrimBlanks(text.substr(at, 2));
}

}  // namespace

std::optional<std::uint32_t> ReadHexField(std::string_view text) {
  text = TrimBlanks(text);
  // Eight digits fill 32 bits exactly, so the shift below never pushes a digit out.
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    const int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(d);
  }
  return value;
}

std::optional<FillRange> ClampFillRange(std::uint32_t a, std::uint32_t b, std::uint32_t zoneBegin,
                                        std::uint32_t zoneEnd) {
  // Ends 300 and 100 in a zone 180..2FF give 180..2FF. A range wholly past the zone, 400..500,
  // gives low 400 above high 2FF, which the next test turns into nullopt.
  FillRange r{std::max(std::min(a, b), zoneBegin), std::min(std::max(a, b), zoneEnd)};
  if (r.low > r.high) return std::nullopt;
  return r;
}

LocatePlace LocateByteAddress(std::uint32_t address, std::uint32_t zoneBegin, std::uint32_t zoneEnd, bool wordZone) {
  tgZoneInfo zone;
  zone.Present = true;
  zone.WordMode = wordZone;
  zone.Begin = static_cast<int>(zoneBegin);
  zone.End = static_cast<int>(zoneEnd);
  const std::uint64_t unit = wordZone ? 2 : 1;
  // End is inclusive, hence the 1. The sum is 64-bit because 0..FFFFFFFF holds one address more
  // than 32 bits can count, and the min keeps a Begin above End from wrapping the difference.
  const std::uint64_t bytes = (std::uint64_t{zoneEnd} - std::min(zoneBegin, zoneEnd) + 1) * unit;
  zone.Size = static_cast<int>(std::min<std::uint64_t>(bytes, INT32_MAX));
  // One address is the range of one address, taken as every typed range is.
  const CodeRange range = FitCodeRange(zone, ZoneEnds::Chip, address, address);
  LocatePlace place;
  place.fit = range.fit;
  // A refused address leaves byteAddress at 0, which is also a real place, so callers must look at
  // fit first.
  if (!RangeRefusal(range)) place.byteAddress = std::uint64_t{range.first} * unit;
  return place;
}

void FindState::Set(const std::vector<std::uint8_t>& pattern, int zone) {
  const std::size_t n = std::min(pattern.size(), kFindPatternBytes);
  // Clearing first keeps the tail of a longer earlier pattern from staying behind a shorter one.
  // Bytes past kFindPatternBytes are dropped.
  FindPattern.fill(0);
  std::copy_n(pattern.begin(), n, FindPattern.begin());
  FindLength = static_cast<int>(n);
  FindZone = zone;
}

std::optional<std::vector<std::uint8_t>> HexFieldBytes(std::string_view text) {
  // Rounds up so that a last group without its blank counts: "12 34" has 5 characters and gives 2
  // groups, and so does "12 34 " with 6.
  const std::size_t groups = std::min((text.size() + 2) / 3, kFindPatternBytes);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(groups);
  for (std::size_t i = 0; i < groups; ++i) {
    const std::string_view g = Group(text, i);
    if (g.empty()) {
      bytes.push_back(0);
      continue;
    }
    const std::optional<std::uint32_t> v = ReadHexField(g);
    if (!v) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(*v));
  }
  return bytes;
}

std::string HexFieldText(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (char c : bytes) {
    // A plain char may be signed; without the cast, bytes from 80 up could index before kDigits.
    const auto b = static_cast<std::uint8_t>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
    out += ' ';
  }
  return out;
}

std::string AscFieldBytes(std::string_view hexText) {
  std::string out;
  // The bound reaches an unfinished last group; when the length is a multiple of three, the extra
  // group is empty and skipped.
  for (std::size_t i = 0; i <= hexText.size() / 3; ++i) {
    const std::string_view g = Group(hexText, i);
    if (g.empty()) continue;
    const std::optional<std::uint32_t> v = ReadHexField(g);
    // Unlike HexFieldBytes, a group that does not read is passed over: "41 ZZ 42" gives "AB".
    if (!v) continue;
    out += *v == 0 ? ' ' : static_cast<char>(*v);
  }
  return out;
}

std::string NotFoundText(std::string_view lead, const FindState& state, std::string_view zoneName) {
  // FindLength is a public field, so it is clamped before it sizes a view into the array.
  const std::string_view pattern(reinterpret_cast<const char*>(state.FindPattern.data()),
                                 static_cast<std::size_t>(std::clamp(state.FindLength, 0, int{kFindPatternBytes})));
  std::string text(lead);
  text += '\'';
  text += HexFieldText(pattern);
  text += "' [";
  text += zoneName;
  text += ']';
  return text;
}

}  // namespace fb
