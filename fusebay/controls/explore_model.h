#pragma once
// The side bar apart from drawing: a section list's items, lines and scrolling, the fitting of
// the section heights into the bar, and the breaking of free text into lines.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fb {

enum TExploreListStyle { elList = 0, elText = 1 };

class ExploreListModel {
 public:
  static constexpr int kMaxItems = 63;
  static constexpr int kLineHeight = 18;

  TExploreListStyle Style() const { return style_; }
  void SetStyle(TExploreListStyle style) { style_ = style; }

  // elList: count empty items replace the old ones and the scroll resets; elText: nothing.
  // False for a count outside 0..kMaxItems, which changes nothing.
  bool SetItems(int count);
  int Items() const { return static_cast<int>(items_.size()); }
  // The first line of an empty item brings its title; later lines need the same title. False in
  // elText, for an item out of range or a title that differs. Shown lines are fitted to height.
  bool AddString(const std::string& title, const std::string& line, int item, int height);
  // elList: how a line or an item's title is broken to fit the list, into its parts in order; the
  // parts after the first are shown as continuations. Null: nothing is broken. Setting it breaks
  // every entry again, as does Rebreak (after the width changed).
  using LineBreaker = std::function<std::vector<std::string>(const std::string& line, bool title)>;
  void SetLineBreaker(LineBreaker breaker, int height);
  void Rebreak(int height);
  // elText: the broken lines of one more text.
  void AddTextLines(std::span<const std::string> lines, int height);
  // The text lines of the elText style, as they stand.
  const std::vector<std::string>& TextLines() const { return textLines_; }
  void ReplaceTextLines(std::vector<std::string> lines, int height);

  // elList: every entry of every item, titles included; elText: the text lines.
  int LineCount() const;
  // Line k across the items: item 0's title, its lines, item 1's title, ... (each part of a broken
  // line counts as a line).
  std::string Line(int k, bool& isTitle) const;
  // Whether shown line k carries on the line above it (elList).
  bool Continues(int k) const;

  int UpCnt() const { return upCnt_; }
  int DownCnt() const { return downCnt_; }
  void ResetScroll() { upCnt_ = downCnt_ = 0; }
  // Lines hidden below the last shown one in a list of that height.
  void Fit(int height);
  // One line each way; the button pressed is only shown while its count is not 0.
  void ScrollUp();
  void ScrollDown();
  // Shown lines: [UpCnt, ShownEnd(height)), line k in shown row k - UpCnt.
  int ShownEnd(int height) const;

 private:
  // elList: the items' titles and lines as added, and the rows they are shown in.
  struct Row {
    std::string text;
    int item = 0;  // rows stay in item order
    bool title = false;
    bool continues = false;
  };
  void BuildRows();
  // The rows of one entry of an item (its title, or a line broken as the breaker says).
  std::vector<Row> RowsOf(const std::string& entry, int item, bool title) const;

  TExploreListStyle style_ = elList;
  std::vector<std::vector<std::string>> items_;
  std::vector<Row> rows_;
  LineBreaker breaker_;
  std::vector<std::string> textLines_;
  int upCnt_ = 0;
  int downCnt_ = 0;
};

// One shown section as the fitting sees it.
struct ExploreSectionFit {
  bool expanded;
  int lines;
};

inline constexpr int kExploreSectionGap = 12;
inline constexpr int kExploreMinSection = 120;
inline constexpr int kExploreCollapsedFit = 27;
inline constexpr int kExploreTitleHeight = 19;

// Heights of the shown sections fitted into a bar of barHeight: an expanded section wants room for
// its lines (at least 120), a collapsed one 27; when they do not fit, the first sections give up
// 18 pixels at a time until the surplus is positive.
std::vector<int> FitExploreSections(std::span<const ExploreSectionFit> sections, int barHeight);
// Tops of sections shown with these heights, each 12 pixels below the one before.
std::vector<int> ExploreSectionTops(std::span<const int> heights);

// Breaks text into lines no wider than width: at blanks, at line feeds and around double-byte
// characters, never inside a word; a word wider than a line is a line of its own.
std::vector<std::string> BreakExploreText(std::string_view text, int width,
                                          const std::function<int(std::string_view)>& measure);

}  // namespace fb
