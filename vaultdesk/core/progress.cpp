/*
 * Drives a bar through the feedback; position_ is the next value to show, one past the last shown,
 * so it can stand at range_ + 1.
 */
#include "vaultdesk/core/progress.h"

#include <algorithm>

namespace fb::vault {

void Progress::BeginProgress(int steps) {
  position_ = 0;
  range_ = steps;
  feedback_.ProgressRange(steps);
  StepProgress();
}

void Progress::StepProgress() {
  if (position_ <= range_) {
    feedback_.ProgressShow(position_);
    ++position_;
  }
  feedback_.PumpPaint();
}

void Progress::SetProgress(int p) {
  if (p < position_) return;
  p = std::min(p, range_);
  feedback_.ProgressShow(p);
  position_ = p + 1;
}

// With range 10 and position_ 3, a k of 4 shows 7 and leaves position_ at 8.
void Progress::AdvanceProgress(int k) {
  if (k < 0) return;
  int p = std::min(position_ + k, range_);
  feedback_.ProgressShow(p);
  position_ = p + 1;
}

void Progress::EndProgress() {
  feedback_.ProgressShow(range_);
  range_ = 0;
  position_ = 0;
  feedback_.ProgressRange(0);
  feedback_.ProgressShow(0);
}

}  // namespace fb::vault
