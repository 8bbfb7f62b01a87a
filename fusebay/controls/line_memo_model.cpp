#include "fusebay/controls/line_memo_model.h"

#include <algorithm>

namespace fb {

void LineMemoModel::SteadyAll() {
  for (auto& line : lines_) {
    line.flash = false;
    line.visible = true;
  }
}

void LineMemoModel::Append(const std::string& text, TColor colour, bool flash) {
  SteadyAll();
  if (lines_.size() >= kMaxLines)
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(kKeepFrom));
  lines_.push_back({text, colour, flash, true});
  scrollToEnd_ = true;
}

bool LineMemoModel::Edit(std::size_t index, const std::string& text, TColor colour, bool flash) {
  if (index >= lines_.size()) return false;
  lines_[index] = {text, colour, flash, true};
  return true;
}

bool LineMemoModel::EditLast(const std::string& text, TColor colour, bool flash) {
  if (lines_.empty()) return false;
  scrollToEnd_ = true;
  return Edit(lines_.size() - 1, text, colour, flash);
}

void LineMemoModel::Clear() {
  lines_.clear();
  firstVisible_ = 0;
  lastTop_ = 0;
}

void LineMemoModel::EndFlash() { SteadyAll(); }

std::size_t LineMemoModel::PaintEnd() const {
  return std::min(lines_.size(), firstVisible_ + static_cast<std::size_t>(linesPerPage_) + 1);
}

bool LineMemoModel::FlashTick(bool phase) {
  bool changed = false;
  for (std::size_t i = firstVisible_; i < PaintEnd(); ++i) {
    Line& line = lines_[i];
    if (line.flash && line.visible != phase) {
      line.visible = phase;
      changed = true;
    }
  }
  return changed;
}

void LineMemoModel::Layout(int clientHeight, int lineStep) {
  linesPerPage_ = lineStep > 0 ? std::max(0, (clientHeight - kTopMargin) / lineStep) : 0;
  const auto page = static_cast<std::size_t>(linesPerPage_);
  lastTop_ = lines_.size() > page ? lines_.size() - page : 0;
  // The log shrank under the view: show it from half a page above its last page.
  if (firstVisible_ > lastTop_) firstVisible_ = lastTop_ > page / 2 ? lastTop_ - page / 2 : 0;
  if (scrollToEnd_) {
    firstVisible_ = lastTop_;
    scrollToEnd_ = false;
  }
}

bool LineMemoModel::MoveScrollY(long delta) {
  const long target = static_cast<long>(firstVisible_) + delta;
  return SetScrollY(std::max(0L, target));
}

bool LineMemoModel::SetScrollY(long line) {
  const auto target = std::min(static_cast<std::size_t>(std::max(0L, line)), lastTop_);
  if (target == firstVisible_) return false;
  firstVisible_ = target;
  return true;
}

LineMemoModel::ScrollInfo LineMemoModel::Scroll() const {
  const bool shown = lastTop_ > 0;
  return {shown, 0, static_cast<int>(lastTop_) + linesPerPage_ - 1, linesPerPage_,
          static_cast<int>(firstVisible_)};
}

}  // namespace fb
