/*
 * Finds the first place where a chip differs from its design and puts it into words. Fuse rows are
 * compared one by one without state, while map rows go through an object that carries expectations
 * from row to row and so must see them in order. Both stop at the first mismatch and fill a
 * PldDifference, which PldDifferenceArea later turns into text.
 */
#include "fusebay/operations/pld_compare.h"

#include <algorithm>

#include "base/messages.h"
#include "base/text.h"
#include "fusebay/buffer/fuse_map/fuse_map.h"
#include "fusebay/buffer/fuse_map/pld_rows.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/operations/program_pld_module.h"

namespace fb {

std::string PldDifferenceArea(const CBasicInfo& chip, const PldDifference& d) {
  const std::string zone = ZoneName(chip.Zone[static_cast<std::size_t>(d.zone & 3)].Name);
  // A difference that no fuse can be named for carries place -1, so the zone's name alone is
  // shown.
  if (d.place < 0) return zone;
  if (chip.Capabilities.fuseMapData)
    return Txt(T_PldFuseDiffers, {zone, std::to_string(d.place), std::to_string(d.chip), std::to_string(d.design)});
  const std::string address = HexUpper(static_cast<std::uint64_t>(d.place), 8);
  if (d.bit >= 0)
    return Txt(T_PldBitDiffers,
               {zone, address, std::to_string(d.bit), std::to_string(d.chip), std::to_string(d.design)});
  return Txt(T_PldByteDiffers, {zone, address, HexUpper(d.chip, 2), HexUpper(d.design, 2)});
}

ErrorCode ComparePldRow(const CBasicInfo& chip, const CFuseMap& fuses, int row, std::span<const std::uint8_t> bytes,
                        PldDifference* difference) {
  const auto count = static_cast<std::int64_t>(bytes.size());
  std::vector<std::uint8_t> expected(bytes.size(), 0);
  const std::int32_t size = chip.Zone[0].Size;
  if (row >= 0) {
    if (!fuses.GetBinColData(row, 0, count, expected.data())) return ec::BadRequest;
  } else {
    // The fuses behind the array start at number size in the editor; they are fetched in editor
    // order and rearranged into the chip's order before comparing.
    std::vector<std::uint8_t> extra(bytes.size(), 0);
    if (!fuses.GetBinData(size, count, extra.data())) return ec::BadRequest;
    BuildExtraRow(chip.Rules, extra, expected);
  }
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    if (bytes[k] == expected[k]) continue;
    if (difference) {
      // Chip row i is the editor's column i; the extra row's positions come from its fuses (a
      // position the layout does not name has no fuse to tell).
      const int source = row >= 0 ? 0 : ExtraRowSource(chip.Rules, k);
      std::int64_t place = -1;
      if (row >= 0)
        place = fuses.RowFirstFuse(static_cast<std::int64_t>(k)) + row;
      else if (source >= 0)
        place = std::int64_t{size} + source;
      *difference = {.zone = row >= 0 ? 0 : 1,
                     .place = place,
                     .bit = -1,
                     .chip = bytes[k],
                     .design = expected[k]};
    }
    return ec::Verify;
  }
  return ec::Ok;
}

// Only a view of zone 0 is kept, so the caller's bytes must outlive this object. cells_ takes its
// size from expected_, which therefore has to be declared first.
CPldMapCompare::CPldMapCompare(const PldMapHeader& map, std::span<const std::uint8_t> zone0)
    : addressModel_(map.addressModel),
      defaultValue_(map.defaultValue),
      zone0_(zone0),
      expected_(static_cast<std::size_t>(std::max(map.cols, 0)), 0),
      cells_(expected_.size(), 0) {}

ErrorCode CPldMapCompare::Row(std::span<const std::uint32_t> cells, std::span<const std::uint8_t> bytes,
                              PldDifference* difference) {
  for (std::size_t j = 0; j < cells.size() && j < expected_.size(); ++j) {
    std::uint8_t value = 0;
    if (!PldCellValue(addressModel_, defaultValue_, cells[j], zone0_, value)) return ec::FuseMapMissing;
    // The -1 lies outside the byte range, so it cannot be mistaken for an expected value.
    expected_[j] = cells[j] == kPldNoSource ? -1 : value;
    // Kept beside the expectation so that a mismatch past a short row still names the cell its
    // expected value came from.
    cells_[j] = cells[j];
  }
  for (std::size_t k = 0; k < bytes.size() && k < expected_.size(); ++k) {
    if (expected_[k] < 0 || expected_[k] == bytes[k]) continue;
    if (difference) {
      const std::uint32_t cell = cells_[k];
      // With address model 0 a cell counts bits: cell 43 is byte 5, bit 3. Otherwise the cell is
      // the byte address itself.
      const bool bits = addressModel_ == 0;
      *difference = {.zone = 0,
                     .place = bits ? cell >> 3 : cell,
                     .bit = bits ? static_cast<int>(cell & 7) : -1,
                     .chip = bytes[k],
                     .design = static_cast<std::uint8_t>(expected_[k])};
    }
    return ec::Verify;
  }
  return ec::Ok;
}

}  // namespace fb
