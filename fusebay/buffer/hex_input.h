#pragma once
// What the hex view does with its input: navigation keys, typed characters, the mouse (clicks,
// drag selection with its auto-repeat, the zone buttons) and the wheel. It moves the caret and
// the selection in the buffer, scrolls the layout and writes typed bytes; the widget translates
// its events into these calls and repaints. Positions are client pixels.

#include <cstdint>

#include "fusebay/buffer/hex_layout.h"
#include "fusebay/buffer/zone_buffer.h"

namespace fb {

class CHexInput {
 public:
  enum class Key { Tab, PageUp, PageDown, End, Home, Left, Right, Up, Down };
  enum class TypeResult {
    Ignored,      // locked, read-only, protected byte, or no zone under the caret
    OutsideZone,  // the focus offset is not inside its zone (an empty zone)
    NotHex,       // recorded for undo, nothing changed
    Written,
  };
  enum class Cursor { Beam, Arrow, Hand };

  // The auto-repeat ticks every kRepeatPeriodMs while the mouse is dragged outside the rows.
  static constexpr int kRepeatPeriodMs = 5;
  static constexpr int kWheelStep = 120;
  static constexpr const char* kOutsideZoneMessage = "m_lCurrentFocusAdr > m_PaintZone[nZ].lunSize";

  CHexInput(CZoneBuffer& buffer, CHexLayout& layout) : buffer_(buffer), layout_(layout) {}

  void KeyDown(Key key, bool ctrl, bool shift);
  // One byte typed (a code-page byte; a double-byte character arrives as two).
  TypeResult TypeChar(std::uint8_t ch);

  void MouseDown(std::int64_t x, std::int64_t y);
  void MouseMove(std::int64_t x, std::int64_t y);  // with the left button held
  void MouseUp(std::int64_t x, std::int64_t y);
  Cursor CursorAt(std::int64_t x, std::int64_t y) const;
  bool Dragging() const { return dragging_; }

  void Wheel(int delta);

  bool AutoRepeating() const { return repeating_; }
  int RepeatDirection() const { return direction_; }
  int RepeatReload() const { return reload_; }
  // One timer tick; true when the view scrolled and the selection end moved.
  bool AutoRepeatTick();
  void StopAutoRepeat() { repeating_ = false; }

  // OnPositionChange with the focused zone and the byte address of the caret.
  void ReportPosition();
  // Shows or hides the caret (focus changes, drags).
  void ShowCaret(bool shown);

 private:
  void FollowCaret(bool shift);
  // Scrolls one row towards the row when it is out of view.
  void ScrollTowards(std::int64_t row);
  bool RowInView(std::int64_t row) const;
  void PlaceCaret(int zone, std::int64_t offset, eHorizonSectors pane, std::uint8_t nibble, bool shown);

  CZoneBuffer& buffer_;
  CHexLayout& layout_;
  bool dragging_ = false;
  bool repeating_ = false;
  int direction_ = 0;
  int reload_ = 0;
  int countdown_ = 0;
  std::int64_t lastX_ = 0, lastY_ = 0;
  int wheelRemainder_ = 0;
};

}  // namespace fb
