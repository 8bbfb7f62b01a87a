#pragma once
// Numbers inside the chip record's option texts ("MultipleOf4", "NoVerify[1000_4]",
// "MotoNRBVBlock&8000~80FF"): hexadecimal without prefix.

#include <cstdint>
#include <optional>
#include <string_view>

namespace fb {

std::string_view TrimBlanks(std::string_view text);
// Hexadecimal digits (surrounding blanks allowed), at most eight; nullopt for anything else.
std::optional<std::uint32_t> ParseHexNumber(std::string_view text);

}  // namespace fb
