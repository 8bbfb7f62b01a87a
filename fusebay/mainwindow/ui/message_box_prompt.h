#pragma once
// The program's questions as Qt message boxes, asked on the GUI thread whichever thread asks.

#include "fusebay/common/user_prompt.h"

class QWidget;

namespace fb {

class GuiThread;

class MessageBoxPrompt : public IUserPrompt {
 public:
  // The boxes belong to window while it is shown.
  MessageBoxPrompt(QWidget& window, GuiThread& gui) : window_(window), gui_(gui) {}
  PromptAnswer Ask(const std::string& title, const std::string& text, PromptButtons buttons,
                   PromptIcon icon) override;

 private:
  QWidget& window_;
  GuiThread& gui_;
};

}  // namespace fb
