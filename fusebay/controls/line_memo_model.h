#pragma once
// The operation log's lines, their colours and blink states, and the scrolling that keeps the
// newest line in view.

#include <cstddef>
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

  // Vertical scroll information: range min..max with a page of page lines.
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

  // Fits the view to a client area: lines per page, the last allowed top line, and the pending
  // scroll to the end.
  void Layout(int clientHeight, int lineStep);
  // Scrolling by lines; true when the top line changed.
  bool MoveScrollY(long delta);
  bool SetScrollY(long line);

  std::size_t Count() const { return lines_.size(); }
  const Line& At(std::size_t i) const { return lines_[i]; }
  std::size_t FirstVisible() const { return firstVisible_; }
  std::size_t LastTop() const { return lastTop_; }
  int LinesPerPage() const { return linesPerPage_; }
  ScrollInfo Scroll() const;
  // The last line index painted: the page and the partly visible line below it.
  std::size_t PaintEnd() const;

 private:
  void SteadyAll();

  std::vector<Line> lines_;
  std::size_t firstVisible_ = 0;
  std::size_t lastTop_ = 0;
  int linesPerPage_ = 0;
  bool scrollToEnd_ = false;
};

}  // namespace fb
