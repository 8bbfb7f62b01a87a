#pragma once
// The step table of the command-sequence window: which console action runs in which order, and
// the delay after each.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fb {

// Positions in the window's source list.
enum class SequenceStep : std::uint32_t {
  PowerOn = 0,
  ReadId = 1,
  ReadOne = 2,
  ReadTwo = 3,  // offered and recorded; runs nothing
  Erase = 4,
  ProgramOne = 5,
  ProgramTwo = 6,  // offered and recorded; runs nothing
  PowerWord = 7,   // its console button has no action
  Custom = 8,
  PowerOff = 9,
};
inline constexpr std::size_t kSequenceStepKinds = 10;

// The source list's item text.
std::string_view StepName(std::uint32_t code);
// 16 bytes in the old code page: the name padded to 9 bytes (a Chinese character counts two),
// then "(Delay ".
std::string StepLinePrefix(std::uint32_t code);
// The list line of a step: prefix, the delay field's text as typed, "ms)".
std::string StepLine(std::uint32_t code, std::string_view delayText);
// False for the two steps that run nothing and wait nothing.
bool StepRunsAction(std::uint32_t code);

class CCommandSequence {
 public:
  static constexpr std::size_t kMaxSteps = 100;
  struct Step {
    std::uint32_t code = 0;
    std::uint32_t delayMs = 0;
  };

  // False, nothing added, for a full table or an unknown code.
  bool Add(std::uint32_t code, std::uint32_t delayMs);
  bool Remove(std::size_t index);
  bool SetDelay(std::size_t index, std::uint32_t delayMs);
  void Clear() { steps_.clear(); }
  std::size_t Count() const { return steps_.size(); }
  const Step& At(std::size_t index) const { return steps_.at(index); }
  const std::vector<Step>& Steps() const { return steps_; }

 private:
  std::vector<Step> steps_;
};

}  // namespace fb
