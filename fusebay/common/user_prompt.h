#pragma once
// Message boxes and questions asked from core code. The program answers them with Qt dialogs;
// tests answer them from a script.

#include <string>

namespace fb {

// YesNoDefaultNo: a question whose Yes loses data; Enter answers No.
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore, YesNoDefaultNo };
enum class PromptIcon { None, Information, Warning, Error, Question };
enum class PromptAnswer { Ok, Cancel, Yes, No, Abort, Retry, Ignore };

class IUserPrompt {
 public:
  virtual ~IUserPrompt() = default;
  virtual PromptAnswer Ask(const std::string& title, const std::string& text,
                           PromptButtons buttons, PromptIcon icon) = 0;

  void Inform(const std::string& title, const std::string& text) {
    Ask(title, text, PromptButtons::Ok, PromptIcon::Information);
  }
};

}  // namespace fb
