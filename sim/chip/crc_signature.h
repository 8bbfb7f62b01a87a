#pragma once
// The programmer's side of the chips that sign their memory: the "crc-mcu" family reports its code
// flash and each third of its data EEPROM only as a 32-bit shift-register signature, the LPC900
// family its flash and sectors, each least significant byte first (protocol/chip_signature.h).
// Written apart from the host's signature code so that tests compare two implementations.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "sim/descriptor/descriptor.h"

namespace fb::sim {

// The one signature every simulated chip answers. One bit per step: shift left, the data byte's
// bits spread onto register bits 0, 3, 5, 8, 10, 13, 16, 18, and the polynomial 0x00400007
// folded in when bit 31 falls out.
std::uint32_t ChipSignature(std::span<const std::uint8_t> data);

// The byte range of the zone's memory whose signature a 4-byte read at a device address answers:
// all of zone 0 at its first address, a part of zone 1 at each part's first address (the parts of
// EepromThirds).
struct SignedRange {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  std::string_view name;  // as the family's verify window names a part of a zone; empty: the whole zone
};
std::optional<SignedRange> SignedRangeAt(const Descriptor& d, int zone, std::uint32_t address,
                                         std::uint64_t skip, std::size_t bytes);

}  // namespace fb::sim
