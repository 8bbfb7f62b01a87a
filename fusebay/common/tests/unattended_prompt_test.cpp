// A question nobody is there to answer: printed, and answered so that nothing is done that the
// person did not ask for.

#include "fusebay/common/unattended_prompt.h"

#include <gtest/gtest.h>

namespace fb {
namespace {

TEST(UnattendedPrompt, PrintsTheQuestionAndTakesTheCautiousAnswer) {
  const struct {
    PromptButtons buttons;
    PromptAnswer answer;
  } cases[] = {
      {PromptButtons::Ok, PromptAnswer::Ok},
      {PromptButtons::OkCancel, PromptAnswer::Cancel},
      {PromptButtons::YesNo, PromptAnswer::No},
      {PromptButtons::YesNoCancel, PromptAnswer::No},
      {PromptButtons::RetryCancel, PromptAnswer::Cancel},
      {PromptButtons::AbortRetryIgnore, PromptAnswer::Abort},
  };
  UnattendedPrompt prompt;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.buttons));
    ::testing::internal::CaptureStdout();
    const PromptAnswer answer = prompt.Ask("Hint", "格式化?", c.buttons, PromptIcon::Question);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "prompt: 格式化?\n");
    EXPECT_EQ(answer, c.answer);
  }
}

}  // namespace
}  // namespace fb
