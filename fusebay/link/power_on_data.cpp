/*
 * Collects the bytes sent along with a power-on, from the chip record and the zone buffer.
 * PowerOnDataOf asks FamilyPowerOnData first and goes on to RangePowerOnData only when that gives
 * an empty vector; both read the buffer through Fetch. The two empty-looking results differ:
 * nullopt is a failed read, an empty vector means there is nothing to send, so a caller has to
 * test the optional before the size.
 */
#include "fusebay/link/power_on_data.h"

#include <utility>

#include "fusebay/link/frame_builder.h"

namespace fb {

namespace {

// The R5F's power-on bytes, in the order they are sent.
constexpr std::uint32_t kR5fAddresses[] = {0xFFDF, 0xFFE3, 0xFFEB, 0xFFEF, 0xFFF3, 0xFFF7, 0xFFFB};

// n buffer bytes of zone from offset, or nullopt.
std::optional<std::vector<std::uint8_t>> Fetch(IZoneData* zones, int zone, std::int64_t offset, std::int64_t n) {
  // Tested in 64 bits before the casts below, so that a negative or too large value fails here
  // instead of wrapping into a plausible 32-bit offset.
  if (!zones || offset < 0 || n <= 0 || n > link::kMaxBlockData || offset > 0xFFFFFFFF) return std::nullopt;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(n));
  if (!zones->GetData(zone, static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(n), data.data()))
    return std::nullopt;
  return data;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> FamilyPowerOnData(const CBasicInfo& chip, IZoneData* zones) {
  if (chip.Rules.Has(ChipRule::Xc8xx)) {
    // The boot mode byte and the two bytes the user keeps in zone 3.
    auto options = Fetch(zones, 3, 0, 2);
    if (!options) return std::nullopt;
    return std::vector<std::uint8_t>{0x02, (*options)[0], (*options)[1]};
  }
  std::vector<std::uint8_t> data;
  if (chip.Rules.Has(ChipRule::R5fPowerOn)) {
    for (std::uint32_t address : kR5fAddresses) {
      int zone = 0;
      // The first present zone whose inclusive range holds the address wins; zone ends at
      // kZoneCount when none does.
      while (zone < kZoneCount) {
        const tgZoneInfo& z = chip.Zone[static_cast<std::size_t>(zone)];
        if (z.Present && address >= static_cast<std::uint32_t>(z.Begin) && address <= static_cast<std::uint32_t>(z.End))
          break;
        ++zone;
      }
      // A byte the buffer does not hold is not made up.
      if (zone == kZoneCount) return std::nullopt;
      // The buffer is addressed from the zone's start: in a zone that begins at 0xC000, address
      // 0xFFDF is offset 0x3FDF.
      auto byte = Fetch(zones, zone, std::int64_t{address} - chip.Zone[static_cast<std::size_t>(zone)].Begin, 1);
      if (!byte) return std::nullopt;
      data.push_back((*byte)[0]);
    }
  }
  return data;
}

std::optional<std::vector<std::uint8_t>> RangePowerOnData(const CBasicInfo& chip, const PowerOnParameterGroup& p,
                                                          IZoneData* zones, bool frame) {
  if (p.PowerOnZone >= 0 && p.PowerOnZone < kZoneCount) {
    const tgZoneInfo& zone = chip.Zone[static_cast<std::size_t>(p.PowerOnZone)];
    const std::int64_t offset = std::int64_t{p.PowerOnBegin} - zone.Begin;
    // PowerOnEnd is inclusive: 0x10 to 0x13 gives 4.
    std::int64_t n = std::int64_t{p.PowerOnEnd} - p.PowerOnBegin + 1;
    if (offset >= 0 && n > 0) {
      if (zone.WordMode) n *= 2;
      auto data = Fetch(zones, p.PowerOnZone, offset, n);
      // Bytes 12 34 go out as 34 12. A failed fetch skips the swap and is returned as nullopt,
      // without trying the frame range below.
      if (data && zone.WordMode)
        for (std::size_t i = 0; i + 1 < data->size(); i += 2) std::swap((*data)[i], (*data)[i + 1]);
      return data;
    }
  }
  if (frame && chip.Rules.MotorolaMcu()) {
    const std::int64_t n = std::int64_t{p.PowerOnHigh} - p.PowerOnLow + 1;
    // 0xFFF6 to 0xFFFD gives 8 bytes. A count outside 1..63 is no error: it ends in the empty
    // result.
    if (n > 0 && n < 64) {
      int zone = 2;
      if (p.PowerOnLow == 0xFFF6 && p.PowerOnHigh == 0xFFFD)
        while (zone > 0 && !chip.Zone[static_cast<std::size_t>(zone)].Present) --zone;
      return Fetch(zones, zone, std::int64_t{p.PowerOnLow} - chip.Zone[static_cast<std::size_t>(zone)].Begin, n);
    }
  }
  return std::vector<std::uint8_t>{};
}

std::optional<std::vector<std::uint8_t>> PowerOnDataOf(const CBasicInfo& chip, const PowerOnParameterGroup& range,
                                                       IZoneData* zones, bool frame) {
  auto own = FamilyPowerOnData(chip, zones);
  // A failed family read is returned too, so the range's bytes never stand in for it.
  if (!own || !own->empty()) return own;
  return RangePowerOnData(chip, range, zones, frame);
}

}  // namespace fb
