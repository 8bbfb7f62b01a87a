#pragma once
// The feedback fake: records what the core says and answers questions from a setting.

#include <string>
#include <vector>

#include "vaultdesk/core/feedback.h"

namespace fb::vault::testing {

class RecordingFeedback : public IVaultFeedback {
 public:
  // From the language library, in the language it serves now (the built-in Chinese unless a
  // test chose another).
  std::string Text(int id) override;
  void Status(int id) override { statuses.push_back(id); }
  void WithdrawStatus(int id) override { withdrawn.push_back(id); }
  void Message(int id) override { messages.push_back(id); }
  void MessageText(const std::string& text) override { texts.push_back(text); }
  bool Confirm(const std::string& text) override {
    questions.push_back(text);
    return answer;
  }
  void ProgressRange(int range) override { lastRange = range; }
  void ProgressShow(int position) override { lastShown = position; }
  void PumpPaint() override { ++pumps; }
  void WaitCursor(bool) override {}

  bool Said(int id) const;
  void Clear();

  bool answer = true;
  std::vector<int> statuses, withdrawn, messages;
  std::vector<std::string> texts, questions;
  int lastRange = 0, lastShown = 0, pumps = 0;
};

}  // namespace fb::vault::testing
