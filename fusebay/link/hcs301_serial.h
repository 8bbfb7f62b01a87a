#pragma once
// The serial number HCS301 encoders get with each program: the counter and its bytes in the
// buffer.

#include <cstdint>
#include <vector>

namespace fb {

// The serial number after one step. Hexadecimal counting adds plainly (modulo 2^32); decimal
// counting keeps the value as packed decimal digits (eight of them) and adds step as a decimal
// number, carrying through every digit, modulo 10^8. A digit above 9 counts with its value.
std::uint32_t NextHcs301Serial(std::uint32_t value, std::int32_t step, bool hex);

// words x 2 bytes of the value, lowest first when lowestFirst, else highest first; bytes beyond
// the value's four are 0. Empty for words below 1.
std::vector<std::uint8_t> Hcs301SerialBytes(std::uint32_t value, int words, bool lowestFirst);

}  // namespace fb
