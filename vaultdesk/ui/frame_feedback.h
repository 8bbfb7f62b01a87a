#pragma once
// What the core says, shown in the main window: numbered and built-in texts in status pane 0 or
// in message boxes, questions, the progress pane and the wait cursor.

#include <map>
#include <string>

#include "fusebay/common/user_prompt.h"
#include "vaultdesk/core/feedback.h"

namespace fb::vault {

class CMainFrame;

class FrameFeedback : public IVaultFeedback {
 public:
  // unattended: a run nobody watches (a screenshot run); its boxes and questions go there
  // instead of on the screen.
  explicit FrameFeedback(CMainFrame& frame, IUserPrompt* unattended = nullptr)
      : frame_(frame), unattended_(unattended) {}
  ~FrameFeedback() override;

  void Status(int id) override;
  void WithdrawStatus(int id) override;
  std::string Text(int id) override;
  void Message(int id) override;
  void MessageText(const std::string& text) override;
  bool Confirm(const std::string& text) override;
  void ProgressRange(int range) override;
  void ProgressShow(int position) override;
  void PumpPaint() override;
  void WaitCursor(bool on) override;

 private:
  CMainFrame& frame_;
  IUserPrompt* unattended_;
  // The answers a run nobody watches gave, by question: one question per medium, however often
  // the medium is listed or opened.
  std::map<std::string, bool> answered_;
  int cursors_ = 0;
};

}  // namespace fb::vault
