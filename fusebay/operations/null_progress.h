/*
 * Keeps a progress range and position in memory without displaying anything, so callers can still
 * read them back.
 */
#pragma once
// Where a run's progress goes when its dialog lends no bar.

#include <algorithm>
#include <cstdint>
#include <string>

#include "fusebay/common/sinks.h"

namespace fb {

class NullProgress : public IProgress {
 public:
  void SetMinValue(std::int32_t v) override { min_ = v; }
  // A zero maximum is ignored and the previous one stays.
  void SetMaxValue(std::int32_t v) override {
    if (v != 0) max_ = v;
  }
  // std::clamp needs low <= high; with minimum 150 and maximum 100 the value becomes 150.
  void SetProgress(std::int32_t v) override { value_ = std::clamp(v, min_, std::max(min_, max_)); }
  void AddProgress(std::int32_t d) override { SetProgress(value_ + d); }
  void SetString(const std::string&) override {}
  std::int32_t Progress() const override { return value_; }
  std::int32_t MinValue() const override { return min_; }
  std::int32_t MaxValue() const override { return max_; }

 private:
  std::int32_t min_ = 0, max_ = 100, value_ = 0;
};

}  // namespace fb
