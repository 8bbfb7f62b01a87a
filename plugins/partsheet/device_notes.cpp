/*
 * Finds the remark to show for a chip, from two separate sources. FindBuiltInNote looks a key up
 * in the table compiled in here. FindNotes goes through the .mes files of a folder in sorted order
 * and hands their texts to FindNoteInText, which walks the records until one names both maker and
 * chip. Files that cannot be read are passed over without a report, so an empty result does not
 * prove that no note exists.
 */
#include "plugins/partsheet/device_notes.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "base/text.h"

namespace fb::partsheet {
namespace {

// key is compared whole when exact is set, otherwise as a prefix of the key asked for. Rows give
// title before text, while BuiltInNote takes the text first; NoteOf swaps them.
struct KeyRow {
  const char* key;
  bool exact;
  NoteKind kind;
  const char* title;
  const char* text;
};

// The texts are the notes as they are shown, typing slips included.
constexpr KeyRow kKeys[] = {
    {"DS2502_INFORMATION_TO92", true, NoteKind::SocketPicture, "", ""},
    {"AT25020(ICP)", true, NoteKind::Box, "AT25020(ICP)",
     "If programming is unstable\xEF\xBC\x8C\r\nplease pullup SCK pin to VCC by resister(1k to 3.3k)"},
    {"EN25S40T", false, NoteKind::Box, "EN25S40T",
     "OTP Sector at buffer 0x80000---0x800FF\r\n\r\nUser can read/program/erase OTP sector as normal sector "
     "while OTP\r\nsector is unclock(OTP_Lock bit=0), When OTP sector is locked(OTP_Lock\r\nbit=1), it is "
     "protected from program and erase operation. The OTP\r\nsector can only be locked once."},
    {"EN25T80", false, NoteKind::Box, "EN25T80",
     "OTP Sector at buffer 0x100000---0x1000FF\r\n\r\nUser can read/program/erase OTP sector as normal sector "
     "while OTP sector\r\nis unclock(OTP_Lock bit=0), When OTP sector is locked(OTP_Lock bit=1), it\r\nis "
     "protected from program and erase operation. The OTP sector can only be\r\nlocked once."},
    {"S29HI_ROM", false, NoteKind::Box, "S29HI_ROM",
     "IMPORTANT:\r\nFlash Memory with an additional 128-word OTP SecSi sector. This sector is mapped from "
     "100000H to\r\n10007FH. This sector can be purchased programmed and locked from the factory. If the "
     "sector is\r\nFactory Locked,it will need to be excluded from programming and verification ranges as "
     "the sector\r\ndata could have a unique number. If the sector has not been locked by the factory, the "
     "user can\r\ntreat it as an additional OTP sector with OTP sector protection. Factory Lock Status is "
     "dispalyed\r\nin Device/Configure. If this option is different from the state of the chip during "
     "verification or\r\ncompare, it will cause an error.\r\n\r\nAttention:There is a optional \"unprotect\" "
     "operation before programming. In default, before \"Programming\"\r\noperation the programmer will "
     "unprotect all sectors except secured silicon sector. Secured\r\nsilicon sector can only be "
     "protected.\r\n"},
    {"AVR Calibration", false, NoteKind::Box, "AVR Calibration",
     "!ATTENTION:\r\nOn the Briskcut3300U programmer,\r\nOffline program mode don't support\r\nCalibration "
     "program."},
    {"R5F_POWERON_PARAMETER", false, NoteKind::Box, "R5F",
     "Attention:\r\nThis chip contain 7 ID code.\r\nID code 1-7 locate in buffer "
     "0xFFDF,0xFFE3,0xFFEB,0xFFEF,0xFFF3,0xFFF7,0xFFFB.\r\nBefore access a programmed chip, be sure ID code "
     "1-7 in buffer are filled correctly.\r\nYou should record the seven ID in correct address before "
     "program the chip."},
    {"M38D24", false, NoteKind::Box, "M38D24",
     "Set configuration correctly before programing and protecting the chip.\r\n    If you choose the "
     "Protect Area 1,the code area(0xC080-0xEFFF) will\r\nbe protected .After protecting Area 1,the code "
     "area will be read as\r\nall 0xFE,and can not be written any more.\r\n    If you choose the Protect "
     "All,the code area(0xC080-0xEFFF),the\r\nNote area(0xF000-0xFFDA) and the vector area(0xFFDC-0xFFFD) "
     "will be\r\nprotected,and these three areas will be read as all 0x00 and not be\r\nwritten any more."},
    {"ADUC814", false, NoteKind::Box, "ADUC814",
     "Code Area(8k bytes) is mapped to 00000h-01FFFh.\r\nData Area(640 bytes) is mapped to 02000h-0227Fh. "},
    {"ADUC845", false, NoteKind::Box, "ADUC845",
     "Code Area(62k bytes) is mapped to 00000h-0F7FFh.\r\nData Area(4K bytes) is mapped to 0F800h-107FFh. "},
    {"EMC_78MXX", false, NoteKind::AdapterPicture, "", ""},
    {"HD64F38344", false, NoteKind::Box, "Device Information",
     "After security, the device will be read as all 0x00.\r\nAnd it can not be written or erased any more."},
    {"R8C_TINY", false, NoteKind::Box, "Device Information",
     "Set the Configuration correctly before programming the chip.\r\nAfter protection,the device will be "
     "read as all 0x00,\r\nand can not be erased,programed any more in the parallel mode."},
};

// Starts a record wherever it stands outside a header line, so a note whose text holds these two
// characters ends there.
constexpr std::string_view kMark = "*|";
constexpr std::string_view kLineEnd = "\r\n";

std::optional<BuiltInNote> NoteOf(const KeyRow& row) { return BuiltInNote{row.kind, row.text, row.title}; }

}  // namespace

// Exact rows are tried before prefix rows, and in each pass the first row of the table wins.
// EN25T80-X finds the EN25T80 row, while AT25020(ICP)2 finds nothing, as that row is exact. Case
// matters.
std::optional<BuiltInNote> FindBuiltInNote(std::string_view key) {
  for (const KeyRow& row : kKeys)
    if (row.exact && key == row.key) return NoteOf(row);
  for (const KeyRow& row : kKeys)
    if (!row.exact && key.starts_with(row.key)) return NoteOf(row);
  return std::nullopt;
}

// Returns the note of the first record that matches, its line ends included. Take "*|T ACME X1
// X2", a line end, "Hello", a line end and another mark: the header starts at 2, its blanks at 1
// and 6 set off the maker ACME, the names are X1 and X2, and the note runs from 16 up to the mark
// at 23.
std::optional<std::string> FindNoteInText(std::string_view text, std::string_view maker, std::string_view chipName) {
  // A NUL ends the text, as in a C string; records after it are not seen.
  if (std::size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  std::size_t at = text.find(kMark);
  while (at != std::string_view::npos) {
    const std::size_t headerStart = at + kMark.size();
    // The header is the record's first line; it is looked up once per record.
    const std::size_t lineEnd = text.find(kLineEnd, headerStart);
    const std::string_view header =
        text.substr(headerStart, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - headerStart);
    // A header without a line end has an empty note, which is still returned as found, not as
    // nullopt.
    const std::size_t noteStart = lineEnd == std::string_view::npos ? text.size() : lineEnd + kLineEnd.size();
    const std::size_t next = text.find(kMark, noteStart);

    // Tag, blank, maker, blank, then the names; a header without both blanks holds no names.
    const std::size_t tagEnd = header.find(' ');
    const std::size_t makerEnd = tagEnd == std::string_view::npos ? tagEnd : header.find(' ', tagEnd + 1);
    // The whole second word must equal maker, so a maker with a blank in it finds nothing.
    if (makerEnd != std::string_view::npos && header.substr(tagEnd + 1, makerEnd - tagEnd - 1) == maker) {
      std::string_view names = header.substr(makerEnd + 1);
      bool found = false;
      // Two blanks in a row give an empty name, which uses up one of the kMaxNamesPerRecord tries.
      for (std::size_t count = 0; count < kMaxNamesPerRecord && !found; ++count) {
        const std::size_t blank = names.find(' ');
        const std::string_view name = names.substr(0, blank);
        // Only the name from the file is cut, so a chipName longer than kMaxNameLength matches
        // nothing.
        found = name.substr(0, kMaxNameLength) == chipName;
        if (blank == std::string_view::npos) break;
        names.remove_prefix(blank + 1);
      }
      if (found) return std::string(text.substr(noteStart, next == std::string_view::npos ? next : next - noteStart));
    }
    at = next;
  }
  return std::nullopt;
}

// Each file gives at most one note. A folder that cannot be opened gives an empty list; an error
// midway ends the listing, but the files already gathered are still read.
std::vector<std::string> FindNotes(const std::filesystem::path& folder, std::string_view maker,
                                   std::string_view chipName) {
  std::vector<std::string> notes;
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::path& p = it->path();
    std::error_code typeError;
    if (!it->is_regular_file(typeError) || !EqualsNoCase(p.extension().string(), ".mes")) continue;
    files.push_back(p);
  }
  // Directory order is unspecified; sorting makes the order of the notes repeatable.
  std::sort(files.begin(), files.end());
  for (const auto& p : files) {
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(p, sizeError);
    // Checked before the buffer is allocated; a file of exactly kMaxNoteFileBytes is still read.
    if (sizeError || size > kMaxNoteFileBytes) continue;
    // Binary mode keeps the CR LF pairs that FindNoteInText looks for; text mode on Windows would
    // reduce them to a bare LF.
    std::ifstream in(p, std::ios::binary);
    if (!in) continue;
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file that shrank meanwhile is read as far as it goes.
    text.resize(static_cast<std::size_t>(in.gcount()));
    // A short read sets eof and fail but not bad, so a file that shrank is still searched.
    if (in.bad()) continue;
    if (auto note = FindNoteInText(text, maker, chipName)) notes.push_back(std::move(*note));
  }
  return notes;
}

}  // namespace fb::partsheet
