#pragma once
// The serial number HCS301 encoders get with each program: the counter and its bytes in the
// buffer.
//
// Zone 3 holds the encoder's sixteen-bit words high byte first, as every word zone of the buffer
// does, and the chip takes them so. The counter keeps to that: its number goes in whole words,
// the least significant word first when Hcs301Up is set, else the most significant first, so a
// number counted as 0x1234 is 0x1234 in the hex view, on the configuration form and on the chip.

#include <cstdint>
#include <optional>
#include <vector>

#include "fusebay/common/link_options.h"
#include "fusebay/common/zone_data.h"

namespace fb {

// Where the serial number sits in buffer zone 3.
inline constexpr std::uint32_t kHcs301SerialOffset = 12;

// The serial number after one step. Hexadecimal counting adds plainly (modulo 2^32); decimal
// counting keeps the value as packed decimal digits (eight of them) and adds step as a decimal
// number, carrying through every digit, modulo 10^8. A digit above 9 counts with its value.
std::uint32_t NextHcs301Serial(std::uint32_t value, std::int32_t step, bool hex);

// words x 2 bytes of the value, each word high byte first, the words least significant first when
// lowWordFirst, else most significant first; words beyond the value's two are 0. Empty for words
// below 1.
std::vector<std::uint8_t> Hcs301SerialBytes(std::uint32_t value, int words, bool lowWordFirst);

// The value into zone 3 as the counter places it: Hcs301Len words from byte 12 in the counter's
// order, also into a buffer the user may not edit. False, nothing written, for a length below 1
// or words that would pass the zone's end.
bool PutHcs301Serial(IZoneData& zones, std::uint32_t value, const Hcs301SettingsGroup& settings);

// The counter's words in zone 3 meet bytes [offset, offset + length) of the zone: a write there, or
// another numbering there, meets the counter's number.
bool Hcs301SerialMeets(const Hcs301SettingsGroup& settings, std::uint64_t offset, std::uint64_t length);

// Zone 3 holds the counter's current number where and as the counter places it.
bool Hcs301SerialInBuffer(IZoneData& zones, const Hcs301SettingsGroup& settings);

// The number zone 3's counter words hold, read as the counter places its numbers. Nullopt when the
// zone cannot give them, or when words beyond the number's two are not 0: no number the counter
// gives.
std::optional<std::uint32_t> Hcs301SerialIn(IZoneData& zones, const Hcs301SettingsGroup& settings);

// Counting on from `from` by step comes to `number`: it lies at or past `from` the way the counter
// counts (up for a step above 0, down below 0), digit by digit in decimal counting. A step of 0
// comes to no other number. Whether the step lands on it exactly is not asked: a number the
// counter passes by is behind it all the same.
bool Hcs301CountReaches(std::uint32_t from, std::uint32_t number, std::int32_t step, bool hex);

// The serial-number box of an operation dialog ticked for an HCS301: the value set in the HCS301
// dialog becomes packed decimal when the counter counts in decimal, goes into zone 3, and the
// counter is switched on, so every chip programmed from now on gets the next number. room: the
// words the chip's form gives its serial number. False, and the counter and the zone left as they
// were, when the length is not 1 to room words.
bool StartHcs301Counter(Hcs301SettingsGroup& settings, IZoneData& zones, int room);

}  // namespace fb
