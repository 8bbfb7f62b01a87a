/*
 * Shows the chip-test dialogs' messages through the application's prompt, dropping the answer
 * since Ok is the sole button.
 */
#include "fusebay/chiptools/ui/chip_test_host.h"

#include "base/messages.h"
#include "fusebay/common/user_prompt.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/feedback.h"

namespace fb {

void ShowHint(const ChipTestHost& host, const std::string& text) {
  static_cast<void>(host.App().prompt->Ask(Msg(S_Hint), text, PromptButtons::Ok, PromptIcon::Information));
}

void ShowListFileError(const ChipTestHost& host, ErrorCode code, const std::string& name) {
  static_cast<void>(host.App().prompt->Ask(Msg(S_Hint), Msg(LoadDialogMessage(code)) + "\n" + name, PromptButtons::Ok,
                                          PromptIcon::Error));
}

bool ShowLinkFailure(const ChipTestHost& host, ErrorCode code) {
  // False leaves the result to the caller, which can then show a message of its own.
  if (code != ec::Communication) return false;
  // The link is marked lost before the box is asked for, not after it is answered.
  MarkLinkLost(*host.App().host, code);
  static_cast<void>(host.App().prompt->Ask(Msg(S_Hint), LinkFailureText(host.App(), host.Comm(), code),
                                          PromptButtons::Ok, PromptIcon::Error));
  return true;
}

}  // namespace fb
