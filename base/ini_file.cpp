/*
 * Turns the text of an initialisation file into a list of classified lines and back, and answers
 * lookups and edits on that list. Parse keeps each line's text beside the name and value cut from
 * it. Readers go by name and value while Serialize goes by text alone, so an edit has to update
 * both. Lookups run through FindSection and then FindKey, and the integer, bool and text calls are
 * conversions layered over the raw values. Edits stay in memory until Save.
 */
#include "base/ini_file.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/atomic_file.h"
#include "base/messages.h"
#include "base/system_reason.h"
#include "base/text.h"

namespace fb {
namespace {

// Means "not found" among line indices, where 0 is a valid position.
constexpr std::size_t npos = static_cast<std::size_t>(-1);

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsQuote(char c) { return c == '"' || c == '\''; }
// The second byte of a GBK character can equal a letter or ']' but not '=', a quote or a blank,
// which all lie below it. So Trim and the search for '=' may go byte by byte, while name
// comparison and the ']' check must step over whole characters.
bool IsLeadByte(char c) { return static_cast<unsigned char>(c) >= 0x81; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view Unquote(std::string_view s) {
  // The length check keeps a lone quote from serving as both ends. One pair is taken off, so inner
  // quotes survive.
  if (s.size() >= 2 && IsQuote(s.front()) && s.back() == s.front()) return s.substr(1, s.size() - 2);
  return s;
}

bool HasLineBreakOrNul(std::string_view s) {
  // The explicit length 3 puts the NUL into the searched set; a plain literal would end before it.
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// An ASCII character c outside GBK characters (so not a trail byte).
bool HasAsciiOutsideGbk(std::string_view s, char c) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The bytes 0x95 0x5D are skipped as a pair, so their 0x5D is not taken for ']'.
    if (IsLeadByte(s[i]) && i + 1 < s.size()) {
      ++i;
      continue;
    }
    if (s[i] == c) return true;
  }
  return false;
}

bool ValidSectionName(std::string_view name) {
  return !name.empty() && Trim(name) == name && !HasLineBreakOrNul(name) &&
         !HasAsciiOutsideGbk(name, ']');
}

bool ValidKeyName(std::string_view key) {
  // Parse cuts at the first '=' and takes a leading ';' for a comment and a leading '[' for a
  // section, so such a key would not be found again.
  return !key.empty() && Trim(key) == key && !HasLineBreakOrNul(key) &&
         key.find('=') == std::string_view::npos && key.front() != ';' && key.front() != '[';
}

// The text to store so that reading gives value back.
std::string StoredValue(std::string_view value) {
  // A value "x" that includes its quotes is stored as ""x"", and Unquote then gives "x" back. A
  // single quote character needs no wrapping because Unquote leaves it alone.
  bool wrap = !value.empty() &&
              (IsBlank(value.front()) || IsBlank(value.back()) ||
               (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front()));
  return wrap ? "\"" + std::string(value) + "\"" : std::string(value);
}

}  // namespace

bool IniNamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (IsLeadByte(a[i]) && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (!EqualsNoCase(a.substr(i, 1), b.substr(i, 1))) return false;
  }
  return true;
}

IniFile IniFile::Parse(std::string_view bytes) {
  IniFile ini;
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    std::string_view raw = bytes.substr(0, end);
    // A last line without LF is still taken, and a final LF adds no empty line after it.
    bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

    Line line;
    line.text.assign(raw);
    std::string_view t = Trim(raw);
    if (!t.empty() && t.front() == '[') {
      // Text after the last ']' does not enter the name but stays in the line's text. Without a
      // ']' the line remains Other, which FirstUnreadLine reports.
      std::size_t close = t.rfind(']');
      if (close != std::string_view::npos && close > 0) {
        line.kind = Kind::Section;
        line.name.assign(Trim(t.substr(1, close - 1)));
      }
    } else if (!t.empty() && t.front() != ';') {
      std::size_t eq = t.find('=');
      if (eq != std::string_view::npos && !Trim(t.substr(0, eq)).empty()) {
        line.kind = Kind::Key;
        line.name.assign(Trim(t.substr(0, eq)));
        line.value.assign(Unquote(Trim(t.substr(eq + 1))));
      }
    }
    ini.lines_.push_back(std::move(line));
  }
  return ini;
}

bool IniFile::Load(const std::filesystem::path& file, std::string* error) {
  lines_.clear();
  std::error_code ec;
  // Checked first, so that an oversized file is not taken into memory.
  std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) {
    if (error) *error = file.string() + ": " + SystemReason(ec.value());
    return false;
  }
  if (size > kMaxFileBytes) {
    if (error) *error = Txt(T_IniTooLarge, {file.string()});
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || !in.is_open()) {
    if (error) *error = Txt(T_IniUnreadable, {file.string()});
    return false;
  }
  *this = Parse(bytes);
  return true;
}

std::string IniFile::Serialize() const {
  std::string out;
  for (const Line& line : lines_) {
    out += line.text;
    out += "\r\n";
  }
  return out;
}

bool IniFile::Save(const std::filesystem::path& file, std::string* error) const {
  std::string bytes = Serialize();
  return WriteFileAtomically(file, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                             error);
}

