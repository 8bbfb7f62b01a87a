#pragma once
// Fields of the state files: byte strings as two upper-case hexadecimal digits per byte, and
// whole decimal numbers; and numbers as the simulator's messages write them.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fb::sim {

std::string ToHex(std::span<const std::uint8_t> bytes);
// False, out unspecified, for an odd length or a character that is not a hex digit.
bool FromHex(std::string_view text, std::vector<std::uint8_t>& out);
// False, out unspecified, unless the whole text is a decimal int.
bool ToInt(std::string_view text, int& out);
// "0x" and at least two upper-case hexadecimal digits: 0x0A, 0x2100.
std::string HexNumber(std::uint32_t v);

}  // namespace fb::sim
