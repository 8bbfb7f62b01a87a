/*
 * Keeps a bounded history of coloured lines and a copy of the one on display. Adding a line moves
 * the view to it, while Up and Down move index_ and let ShowIndex refresh the text, colour and
 * blink. Blinking through the history applies only while index_ is on the last line.
 */
#include "fusebay/controls/status_line_model.h"

namespace fb {

void StatusLineModel::AddString(const std::string& text, TColor colour) {
  ++changes_;
  const TColor c = Resolve(colour);
  // Dropping the oldest line first keeps the size within kMaxLines after the push.
  if (lines_.size() == kMaxLines) lines_.pop_front();
  lines_.push_back({text, c});
  index_ = lines_.size() - 1;
  display_ = text;
  stringColor_ = c;
}

void StatusLineModel::EditString(const std::string& text, TColor colour) {
  if (lines_.empty()) {
    // AddString counts the change itself, so returning here keeps it from being counted twice.
    AddString(text, colour);
    return;
  }
  ++changes_;
  const TColor c = Resolve(colour);
  lines_.back() = {text, c};
  display_ = text;
  stringColor_ = c;
}

void StatusLineModel::Clear() {
  ++changes_;
  lines_.clear();
  display_.clear();
  index_ = 0;
  flash_ = false;
}

void StatusLineModel::ClearExceptFirst() {
  if (lines_.empty()) return;
  ++changes_;
  lines_.resize(1);
  index_ = 0;
  display_ = lines_[0].text;
  stringColor_ = lines_[0].colour;
  flash_ = false;
}

void StatusLineModel::LastLineFlash(bool on) {
  // The wish is remembered even when another line is on view, so that ShowIndex can apply it on
  // paging back to the end.
  lastLineFlash_ = on;
  flash_ = !lines_.empty() && index_ == lines_.size() - 1 && on;
}

void StatusLineModel::ShowIndex() {
  display_ = lines_[index_].text;
  stringColor_ = lines_[index_].colour;
  flash_ = index_ == lines_.size() - 1 && lastLineFlash_;
}

bool StatusLineModel::Up() {
  if (index_ == 0 || lines_.empty()) return false;
  --index_;
  ShowIndex();
  return true;
}

bool StatusLineModel::Down() {
  if (lines_.empty()) return false;
  if (index_ + 1 >= lines_.size()) {
    index_ = lines_.size() - 1;
    return false;
  }
  ++index_;
  ShowIndex();
  return true;
}

bool StatusLineModel::SplitCategory(std::string_view text, std::string_view* category,
                                    std::string_view* message) {
  // Only the first bar splits: "a|b|c" gives "a" and "b|c". Both results are views into the
  // caller's text.
  const auto bar = text.find('|');
  if (bar == std::string_view::npos) {
    *category = {};
    *message = text;
    return false;
  }
  *category = text.substr(0, bar);
  *message = text.substr(bar + 1);
  return true;
}

}  // namespace fb