std::size_t IniFile::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Kind::Section && IniNamesEqual(lines_[i].name, section)) return i;
  return npos;
}

std::size_t IniFile::FindKey(std::size_t sectionLine, std::string_view key) const {
  // Stopping at the next header keeps the search out of a later section, even one of the same
  // name.
  for (std::size_t i = sectionLine + 1; i < lines_.size() && lines_[i].kind != Kind::Section; ++i)
    if (lines_[i].kind == Kind::Key && IniNamesEqual(lines_[i].name, key)) return i;
  return npos;
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
  // Names are trimmed here, whereas WriteString refuses untrimmed ones. "Key=" yields an empty
  // string, a missing key nullopt.
  std::size_t s = FindSection(Trim(section));
  if (s == npos) return std::nullopt;
  std::size_t k = FindKey(s, Trim(key));
  if (k == npos) return std::nullopt;
  return lines_[k].value;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view def) const {
  std::optional<std::string> v = Value(section, key);
  return v ? *v : std::string(def);
}

std::int64_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                                  std::int64_t def) const {
  std::optional<std::string> v = Value(section, key);
  if (!v) return def;
  const char* first = v->data();
  const char* last = first + v->size();
  // from_chars takes '-' but not '+', so the plus is stepped over here. After a plus no minus is
  // accepted: "+5" gives 5, "+-5" gives def.
  const bool plus = first != last && *first == '+';
  if (plus) ++first;
  const char* digits = !plus && first != last && *first == '-' ? first + 1 : first;
  if (digits == last) return def;
  for (const char* p = digits; p != last; ++p)
    if (*p < '0' || *p > '9') return def;
  std::int64_t result = 0;
  auto [ptr, ec] = std::from_chars(first, last, result, 10);
  // Digits alone do not suffice: 9223372036854775808 is one past the range and gives def.
  if (ec != std::errc() || ptr != last) return def;
  return result;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  // A word such as "true" is no number and gives def.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // All checks come before the first change, so a refused write leaves the document as it was.
  if (!ValidSectionName(section) || !ValidKeyName(key) || HasLineBreakOrNul(value)) return false;
  Line line;
  line.kind = Kind::Key;
  // Holds the value without wrapping quotes, as Parse would, so it reads the same before and after
  // a save.
  line.value.assign(value);

  std::size_t s = FindSection(section);
  if (s == npos) {
    Line header;
    header.kind = Kind::Section;
    header.name.assign(section);
    header.text = "[" + header.name + "]";
    lines_.push_back(std::move(header));
    s = lines_.size() - 1;
  }
  std::size_t k = FindKey(s, key);
  if (k != npos) {
    // The name keeps the spelling the file had.
    lines_[k].value = line.value;
    // The text is rebuilt, so blanks around '=' go: "Key = 1" becomes "Key=2".
    lines_[k].text = lines_[k].name + "=" + StoredValue(value);
    return true;
  }
  // With [A], x=1, a blank line and [B], the new key lands at index 2, before the blank line. In a
  // section without keys it follows the header.
  std::size_t at = s + 1;
  for (std::size_t i = s + 1; i < lines_.size() && lines_[i].kind != Kind::Section; ++i)
    if (lines_[i].kind == Kind::Key) at = i + 1;
  line.name.assign(key);
  line.text = line.name + "=" + StoredValue(value);
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
  return true;
}

bool IniFile::WriteInteger(std::string_view section, std::string_view key, std::int64_t value) {
  return WriteString(section, key, std::to_string(value));
}

bool IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

bool IniFile::RemoveKey(std::string_view section, std::string_view key) {
  const std::size_t s = FindSection(Trim(section));
  if (s == npos) return false;
  bool removed = false;
  // Erasing shifts the later lines, so each round searches again; s stays valid because it lies
  // before them. A duplicate left behind would become the value read.
  for (std::size_t k = FindKey(s, Trim(key)); k != npos; k = FindKey(s, Trim(key))) {
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(k));
    removed = true;
  }
  return removed;
}

std::string IniFile::ReadText(std::string_view section, std::string_view key,
                              std::string_view def) const {
  std::optional<std::string> v = Value(section, key);
  std::string utf8;
  if (!v || !GbkToUtf8(*v, utf8)) return std::string(def);
  return utf8;
}

bool IniFile::WriteText(std::string_view section, std::string_view key, std::string_view utf8) {
  std::string encoded;
  if (!Utf8ToGb18030(utf8, encoded)) return false;  // text that is not UTF-8
  // Only the value is converted; section and key must already be in the file's encoding.
  return WriteString(section, key, encoded);
}

std::size_t IniFile::FirstUnreadLine() const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    // Comments and blank lines are of kind Other too, so the text decides.
    if (lines_[i].kind != Kind::Other) continue;
    const std::string_view t = Trim(lines_[i].text);
    if (!t.empty() && t.front() != ';') return i + 1;
  }
  return 0;
}

std::vector<std::string> IniFile::Sections() const {
  std::vector<std::string> names;
  for (const Line& line : lines_)
    if (line.kind == Kind::Section) names.push_back(line.name);
  return names;
}

}  // namespace fb
