#pragma once
// What the fill, find and go-to dialogs work out from their fields, without Qt: addresses read as
// unsigned hexadecimal, the fill range limited to its zone, the go-to address, the find pattern
// and its two spellings (hexadecimal pairs and text), and the find-next report.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fusebay/operations/code_range.h"

namespace fb {

class IUserPrompt;

// The question every command that writes a buffer locked after a run asks first: true when the
// user makes it editable. A command that then wipes what no Undo brings back (a clear) asks
// with No as the default answer, so that Enter keeps the data.
enum class EditableThen { Edits, Wipes };
bool AskToMakeEditable(IUserPrompt& prompt, EditableThen then = EditableThen::Edits);

// A field read as hexadecimal (blanks around it ignored): 1 to 8 digits, unsigned, so 80000000
// and above stay large; nullopt for anything else, an empty field included.
std::optional<std::uint32_t> ReadHexField(std::string_view text);

struct FillRange {
  std::uint32_t low = 0, high = 0;
};
// The two ends in either order, limited to the zone's Begin..End; nullopt when nothing is left.
std::optional<FillRange> ClampFillRange(std::uint32_t a, std::uint32_t b, std::uint32_t zoneBegin,
                                        std::uint32_t zoneEnd);

// Where the go-to dialog takes a device address of a zone: its byte address, doubled in a word
// zone. An address before Begin or past End has none (fit BeforeBegin or PastEnd): the zone's
// first or last byte is not the one asked for.
struct LocatePlace {
  RangeFit fit = RangeFit::Inside;
  std::uint64_t byteAddress = 0;
};
LocatePlace LocateByteAddress(std::uint32_t address, std::uint32_t zoneBegin, std::uint32_t zoneEnd, bool wordZone);

// The last search, which find next repeats.
inline constexpr std::size_t kFindPatternBytes = 2048;
struct FindState {
  std::array<std::uint8_t, kFindPatternBytes> FindPattern{};
  int FindLength = 0;
  int FindZone = 0;
  void Set(const std::vector<std::uint8_t>& pattern, int zone);
};

// The HEX field's bytes: the characters at 3i and 3i+1 of each group, trimmed, read as
// hexadecimal (an empty group is 0). At most kFindPatternBytes bytes are taken. nullopt when a
// group does not read as hexadecimal.
std::optional<std::vector<std::uint8_t>> HexFieldBytes(std::string_view text);
// Bytes as the HEX field spells them: two upper-case digits and a blank each.
std::string HexFieldText(std::string_view bytes);
// The ASC field's bytes from the HEX field's text: one per non-empty group that reads as
// hexadecimal, a blank for 0. The bytes are code-page (GBK) text.
std::string AscFieldBytes(std::string_view hexText);

// Find next without a match: "'" + the pattern as the HEX field spells it + "' [" + zone + "]",
// after the message's own words.
std::string NotFoundText(std::string_view lead, const FindState& state, std::string_view zoneName);

}  // namespace fb
