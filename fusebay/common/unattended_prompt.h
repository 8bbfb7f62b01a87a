#pragma once
// Questions with nobody there to answer them: a screenshot run of Fusebay or Vaultdesk on a
// machine without a display, a run driven by a file of steps. Each is printed on standard output
// ("prompt: <text>") and answered the cautious way: No, Cancel or Abort where the question offers
// one (so nothing is formatted, deleted or overwritten), else OK.

#include "fusebay/common/user_prompt.h"

namespace fb {

class UnattendedPrompt : public IUserPrompt {
 public:
  PromptAnswer Ask(const std::string& title, const std::string& text, PromptButtons buttons,
                   PromptIcon icon) override;
};

}  // namespace fb
