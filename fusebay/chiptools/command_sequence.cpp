/*
 * Maps step codes to names and padded list lines, and keeps the ordered step table, where the code
 * check in Add guarantees that each stored step has a name.
 */
#include "fusebay/chiptools/command_sequence.h"

namespace fb {

namespace {

constexpr std::array<std::string_view, kSequenceStepKinds> kNames = {
    "上电", "读ID", "读取一", "读取二", "擦除", "编程一", "编程二", "供电字", "定制", "下电"};

// Width in the old two-byte code page: ASCII one byte, anything else two.
std::size_t CodePageWidth(std::string_view utf8) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the UTF-8 length, so the loop steps over whole characters and in
    // well-formed text never looks at a continuation byte.
    const std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    width += c < 0x80 ? 1 : 2;
    i += length;
  }
  return width;
}

}  // namespace

std::string_view StepName(std::uint32_t code) {
  return code < kNames.size() ? kNames[code] : std::string_view();
}

std::string StepLinePrefix(std::uint32_t code) {
  std::string name(StepName(code));
  const std::size_t width = CodePageWidth(name);
  // "上电" counts 4, so 5 blanks follow; the 7 characters of "(Delay " then bring the prefix to 16.
  if (width < 9) name.append(9 - width, ' ');
  return name + "(Delay ";
}

std::string StepLine(std::uint32_t code, std::string_view delayText) {
  return StepLinePrefix(code) + std::string(delayText) + "ms)";
}

bool StepRunsAction(std::uint32_t code) {
  return code != static_cast<std::uint32_t>(SequenceStep::ReadTwo) &&
         code != static_cast<std::uint32_t>(SequenceStep::ProgramTwo);
}

bool CCommandSequence::Add(std::uint32_t code, std::uint32_t delayMs) {
  if (steps_.size() >= kMaxSteps || code >= kSequenceStepKinds) return false;
  steps_.push_back({code, delayMs});
  return true;
}

bool CCommandSequence::Remove(std::size_t index) {
  if (index >= steps_.size()) return false;
  // Later steps move down by one, so an index held from before now means the following step.
  steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

bool CCommandSequence::SetDelay(std::size_t index, std::uint32_t delayMs) {
  if (index >= steps_.size()) return false;
  steps_[index].delayMs = delayMs;
  return true;
}

}  // namespace fb
