/*
 * Builds, for each byte of a chip zone, the number of the map fuse it holds, and from that the
 * zone's contents. The fuses behind the array follow a table of runs chosen by the chip's key,
 * while the array itself is a plain transposition. GalChipZone looks up the values through
 * GalChipFuses, so both share one layout.
 */
#include "fusebay/mainwindow/ui/tests/gal_layout.h"

#include <algorithm>
#include <string>

#include "fusebay/buffer/fuse_map/fuse_map.h"
#include "fusebay/link/basic_info.h"

namespace fb::testing {
namespace {

// The fuses behind a GAL's array in the order the chip keeps them (its zone 1), from the map's
// fuses behind the array: each range of chip positions from a range of map positions.
struct ExtraRun {
  int to, from, count;
};
std::vector<ExtraRun> ExtraRowLayout(const std::string& key) {
  if (key == "GAL16V8" || key == "GAL20V8")
    return {{0, 8, 64}, {64, 80, 32}, {96, 0, 4}, {100, 145, 1}, {101, 72, 8}, {109, 144, 1}, {110, 4, 4}, {114, 112, 32}};
  if (key == "GAL16V8X" || key == "GAL20V8X" || key == "ATF16V8" || key == "ATF20V8")
    return {{0, 8, 64}, {64, 0, 4}, {68, 145, 1}, {69, 72, 4}, {73, 80, 64}, {137, 76, 4}, {141, 144, 1}, {142, 4, 4}};
  if (key == "ATF16LV8C")
    return {{0, 8, 64}, {64, 146, 1}, {65, 0, 4}, {69, 145, 1}, {70, 72, 4}, {74, 80, 64}, {138, 76, 4}, {142, 144, 1},
            {143, 4, 4}};
  if (key == "GAL22V10") {
    std::vector<ExtraRun> runs{{0, 20, 64}};
    // Each pair of neighbours is swapped: i = 0 goes to chip position 65 and i = 1 to 64.
    for (int i = 0; i < 20; ++i) runs.push_back({64 + (i ^ 1), i, 1});
    return runs;
  }
  return {};
}

}  // namespace

std::vector<std::int64_t> GalChipFuses(const CBasicInfo& chip, const CFuseMap& map, int zone) {
  const std::vector<ExtraRun> layout = ExtraRowLayout(chip.SpecialKey);
  if (layout.empty() || (zone != 0 && zone != 1)) return {};
  const std::int64_t size = chip.Zone[0].Size;
  const std::int64_t width = map.RowLength(0);
  if (size <= 0 || width <= 0) return {};
  // Clamped at 0 first, since a negative size cast to size_t would become huge.
  std::vector<std::int64_t> fuses(static_cast<std::size_t>(std::max(chip.Zone[static_cast<std::size_t>(zone)].Size, 0)), -1);
  if (zone == 0) {
    // The array's columns are the chip's rows.
    const std::int64_t rowLength = size / width;
    // With size 2048 and width 32, rowLength is 64, so chip position 65 (r = 1, k = 1) holds
    // column 1 of map row 1.
    for (std::int64_t r = 0; r < width; ++r)
      for (std::int64_t k = 0; k < rowLength && r * rowLength + k < size; ++k)
        fuses[static_cast<std::size_t>(r * rowLength + k)] = map.RowFirstFuse(k) + r;
    return fuses;
  }
  // Map numbers behind the array start at size. Positions beyond the zone or the map are skipped
  // and stay -1.
  for (const ExtraRun& run : layout)
    for (int i = 0; i < run.count; ++i)
      if (static_cast<std::size_t>(run.to + i) < fuses.size() && size + run.from + i < map.Size())
        fuses[static_cast<std::size_t>(run.to + i)] = size + run.from + i;
  return fuses;
}

bool GalChipZone(const CBasicInfo& chip, const CFuseMap& map, int zone, std::vector<std::uint8_t>& out) {
  const std::vector<std::int64_t> fuses = GalChipFuses(chip, map, zone);
  // A zone of size 0 also ends here, with out left untouched.
  if (fuses.empty()) return false;
  out.assign(fuses.size(), 0);
  for (std::size_t i = 0; i < fuses.size(); ++i)
    if (fuses[i] >= 0) out[i] = map.Value(fuses[i]);
  return true;
}

}  // namespace fb::testing
