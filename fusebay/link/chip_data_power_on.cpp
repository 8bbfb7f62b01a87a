// The bytes a power-on carries: the buffer's power-on range, or the chip family's own.

#include <algorithm>

#include "fusebay/link/chip_data_rules.h"
#include "fusebay/link/frame_builder.h"

namespace fb {

namespace {

// The R5F's power-on bytes, in the order they are sent.
constexpr std::uint32_t kR5fAddresses[] = {0xFFDF, 0xFFE3, 0xFFEB, 0xFFEF, 0xFFF3, 0xFFF7, 0xFFFB};

}  // namespace

ErrorCode CChipDataRules::PowerOnDataFromBuffer(std::vector<std::uint8_t>& data, bool motorolaRange) {
  data.clear();
  const CBasicInfo& chip = state_.Chip();
  const PowerOnParameterGroup& p = app_.options->PowerOnParameter;
  auto fetch = [&](int zone, std::int64_t offset, std::int64_t n) {
    if (offset < 0 || n <= 0 || n > link::kMaxBlockData || !app_.zones) return false;
    data.resize(static_cast<std::size_t>(n));
    return app_.zones->GetData(zone, static_cast<std::uint32_t>(offset),
                               static_cast<std::uint32_t>(n), data.data());
  };
  if (p.PowerOnZone >= 0 && p.PowerOnZone < kZoneCount) {
    const tgZoneInfo& zone = chip.Zone[static_cast<std::size_t>(p.PowerOnZone)];
    std::int64_t offset = std::int64_t{p.PowerOnBegin} - zone.Begin;
    std::int64_t n = std::int64_t{p.PowerOnEnd} - p.PowerOnBegin + 1;
    if (offset >= 0 && n > 0) {
      if (zone.WordMode) n *= 2;
      if (!fetch(p.PowerOnZone, offset, n)) return ec::BadRequest;
      if (zone.WordMode)
        for (std::size_t i = 0; i + 1 < data.size(); i += 2) std::swap(data[i], data[i + 1]);
      return ec::Ok;
    }
  }
  if (motorolaRange && chip.Rules.MotorolaMcu()) {
    std::int64_t n = std::int64_t{p.PowerOnHigh} - p.PowerOnLow + 1;
    if (n > 0 && n < 64) {
      int zone = 2;
      if (p.PowerOnLow == 0xFFF6 && p.PowerOnHigh == 0xFFFD)
        for (zone = 2; zone > 0 && !chip.Zone[static_cast<std::size_t>(zone)].Present; --zone) {
        }
      std::int64_t offset = std::int64_t{p.PowerOnLow} - chip.Zone[static_cast<std::size_t>(zone)].Begin;
      if (!fetch(zone, offset, n)) return ec::BadRequest;
    }
  }
  return ec::Ok;
}

ErrorCode CChipDataRules::PowerOnData(const std::uint8_t* data, int length, bool motorolaRange,
                                      std::vector<std::uint8_t>& out) {
  if (!data || length <= 0) return PowerOnDataFromBuffer(out, motorolaRange);
  out.assign(data, data + length);
  return ec::Ok;
}

ErrorCode CChipDataRules::PowerOnDataForFamily(std::vector<std::uint8_t>& data) {
  data.clear();
  const CBasicInfo& chip = state_.Chip();
  if (chip.Rules.Has(ChipRule::Xc8xx)) {
    // The boot mode byte and the two option bytes the user keeps in zone 3.
    std::uint8_t options[2] = {};
    if (!app_.zones || !app_.zones->GetData(3, 0, 2, options)) return ec::BadRequest;
    data = {0x02, options[0], options[1]};
    return ec::Ok;
  }
  if (chip.Rules.Has(ChipRule::R5fPowerOn)) {
    for (std::uint32_t address : kR5fAddresses) {
      int zone = 0;
      while (zone < kZoneCount) {
        const tgZoneInfo& z = chip.Zone[static_cast<std::size_t>(zone)];
        if (z.Present && address >= static_cast<std::uint32_t>(z.Begin) &&
            address <= static_cast<std::uint32_t>(z.End))
          break;
        ++zone;
      }
      // A byte the buffer does not hold is not made up.
      std::uint8_t byte = 0;
      if (zone == kZoneCount || !app_.zones ||
          !app_.zones->GetData(zone, address - static_cast<std::uint32_t>(chip.Zone[static_cast<std::size_t>(zone)].Begin), 1, &byte)) {
        data.clear();
        return ec::BadRequest;
      }
      data.push_back(byte);
    }
  }
  return ec::Ok;
}

}  // namespace fb
