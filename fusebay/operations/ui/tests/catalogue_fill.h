#pragma once
// Filling the main window's buffer for a chip of the catalogue as a person does it: random data in
// every zone the chip has, the configuration zone through its configuration form's items (an
// LPC900's through its own dialog), a PLD's fuses through the fuse map. The catalogue's table
// tests share it.

#include <cstdint>
#include <random>
#include <vector>

#include "fusebay/link/basic_info.h"

namespace fb {

class TfrmMain;

namespace testing {

// A value a configuration control takes instead of a random one: the control's name and the
// values to choose from, in hexadecimal (a drop-down list's choice values, or a field's text).
struct Pick {
  const char* control;
  std::vector<const char*> values;
};

// Zones larger than this get a random block in every stretch of this size and one at their end;
// the rest stays blank.
inline constexpr std::uint32_t kWhole = 256u << 10, kBlock = 4u << 10;

// Fills the window's buffer for its chip; a failed step is a test failure (check with
// ASSERT_NO_FATAL_FAILURE).
void FillBuffer(TfrmMain& w, const std::vector<Pick>& picks, std::mt19937& random);

// The seed of a chip's random data: the same data for the chip in every run.
std::uint32_t ChipSeed(const char* chip);

}  // namespace testing
}  // namespace fb
