#pragma once
// Text inside the program is UTF-8. Files and library boundaries that hold code-page text
// hold GBK; these are the only conversions between the two.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace fb {

// All return false, leaving out empty, when a byte sequence does not convert; std::bad_alloc
// when the conversion cannot get its memory, as any allocation does.
// Reads GB18030, GBK's superset (a GBK text reads as GBK reads it), so that it also reads back
// what Utf8ToGb18030 wrote.
bool GbkToUtf8(std::string_view gbk, std::string& out);
// For peers that read GBK alone (offline images, plug-ins, the catalogue): fails on a text GBK
// lacks.
bool Utf8ToGbk(std::string_view utf8, std::string& out);
// For the program's own files (settings, projects): GBK for every text GBK holds, GB18030's
// four-byte forms for every other, so that any text is kept.
bool Utf8ToGb18030(std::string_view utf8, std::string& out);

// Between any two character sets iconv knows (a terminal's, for a tool); false as above, also for
// a character set it does not know.
bool Recode(std::string_view in, const std::string& from, const std::string& to, std::string& out);

bool IsValidUtf8(std::string_view s);

// ASCII case folding, as the Windows file system and INI files compare names.
bool EqualsNoCase(std::string_view a, std::string_view b);
std::string ToUpperAscii(std::string_view s);

inline constexpr char kHexDigitsUpper[] = "0123456789ABCDEF";

// Upper-case hexadecimal, zero-padded to at least digits ("%0*X").
std::string HexUpper(std::uint64_t value, int digits);

// Without the blanks (spaces, tabs, line ends) at either end.
std::string_view TrimBlanks(std::string_view s);

// A text with "%1", "%2" ... replaced by the arguments in order (as the message catalogue's texts
// are filled in).
std::string FillIn(std::string_view text, std::initializer_list<std::string_view> args);

}  // namespace fb
