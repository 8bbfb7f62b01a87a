#pragma once
// Private to the hex view's sources: its fonts with the cell they measure, and layout boxes as
// Qt rectangles.

#include <QFont>
#include <QRect>
#include <algorithm>
#include <cstdint>

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/buffer/ui/hex_glyphs.h"
#include "fusebay/controls/ui/ui_helpers.h"

namespace fb {

struct THexEditCtrl::Fonts {
  explicit Fonts(const QPaintDevice* device);

  QFont data;  // addresses, hex and characters
  int cw = 0;  // one cell: the width of "0", or half as much again for a font without fixed pitch
  int th = 0;
  int ascent = 0;
  MixedTextFonts text;  // titles and memo lines
  HexGlyphs glyphs;
};

// Pixels near the view only: anything far off is cut to what the painter takes.
inline int ToPx(std::int64_t v) {
  constexpr std::int64_t kFar = 1 << 24;
  return static_cast<int>(std::clamp<std::int64_t>(v, -kFar, kFar));
}

inline QRect ToQRect(const HexRect& r) {
  return r.Empty() ? QRect() : QRect(ToPx(r.left), ToPx(r.top), ToPx(r.right) - ToPx(r.left), ToPx(r.bottom) - ToPx(r.top));
}

}  // namespace fb
