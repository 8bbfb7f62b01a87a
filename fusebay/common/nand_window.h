#pragma once
// The window of a large NAND flash that the buffer holds: what the Program Range dialog offers (a
// start and 1 to 16 whole megabytes), and whether a window lies within the chip. The dialog, the
// settings reader and the catalogue reader ask these same questions.

#include <cstdint>

#include "fusebay/common/link_options.h"

namespace fb {

// The dialog's sizes: item k is k + 1 megabytes.
inline constexpr int kNandSizeItems = 16;
inline constexpr std::uint32_t kNandSizeStep = 0x100000;

// The window of a first start, and the one that takes the place of a window that cannot be used.
inline constexpr NandRangeGroup kDefaultNandWindow{};

// A window the dialog can give: not reversed, a whole number of megabytes, 1 to 16 of them.
inline bool NandWindowOffered(const NandRangeGroup& w) {
  if (w.EndAdr < w.BgnAdr) return false;
  const std::uint64_t size = std::uint64_t{w.EndAdr} - w.BgnAdr + 1;
  return size % kNandSizeStep == 0 && size / kNandSizeStep >= 1 && size / kNandSizeStep <= kNandSizeItems;
}

// The window ends at or before the chip's last address.
inline bool NandWindowWithin(const NandRangeGroup& w, std::uint32_t chipEnd) {
  return w.BgnAdr <= w.EndAdr && w.EndAdr <= chipEnd;
}

}  // namespace fb
