#pragma once
// What one unit's state may hold, so that whatever the simulator saves it loads again, and a load
// costs a bounded amount of memory and time. Each bound follows from the ones before it: a zone of
// a chip; a chip, its zones together; the programmer's flash, its size; the CF card, what the
// state's budget leaves beside the largest chip and the flash; then the blocks and the lines of
// the state file that names them. A change past a bound is refused where it is made (a chip put
// in, a unit made), and a state past one is neither saved nor loaded.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sim/core/cf_card.h"
#include "sim/core/packet.h"
#include "sim/core/programmer_flash.h"
#include "sim/core/socket_state.h"

namespace fb::sim {

struct StateBounds {
  std::uint32_t zoneBytes = 0;    // one zone of a chip
  std::uint64_t chipBytes = 0;    // a chip's zones together, each counted in whole pages
  std::uint32_t cardSectors = 0;  // the CF card
  std::uint64_t blockBytes = 0;   // the blocks a state names: the chip's pages, the flash, the card
  std::size_t lines = 0;          // a line per block, and the state's other lines
};

// The lines a state has besides its blocks' (about a hundred), with room for more.
inline constexpr std::size_t kOtherStateLines = 256;

constexpr std::uint64_t WholeUnits(std::uint64_t bytes, std::uint64_t unit) { return (bytes + unit - 1) / unit * unit; }

// The bounds of a state whose zones are at most zoneBytes and whose blocks are at most
// stateBytes in all (which must hold the chip and the flash).
constexpr StateBounds DeriveStateBounds(std::uint32_t zoneBytes, std::uint64_t stateBytes) {
  constexpr std::uint64_t page = SparseMemory::kPageSize;
  StateBounds b;
  b.zoneBytes = zoneBytes;
  // The largest zone and its spare area, a 32nd of it (a NAND flash's 64 bytes a 2 KiB page).
  b.chipBytes = WholeUnits(zoneBytes, page) + WholeUnits(zoneBytes / 32, page);
  const std::uint64_t card = (stateBytes - b.chipBytes - ProgrammerFlash::kSize) / CfCard::kChunk * CfCard::kChunk;
  b.cardSectors = static_cast<std::uint32_t>(card / CfCard::kSector);
  b.blockBytes = b.chipBytes + ProgrammerFlash::kSize + card;
  b.lines = static_cast<std::size_t>(b.chipBytes / page + ProgrammerFlash::kSize / ProgrammerFlash::kSectorSize +
                                     card / CfCard::kChunk) +
            kOtherStateLines;
  return b;
}

// The state of every unit: a chip as large as the catalogue's largest (a 1 Gbit NAND flash's
// pages and spare area), the flash, and a card of what is left of 512 MiB, about three times the
// size units are made with.
inline constexpr StateBounds kStateBounds = DeriveStateBounds(std::uint32_t{128} << 20, std::uint64_t{512} << 20);
inline constexpr std::uint32_t kLargestZoneBytes = kStateBounds.zoneBytes;
static_assert(kStateBounds.cardSectors >= CfCard::kDefaultSectors, "a unit's own card fits its state");

// Why a chip whose zones hold these bytes (0: a zone it lacks) is more than a state holds; empty
// when it is not. Each zone is counted in the whole pages it is kept in.
inline std::string ChipBoundProblem(const std::array<std::uint64_t, kSocketZones>& zoneBytes,
                                    const StateBounds& bounds = kStateBounds) {
  std::uint64_t chip = 0;
  for (std::uint64_t bytes : zoneBytes) {
    if (bytes > bounds.zoneBytes) return "a zone of " + std::to_string(bytes) + " bytes, larger than any chip takes";
    chip += WholeUnits(bytes, SparseMemory::kPageSize);
  }
  if (chip > bounds.chipBytes)
    return "a chip of " + std::to_string(chip) + " bytes in its zones together, more than a simulated socket holds (at most " +
           std::to_string(bounds.chipBytes) + ")";
  return {};
}

// Why a CF card of these sectors is more than a state holds; empty when it is not.
inline std::string CardBoundProblem(std::uint64_t sectors, const StateBounds& bounds = kStateBounds) {
  if (sectors <= bounds.cardSectors) return {};
  return "a CF card of " + std::to_string(sectors) + " sectors, more than a simulated programmer's card holds (at most " +
         std::to_string(bounds.cardSectors) + ")";
}

// Why the block a key names (a flash sector, a card chunk, a zone page) lies past the memory that
// holds it, which has count blocks.
inline std::string BlockPastMemoryProblem(std::string_view key, std::string_view memory, std::uint64_t count) {
  return std::string(key) + ": a block past " + std::string(memory) +
         (count == 0 ? " (it has none)" : " (its blocks are 0 to " + std::to_string(count - 1) + ")");
}

// Single values of a state, each no longer than what it carries: a name the model or unit text
// query answers (the status packet's bytes 8.. less the closing zero), a data phase (its length
// is 16 bits), a chip's name, family or read method.
inline constexpr std::size_t kAnsweredTextBytes = kPacketSize - 9;
inline constexpr std::size_t kDataPhaseBytes = 0xFFFF;
inline constexpr std::size_t kChipTextBytes = 255;
// The longest line of a state: its key, and the widest value, a block or a data phase written in
// hexadecimal.
inline constexpr std::size_t kLongestStateLine =
    64 + 2 * std::max<std::size_t>({CfCard::kChunk, ProgrammerFlash::kSectorSize, kDataPhaseBytes + 1});

}  // namespace fb::sim
