#pragma once
// The progress bar every long operation drives, with a position and a range; each step lets
// the window repaint.

#include "vaultdesk/core/feedback.h"

namespace fb::vault {

class Progress {
 public:
  explicit Progress(IVaultFeedback& feedback) : feedback_(feedback) {}

  void BeginProgress(int steps);
  void StepProgress();
  void SetProgress(int position);
  void AdvanceProgress(int steps);
  void EndProgress();

  int Position() const { return position_; }
  int Range() const { return range_; }

 private:
  IVaultFeedback& feedback_;
  int position_ = 0;
  int range_ = 0;
};

}  // namespace fb::vault
