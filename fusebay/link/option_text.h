#pragma once
// Numbers inside the chip record's option texts ("MultipleOf4", "NoVerify[1000_4]",
// "MotoNRBVBlock&8000~80FF"): hexadecimal without prefix.

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/text.h"  // TrimBlanks

namespace fb {

// Hexadecimal digits (surrounding blanks allowed), at most eight; nullopt for anything else.
std::optional<std::uint32_t> ParseHexNumber(std::string_view text);

// The blank value a zone option ends with: "BLANK_VALUE", one separator character of any kind,
// then a hexadecimal number to the end of the option. 1 with *value set; 0 when the option has
// no such word or nothing after its separator; -1 when what follows is not a number.
int ParseBlankValue(std::string_view option, int* value);

}  // namespace fb
