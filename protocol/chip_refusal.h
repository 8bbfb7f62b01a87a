#pragma once
// A chip that does not do the work it was sent answers with a status byte, which the programmer
// passes on. Two answers say why, whatever the work: the chip is not the one expected, or its
// lock refuses the work. Every other answer is the work's own failure. The host's link, the
// simulated programmer's offline runs and the chip that answers all take the meaning from here,
// so that one answer reaches the person in the same words on every path.

#include <cstdint>

#include "base/error_codes.h"

namespace fb {

inline constexpr std::uint8_t kChipAnswerOtherChip = 0xC1;  // the chip is not the one expected
inline constexpr std::uint8_t kChipAnswerLocked = 0xC2;     // the chip's lock refuses the work

// The code a piece of work ends with when the chip answers status instead of done: the reason when
// the answer gives one, else the work's own failure (workFailure: ec::Program for a program ...).
constexpr ErrorCode ChipRefusal(ErrorCode workFailure, std::uint8_t status) {
  if (status == kChipAnswerOtherChip) return ec::ChipId;
  if (status == kChipAnswerLocked) return ec::ChipProtected;
  return workFailure;
}

// A command of a piece of work that the programmer answered with a status that is no success
// (refused, or another): the work's failure as ChipRefusal gives it, so that the person hears which
// work it was; any other result as it is.
constexpr ErrorCode StepRefusal(ErrorCode result, ErrorCode workFailure, std::uint8_t status) {
  return result == ec::Refused || result == ec::BadStatus ? ChipRefusal(workFailure, status) : result;
}

}  // namespace fb
