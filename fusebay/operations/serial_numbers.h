#pragma once
// The built-in serial numbers without windows: the zone entries the serial-number dialog offers,
// the area record it builds from what the user typed, the initial-value file that carries the
// next number from one run to the next, and the serial-number box of the remembered dialog
// states.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fusebay/common/inc_struct.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/projects/form_option.h"

namespace fb {

class CZoneBuffer;

using SnZoneInfos = std::array<tgZoneInfo, kZoneCount>;

// Two entries per zone the chip has, in zone order: "<name> Hex", then "<name> Asc".
std::vector<std::string> SnZoneItems(const SnZoneInfos& zones);

// The zone of a zone entry (no selection counts as entry 0).
struct SnZoneChoice {
  bool found = false;  // false: the chip has no zone for that entry
  int zone = 0;
  std::uint32_t begin = 0;  // device addresses of the zone, inclusive
  std::uint32_t end = 0;
  bool wordMode = false;
};
SnZoneChoice SnZoneOfItem(const SnZoneInfos& zones, int item);

// The range the dialog proposes for a zone: its last 8 addresses, or the whole zone when it is
// smaller; each as 7 upper-case hex digits.
struct SnRangeText {
  std::string begin;
  std::string end;
};
SnRangeText SnDefaultRange(std::uint32_t zoneBegin, std::uint32_t zoneEnd);

// What the user typed and ticked in the dialog's built-in page.
struct SnDialogValues {
  int zoneItem = 0;  // cmbZone entry; -1 = none
  std::string begin, end;  // hex
  std::string step;        // decimal
  bool hex = true;         // rdbHex; false = rdbDec
  bool fromHigh = false;
  bool ignoreHighByte = false;
};

// The area record the values describe, or the message of the first field that is not a number.
// Nothing is half-filled: on an error the record is not touched.
struct SnAreaResult {
  bool ok = false;
  tgINCStruct inc;
  std::uint32_t typedBegin = 0;  // edBgn's number (the view scrolls there)
  std::string error;
};
SnAreaResult SnAreaFromDialog(const SnDialogValues& values, const SnZoneChoice& zone);

// The strict number readers behind the dialog's edits: the whole text must be a number that
// fits 32 bits; surrounding blanks are allowed.
std::optional<std::uint32_t> ParseHexField(const std::string& text);
std::optional<std::int32_t> ParseDecimalField(const std::string& text);

// The bytes of the buffer the area covers, the same bytes the increment changes.
struct SnAreaBytes {
  int zone = 0;
  std::uint32_t offset = 0;  // from the zone's first buffer byte
  std::uint32_t length = 0;
};
// nullopt when the area does not lie inside its zone as the buffer holds it now.
std::optional<SnAreaBytes> SnAreaBytesOf(const CZoneBuffer& buffer, const tgINCStruct& inc);

// The initial-value file's content: the bytes of the area; nullopt, with *error, when the area
// lies outside its zone or cannot be read.
std::optional<std::vector<std::uint8_t>> SnInitFileBytes(CZoneBuffer& buffer, const tgINCStruct& inc,
                                                         std::string* error);
// The initial-value file: exactly the bytes of the area, no header. Saving keeps the previous
// file as a backup ("name.~ext") and replaces the file whole or not at all.
bool SaveSnInitFile(CZoneBuffer& buffer, const tgINCStruct& inc, const std::filesystem::path& file,
                    std::string* error);
// The same for bytes at hand; *error names the file and the cause.
bool SaveSnInitBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes, std::string* error);

enum class SnInitLoad { Loaded, Missing, Failed };
// The file's first length bytes into bytes. A file shorter than that, or one that cannot be read,
// gives Failed and says why.
SnInitLoad ReadSnInitBytes(const std::filesystem::path& file, std::size_t length, std::vector<std::uint8_t>& bytes,
                           std::string* error);
// A file a project names as the one it numbers from (not the project's own) is trusted only as
// numbering leaves it: a regular file holding the area's length bytes (up to 8 more, as earlier
// programs wrote them). What is wrong with it, or empty.
std::string SnSharedFileFault(const std::filesystem::path& file, std::size_t length);
// Writes the file's first bytes into the area (forced past the buffer's locks). A file shorter
// than the area, or one that cannot be read, loads nothing and says why.
SnInitLoad LoadSnInitFile(CZoneBuffer& buffer, const tgINCStruct& inc, const std::filesystem::path& file,
                          std::string* error);

// Sets the remembered state of the first "ckbINC" box of the program dialog, the batch wizard and
// One Touch; a record without one is left alone.
void SetIncOption(FormOptionSet& options, bool on);
// Those boxes' states as they stand (-1 for a record without one), and put back so.
using IncOptionStates = std::array<int, 3>;
IncOptionStates IncOptionsOf(const FormOptionSet& options);
void SetIncOptions(FormOptionSet& options, const IncOptionStates& states);

}  // namespace fb
