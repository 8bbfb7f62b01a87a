#include "fusebay/link/pin_contact.h"

#include <algorithm>
#include <bit>

namespace fb {

PinLevels UnpackPinStates(const PinStates& packed) {
  PinLevels levels{};
  for (int p = 0; p < kPinPositions; ++p)
    levels[static_cast<std::size_t>(p)] = (packed[static_cast<std::size_t>(p / 8)] >> (p % 8)) & 1;
  return levels;
}

PinStates PackPinStates(const PinLevels& levels) {
  PinStates packed{};
  for (int p = 0; p < kPinPositions; ++p)
    if (levels[static_cast<std::size_t>(p)])
      packed[static_cast<std::size_t>(p / 8)] |= static_cast<std::uint8_t>(1u << (p % 8));
  return packed;
}

namespace pins {

namespace {

struct Geometry {
  int pins, offset, c;
  bool sideSwap;
  explicit Geometry(const CBasicInfo& chip)
      : pins(chip.PinCount), offset(chip.PinOffset), c(chip.PinCount / 2), sideSwap(chip.PinSideSwap) {}
  // The first row the chip's pins should touch.
  int FirstRow() const { return kPinRows - c - offset; }
};

bool Contact(const PinLevels& levels, int position) {
  return levels[static_cast<std::size_t>(position)] == 0;
}

// Bit r: row r of the column is in contact.
std::uint32_t RowMask(const PinLevels& levels, bool left) {
  std::uint32_t mask = 0;
  for (int r = 0; r < kPinRows; ++r)
    if (Contact(levels, left ? r : kPinPositions - 1 - r)) mask |= 1u << r;
  return mask;
}

// Socket pin of a catalogue-listed chip pin.
int ListedSocketPin(const Geometry& g, int e) {
  if (g.sideSwap) return e <= g.c ? e + 24 - g.c - g.offset : e - g.c + 24 + g.offset;
  // The chip turned by half a turn.
  return e <= g.c ? e + 24 + g.offset : e - g.c + 24 - g.c - g.offset;
}

// A whole chip seated somewhere: both columns touch the same one run of rows.
struct Block {
  bool found = false;
  int first = 0, rows = 0;
};

Block ContactBlock(const PinLevels& levels) {
  std::uint32_t left = RowMask(levels, true), right = RowMask(levels, false);
  if (left == 0 || left != right) return {};
  int first = std::countr_zero(left);
  std::uint32_t run = left >> first;
  if ((run & (run + 1)) != 0) return {};
  return {true, first, std::popcount(run)};
}

}  // namespace

int SocketToChipPin(const CBasicInfo& chip, int k) {
  Geometry g(chip);
  if (k <= 24) {
    int pin = k - (24 - g.offset - g.c);
    return pin >= 1 && pin <= g.c ? pin : -1;
  }
  int pin = k - 24 - g.offset + g.c;
  return pin > g.c && pin <= g.pins ? pin : -1;
}

bool IsExemptPin(const CBasicInfo& chip, int k) {
  Geometry g(chip);
  if (chip.ExemptPinCount > 0) {
    int n = std::min(chip.ExemptPinCount, kMaxExemptPins);
    for (int i = 0; i < n; ++i)
      if (ListedSocketPin(g, chip.ExemptPins[static_cast<std::size_t>(i)]) == k) return true;
    return false;
  }
  int n = std::min(chip.ExemptSocketPinCount, kMaxExemptSocketPins);
  for (int i = 0; i < n; ++i)
    if (chip.ExemptSocketPins[static_cast<std::size_t>(i)] == k) return true;
  return false;
}

bool IsOutsideChip(const CBasicInfo& chip, int k) {
  Geometry g(chip);
  bool left = k >= 25 - g.c - g.offset && k <= 24 - g.offset;
  bool right = k >= 25 + g.offset && k <= 24 + g.offset + g.c;
  return !left && !right;
}

bool AllPinsOpen(const PinLevels& levels) {
  return std::none_of(levels.begin(), levels.end(), [](std::uint8_t s) { return s == 0; });
}

int MeasureChipPins(const PinLevels& levels) {
  int changes = 0, leftRows = 0;
  for (int r = 0; r < kPinRows; ++r) {
    if (r >= 1 && Contact(levels, r) != Contact(levels, r - 1)) ++changes;
    if (Contact(levels, r)) ++leftRows;
  }
  std::uint32_t left = RowMask(levels, true), right = RowMask(levels, false);
  // Rows 0 .. 23 - leftRows open: the contacted rows are the column's last ones.
  std::uint32_t upper = (1u << (kPinRows - leftRows)) - 1;
  if (left == right && changes <= 2 && (left & upper) == 0) return 2 * leftRows;
  return -1;
}

ErrorCode JudgeContact(const CBasicInfo& chip, PinLevels& levels, PinList& result) {
  Geometry g(chip);
  result[0] = 0;
  int measured = MeasureChipPins(levels);

  if (chip.Rules.Has(ChipRule::AdapterPowerSn) && chip.ExemptPinCount >= measured) {
    // The adapter's own contacts on the listed pins are not the chip's.
    int n = std::min(chip.ExemptPinCount, kMaxExemptPins);
    for (int p = 0; p < kPinPositions; ++p) {
      if (!Contact(levels, p)) continue;
      for (int i = 0; i < n; ++i)
        if (ListedSocketPin(g, chip.ExemptPins[static_cast<std::size_t>(i)]) == p + 1)
          levels[static_cast<std::size_t>(p)] = 1;
    }
  }
  if (AllPinsOpen(levels)) return ec::NoChip;
  int contacted = static_cast<int>(std::count(levels.begin(), levels.end(), 0));

  // A whole chip of the right size: where it sits decides. This also lets a chip with an offset
  // pass, which does not fill the last rows when it sits right.
  Block block = ContactBlock(levels);
  if (block.found && 2 * block.rows == g.pins) {
    if (block.first < g.FirstRow()) {
      result[0] = g.FirstRow() - block.first;
      return ec::ChipTooHigh;
    }
    if (block.first > g.FirstRow()) {
      result[0] = block.first - g.FirstRow();
      return ec::ChipTooLow;
    }
  } else if (measured > g.pins) {
    result[0] = measured;
    return ec::MorePins;
  } else if (measured > 0 && measured < g.pins) {
    result[0] = measured;
    return ec::FewerPins;
  } else if (contacted >= g.pins) {
    return ec::PinCountUnknown;
  }

  // The chip's own rows: every open pin there, by its chip pin number.
  int open = 0;
  for (int p = 0; p < kPinPositions; ++p) {
    int k = p + 1;
    if (IsOutsideChip(chip, k) || IsExemptPin(chip, k)) levels[static_cast<std::size_t>(p)] = 0;
  }
  for (int p = 0; p < kPinPositions; ++p)
    if (!Contact(levels, p)) result[static_cast<std::size_t>(++open)] = SocketToChipPin(chip, p + 1);
  result[0] = open;
  if (open > 0) return ec::PoorContact;
  if (MeasureChipPins(levels) >= 0) return ec::Ok;
  result[0] = 0;
  return ec::PinCountUnknown;
}

PinStates BuildPinMask(const CBasicInfo& chip, bool keepListed) {
  PinLevels mask{};
  for (int p = 0; p < kPinPositions; ++p) {
    int k = p + 1;
    bool outside = IsOutsideChip(chip, k);
    mask[static_cast<std::size_t>(p)] = outside || (keepListed && IsExemptPin(chip, k)) ? 1 : 0;
  }
  return PackPinStates(mask);
}

int CountEpromPins(const PinLevels& levels) {
  int left = 0, right = 0;
  for (int r = 0; r < kPinRows; ++r) {
    left += Contact(levels, r);
    right += Contact(levels, kPinPositions - 1 - r);
  }
  return 2 * std::max(left, right);
}

}  // namespace pins
}  // namespace fb
