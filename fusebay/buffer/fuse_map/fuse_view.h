#pragma once
// The fuse-map editor's view without Qt: the layout pass that turns the measured font cell and the
// client size into positions and visible rows; what a paint draws, as a list of texts and lines
// (visible rows only); the caret; the hit test; and what the keys, typing, the mouse, the wheel,
// the scroll bar and the drag auto-scroll do to the caret and the top row. The widget (TBinEdit)
// measures, draws the list and turns its events into these calls.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fusebay/buffer/fuse_map/fuse_map.h"

namespace fb {

// What the view needs of its window.
class IFuseWindow {
 public:
  virtual ~IFuseWindow() = default;
  // A caret was placed while the control lacked the input focus.
  virtual void TakeFocus() {}
  // The drag auto-scroll's 5 ms timer (its ticks call AutoScrollTick).
  virtual void StartRepeatTimer() {}
  virtual void StopRepeatTimer() {}
  // The scroll bar is to be recomputed once the current event is done.
  virtual void ScrollBarsChanged() {}
};

struct FusePaintOp {
  enum class Kind : std::uint8_t { Text, Line };
  Kind kind = Kind::Text;
  int x = 0, y = 0;    // Text: top left, drawn opaque on white; Line: start
  int x2 = 0, y2 = 0;  // Line: end
  TColor colour = 0;
  std::string text;
};

struct FuseCaretBox {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const FuseCaretBox&) const = default;
};

struct FuseScrollBar {
  bool shown = false;
  int max = 0, page = 1, pos = 0;  // positions 0 .. max, one page of rows
};

class CFuseView {
 public:
  enum class Key { PageUp, PageDown, End, Home, Left, Right, Up, Down };
  struct Hit {
    int line = 0;    // visible line, 0 .. visible rows - 1
    int column = 0;  // fuse within the row
  };

  static constexpr int kLeft = 8, kTop = 4, kGap = 8;
  static constexpr int kRepeatPeriodMs = 5;
  static constexpr TColor kAddressColour = 0xBF0000;
  static constexpr TColor kLineColour = clGray;

  CFuseView(CFuseMap& map, IFuseWindow& window) : map_(map), window_(window) {}

  std::function<void(int line, int row, int page)> OnPositionChange;

  // ---- layout -----------------------------------------------------------------------------------
  // The width of "0" (a proportional font gets half as much again) and the text height.
  void SetMetrics(int charWidth, bool proportional, int textHeight);
  void SetClientSize(int width, int height);
  // The layout pass: cell, line height, visible rows, columns, the maximum top row.
  void Layout();
  int CellW() const { return cellW_; }
  int LineH() const { return lineH_; }
  int VisibleRows() const { return visible_; }
  int AddressX() const { return kLeft; }
  int AddressW() const { return 5 * cellW_; }
  int GridX() const { return kLeft + AddressW() + kGap; }
  // The top of visible line i (the caption is line -1).
  int LineY(int i) const { return kTop + kGap + (i + 1) * lineH_; }
  int Top() const { return top_; }
  int MaxTop() const { return maxTop_; }
  FuseScrollBar ScrollBar() const;
  // A side below 10 pixels becomes 100: the size the control takes.
  static int FitSide(int side) { return side < 10 ? 100 : side; }

  // ---- painting ---------------------------------------------------------------------------------
  // Runs the layout pass and lists what a paint draws on white.
  void BuildScene(std::vector<FusePaintOp>& ops);
  std::optional<FuseCaretBox> Caret() const { return caret_; }

  // ---- window events ----------------------------------------------------------------------------
  void Resized();
  void FocusIn();
  void FocusOut();

  // ---- scrolling --------------------------------------------------------------------------------
  void MoveScrollPostionY(int delta, bool repaint);
  void SetScrollPositionY(int row, bool repaint);
  // The scroll bar moved to a position.
  void BarTo(int row);
  // A wheel turn of the signed 16-bit amount: one row per 120, up for a positive amount.
  void Wheel(int amount);

  // ---- keys and typing --------------------------------------------------------------------------
  void KeyDown(Key key, bool ctrl);
  void TypeChar(char ch);

  // ---- mouse ------------------------------------------------------------------------------------
  Hit GetRowColFromPoint(int x, int y) const;
  void MouseDown(int x, int y);
  void MouseMove(int x, int y);
  void MouseUp(int x, int y);
  bool Dragging() const { return dragging_; }
  bool AutoScrolling() const { return repeating_; }
  int RepeatDirection() const { return direction_; }
  int RepeatReload() const { return reload_; }
  // One tick of the 5 ms auto-scroll timer; true when the view moved a row.
  bool AutoScrollTick();

  // Places the caret for the current caret and top row (no caret when its row is not shown).
  void PaintFocus();

 private:
  void MoveCurrentAddress(int step);
  void StartMouseRepeat(int direction, int reload);
  void StopMouseRepeat();
  // Moves the caret to a hit cell when its row exists; false for a line below the last row.
  bool PlaceAt(const Hit& hit);
  void FirePosition();
  void Repaint() const { map_.Repaint(); }

  CFuseMap& map_;
  IFuseWindow& window_;
  int charW_ = 0, textH_ = 0;
  bool proportional_ = false;
  int clientW_ = 0, clientH_ = 0;
  int cellW_ = 1, lineH_ = 1, visible_ = 1;
  int top_ = 0, maxTop_ = 0;
  std::optional<FuseCaretBox> caret_;
  bool dragging_ = false;
  bool repeating_ = false;
  int direction_ = 0, reload_ = 0, countdown_ = 0;
};

}  // namespace fb
