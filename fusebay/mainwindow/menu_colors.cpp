/*
 * Looks the palette up by exact face colour and otherwise computes the strip from the face's three
 * bytes.
 */
#include "fusebay/mainwindow/menu_colors.h"

#include <algorithm>

namespace fb {

MenuColorSet MenuColorsFor(TColor face) {
  face &= 0xFFFFFF;
  if (face == 0xC0C0C0) return {0xC5C5C5, 0xFFFFFF, 0xD9ADAE, 0x8A1414};
  if (face == 0xC8D0D4) return {0xD1D8DB, 0xFFFFFF, 0xD2B9B1, 0x8E5B48};
  TColor strip = 0;
  const int less[3] = {7, 6, 5};  // red, green, blue of 0x00BBGGRR
  for (int channel = 0; channel < 3; ++channel) {
    int value = static_cast<int>((face >> (8 * channel)) & 0xFF);
    // Clamped before the shift, since a negative channel would spill into its neighbours: 0x030A0B
    // gives 0x000404.
    strip |= static_cast<TColor>(std::max(0, value - less[channel])) << (8 * channel);
  }
  return {strip, 0xFFFFFF, 0xD2B9B1, 0x8E5B48};
}

}  // namespace fb
