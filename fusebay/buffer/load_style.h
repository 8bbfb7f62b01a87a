#pragma once
// Which file bytes a load style takes, by the byte's file address (a file offset for binary
// files), and how many file bytes stand behind one loaded byte.

#include <cstdint>

#include "fusebay/buffer/zone_types.h"

namespace fb {

// 1, 2 or 4; a value outside the enumeration takes every byte, as LOAD_ALL_Style does.
constexpr int LoadStyleUnit(int style) {
  if (style >= LOAD_DWORD_BYTE1_Style && style <= LOAD_DWORD_BYTE4_Style) return 4;
  if (style >= LOAD_WORD_LOW_Style && style <= LOAD_DWORD_HIGH_Style) return 2;
  return 1;
}

constexpr bool LoadStyleTakes(int style, std::uint64_t address) {
  switch (style) {
    case LOAD_WORD_LOW_Style: return address % 2 == 0;
    case LOAD_WORD_HIGH_Style: return address % 2 == 1;
    case LOAD_DWORD_LOW_Style: return address % 4 < 2;
    case LOAD_DWORD_HIGH_Style: return address % 4 >= 2;
    case LOAD_DWORD_BYTE1_Style:
    case LOAD_DWORD_BYTE2_Style:
    case LOAD_DWORD_BYTE3_Style:
    case LOAD_DWORD_BYTE4_Style: return address % 4 == static_cast<std::uint64_t>(style - LOAD_DWORD_BYTE1_Style);
    default: return true;
  }
}

}  // namespace fb
