#pragma once
// Where a chip of the LPC900 family keeps the bytes of its configuration zone (zone 3 of the
// buffer: UCFG1, UCFG2, boot vector, status byte, then one security byte per flash sector). The
// chip's configuration runs from address 0; its ID lies at 16..18, so the security bytes go in two
// runs around it: sectors 0-7 at 8, sectors 8-15 at 24. The host's program run, its checks and
// reads, the offline project and the simulated chip all place the zone's bytes through this
// table.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace fb {

struct Lpc900ConfigRun {
  std::uint32_t zone = 0;     // first byte in zone 3
  std::uint32_t address = 0;  // where the chip keeps it, from the configuration's address 0
  std::uint32_t bytes = 0;
  constexpr bool operator==(const Lpc900ConfigRun&) const = default;
};

inline constexpr std::array<Lpc900ConfigRun, 3> kLpc900ConfigRuns{{{0, 0, 4}, {4, 8, 8}, {12, 24, 8}}};

// The zone-3 slice of length bytes at offset, cut where the table's runs end, each piece at the
// chip address its run gives. A byte that no run holds keeps its own offset as its address.
inline std::vector<Lpc900ConfigRun> Lpc900ConfigPieces(std::uint32_t offset, std::uint32_t length) {
  std::vector<Lpc900ConfigRun> out;
  const std::uint64_t end = std::uint64_t{offset} + length;
  std::uint64_t at = offset;
  while (at < end) {
    const Lpc900ConfigRun* run = nullptr;
    std::uint64_t next = end;  // where the piece from at ends
    for (const Lpc900ConfigRun& r : kLpc900ConfigRuns) {
      if (at >= r.zone && at < std::uint64_t{r.zone} + r.bytes) run = &r;
      else if (r.zone > at) next = std::min<std::uint64_t>(next, r.zone);
    }
    if (run) next = std::min<std::uint64_t>(end, std::uint64_t{run->zone} + run->bytes);
    const auto piece = static_cast<std::uint32_t>(next - at);
    const auto address = run ? static_cast<std::uint32_t>(run->address + (at - run->zone)) : static_cast<std::uint32_t>(at);
    out.push_back({static_cast<std::uint32_t>(at), address, piece});
    at = next;
  }
  return out;
}

}  // namespace fb
