#pragma once
// Byte strings in the state files: two upper-case hexadecimal digits per byte.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fb::sim {

std::string ToHex(std::span<const std::uint8_t> bytes);
// False, out unspecified, for an odd length or a character that is not a hex digit.
bool FromHex(std::string_view text, std::vector<std::uint8_t>& out);

}  // namespace fb::sim
