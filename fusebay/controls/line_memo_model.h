#pragma once
// The operation log's lines, their colours and blink states, and the scrolling that keeps the
// newest line in view. A line wider than the page goes on in the rows below it: the view scrolls
// by rows, and a line's rows blink together.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "fusebay/common/colors.h"

namespace fb {

class LineMemoModel {
 public:
  // When the log is full, the lines from kKeepFrom on stay and the older ones go.
  static constexpr std::size_t kMaxLines = 9950;
  static constexpr std::size_t kKeepFrom = 5001;
  static constexpr int kLeftMargin = 7;
  static constexpr int kTopMargin = 8;

  struct Line {
    std::string text;
    TColor colour = clDefault;
    bool flash = false;
    bool visible = true;
  };

  // One row of the page: a line, or the part of a wide line that fits.
  struct Row {
    std::size_t line;
    std::string text;
  };
  // The rows a line's text takes, at least one; none set: one row per line.
  using RowBreaker = std::function<std::vector<std::string>(const std::string& text)>;

  // Vertical scroll information (in rows): range min..max with a page of page rows.
  struct ScrollInfo {
    bool shown;
    int min, max, page, pos;
  };

  // Adds a line; only the new line can blink. Requests the scroll to the end.
  void Append(const std::string& text, TColor colour, bool flash);
  // False for an index outside the log.
  bool Edit(std::size_t index, const std::string& text, TColor colour, bool flash);
  bool EditLast(const std::string& text, TColor colour, bool flash);
  void Clear();
  // Every line steady and visible.
  void EndFlash();
  // One blink step: flashing lines on the page take the phase. True when a line changed.
  bool FlashTick(bool phase);

  // Breaks every line again (the page's width changed).
  void SetRowBreaker(RowBreaker breaker);
  // Fits the view to a client area: rows per page, the last allowed top row, and the pending
  // scroll to the end.
  void Layout(int clientHeight, int lineStep);
  // Scrolling by rows; true when the top row changed.
  bool MoveScrollY(long delta);
  bool SetScrollY(long row);

  std::size_t Count() const { return lines_.size(); }
  const Line& At(std::size_t i) const { return lines_[i]; }
  std::size_t RowCount() const { return rows_.size(); }
  const Row& RowAt(std::size_t i) const { return rows_[i]; }
  std::size_t FirstVisible() const { return firstVisible_; }
  std::size_t LastTop() const { return lastTop_; }
  int LinesPerPage() const { return linesPerPage_; }
  ScrollInfo Scroll() const;
  // One past the last row painted: the page and the partly visible row below it.
  std::size_t PaintEnd() const;

 private:
  void SteadyAll();
  std::vector<std::string> Break(const std::string& text) const;
  void BreakAll();

  std::vector<Line> lines_;
  std::vector<Row> rows_;
  RowBreaker breaker_;
  std::size_t firstVisible_ = 0;
  std::size_t lastTop_ = 0;
  int linesPerPage_ = 0;
  bool scrollToEnd_ = false;
};

}  // namespace fb
