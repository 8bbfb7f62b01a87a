/*
 * Turns a pin reading into state numbers, and state numbers into what a painter needs: a colour
 * block for each pin and an arrow beside one position. PinPictureStates produces the states,
 * PinBlock picks the constant colour table for one of them, and FirstPinPosition yields the
 * position that PinPictureLayout::Arrow converts to pixels. Results depend only on the arguments,
 * the layout's own sizes and constant tables, so the calls need no set order.
 */
#include "fusebay/controls/pin_picture.h"

namespace fb {
namespace {

constexpr PinBlockPattern kContact{{
    {0x669966, 0x669933, 0x669933, 0x669933, 0x669933, 0x669933, 0x669966},
    {0x669933, 0x66CC66, 0x99CC99, 0x99CC99, 0x99CC99, 0x66CC66, 0x669933},
    {0x669933, 0x669966, 0x66CC66, 0x66CC66, 0x66CC66, 0xCC9966, 0x669933},
    {0x669933, 0x669966, 0x66CC66, 0x66CC66, 0x66CC66, 0xCC9966, 0x669933},
    {0x669933, 0x66CC66, 0x66CC66, 0x66CC66, 0x66CC66, 0x66CC66, 0x669933},
    {0x777777, 0x669966, 0x669966, 0x669966, 0x669966, 0x669966, 0x777777},
}};

constexpr PinBlockPattern kUnmeasured{{
    {0xA4A0A0, 0x777777, 0x777777, 0x777777, 0x777777, 0x777777, 0xA4A0A0},
    {0x777777, 0xA4A0A0, 0xB2B2B2, 0xB2B2B2, 0xB2B2B2, 0xA4A0A0, 0x777777},
    {0x777777, 0x999999, 0xA4A0A0, 0xA4A0A0, 0xA4A0A0, 0x999999, 0x777777},
    {0x777777, 0xA4A0A0, 0xB2B2B2, 0xB2B2B2, 0xB2B2B2, 0xA4A0A0, 0x777777},
    {0x777777, 0xA4A0A0, 0xA4A0A0, 0xA4A0A0, 0xA4A0A0, 0xA4A0A0, 0x777777},
    {0xA4A0A0, 0x777777, 0x777777, 0x777777, 0x777777, 0x777777, 0xA4A0A0},
}};

constexpr PinBlockPattern kExempt{{
    {0xCC9999, 0xCC6633, 0xCC6633, 0xCC6633, 0xCC6633, 0xCC6633, 0xCC9999},
    {0xCC6633, 0xCC9966, 0xFFCC99, 0xFFCC99, 0xFFCC99, 0xCC9966, 0xCC6633},
    {0xCC6633, 0xCC9966, 0xCC9966, 0xCC9966, 0xCC9966, 0xCC9966, 0xCC6633},
    {0xCC6633, 0xCC9966, 0xFFCC66, 0xFFCC66, 0xFFCC66, 0xCC9966, 0xCC6633},
    {0xCC6633, 0xCC9966, 0xCC9966, 0xCC9966, 0xCC9966, 0xCC9966, 0xCC6633},
    {0xCC9999, 0xCC6633, 0xCC6633, 0xCC6633, 0xCC6633, 0xCC6633, 0xCC9999},
}};

constexpr PinBlockPattern kOpen{{
    {0x0040F5, 0x0004BE, 0x0004BE, 0x0004BE, 0x0004BE, 0x0004BE, 0x0040F5},
    {0x0004BE, 0x0040F5, 0x005CF5, 0x005CF5, 0x005CF5, 0x0040F5, 0x0004BE},
    {0x0004BE, 0x0040F5, 0x0040F5, 0x0040F5, 0x0040F5, 0x0040F5, 0x0004BE},
    {0x0004BE, 0x0040F5, 0x005CF5, 0x005CF5, 0x005CF5, 0x0040F5, 0x0004BE},
    {0x0004BE, 0x0040F5, 0x0040F5, 0x0040F5, 0x0040F5, 0x0040F5, 0x0004BE},
    {0x0040F5, 0x0004BE, 0x0004BE, 0x0004BE, 0x0004BE, 0x0004BE, 0x0040F5},
}};

constexpr PinBlockPattern White() {
  PinBlockPattern p{};
  for (auto& row : p)
    for (auto& c : row) c = clWhite;
  return p;
}
constexpr PinBlockPattern kWhite = White();

// The arrow points left: drawn columns [first, last] of each row.
constexpr std::array<std::array<int, 2>, kPinArrowSide> kArrowSpans{{
    {3, 3}, {2, 3}, {1, 6}, {0, 6}, {1, 6}, {2, 3}, {3, 3},
}};

}  // namespace

const PinBlockPattern& PinBlock(int state) {
  // Higher bits are dropped before the choice: 0x102 draws as efsExempt, while -1 becomes 0xFF and
  // falls through to white.
  switch (state & 0xFF) {
    case efsContact: return kContact;
    case efsUnmeasured: return kUnmeasured;
    case efsExempt: return kExempt;
    case efsOpen: return kOpen;
    default: return kWhite;
  }
}

bool PinArrowPixel(int row, int column) {
  // The row must be checked before it indexes the table. The column needs no check, because a
  // column outside the row's span simply yields false.
  if (row < 0 || row >= kPinArrowSide) return false;
  const auto& span = kArrowSpans[static_cast<std::size_t>(row)];
  return column >= span[0] && column <= span[1];
}

int FirstPinPosition(int socketPins, int chipPins, int pinOffset, bool orientation) {
  // For a 48-pin socket, a 28-pin chip and offset 2 this gives (48 - 28) / 2 - 2 = 8 with
  // orientation set and 24 + 2 = 26 without. The result is not bounded here; Arrow rejects
  // positions outside the count.
  return orientation ? (socketPins - chipPins) / 2 - pinOffset : socketPins / 2 + pinOffset;
}

std::optional<PinPicturePoint> PinPictureLayout::Arrow(int position) const {
  // A position equal to the count has no row: it would land above the blocks.
  if (position < 0 || position >= count_) return std::nullopt;
  // The first half of the positions runs down the left column. The second half runs up the right
  // one: with a count of 48, position 24 is in row 23 and position 47 in row 0.
  if (position < Rows()) return PinPicturePoint{14, BlockTop() + kPinRowPitch * position};
  return PinPicturePoint{width_ - 20, BlockTop() + kPinRowPitch * (count_ - 1 - position)};
}

std::optional<std::array<int, kPinPictureSocket>> PinPictureStates(std::span<const int> reading,
                                                                   const std::function<bool(int)>& exempt) {
  // Pins are numbered from 1 and slot 0 is not a pin, so 49 entries are needed; further ones are
  // ignored.
  if (reading.size() < kPinPictureSocket + 1) return std::nullopt;
  std::array<int, kPinPictureSocket> states{};
  for (int pin = 1; pin <= kPinPictureSocket; ++pin) {
    const int level = reading[static_cast<std::size_t>(pin)];
    int& state = states[static_cast<std::size_t>(pin - 1)];
    // An empty function means no exemptions and must not be called, as that would throw. Exemption
    // wins over the measured level. Level 1 has to be translated because 1 means unmeasured in the
    // picture's own states; other levels pass through unchanged.
    if (exempt && exempt(pin))
      state = efsExempt;
    else
      state = level == 1 ? efsOpen : level;
  }
  return states;
}

}  // namespace fb
