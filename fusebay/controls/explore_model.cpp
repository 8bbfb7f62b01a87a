/*
 * Keeps the lines of a scrolling list or text view, sizes the sections of a bar and wraps text to
 * a width. In list style items_ holds the entries, title first, and rows_ the same entries broken
 * into display rows in item order; text style shows textLines_ as they are. Adding, replacing or
 * rebreaking lines is followed by Fit, which works out downCnt_ from upCnt_ and the height, and
 * scrolling then shifts lines between those two counts.
 */
#include "fusebay/controls/explore_model.h"

#include <algorithm>
#include <iterator>

namespace fb {

bool ExploreListModel::SetItems(int count) {
  if (count < 0 || count > kMaxItems) return false;
  // Text style has no items: a count in range is accepted and changes nothing.
  if (style_ == elText) return true;
  items_.assign(static_cast<std::size_t>(count), {});
  rows_.clear();
  ResetScroll();
  return true;
}

void ExploreListModel::SetLineBreaker(LineBreaker breaker, int height) {
  breaker_ = std::move(breaker);
  Rebreak(height);
}

void ExploreListModel::Rebreak(int height) {
  BuildRows();
  // New breaks may give fewer rows, so upCnt_ is cut back first; Fit subtracts it and needs the
  // corrected value.
  upCnt_ = std::min(upCnt_, static_cast<int>(rows_.size()));
  Fit(height);
}

std::vector<ExploreListModel::Row> ExploreListModel::RowsOf(const std::string& entry, int item, bool title) const {
  std::vector<std::string> parts = breaker_ ? breaker_(entry, title) : std::vector<std::string>();
  // With no breaker, or one that returns nothing, the entry stays whole, so it still has a row.
  if (parts.empty()) parts.push_back(entry);
  std::vector<Row> rows;
  for (std::size_t p = 0; p < parts.size(); ++p) rows.push_back({std::move(parts[p]), item, title, p > 0});
  return rows;
}

void ExploreListModel::BuildRows() {
  rows_.clear();
  for (std::size_t item = 0; item < items_.size(); ++item) {
    const auto& entries = items_[item];
    for (std::size_t i = 0; i < entries.size(); ++i) {
      std::vector<Row> rows = RowsOf(entries[i], static_cast<int>(item), i == 0);
      rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    }
  }
}

bool ExploreListModel::AddString(const std::string& title, const std::string& line, int item, int height) {
  if (style_ == elText || item < 0 || item >= Items()) return false;
  auto& entries = items_[static_cast<std::size_t>(item)];
  const bool first = entries.empty();
  // An item's first call fixes its title. A later call with another title adds nothing, though the
  // scroll counts are still refitted to the height.
  if (!first && entries.front() != title) {
    Fit(height);
    return false;
  }
  // Only the new line is broken: its rows go after the item's last row.
  std::vector<Row> rows = first ? RowsOf(title, item, true) : std::vector<Row>();
  std::vector<Row> lineRows = RowsOf(line, item, false);
  rows.insert(rows.end(), std::make_move_iterator(lineRows.begin()), std::make_move_iterator(lineRows.end()));
  // The search relies on rows_ being sorted by item. With rows of items 0, 0 and 2, a line for
  // item 1 goes in at index 2.
  const auto at = std::partition_point(rows_.begin(), rows_.end(), [item](const Row& r) { return r.item <= item; });
  rows_.insert(at, std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  if (first) entries.push_back(title);
  entries.push_back(line);
  Fit(height);
  return true;
}

void ExploreListModel::AddTextLines(std::span<const std::string> lines, int height) {
  textLines_.insert(textLines_.end(), lines.begin(), lines.end());
  Fit(height);
}

void ExploreListModel::ReplaceTextLines(std::vector<std::string> lines, int height) {
  textLines_ = std::move(lines);
  upCnt_ = std::min(upCnt_, static_cast<int>(textLines_.size()));
  Fit(height);
}

int ExploreListModel::LineCount() const {
  return static_cast<int>(style_ == elText ? textLines_.size() : rows_.size());
}

std::string ExploreListModel::Line(int k, bool& isTitle) const {
  isTitle = false;
  if (k < 0) return {};
  if (style_ == elText)
    return k < static_cast<int>(textLines_.size()) ? textLines_[static_cast<std::size_t>(k)] : std::string();
  if (k >= static_cast<int>(rows_.size())) return {};
  const Row& row = rows_[static_cast<std::size_t>(k)];
  isTitle = row.title;
  return row.text;
}

bool ExploreListModel::Continues(int k) const {
  return style_ == elList && k >= 0 && k < static_cast<int>(rows_.size()) && rows_[static_cast<std::size_t>(k)].continues;
}

void ExploreListModel::Fit(int height) {
  // With 20 lines, room for 5 and 3 scrolled past, 12 remain below. upCnt_ is left alone, so added
  // lines do not move the view.
  downCnt_ = std::max(0, LineCount() - height / kLineHeight - upCnt_);
}

void ExploreListModel::ScrollUp() {
  if (upCnt_ == 0) return;
  --upCnt_;
  ++downCnt_;
}

void ExploreListModel::ScrollDown() {
  if (downCnt_ == 0) return;
  --downCnt_;
  ++upCnt_;
}

int ExploreListModel::ShownEnd(int height) const {
  // One past the last line shown; a negative height counts as no room.
  return std::min(LineCount(), upCnt_ + std::max(0, height) / kLineHeight);
}

std::vector<int> FitExploreSections(std::span<const ExploreSectionFit> sections, int barHeight) {
  std::vector<int> heights;
  int total = 0;
  for (const auto& s : sections) {
    const int h = s.expanded ? std::max(ExploreListModel::kLineHeight * s.lines + kExploreCollapsedFit,
                                        kExploreMinSection)
                             : kExploreCollapsedFit;
    heights.push_back(h);
    total += h + kExploreSectionGap;
  }
  if (total <= barHeight) return heights;
  // Negative here. Sections give up a line's height at a time, the first ones first, until the
  // surplus is above zero; if all reach the minimum, the total may still exceed the bar.
  int surplus = barHeight - total;
  for (int& h : heights) {
    while (surplus <= 0 && h > kExploreMinSection) {
      h -= ExploreListModel::kLineHeight;
      surplus += ExploreListModel::kLineHeight;
    }
    if (surplus > 0) break;
  }
  return heights;
}

std::vector<int> ExploreSectionTops(std::span<const int> heights) {
  std::vector<int> tops;
  int above = 0;
  for (std::size_t i = 0; i < heights.size(); ++i) {
    // Heights 50 and 30 with a gap g give tops g and 2g + 50.
    tops.push_back(kExploreSectionGap * static_cast<int>(i + 1) + above);
    above += heights[i];
  }
  return tops;
}

namespace {

std::size_t CharLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Pieces a line may break between: a run of blanks, a word of single-byte characters, or one
// double-byte character.
std::vector<std::string_view> Pieces(std::string_view paragraph) {
  std::vector<std::string_view> pieces;
  std::size_t i = 0;
  while (i < paragraph.size()) {
    const auto c = static_cast<unsigned char>(paragraph[i]);
    std::size_t end = i;
    if (c >= 0x80) {
      // The length comes from the UTF-8 lead byte and is cut at the paragraph's end, so an
      // incomplete character cannot run past it.
      end = std::min(paragraph.size(), i + CharLength(c));
    } else {
      const bool blank = c == ' ' || c == '\t';
      while (end < paragraph.size()) {
        const auto d = static_cast<unsigned char>(paragraph[end]);
        if (d >= 0x80 || (d == ' ' || d == '\t') != blank) break;
        ++end;
      }
    }
    pieces.push_back(paragraph.substr(i, end - i));
    i = end;
  }
  return pieces;
}

bool IsBlank(std::string_view piece) { return !piece.empty() && (piece[0] == ' ' || piece[0] == '\t'); }

void BreakParagraph(std::string_view paragraph, int width, const std::function<int(std::string_view)>& measure,
                    std::vector<std::string>& out) {
  std::string line;
  // Ends a line without its trailing blanks. The clear is needed because a moved-from string has
  // no specified content.
  auto flush = [&] {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    out.push_back(std::move(line));
    line.clear();
  };
  for (std::string_view piece : Pieces(paragraph)) {
    // An empty out means the paragraph's first line, whose indentation is kept.
    if (line.empty() && IsBlank(piece) && !out.empty()) continue;  // no blanks at a wrapped line's start
    std::string candidate = line + std::string(piece);
    if (measure(candidate) <= width) {
      line = std::move(candidate);
      continue;
    }
    // A blank that does not fit ends the line and is dropped. At five characters' width "ab cd ef"
    // becomes "ab cd" and "ef".
    if (IsBlank(piece)) {
      flush();
      continue;
    }
    if (!line.empty()) flush();
    // A word wider than the line stays whole on a line of its own: a number cut in two would read
    // as two numbers.
    line = std::string(piece);
  }
  // Runs even when nothing is left, so an empty paragraph still gives one empty line.
  flush();
}

}  // namespace

std::vector<std::string> BreakExploreText(std::string_view text, int width,
                                          const std::function<int(std::string_view)>& measure) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The equal case matters: empty text, or text ending in a line break, yields a last empty line.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view paragraph = text.substr(start, end - start);
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
    // Each paragraph needs its own vector, as BreakParagraph tells its first line by the output
    // being empty.
    std::vector<std::string> broken;
    BreakParagraph(paragraph, width, measure, broken);
    lines.insert(lines.end(), broken.begin(), broken.end());
    start = end + 1;
  }
  return lines;
}

}  // namespace fb
