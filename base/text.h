#pragma once
// Text inside the program is UTF-8. Files and library boundaries that hold code-page text
// hold GBK; these are the only conversions between the two.

#include <cstdint>
#include <string>
#include <string_view>

namespace fb {

// Both return false, leaving out empty, when a byte sequence does not convert; std::bad_alloc
// when the conversion cannot get its memory, as any allocation does.
bool GbkToUtf8(std::string_view gbk, std::string& out);
bool Utf8ToGbk(std::string_view utf8, std::string& out);

bool IsValidUtf8(std::string_view s);

// ASCII case folding, as the Windows file system and INI files compare names.
bool EqualsNoCase(std::string_view a, std::string_view b);
std::string ToUpperAscii(std::string_view s);

inline constexpr char kHexDigitsUpper[] = "0123456789ABCDEF";

// Upper-case hexadecimal, zero-padded to at least digits ("%0*X").
std::string HexUpper(std::uint64_t value, int digits);

// Without the blanks (spaces, tabs, line ends) at either end.
std::string_view TrimBlanks(std::string_view s);

}  // namespace fb
