#pragma once
// Screen geometry of the glyph editor: cells of Space pixels from a 2-pixel margin, scroll
// ranges, and which cell a point falls in.

#include <algorithm>
#include <cstdint>

namespace fb {

inline constexpr int kGlyphMargin = 2;

// Length along one screen axis of count cells, with room to spare.
constexpr int GlyphExtent(int count, int space) { return count * space + 10; }
// Scrolling is needed only when the extent exceeds the control's size along that axis.
constexpr int GlyphScrollRange(int extent, int size) { return extent > size ? extent : 0; }
// Largest scroll position: the bar spans 0 .. range - 1 with a page of half the control.
constexpr int GlyphMaxScroll(int range, int size) { return range > 0 ? std::max(0, range - size / 2) : 0; }

struct GlyphCell {
  int row, col;  // screen line and screen column
};
// Truncates towards zero, so the margin belongs to cell 0.
constexpr GlyphCell GlyphCellAt(int x, int y, int hPos, int vPos, int space) {
  return {(y + vPos - kGlyphMargin) / space, (x + hPos - kGlyphMargin) / space};
}

// Pixels to scroll down for a 16-bit wheel delta as the message carries it (120 per notch away
// from the user; values above 60000 are negative deltas).
constexpr int GlyphWheelPixels(std::uint16_t raw) {
  const int d = raw > 60000 ? raw - 65536 : raw;
  return -(d / 120);
}

}  // namespace fb
