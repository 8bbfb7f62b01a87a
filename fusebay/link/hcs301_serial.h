#pragma once
// The serial number HCS301 encoders get with each program: the counter and its bytes in the
// buffer.

#include <cstdint>
#include <vector>

#include "fusebay/common/link_options.h"
#include "fusebay/common/zone_data.h"

namespace fb {

// Where the serial number sits in buffer zone 3.
inline constexpr std::uint32_t kHcs301SerialOffset = 12;

// The most words of serial number a zone 3 of zone3Size bytes holds from there; 0 for an absent
// zone (kNoZone) or one that ends before it.
constexpr std::uint32_t Hcs301SerialRoom(std::uint32_t zone3Size) {
  return zone3Size != kNoZone && zone3Size > kHcs301SerialOffset ? (zone3Size - kHcs301SerialOffset) / 2 : 0;
}

// The serial number after one step. Hexadecimal counting adds plainly (modulo 2^32); decimal
// counting keeps the value as packed decimal digits (eight of them) and adds step as a decimal
// number, carrying through every digit, modulo 10^8. A digit above 9 counts with its value.
std::uint32_t NextHcs301Serial(std::uint32_t value, std::int32_t step, bool hex);

// words x 2 bytes of the value, lowest first when lowestFirst, else highest first; bytes beyond
// the value's four are 0. Empty for words below 1.
std::vector<std::uint8_t> Hcs301SerialBytes(std::uint32_t value, int words, bool lowestFirst);

// The value into zone 3 as the counter places it: Hcs301Len words from byte 12 in the counter's
// byte order, also into a buffer the user may not edit. False, nothing written, when they would
// pass the zone's end.
bool PutHcs301Serial(IZoneData& zones, std::uint32_t value, const Hcs301SettingsGroup& settings);

// The serial-number box of an operation dialog ticked for an HCS301: the value set in the HCS301
// dialog becomes packed decimal when the counter counts in decimal, goes into zone 3, and the
// counter is switched on, so every chip programmed from now on gets the next number. False, and
// the counter left as it was, when the number does not fit the zone.
bool StartHcs301Counter(Hcs301SettingsGroup& settings, IZoneData& zones);

}  // namespace fb
