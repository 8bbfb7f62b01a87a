/*
 * Turns the serial-number dialog's fields into an area definition, and moves that area's bytes
 * between the buffer and the initial-value file. SnAreaFromDialog() parses and orders the typed
 * values; SnAreaBytesOf() then resolves the definition to a zone, offset and length, which the
 * load and save functions share, so both work on the same bytes. Failures come back as a result
 * with an error text, and a missing file is reported apart from an unusable one. The last
 * functions read and set the numbering check box in three option records.
 */
#include "fusebay/operations/serial_numbers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>
#include <vector>

#include "fusebay/buffer/zone_buffer.h"
#include "base/disk_names.h"
#include "base/messages.h"
#include "base/text.h"
#include "fusebay/link/feedback_files.h"

namespace fb {
namespace {

std::string NotANumber(const std::string& text, const char* kind) {
  return "'" + text + "' is not a valid " + kind + " number";
}

}  // namespace

// Each present zone gives two entries, Hex then Asc, in zone order. SnZoneOfItem() and the parity
// test in SnAreaFromDialog() rely on this layout, so a change here has to be made there as well.
std::vector<std::string> SnZoneItems(const SnZoneInfos& zones) {
  std::vector<std::string> items;
  for (const tgZoneInfo& z : zones) {
    if (!z.Present) continue;
    items.push_back(ZoneName(z.Name) + " Hex");
    items.push_back(ZoneName(z.Name) + " Asc");
  }
  return items;
}

// Halving the item gives a position among the present zones, not a zone index. With zones 0 and 2
// present, item 3 gives position 1: zone 0 uses it up, zone 1 is skipped and zone 2 is returned. A
// negative item counts as 0, and one past the list gives the default choice.
SnZoneChoice SnZoneOfItem(const SnZoneInfos& zones, int item) {
  int wanted = std::max(item, 0) / 2;
  for (int k = 0; k < kZoneCount; ++k) {
    const tgZoneInfo& z = zones[static_cast<std::size_t>(k)];
    if (!z.Present) continue;
    if (wanted-- > 0) continue;
    return {true, k, static_cast<std::uint32_t>(z.Begin), static_cast<std::uint32_t>(z.End), z.WordMode};
  }
  return {};
}

// Proposes the zone's last eight addresses: an end of 1FFF gives 0001FF8 to 0001FFF. A shorter
// zone is proposed whole, and an end below the begin gives the end address twice.
SnRangeText SnDefaultRange(std::uint32_t zoneBegin, std::uint32_t zoneEnd) {
  const std::uint32_t span = zoneEnd >= zoneBegin ? zoneEnd - zoneBegin : 0;
  char begin[16], end[16];
  std::snprintf(begin, sizeof begin, "%07X", zoneEnd - std::min<std::uint32_t>(span, 7));
  std::snprintf(end, sizeof end, "%07X", zoneEnd);
  return {begin, end};
}

std::optional<std::uint32_t> ParseHexField(const std::string& text) {
  const std::string t(TrimBlanks(text));
  // Eight hex digits fill 32 bits exactly, so the sum below cannot overflow. Leading zeros count
  // towards the limit, and a 0x prefix fails at the x.
  if (t.empty() || t.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : t) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

std::optional<std::int32_t> ParseDecimalField(const std::string& text) {
  const std::string t(TrimBlanks(text));
  std::size_t i = 0;
  bool negative = false;
  // The index moves past either sign; a sign with no digits after it is then caught by the next
  // test.
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) negative = t[i++] == '-';
  // Ten digits fit easily in 64 bits, which leaves the range test below to decide.
  if (i == t.size() || t.size() - i > 10) return std::nullopt;
  std::int64_t value = 0;
  for (; i < t.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return std::nullopt;
    value = value * 10 + (t[i] - '0');
  }
  // Negating before the range test lets -2147483648 through while 2147483648 is refused.
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// Fields are checked in the order begin, end, step, and the first bad one supplies the error. ok
// turns true at the very end, so inc is to be used only after testing it.
SnAreaResult SnAreaFromDialog(const SnDialogValues& values, const SnZoneChoice& zone) {
  SnAreaResult r;
  const std::optional<std::uint32_t> b = ParseHexField(values.begin);
  if (!b) {
    r.error = NotANumber(values.begin, "hexadecimal");
    return r;
  }
  const std::optional<std::uint32_t> e = ParseHexField(values.end);
  if (!e) {
    r.error = NotANumber(values.end, "hexadecimal");
    return r;
  }
  const std::optional<std::int32_t> step = ParseDecimalField(values.step);
  if (!step) {
    r.error = NotANumber(values.step, "decimal");
    return r;
  }
  // A step of 0 would give every chip the same number; a negative step is accepted.
  if (*step == 0) {
    r.error = Txt(T_SnStepZero);
    return r;
  }
  r.inc.Zone = static_cast<std::uint32_t>(zone.zone);
  // Even entries are the " Hex" ones (numbers as bytes), odd ones " Asc" (digit characters).
  r.inc.IsNumber = (std::max(values.zoneItem, 0) % 2 == 0) ? 1 : 0;
  r.inc.IsHex = values.hex ? 1 : 0;
  // The ends may be typed in either order: 1F and 10 are stored as 10 to 1F, while typedBegin
  // keeps 1F.
  r.inc.BgnAdr = std::min(*b, *e);
  r.inc.EndAdr = std::max(*b, *e);
  r.inc.Step = *step;
  r.inc.FromHigh = values.fromHigh ? 1 : 0;
  r.inc.IgnoreHighByte = values.ignoreHighByte ? 1 : 0;
  r.typedBegin = *b;
  r.ok = true;
  return r;
}

std::optional<SnAreaBytes> SnAreaBytesOf(const CZoneBuffer& buffer, const tgINCStruct& inc) {
  // The zone index is checked while still unsigned, before it is cast and used to fetch the zone's
  // options.
  if (inc.Zone >= static_cast<std::uint32_t>(kZoneCount)) return std::nullopt;
  const int nZ = static_cast<int>(inc.Zone);
  const TZoneOption option = buffer.GetZoneOption(nZ);
  // The file holds the bytes the increment counts in, so a zone that does not start at buffer
  // address 0 still saves and restores its own number.
  const std::optional<SnAreaPlace> place = SnAreaPlaceIn(inc, option.InitAdr, option.Style == HEX_WORD_Style, option.Size);
  if (!place) return std::nullopt;
  return SnAreaBytes{nZ, place->offset, place->length};
}

// No value means that the area does not fit its zone or the buffer refused the read; *error tells
// which.
std::optional<std::vector<std::uint8_t>> SnInitFileBytes(CZoneBuffer& buffer, const tgINCStruct& inc,
                                                         std::string* error) {
  const std::optional<SnAreaBytes> area = SnAreaBytesOf(buffer, inc);
  if (!area) {
    if (error) *error = "the serial-number area lies outside its zone";
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(area->length);
  if (!buffer.GetData(area->zone, area->offset, area->length, bytes.data())) {
    if (error) *error = "the serial-number area cannot be read from the buffer";
    return std::nullopt;
  }
  return bytes;
}

// The file gets the number's bare bytes with no header, which is why ReadSnInitBytes() can take
// them from the start of the file.
bool SaveSnInitBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes, std::string* error) {
  std::string why;
  // A file named in GBK (copied from a Chinese Windows system) is the one the numbers go on in.
  if (!SaveFileWithBackup(OnDiskPath(file), bytes.size(), bytes.data(), &why)) {
    if (error) *error = "cannot write the initial-value file " + file.string() + ": " + why;
    return false;
  }
  return true;
}

bool SaveSnInitFile(CZoneBuffer& buffer, const tgINCStruct& inc, const std::filesystem::path& file,
                    std::string* error) {
  const std::optional<std::vector<std::uint8_t>> bytes = SnInitFileBytes(buffer, inc, error);
  // If the bytes cannot be fetched, the file is left untouched and the error from
  // SnInitFileBytes() stands.
  return bytes && SaveSnInitBytes(file, *bytes, error);
}

// A file longer than the area is accepted and its first bytes are used: for a length of 4, a
// 3-byte file fails and a 12-byte file gives its first 4 bytes. On Missing, bytes is left as it
// was.
SnInitLoad ReadSnInitBytes(const std::filesystem::path& named, std::size_t length, std::vector<std::uint8_t>& bytes,
                           std::string* error) {
  const std::filesystem::path file = OnDiskPath(named);
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return SnInitLoad::Failed;
  };
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  // Tested before ec, because status() may set ec for a path that does not exist, and that case
  // must come back as Missing, not Failed.
  if (status.type() == std::filesystem::file_type::not_found) return SnInitLoad::Missing;
  if (ec) return fail("cannot read the initial-value file " + file.string() + ": " + ec.message());
  if (!std::filesystem::is_regular_file(status))
    return fail("the initial-value file " + file.string() + " is not a file");
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) return fail("cannot read the initial-value file " + file.string() + ": " + ec.message());
  if (size < length)
    return fail("the initial-value file " + file.string() + " holds " + std::to_string(size) +
                " bytes; the serial-number area needs " + std::to_string(length));
  bytes.assign(length, 0);
  if (!ReadFileHead(file, bytes.size(), bytes.data())) return fail("cannot read the initial-value file " + file.string());
  return SnInitLoad::Loaded;
}

