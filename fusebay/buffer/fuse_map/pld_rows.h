#pragma once
// The row layout of a PLD chip as the programmer takes it: the row geometry of each fuse-map
// layout, the order of the extra row (the fuses behind the AND array), and the cell rule of the
// fuse-map files that build rows from the data buffer.

#include <cstdint>
#include <span>

#include "fusebay/link/chip_rules.h"

namespace fb {

struct PldRowGeometry {
  std::uint32_t rowLength = 0;     // fuses per chip row; 0: the chip has no row layout
  std::int32_t extraRowLength = 0;  // fuses of the extra row; 0: none
  // Chip rows in zone 0 (its size / rowLength); 0 without a row layout.
  std::uint32_t Rows(std::int32_t zone0Size) const {
    return rowLength == 0 || zone0Size <= 0 ? 0 : static_cast<std::uint32_t>(zone0Size) / rowLength;
  }
};

// The geometry of the chip's layout for a zone 0 of zone0Size fuses; both 0 for a chip without one.
PldRowGeometry PldRowGeometryFor(const ChipRules& rules, std::int32_t zone0Size);

// The extra row in the chip's order from the editor's extra fuses (fuses from zone-0 size on):
// out[k] = extra[from] by the layout's table. Positions the table does not name keep their value;
// a layout without an extra row changes nothing. extra and out hold extraRowLength fuses.
void BuildExtraRow(const ChipRules& rules, std::span<const std::uint8_t> extra, std::span<std::uint8_t> out);
// The inverse: the editor's extra fuses from a row read from the chip.
void StoreExtraRow(const ChipRules& rules, std::span<const std::uint8_t> row, std::span<std::uint8_t> extra);
// The editor's extra fuse (counted from zone-0 size) that position `position` of the extra row
// takes; -1 for a position the layout's table does not name.
int ExtraRowSource(const ChipRules& rules, std::size_t position);

// A fuse-map cell that names no place in the buffer: the fuse takes the map's default value.
inline constexpr std::uint32_t kPldNoSource = 0xFFFFFFFFu;
// Maps wider than this are refused: no chip row comes near it, and the row buffers stay small.
inline constexpr int kPldMaxCols = 65535;

// The value of one fuse-map cell from zone 0 of the buffer: in address model 0 the cell is a bit
// number (bit cell % 8 of byte cell / 8, as 0 or 1), in any other model a byte offset; a cell
// without a source gives the default value's low byte. False when the cell lies outside zone 0.
bool PldCellValue(std::int32_t addressModel, std::int32_t defaultValue, std::uint32_t cell,
                  std::span<const std::uint8_t> zone0, std::uint8_t& value);

}  // namespace fb
