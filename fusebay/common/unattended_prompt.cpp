/*
 * Prints the question's text, flushes it so that a reader of a pipe sees it at once, and picks the
 * answer from the button set alone.
 */
#include "fusebay/common/unattended_prompt.h"

#include <cstdio>

namespace fb {

PromptAnswer UnattendedPrompt::Ask(const std::string&, const std::string& text, PromptButtons buttons, PromptIcon) {
  std::printf("prompt: %s\n", text.c_str());
  std::fflush(stdout);
  switch (buttons) {
    case PromptButtons::YesNo:
    case PromptButtons::YesNoDefaultNo:
    case PromptButtons::YesNoCancel: return PromptAnswer::No;
    case PromptButtons::OkCancel:
    case PromptButtons::RetryCancel: return PromptAnswer::Cancel;
    case PromptButtons::AbortRetryIgnore: return PromptAnswer::Abort;
    case PromptButtons::Ok: return PromptAnswer::Ok;
  }
  // Reached only by a value outside the enumeration.
  return PromptAnswer::Ok;
}

}  // namespace fb
