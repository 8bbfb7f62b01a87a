/*
 * Keeps a progress value inside a range and derives the percentage and text shown for it. The
 * setters preserve min_ <= progress_ <= max_, which the clamp in SetProgress relies on. Moving one
 * bound past the other drags the other along, leaving an empty range that reads as 0 percent until
 * it is widened.
 */
#include "fusebay/controls/pro_bar_value.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fb {

int ProBarValue::GetPercentDone() const {
  if (max_ == min_) return 0;
  // Doubles keep the subtraction and the multiplication by 100 from overflowing 32 bits on wide
  // ranges.
  const double done = (static_cast<double>(progress_) - min_) * 100.0 /
                      (static_cast<double>(max_) - min_);
  return static_cast<int>(std::floor(done));
}

std::string ProBarValue::Text() const { return caption_ + " " + std::to_string(GetPercentDone()) + "%"; }

bool ProBarValue::SetProgress(std::int64_t value) {
  bool captionCleared = false;
  // The raw value is tested before clamping, so 0 clears the caption even when the minimum is
  // above 0.
  if (value == 0 && !caption_.empty()) {
    caption_.clear();
    captionCleared = true;
  }
  const auto clamped = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, min_, max_));
  if (clamped == progress_) return captionCleared;
  const int before = GetPercentDone();
  progress_ = clamped;
  return captionCleared || GetPercentDone() != before;
}

std::string ProBarValue::RangeError(std::int64_t low, std::int64_t high) {
  return "Value must be between " + std::to_string(low) + " and " + std::to_string(high);
}

bool ProBarValue::SetMinValue(std::int32_t value, std::string* outOfRange) {
  if (value == min_) return false;
  if (value > max_) {
    // The message is built before max_ moves, so it names the old limit: a maximum of 100 yields
    // "-2147483647 and 99".
    if (outOfRange) *outOfRange = RangeError(-std::numeric_limits<std::int32_t>::max(), std::int64_t{max_} - 1);
    max_ = value;
  }
  min_ = value;
  progress_ = std::max(progress_, min_);
  return true;
}

bool ProBarValue::SetMaxValue(std::int32_t value, std::string* outOfRange) {
  if (value == 0) return false;
  if (value < min_) {
    if (outOfRange) *outOfRange = RangeError(std::int64_t{min_} + 1, std::numeric_limits<std::int32_t>::max());
    min_ = value;
  }
  max_ = value;
  progress_ = std::min(progress_, max_);
  return true;
}

}  // namespace fb
