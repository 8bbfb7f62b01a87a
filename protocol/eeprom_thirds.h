#pragma once
// The parts of a data EEPROM that a chip of the "P89V5xX2" family signs on its own: the host asks
// for a 32-bit signature at the first address of each part, and the programmer answers the
// signature of that part's bytes. The host's checks (after programming, the Ravelin plug-in's
// callbacks, the offline project's steps) and the programmer's side all take the parts, and the
// addresses they are asked for at, from here.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace fb {

struct EepromPart {
  std::uint32_t offset = 0;  // from the zone's first byte
  std::uint32_t length = 0;
  constexpr bool operator==(const EepromPart&) const = default;
};

// Three parts of size / 3 bytes each, the last running to the zone's end, so that no byte is left
// out of every signature when the size is not a multiple of three.
constexpr std::array<EepromPart, 3> EepromThirds(std::uint32_t size) {
  const std::uint32_t third = size / 3;
  return {EepromPart{0, third}, EepromPart{third, third}, EepromPart{2 * third, size - 2 * third}};
}

// A part the chip signs and the device address its signature is asked for at: the zone's first
// address plus the part's offset. name: the part as the family's verify window names it
// ("EEPROM1" to "EEPROM3"); empty for a whole zone, which goes by the zone's name.
struct SignedPart {
  std::uint32_t address = 0;
  EepromPart part;
  std::string_view name;
  constexpr bool operator==(const SignedPart&) const = default;
};

// The parts a chip of the family signs in a zone whose first device address is begin: the whole
// code zone (zone 0), each part of the data EEPROM (zone 1); none in any other zone.
inline std::vector<SignedPart> SignedParts(int zone, std::uint32_t begin, std::uint32_t size) {
  if (zone == 0) return {{begin, {0, size}, {}}};
  if (zone != 1) return {};
  static constexpr std::string_view kNames[] = {"EEPROM1", "EEPROM2", "EEPROM3"};
  const auto thirds = EepromThirds(size);
  std::vector<SignedPart> out;
  for (std::size_t k = 0; k < thirds.size(); ++k) out.push_back({begin + thirds[k].offset, thirds[k], kNames[k]});
  return out;
}

}  // namespace fb
