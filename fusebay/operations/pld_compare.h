#pragma once
// How a PLD's chip is compared with its design, for every pass that verifies one (the engine's
// Verify step and the PLD verify dialog): a row of fuses against the fuse-map editor, a map row
// against the bytes a fuse-map file makes of zone 0, and the words that say where they differ.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/error_codes.h"

namespace fb {

class CBasicInfo;
class CFuseMap;
struct PldMapHeader;

// The first place where a chip differs from its design.
struct PldDifference {
  int zone = 0;  // the chip's zone: 0 the rows or the map-driven data, 1 the fuses behind the array
  // Fuse-map chips: the fuse, numbered as the fuse map numbers it. Map-driven chips: the zone-0 byte.
  std::int64_t place = 0;
  int bit = -1;  // map-driven chips whose map names bits: the bit of that byte; -1: the whole byte
  std::uint8_t chip = 0, design = 0;
};

// The zone, the place and what the two numbers are, in the active language ("熔丝区 熔丝 1234:
// 芯片为 0, 熔丝图为 1"). A fuse-map chip's design is the fuse map; a map-driven one's the buffer.
std::string PldDifferenceArea(const CBasicInfo& chip, const PldDifference& difference);

// Chip row `row` (-1: the extra row, in the chip's order) as the chip gave it against the fuse
// map. 0 when equal; 0x91009 with the first difference in *difference; 0x91001 when the map
// cannot give the row.
ErrorCode ComparePldRow(const CBasicInfo& chip, const CFuseMap& fuses, int row, std::span<const std::uint8_t> bytes,
                        PldDifference* difference);

// The rows of one map-driven verify pass, in order, against the bytes the open map makes of zone
// 0. A position past a short map row keeps the expectation of the row before; a cell without a
// source is never compared.
class CPldMapCompare {
 public:
  CPldMapCompare(const PldMapHeader& map, std::span<const std::uint8_t> zone0);
  // 0; 0x91009 with the first difference in *difference; 0x90005 for a cell outside zone 0.
  ErrorCode Row(std::span<const std::uint32_t> cells, std::span<const std::uint8_t> bytes, PldDifference* difference);

 private:
  std::int32_t addressModel_, defaultValue_;
  std::span<const std::uint8_t> zone0_;
  std::vector<int> expected_;  // -1: no source
  std::vector<std::uint32_t> cells_;
};

}  // namespace fb
