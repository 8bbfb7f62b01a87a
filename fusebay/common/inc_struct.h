#pragma once
// The serial-number area record: what the serial-number dialog and the project loader hand to the
// buffer, and what the main window keeps of it among its serial-number settings.

#include <cstdint>
#include <optional>

namespace fb {

// Addresses are device addresses (word addresses in a word zone), both inclusive.
struct tgINCStruct {
  std::uint32_t BgnAdr = 0;
  std::uint32_t EndAdr = 0;
  std::uint32_t Zone = 0;
  std::uint32_t IsNumber = 1;  // 1: binary or packed BCD; 0: ASCII digits
  std::uint32_t IsHex = 1;     // 1: base 16; 0: base 10
  std::int32_t Step = 1;
  std::uint32_t FromHigh = 0;        // 1: least significant unit at EndAdr
  std::uint32_t IgnoreHighByte = 0;  // word zone: count only the low byte of each word

  bool operator==(const tgINCStruct&) const = default;
};

// Where the area's bytes lie in its zone: from (BgnAdr x unit - the zone's first byte address),
// unit being 2 in a word zone and 1 otherwise, for (EndAdr - BgnAdr + 1) x unit bytes. The
// buffer's counter, its initial-value file and the offline project all place the area so.
struct SnAreaPlace {
  std::uint32_t offset = 0;  // from the zone's first byte
  std::uint32_t length = 0;
  bool operator==(const SnAreaPlace&) const = default;
};
// nullopt when the area does not lie inside a zone of size bytes whose first byte address is
// zoneByteAddress.
inline std::optional<SnAreaPlace> SnAreaPlaceIn(const tgINCStruct& inc, std::uint32_t zoneByteAddress, bool wordZone,
                                                std::uint32_t size) {
  if (inc.EndAdr < inc.BgnAdr) return std::nullopt;
  const std::int64_t unit = wordZone ? 2 : 1;
  const std::int64_t start = unit * inc.BgnAdr - zoneByteAddress;
  const std::int64_t count = unit * (std::int64_t{inc.EndAdr} - inc.BgnAdr + 1);
  if (start < 0 || start + count > std::int64_t{size}) return std::nullopt;
  return SnAreaPlace{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(count)};
}

}  // namespace fb
