#pragma once
// Where long operations report: the status line, the progress bar and the operation log that a
// dialog lends to the link or an engine.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "fusebay/common/colors.h"

namespace fb {

class IStatusLine {
 public:
  virtual ~IStatusLine() = default;
  virtual void AddString(const std::string& text, TColor colour = clDefault) = 0;
  // Replaces the last line; an empty history takes it as a first line.
  virtual void EditString(const std::string& text, TColor colour = clDefault) = 0;
  virtual void Clear() = 0;
  virtual void ClearExceptFirst() = 0;
  virtual void LastLineFlash(bool on) = 0;
};

// A count as a progress bar's 32-bit scale takes it: capped, never wrapped.
inline std::int32_t ProgressCount(std::uint64_t v) {
  return static_cast<std::int32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::int32_t>::max()));
}

class IProgress {
 public:
  virtual ~IProgress() = default;
  virtual void SetMinValue(std::int32_t value) = 0;
  virtual void SetMaxValue(std::int32_t value) = 0;
  virtual void SetProgress(std::int32_t value) = 0;
  virtual void AddProgress(std::int32_t delta) = 0;
  virtual void SetString(const std::string& text) = 0;
  virtual std::int32_t Progress() const = 0;
  virtual std::int32_t MinValue() const = 0;
  virtual std::int32_t MaxValue() const = 0;
};

class IOperationLog {
 public:
  virtual ~IOperationLog() = default;
  virtual void AppendAString(const std::string& text, TColor colour, bool flash) = 0;
  virtual void EndFlash() = 0;
};

}  // namespace fb
