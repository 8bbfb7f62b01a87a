#pragma once
// Initialisation (INI) files: "[Section]" lines, "Key=Value" lines, ";" comments, 8-bit text in
// the system code page (GBK). The document keeps every line it read, so a rewrite changes only the
// lines it must.
//
// Reading rules: section and key names compare without regard to ASCII case (the trail bytes of
// GBK characters are compared exactly); the first section of a name is the one searched and the
// first key of a name in it wins; names and values are trimmed of blanks and tabs, and a value
// wrapped in a pair of matching quotes (" or ') loses them. An integer key gives its default
// unless its whole value is a decimal number.
//
// Writing rules: an existing key is rewritten in place, a new key goes after the last key of its
// section, a new section at the end of the file; lines end with CR LF. A value that holds CR, LF
// or NUL is refused, as is a name that the reading rules could not give back. Values that would
// not read back as written (outer blanks, outer quotes) are wrapped in quotes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fb {

class IniFile {
 public:
  // Files larger than this are not read: no settings file comes near it.
  static constexpr std::uintmax_t kMaxFileBytes = 4u << 20;

  IniFile() = default;
  // Accepts any bytes; lines that are neither sections, keys nor comments are kept but unused.
  static IniFile Parse(std::string_view bytes);

  // A missing or unreadable file leaves the document empty and returns false (*error says why).
  bool Load(const std::filesystem::path& file, std::string* error = nullptr);
  // Writes the whole document atomically (a temporary file renamed over the old one).
  bool Save(const std::filesystem::path& file, std::string* error = nullptr) const;
  // The file's bytes, every line ended by CR LF.
  std::string Serialize() const;

  // --- raw values (code-page bytes, as stored) --------------------------------------------------
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def) const;
  // The whole value as a decimal number (optional sign) within the 64-bit range, else def.
  std::int64_t ReadInteger(std::string_view section, std::string_view key, std::int64_t def) const;
  // Stored as an integer: any non-zero number is true.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;

  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool WriteInteger(std::string_view section, std::string_view key, std::int64_t value);
  // "1" or "0".
  bool WriteBool(std::string_view section, std::string_view key, bool value);
  // Removes the key from the section that reading searches (every line of that name there); true
  // when there was one.
  bool RemoveKey(std::string_view section, std::string_view key);

  // --- UTF-8 text stored as GBK, and as GB18030 where GBK lacks a letter ------------------------
  // def when the key is missing or its bytes are neither.
  std::string ReadText(std::string_view section, std::string_view key, std::string_view def) const;
  // False, nothing written, when the text is not UTF-8 or the value is refused.
  bool WriteText(std::string_view section, std::string_view key, std::string_view utf8);

  // Section names in file order, duplicates included.
  std::vector<std::string> Sections() const;
  // The first line (counted from 1) that is no section, key, comment or blank line: a damaged
  // file's; 0 when every line reads.
  std::size_t FirstUnreadLine() const;

 private:
  enum class Kind { Other, Section, Key };
  struct Line {
    Kind kind = Kind::Other;
    std::string text;   // the line as read or written, without its end
    std::string name;   // section or key name, trimmed
    std::string value;  // key value, trimmed and unquoted
  };

  // Index of the first section line of that name, or npos.
  std::size_t FindSection(std::string_view section) const;
  // Index of the first key line of that name inside the section starting at sectionLine.
  std::size_t FindKey(std::size_t sectionLine, std::string_view key) const;

  std::vector<Line> lines_;
};

// Name comparison of initialisation files: ASCII letters without regard to case, the second byte
// of a GBK character exactly.
bool IniNamesEqual(std::string_view a, std::string_view b);

}  // namespace fb
