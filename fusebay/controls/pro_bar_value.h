#pragma once
// The progress gauge's range, value and caption, and the percentage painted over it.

#include <cstdint>
#include <string>

namespace fb {

class ProBarValue {
 public:
  std::int32_t MinValue() const { return min_; }
  std::int32_t MaxValue() const { return max_; }
  std::int32_t Progress() const { return progress_; }
  const std::string& Caption() const { return caption_; }

  // floor((Progress - MinValue) * 100 / (MaxValue - MinValue)); 0 for an empty range.
  int GetPercentDone() const;
  // The caption, a blank and the percentage: "Reading 42%".
  std::string Text() const;

  // Each returns true when the gauge must repaint.
  // A value of 0 also clears the caption; the value is clamped into the range; a repaint is due
  // only when the whole percentage (or the caption) changed.
  bool SetProgress(std::int64_t value);
  // The value moves by delta, clamped like SetProgress.
  void AddProgress(std::int64_t delta) { SetProgress(static_cast<std::int64_t>(progress_) + delta); }
  // A minimum above the maximum takes the maximum along (and a maximum below the minimum the
  // minimum), so a new range can be set in either order; *outOfRange then holds the complaint.
  bool SetMinValue(std::int32_t value, std::string* outOfRange = nullptr);
  // 0 is ignored.
  bool SetMaxValue(std::int32_t value, std::string* outOfRange = nullptr);
  void SetCaption(std::string text) { caption_ = std::move(text); }

  static std::string RangeError(std::int64_t low, std::int64_t high);

 private:
  std::int32_t min_ = 0;
  std::int32_t max_ = 100;
  std::int32_t progress_ = 0;
  std::string caption_;
};

}  // namespace fb
