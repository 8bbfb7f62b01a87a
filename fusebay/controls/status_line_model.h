#pragma once
// What a status line shows and remembers: the line on display with its colour and blink state,
// and the history that the arrow buttons page through.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "fusebay/common/colors.h"

namespace fb {

class StatusLineModel {
 public:
  // The oldest lines give way beyond this.
  static constexpr std::size_t kMaxLines = 65536;

  struct Line {
    std::string text;
    TColor colour;
  };

  // The line on display.
  const std::string& Display() const { return display_; }
  TColor StringColor() const { return stringColor_; }
  bool Flash() const { return flash_; }
  void SetDisplay(std::string text) { display_ = std::move(text); }
  void SetStringColor(TColor c) { stringColor_ = c; }
  void SetFlash(bool on) { flash_ = on; }

  // The colour that clDefault stands for at the time a line is added.
  TColor DefaultColor() const { return defaultColor_; }
  void SetDefaultColor(TColor c) { defaultColor_ = c; }

  // History.
  void AddString(const std::string& text, TColor colour);
  // Replaces the last line; an empty history takes it as its first line.
  void EditString(const std::string& text, TColor colour);
  void Clear();
  // Nothing to keep in an empty history: nothing happens.
  void ClearExceptFirst();
  void LastLineFlash(bool on);
  // Page to the previous or next line; false when already at that end.
  bool Up();
  bool Down();

  std::size_t Count() const { return lines_.size(); }
  // Grows with every change of the lines (added, edited, cleared): whether anything was said
  // between two looks, whatever the history's bound did meanwhile.
  std::uint64_t Changes() const { return changes_; }
  std::size_t Index() const { return index_; }
  const Line& At(std::size_t i) const { return lines_[i]; }
  bool LastLineFlashFlag() const { return lastLineFlash_; }

  // "category|message": the part before the first "|", and the rest (the whole text without one).
  static bool SplitCategory(std::string_view text, std::string_view* category,
                            std::string_view* message);

 private:
  TColor Resolve(TColor c) const { return c == clDefault ? defaultColor_ : c; }
  void ShowIndex();

  std::string display_;
  TColor stringColor_ = clBlack;
  TColor defaultColor_ = clBlack;
  bool flash_ = false;
  std::deque<Line> lines_;
  std::size_t index_ = 0;
  bool lastLineFlash_ = false;
  std::uint64_t changes_ = 0;
};

}  // namespace fb
