#pragma once
// The program's UTF-8 strings on the windows.

#include <QString>
#include <cstdint>
#include <string>

#include "base/text.h"

namespace fb {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

// An address or value as eight upper-case hexadecimal digits.
inline QString QHex8(std::uint32_t value) { return Q(HexUpper(value, 8)); }

}  // namespace fb