// Stricter than ReadSnInitBytes(): a missing file is a fault, and so is one more than 8 bytes
// longer than the area. For a length of 4, sizes 4 to 12 pass. An empty text means no fault was
// found; the content is not read.
std::string SnSharedFileFault(const std::filesystem::path& file, std::size_t length) {
  std::error_code ec;
  // Unlike status(), this does not follow a symbolic link, so a link is reported as odd even when
  // it leads to a regular file.
  const auto status = std::filesystem::symlink_status(file, ec);
  if (status.type() == std::filesystem::file_type::not_found) return Txt(T_SnSharedFileMissing, {file.string()});
  const std::uintmax_t size = std::filesystem::is_regular_file(status) ? std::filesystem::file_size(file, ec) : 0;
  if (ec || !std::filesystem::is_regular_file(status) || size < length || size > length + 8)
    return Txt(T_SnSharedFileOdd, {file.string(), std::to_string(length)});
  return {};
}

SnInitLoad LoadSnInitFile(CZoneBuffer& buffer, const tgINCStruct& inc, const std::filesystem::path& file,
                          std::string* error) {
  const std::optional<SnAreaBytes> area = SnAreaBytesOf(buffer, inc);
  std::vector<std::uint8_t> bytes;
  // A missing file is no fault; one that is there must fit the area.
  const SnInitLoad read = ReadSnInitBytes(file, area ? area->length : 0, bytes, error);
  if (read != SnInitLoad::Loaded) return read;
  if (!area) {
    if (error) *error = "the serial-number area lies outside its zone";
    return SnInitLoad::Failed;
  }
  if (!buffer.SetData(area->zone, area->offset, area->length, bytes.data(), true)) {
    if (error) *error = "the serial-number area cannot be written into the buffer";
    return SnInitLoad::Failed;
  }
  return SnInitLoad::Loaded;
}

