#pragma once
// Where the bytes of a configuration item (a slice of zone 3) lie on the chip. Most items are one
// run at their own offset from zone 3's base. The LPC900 family keeps its configuration in runs
// around its ID (protocol/lpc900_config.h): the sector-security bytes of sectors 0-7 at address
// 8, those of sectors 8-15 at 24. Every path that writes or compares an item (the program run,
// its checks, the offline project) places it through here.

#include <cstdint>
#include <vector>

#include "fusebay/link/basic_info.h"
#include "protocol/lpc900_config.h"

namespace fb {

struct ConfigRun {
  std::uint32_t offset = 0;   // first byte in zone 3 of the buffer
  std::uint32_t length = 0;
  std::uint32_t address = 0;  // where it lies on the chip, counted from zone 3's base

  bool operator==(const ConfigRun&) const = default;
};

// The runs of the item of length bytes at offset of zone 3, in order; none for length 0.
std::vector<ConfigRun> ConfigItemRuns(const CBasicInfo& chip, std::uint32_t offset, std::uint32_t length);

// The item's bytes are sector-security bytes, of which the chip keeps only the three flags.
bool ConfigItemIsSecurity(const CBasicInfo& chip, std::uint32_t offset);

// The LPC900 family's sector-security item: from this zone-3 offset, one byte a sector, at most
// kLpc900SecurityRun of them before the chip's ID.
inline constexpr std::uint32_t kLpc900SecurityItem = kLpc900ConfigRuns[1].zone;
inline constexpr std::uint32_t kLpc900SecurityRun = kLpc900ConfigRuns[1].bytes;
// The runs of count security bytes of an LPC900 chip; none for count 0.
std::vector<ConfigRun> Lpc900SecurityRuns(std::uint32_t count);

}  // namespace fb
