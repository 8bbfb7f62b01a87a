/*
 * Keeps the log's lines and the display rows they break into, and works out which rows a page
 * shows. Each row holds its line's index, so rows stay sorted by line and are rebuilt when old
 * lines are dropped from the front. Appending only requests the scroll to the end; Layout carries
 * it out and sets the page size and last top row that scrolling and flashing rely on.
 */
#include "fusebay/controls/line_memo_model.h"

#include <algorithm>
#include <iterator>

namespace fb {

void LineMemoModel::SteadyAll() {
  for (auto& line : lines_) {
    line.flash = false;
    line.visible = true;
  }
}

std::vector<std::string> LineMemoModel::Break(const std::string& text) const {
  std::vector<std::string> rows = breaker_ ? breaker_(text) : std::vector<std::string>{};
  // Guarantees each line at least one row, even when the breaker returns nothing.
  if (rows.empty()) rows.push_back(text);
  return rows;
}

void LineMemoModel::BreakAll() {
  rows_.clear();
  for (std::size_t i = 0; i < lines_.size(); ++i)
    for (std::string& row : Break(lines_[i].text)) rows_.push_back({i, std::move(row)});
}

void LineMemoModel::SetRowBreaker(RowBreaker breaker) {
  breaker_ = std::move(breaker);
  BreakAll();
}

void LineMemoModel::Append(const std::string& text, TColor colour, bool flash) {
  SteadyAll();
  lines_.push_back({text, colour, flash, true});
  if (lines_.size() > kMaxLines) {
    // The 9951st line triggers this: 5001 lines go and 4950 stay. Their indexes shift, so every
    // row is broken again.
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(kKeepFrom));
    BreakAll();
  } else {
    for (std::string& row : Break(text)) rows_.push_back({lines_.size() - 1, std::move(row)});
  }
  scrollToEnd_ = true;
}

bool LineMemoModel::Edit(std::size_t index, const std::string& text, TColor colour, bool flash) {
  if (index >= lines_.size()) return false;
  lines_[index] = {text, colour, flash, true};
  // The line's rows are replaced where they stand.
  auto byLine = [](const Row& row, std::size_t line) { return row.line < line; };
  // Binary search depends on the rows being in line order; the two bounds enclose just this line's
  // rows.
  const auto first = std::lower_bound(rows_.begin(), rows_.end(), index, byLine);
  const auto last = std::lower_bound(first, rows_.end(), index + 1, byLine);
  std::vector<Row> rows;
  for (std::string& row : Break(text)) rows.push_back({index, std::move(row)});
  const auto at = rows_.erase(first, last);
  rows_.insert(at, std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  return true;
}

bool LineMemoModel::EditLast(const std::string& text, TColor colour, bool flash) {
  if (lines_.empty()) return false;
  scrollToEnd_ = true;
  return Edit(lines_.size() - 1, text, colour, flash);
}

void LineMemoModel::Clear() {
  lines_.clear();
  rows_.clear();
  firstVisible_ = 0;
  lastTop_ = 0;
}

void LineMemoModel::EndFlash() { SteadyAll(); }

std::size_t LineMemoModel::PaintEnd() const {
  return std::min(rows_.size(), firstVisible_ + static_cast<std::size_t>(linesPerPage_) + 1);
}

bool LineMemoModel::FlashTick(bool phase) {
  bool changed = false;
  for (std::size_t i = firstVisible_; i < PaintEnd(); ++i) {
    Line& line = lines_[rows_[i].line];
    // The flag belongs to the line, so its first row on the page switches it and its further rows
    // find it already in phase.
    if (line.flash && line.visible != phase) {
      line.visible = phase;
      changed = true;
    }
  }
  return changed;
}

void LineMemoModel::Layout(int clientHeight, int lineStep) {
  // A height of 208 with step 20 gives (208 - 8) / 20 = 10 rows a page; 50 rows then put the last
  // top at 40.
  linesPerPage_ = lineStep > 0 ? std::max(0, (clientHeight - kTopMargin) / lineStep) : 0;
  const auto page = static_cast<std::size_t>(linesPerPage_);
  lastTop_ = rows_.size() > page ? rows_.size() - page : 0;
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

bool LineMemoModel::SetScrollY(long row) {
  // The limit dates from the last Layout, so rows added since cannot be scrolled to before the
  // next one.
  const auto target = std::min(static_cast<std::size_t>(std::max(0L, row)), lastTop_);
  if (target == firstVisible_) return false;
  firstVisible_ = target;
  return true;
}

LineMemoModel::ScrollInfo LineMemoModel::Scroll() const {
  const bool shown = lastTop_ > 0;
  // With a last top of 40 and a page of 10, max is 49, the index of the last row.
  return {shown, 0, static_cast<int>(lastTop_) + linesPerPage_ - 1, linesPerPage_,
          static_cast<int>(firstVisible_)};
}

}  // namespace fb