namespace {
// One Touch too: unticked there, a numbered design's chips would all get one number.
constexpr std::array<FormOptionIndex, 3> kIncOptionRecords{foProgram, foProgramGuide, foOneTouch};
}  // namespace

void SetIncOption(FormOptionSet& options, bool on) { SetIncOptions(options, {on, on, on}); }

// States follow the order of kIncOptionRecords; -1 marks a record without the check box, which
// keeps it apart from an unticked one.
IncOptionStates IncOptionsOf(const FormOptionSet& options) {
  IncOptionStates states{};
  for (std::size_t i = 0; i < kIncOptionRecords.size(); ++i) {
    const tgFormOption& record = options[kIncOptionRecords[i]];
    const int at = record.Find(ControlKind::CheckBox, "ckbINC");
    states[i] = at >= 0 ? record.CheckState[static_cast<std::size_t>(at)] : -1;
  }
  return states;
}

// Takes back what IncOptionsOf() returned: a negative state leaves its record alone, so {1, -1, 0}
// ticks the first, skips the second and unticks the third. A record without the check box is
// skipped whatever its state.
void SetIncOptions(FormOptionSet& options, const IncOptionStates& states) {
  for (std::size_t i = 0; i < kIncOptionRecords.size(); ++i) {
    tgFormOption& record = options[kIncOptionRecords[i]];
    const int at = record.Find(ControlKind::CheckBox, "ckbINC");
    if (at >= 0 && states[i] >= 0)
      record.CheckState[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(states[i]);
  }
}

}  // namespace fb
