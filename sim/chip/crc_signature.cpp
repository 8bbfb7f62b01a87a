/*
 * Folds bytes into the 32-bit signature and maps a 4-byte read address to the zone bytes it
 * covers. SignedRangeAt only names a range; ChipSignature signs whatever bytes it is given.
 */
#include "sim/chip/crc_signature.h"

#include "protocol/eeprom_thirds.h"

namespace fb::sim {

std::uint32_t ChipSignature(std::span<const std::uint8_t> data) {
  constexpr int kTarget[8] = {0, 3, 5, 8, 10, 13, 16, 18};
  std::uint32_t r = 0;
  for (std::uint8_t d : data) {
    // Bit 31 is tested before the shift drops it. From r = 0 the byte 0x03 sets bits 0 and 3,
    // giving 0x9.
    const bool carry = (r & 0x80000000u) != 0;
    r <<= 1;
    for (int bit = 0; bit < 8; ++bit)
      if (d & (1u << bit)) r ^= 1u << kTarget[bit];
    if (carry) r ^= 0x00400007u;
  }
  return r;
}

std::optional<SignedRange> SignedRangeAt(const Descriptor& d, int zone, std::uint32_t address,
                                         std::uint64_t skip, std::size_t bytes) {
  if (d.family != Family::CrcMcu || skip != 0 || bytes != 4 || (zone != 0 && zone != 1)) return std::nullopt;
  const ZoneBehaviour& z = d.zones[static_cast<std::size_t>(zone)];
  if (!z.present || z.wordMode || address < z.begin) return std::nullopt;
  // The end is inclusive; 64 bits keep a full 32-bit zone from wrapping to size 0.
  const std::uint64_t size = std::uint64_t{z.end} - z.begin + 1;
  if (size > 0xFFFFFFFFu) return std::nullopt;
  for (const SignedPart& p : SignedParts(zone, z.begin, static_cast<std::uint32_t>(size)))
    if (address == p.address) return SignedRange{p.part.offset, p.part.length, p.name};
  return std::nullopt;
}

}  // namespace fb::sim
