#pragma once
// The colours of the main window's menus, derived from the system's button-face colour.

#include "fusebay/common/colors.h"

namespace fb {

struct MenuColorSet {
  TColor imageStrip = 0;
  TColor itemBackground = 0;
  TColor selectionFill = 0;
  TColor selectionFrame = 0;
};

// The two grey button faces 0xC0C0C0 and 0xC8D0D4 have their own strips; any other face gives a
// strip a little darker than itself (each channel less 5, 6 and 7, stopping at 0 on very dark
// faces).
MenuColorSet MenuColorsFor(TColor buttonFace);

// The size of a drawn menu entry at a screen's dpi: 170 wide, 22 high (a separator 5), scaled.
struct MenuItemExtent {
  int width = 0, height = 0;
};
inline MenuItemExtent MeasureMenuItem(int dpi, bool separator) {
  return {dpi * 170 / 96, separator ? 5 : dpi * 22 / 96};
}

}  // namespace fb
