/*
 * Turns a chip's layout into a table of runs and carries the extra row between editor order and
 * chip order by walking that table. One walker serves building, storing and the single-position
 * lookup, so a change to a table reaches all three. Row geometry and cell lookup stand apart from
 * the tables. The extra row lengths in the geometry must match what the tables cover: 146 fuses
 * for plain and xOrder, 147 for atfLv, 84 for gal22v10.
 */
#include "fusebay/buffer/fuse_map/pld_rows.h"

#include <vector>

namespace fb {
namespace {

// Runs of the extra row: count fuses of the chip's row from position to, taken from the editor's
// extra fuses at from.
struct Run {
  int to, from, count;
};

const std::vector<Run>& RunsFor(const ChipRules& rules) {
  // Positions and sources both cover 0 to 145 exactly once, which is what lets storing undo
  // building. The run {64, 80, 32} sends extra fuses 80..111 to positions 64..95.
  static const std::vector<Run> plain = {{0, 8, 64},   {64, 80, 32}, {96, 0, 4},   {100, 145, 1},
                                         {101, 72, 8}, {109, 144, 1}, {110, 4, 4}, {114, 112, 32}};
  static const std::vector<Run> xOrder = {{0, 8, 64},  {64, 0, 4},   {68, 145, 1}, {69, 72, 4},
                                          {73, 80, 64}, {137, 76, 4}, {141, 144, 1}, {142, 4, 4}};
  static const std::vector<Run> atfLv = {{0, 8, 64},  {64, 146, 1}, {65, 0, 4},    {69, 145, 1}, {70, 72, 4},
                                         {74, 80, 64}, {138, 76, 4}, {142, 144, 1}, {143, 4, 4}};
  static const std::vector<Run> gal22v10 = [] {
    std::vector<Run> runs = {{0, 20, 64}};
    // The S0/S1 pairs go out swapped.
    for (int k = 0; k < 10; ++k) {
      // With k = 0, position 64 takes extra fuse 1 and position 65 takes fuse 0; k = 9 ends at
      // position 83.
      runs.push_back({64 + 2 * k, 2 * k + 1, 1});
      runs.push_back({65 + 2 * k, 2 * k, 1});
    }
    return runs;
  }();
  static const std::vector<Run> none;
  switch (rules.fuseMap) {
    case FuseMap::Gal16v8:
    case FuseMap::Gal20v8: return rules.Has(ChipRule::FuseRowsX) ? xOrder : plain;
    case FuseMap::Atf16lv8c: return atfLv;
    case FuseMap::Gal22v10: return gal22v10;
    case FuseMap::None: break;
  }
  return none;
}

template <typename Copy>
void ForEachFuse(const ChipRules& rules, Copy copy) {
  for (const Run& run : RunsFor(rules))
    for (int i = 0; i < run.count; ++i) copy(static_cast<std::size_t>(run.to + i), static_cast<std::size_t>(run.from + i));
}

}  // namespace

PldRowGeometry PldRowGeometryFor(const ChipRules& rules, std::int32_t zone0Size) {
  const auto size = static_cast<std::uint32_t>(zone0Size > 0 ? zone0Size : 0);
  if (rules.Has(ChipRule::Epm3032a)) return {23, 0};
  switch (rules.fuseMap) {
    // 2048 fuses give a row length of 64, so zone 0 holds 32 chip rows.
    case FuseMap::Gal16v8: return {size >> 5, 146};
    case FuseMap::Atf16lv8c: return {size >> 5, 147};
    case FuseMap::Gal20v8: return {size / 40, 146};
    case FuseMap::Gal22v10: return {size / 44, 84};
    case FuseMap::None: break;
  }
  return {};
}

void BuildExtraRow(const ChipRules& rules, std::span<const std::uint8_t> extra, std::span<std::uint8_t> out) {
  ForEachFuse(rules, [&](std::size_t to, std::size_t from) {
    // A pair with either end outside its span is skipped and the walk goes on, so short spans are
    // filled as far as they reach.
    if (to < out.size() && from < extra.size()) out[to] = extra[from];
  });
}

void StoreExtraRow(const ChipRules& rules, std::span<const std::uint8_t> row, std::span<std::uint8_t> extra) {
  ForEachFuse(rules, [&](std::size_t to, std::size_t from) {
    if (to < row.size() && from < extra.size()) extra[from] = row[to];
  });
}

int ExtraRowSource(const ChipRules& rules, std::size_t position) {
  int source = -1;
  ForEachFuse(rules, [&](std::size_t to, std::size_t from) {
    if (to == position) source = static_cast<int>(from);
  });
  return source;
}

bool PldCellValue(std::int32_t addressModel, std::int32_t defaultValue, std::uint32_t cell,
                  std::span<const std::uint8_t> zone0, std::uint8_t& value) {
  // Must come before the range test, which would reject this number as lying outside zone 0.
  if (cell == kPldNoSource) {
    value = static_cast<std::uint8_t>(defaultValue);
    return true;
  }
  const std::uint64_t byte = addressModel == 0 ? cell >> 3 : cell;
  if (byte >= zone0.size()) return false;
  // In address model 0, cell 13 is bit 5 of byte 1.
  value = addressModel == 0 ? static_cast<std::uint8_t>((zone0[byte] >> (cell & 7)) & 1) : zone0[byte];
  return true;
}

}  // namespace fb
