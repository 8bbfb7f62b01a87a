#pragma once
// The hex editors' clipboard text: each byte as "0x" and two upper-case hex digits, joined by
// commas ("0x01,0x02,0xFF").

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fb {

std::string ConvertByteToChar(const std::uint8_t* data, std::size_t count);

// One value of the clipboard form: "0x" and one or two hex digits, either case.
bool IfHexStyle(std::string_view piece);

// The values of pasted text, up to the first comma-separated piece that is not of the form.
std::vector<std::uint8_t> ParseClipboardText(std::string_view text);

}  // namespace fb
