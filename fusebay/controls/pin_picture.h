#pragma once
// The socket picture of the batch wizard, apart from drawing: the block pattern of each pin
// state, the first-pin arrow, where blocks and arrow go, and the states made from a pin reading.

#include <array>
#include <functional>
#include <optional>
#include <span>

#include "fusebay/common/colors.h"

namespace fb {

// The states the picture knows; other values draw white blocks.
enum eFLASHGET_STYLE { efsContact = 0, efsUnmeasured = 1, efsExempt = 2, efsOpen = 3 };

inline constexpr int kPinPictureMaxCount = 256;
inline constexpr int kPinPictureSocket = 48;
inline constexpr int kPinBlockRows = 6;
inline constexpr int kPinBlockColumns = 7;
inline constexpr int kPinRowPitch = 9;
inline constexpr int kPinArrowSide = 7;
inline constexpr TColor kPinArrowColour = 0x80A0A0;

using PinBlockPattern = std::array<std::array<TColor, kPinBlockColumns>, kPinBlockRows>;

// Only the low byte of a state counts.
const PinBlockPattern& PinBlock(int state);
bool PinArrowPixel(int row, int column);

// The socket position beside which the first-pin arrow stands.
int FirstPinPosition(int socketPins, int chipPins, int pinOffset, bool orientation);

struct PinPicturePoint {
  int x, y;
  bool operator==(const PinPicturePoint&) const = default;
};

// Block geometry of a control of width x height showing count states.
class PinPictureLayout {
 public:
  PinPictureLayout(int width, int height, int count) : width_(width), height_(height), count_(count) {}

  int Rows() const { return count_ / 2; }
  // Top of row 0; blocks are drawn only when it is above 0.
  int BlockTop() const { return height_ - kPinRowPitch * Rows() - 1; }
  bool DrawsBlocks() const { return BlockTop() > 0; }
  // Row r of the left column shows state r, row r of the right column state count - 1 - r.
  PinPicturePoint LeftBlock(int row) const { return {2, BlockTop() + kPinRowPitch * row}; }
  PinPicturePoint RightBlock(int row) const { return {width_ - 8, BlockTop() + kPinRowPitch * row}; }
  // The arrow's top-left beside socket position p; none outside 0 <= p < count.
  std::optional<PinPicturePoint> Arrow(int position) const;

 private:
  int width_, height_, count_;
};

// The picture's 48 states from a pin reading (reading[0] the count, reading[1..48] 0 for contact,
// 1 for open, per socket pin): 2 where exempt(socket pin) holds, open shown as 3. Empty when the
// reading is too short.
std::optional<std::array<int, kPinPictureSocket>> PinPictureStates(std::span<const int> reading,
                                                                   const std::function<bool(int)>& exempt);

}  // namespace fb
