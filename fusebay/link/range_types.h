#pragma once
// The records the device link exchanges with its callers around zone work: one zone's operation
// settings (tgRangeType) and the two difference lists that blank check and verify fill.

#include <array>
#include <cstdint>
#include <string>

namespace fb {

// One zone's operation settings, as the operation engines hand them to the link.
struct tgRangeType {
  int Present = 0;
  int Begin = 0;
  int End = 0;
  int InitMaskValue = 0;
  bool WordMode = false;
  bool WordCount = false;  // length fields of block frames count 16-bit words
  int ProgramOpcode = 0;
  int ReadOpcode = 0;
  int ProgramTimeout = 0;  // ms
  int ReadTimeout = 0;     // ms
  std::string Option;
};

// The lists keep the first differences and the last one; Total counts them all. Each difference
// is listed by its device address (the transfer's base included), in bytes.
inline constexpr int kMaxDifferences = 4096;

// Blank-check differences. The caller owns it, starts Count and Total at 0 and sets WordMode and
// BlankValue before the call.
struct tgBlankResult {
  std::array<std::uint8_t, kMaxDifferences + 1> Read{};
  std::array<int, kMaxDifferences + 1> Address{};
  int Count = 0;
  bool WordMode = false;
  int BlankValue = 0xFF;
  int Total = 0;
};

// Verify differences. The caller owns it and starts Count and Total at 0.
struct tgVerifyResult {
  std::array<std::uint8_t, kMaxDifferences + 1> Read{};
  std::array<std::uint8_t, kMaxDifferences + 1> Expected{};
  std::array<int, kMaxDifferences + 1> Address{};
  int Count = 0;
  int Total = 0;
};

}  // namespace fb
