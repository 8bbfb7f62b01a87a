#pragma once
// The programmer socket's 48 contacts and how the current chip sits on them, and the judgement of
// a measured contact pattern. These work on the chip record alone; CBasicComm measures the pins
// and forwards to them.
//
// Positions 0..47 (socket pin = position + 1): the left column is positions 0..23 (row r = r),
// the right column positions 47..24 (row r = 47 - r). A chip of P pins with offset O occupies the
// c = P / 2 rows 24 - c - O .. 23 - O of both columns.
// Pin states, everywhere in the program: 0 = the position touches a chip pin, 1 = open.

#include <array>
#include <cstdint>

#include "base/error_codes.h"
#include "fusebay/link/basic_info.h"

namespace fb {

inline constexpr int kPinPositions = 48;
inline constexpr int kPinRows = 24;

// Packed: position p in bit p % 8 of byte p / 8.
using PinStates = std::array<std::uint8_t, 6>;
// One state per position.
using PinLevels = std::array<std::uint8_t, kPinPositions>;
// Element 0 a count, then chip pin numbers (or, from ReadPinContact, 48 and the states).
using PinList = std::array<int, kPinPositions + 1>;

PinLevels UnpackPinStates(const PinStates& packed);
PinStates PackPinStates(const PinLevels& levels);

namespace pins {

// The chip pin at socket pin k (1..48), or -1 where the chip has none.
int SocketToChipPin(const CBasicInfo& chip, int socketPin);
// A pin the check leaves alone: listed by the catalogue (chip pin numbers, placed as the chip's
// side swap says) or, when the catalogue lists none, by the algorithm header (socket pins).
bool IsExemptPin(const CBasicInfo& chip, int socketPin);
bool IsOutsideChip(const CBasicInfo& chip, int socketPin);
bool AllPinsOpen(const PinLevels& levels);
// The pin count a clean pattern in the last rows shows (twice the contacted rows), else -1.
int MeasureChipPins(const PinLevels& levels);
// 0 or one of the contact codes; result[0] and on say which pins or rows. May rewrite levels.
ErrorCode JudgeContact(const CBasicInfo& chip, PinLevels& levels, PinList& result);
// The offline project's mask: 1 outside the chip's rows, 0 inside (1 also for a listed pin
// inside when keepListed).
PinStates BuildPinMask(const CBasicInfo& chip, bool keepListed);
// Twice the larger number of contacted positions in one column.
int CountEpromPins(const PinLevels& levels);

}  // namespace pins
}  // namespace fb
