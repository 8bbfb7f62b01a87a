/*
 * Turns key, mouse and wheel input into caret moves, selections, scrolling and typed bytes. Caret
 * and selection live in buffer_, while layout_ maps screen points and offsets to rows; the state
 * kept here is that of a running drag, its auto-repeat and the wheel's remainder. A drag runs from
 * MouseDown through MouseMove to MouseUp, and AutoRepeatTick keeps it scrolling while the pointer
 * rests outside the rows. Handlers place the caret before they report the position, because the
 * report reads the caret back from the buffer.
 */
#include "fusebay/buffer/hex_input.h"

#include <algorithm>

namespace fb {
namespace {

// Takes both letter cases. Every other byte gives -1, which TypeChar uses to refuse the character.
int HexDigit(std::uint8_t ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

}  // namespace

void CHexInput::ReportPosition() {
  const tgCaret& c = buffer_.GetCaret();
  buffer_.OnPositionChange.Fire(c.zone, buffer_.GetZoneOption(c.zone).InitAdr + c.offset);
}

// Returns early when nothing changes, so repeated mouse moves do not set the same caret again.
void CHexInput::ShowCaret(bool shown) {
  tgCaret c = buffer_.GetCaret();
  if (c.shown == shown) return;
  c.shown = shown;
  buffer_.SetCaret(c);
}

// The single place where a caret is built for a new position. Callers that want to stop at the
// last byte must clamp beforehand, since an offset equal to the size lands on byte 0. The
// character pane has no half bytes, so its nibble is always 0.
void CHexInput::PlaceCaret(int zone, std::int64_t offset, eHorizonSectors pane, std::uint8_t nibble,
                           bool shown) {
  const std::int64_t size = layout_.Zone(zone).shape.size;
  // A point off the zone's bytes puts the caret on its first byte.
  if (offset < 0 || offset >= size) {
    offset = 0;
    nibble = 0;
  }
  if (pane == HS_Char) nibble = 0;
  buffer_.SetCaret({zone, static_cast<std::uint32_t>(offset), pane, nibble, shown});
}

// Half-open range: with top row 10 and 5 full rows, rows 10 to 14 are in view.
bool CHexInput::RowInView(std::int64_t row) const {
  return row >= layout_.TopRow() && row < layout_.TopRow() + layout_.FullRows();
}

// Moves by one row at most, so a caret far outside the view is approached one row per key press.
void CHexInput::ScrollTowards(std::int64_t row) {
  if (row < layout_.TopRow())
    layout_.ScrollRows(-1);
  else if (!RowInView(row))
    layout_.ScrollRows(1);
}

// Reads the caret from the buffer, so it must run after PlaceCaret. With shift the anchor stays
// and the other end moves to the caret; without it both ends collapse onto the caret.
void CHexInput::FollowCaret(bool shift) {
  const tgCaret& c = buffer_.GetCaret();
  const tgSelectPoint point{c.zone, c.offset, c.sector, c.nibble};
  if (shift) {
    buffer_.SetSelection(buffer_.GetSelection().anchor, point);
    // A selection made with the keys shows like one made with the mouse.
    buffer_.SetSelectClicked(true);
  } else {
    buffer_.SetSelection(point, point);
  }
}

void CHexInput::KeyDown(Key key, bool ctrl, bool shift) {
  // A copy, so the old position stays at hand while the view and the caret change.
  const tgCaret c = buffer_.GetCaret();
  const int z = c.zone;

  if (key == Key::Tab) {
    // The last round comes back to the starting zone, so Tab with one enabled zone returns to its
    // first byte. With no enabled zone the caret stays put.
    for (int i = 1; i <= kZoneCount; ++i) {
      const int next = (z + i) % kZoneCount;
      if (!layout_.Zone(next).shape.enabled) continue;
      // Brings the row just above the zone's data to the top.
      layout_.SetTopRow(layout_.Zone(next).firstDataRow - 1);
      PlaceCaret(next, 0, HS_Hex, 0, c.shown);
      break;
    }
    ReportPosition();
    return;
  }

  const HexZoneGeometry& g = layout_.Zone(z);
  const std::int64_t size = g.shape.size;
  // Without bytes there is nowhere to go, and the size - 1 used below would be -1.
  if (!g.shape.enabled || size == 0) {
    ReportPosition();
    return;
  }
  const std::int64_t bpr = g.Bpr();
  const bool charPane = c.sector == HS_Char;
  std::int64_t off = c.offset;
  std::uint8_t nibble = c.nibble;
  // With 16 bytes per row and offset 35, this gives 32.
  const std::int64_t rowStart = off - off % bpr;
  const std::int64_t caretRow = layout_.RowOfOffset(z, off);

  switch (key) {
    case Key::PageUp:
    case Key::PageDown:
      // Paging moves the view alone; returning here leaves caret and selection where they were.
      layout_.ScrollRows(key == Key::PageUp ? -layout_.VisibleRows() : layout_.VisibleRows());
      ReportPosition();
      return;
    case Key::End:
      if (ctrl) {
        off = size - 1;
        layout_.EnsureRowVisible(layout_.RowOfOffset(z, off));
      } else {
        off = rowStart + layout_.LastColumnOfRow(z, caretRow);
      }
      // The caret goes to the low digit of the byte. In the character pane PlaceCaret turns this
      // back to 0.
      nibble = 1;
      break;
    case Key::Home:
      if (ctrl) {
        off = 0;
        layout_.SetTopRow(g.shape.Flag(TZoneOption::DisplayTitle) ? g.titleFirstRow : g.firstDataRow);
      } else {
        off = rowStart;
      }
      nibble = 0;
      break;
    case Key::Left:
      // In the hex pane a step is one digit: from the low digit of byte 5 to its high digit, then
      // to the low digit of byte 4. Ctrl or the character pane moves a whole byte. At byte 0 the
      // offset stays.
      if (ctrl || charPane || nibble == 0) {
        if (off > 0) {
          --off;
          nibble = 1;
        }
      } else {
        nibble = 0;
      }
      ScrollTowards(layout_.RowOfOffset(z, off));
      break;
    case Key::Right:
      // The mirror of Left: high digit, low digit, then the high digit of the next byte, stopping
      // at the last one.
      if (ctrl || charPane || nibble == 1) {
        if (off < size - 1) {
          ++off;
          nibble = 0;
        }
      } else {
        nibble = 1;
      }
      ScrollTowards(layout_.RowOfOffset(z, off));
      break;
    case Key::Up:
      if (off >= bpr) {
        off -= bpr;
        const std::int64_t row = layout_.RowOfOffset(z, off);
        // The scroll is part of the condition and happens only when the caret has left the view at
        // the top. If that brings the first data row to the top, the title is shown as well, since
        // the caret itself can never enter it.
        if (row < layout_.TopRow() && layout_.ScrollRows(-1) && layout_.TopRow() == g.firstDataRow &&
            g.shape.Flag(TZoneOption::DisplayTitle))
          layout_.SetTopRow(g.titleFirstRow);
      }
      break;
    case Key::Down:
      // With 20 bytes in rows of 16, Down from offset 10 would reach 26; a second row exists, so
      // the caret goes to 19. From offset 18 there is no further row and it stays.
      if (off + bpr < size) {
        off += bpr;
      } else if (rowStart + bpr < size) {
        off = size - 1;  // the next row ends before the caret's column
      }
      // The second test keeps Down from scrolling when the caret lies above the view.
      if (!RowInView(layout_.RowOfOffset(z, off)) && layout_.RowOfOffset(z, off) > layout_.TopRow())
        layout_.ScrollRows(1);
      break;
    // Handled before the switch; listed so that the switch names this key too.
    case Key::Tab:
      break;
  }
  PlaceCaret(z, off, c.sector, nibble, c.shown);
  FollowCaret(shift);
  ReportPosition();
}

// Checks run from the whole buffer down to the single byte, and the result tells the caller why
// nothing was written. A locked buffer still takes input on bytes for which IfSNByte holds.
CHexInput::TypeResult CHexInput::TypeChar(std::uint8_t ch) {
  const tgCaret c = buffer_.GetCaret();
  const int z = c.zone;
  const std::uint32_t off = c.offset;
  if (buffer_.GetReadOnly()) return TypeResult::Ignored;
  if (buffer_.GetLocked() && !buffer_.IfSNByte(z, off)) return TypeResult::Ignored;
  const HexZoneGeometry& g = layout_.Zone(z);
  if (!g.shape.enabled) return TypeResult::Ignored;
  if (off >= g.shape.size) return TypeResult::OutsideZone;

  const std::int64_t row = layout_.RowOfOffset(z, off);
  // Done before the read-only test, so even a refused key brings the caret's byte into view.
  if (!layout_.RowVisible(row)) layout_.SetTopRow(row);
  if (CZoneBuffer::IfReadOnlyData(buffer_.GetBuff_Property_atAdr(z, off))) return TypeResult::Ignored;

  // Recorded before the character is judged: a refused digit still leaves an undo step.
  buffer_.AppendData(off);
  std::uint8_t byte = static_cast<std::uint8_t>(buffer_.GetBuff_Value_atAdr(z, off));
  std::int64_t next = off;
  std::uint8_t nibble = 0;
  if (c.sector == HS_Char) {
    byte = ch;
    next = off + 1;
  } else {
    const int v = HexDigit(ch);
    if (v < 0) return TypeResult::NotHex;
    // Each digit replaces its own half: over 0x3C, an "a" on the high digit gives 0xAC and the
    // caret moves to the low digit, where a "5" gives 0xA5 and moves on to the next byte.
    if (c.nibble == 0) {
      byte = static_cast<std::uint8_t>((byte & 0x0F) | (v << 4));
      nibble = 1;
    } else {
      byte = static_cast<std::uint8_t>((byte & 0xF0) | v);
      next = off + 1;
    }
  }
  // The caret stays on the zone's last byte rather than wrapping to its first.
  if (next >= g.shape.size) {
    next = off;
    nibble = c.sector == HS_Char ? 0 : 1;
  }
  // Handlers of the change still see the typed byte as the focus.
  buffer_.TypeData(z, off, byte);
  PlaceCaret(z, next, c.sector, nibble, c.shown);
  // Reports the address of the byte just typed, not of the byte the caret has moved on to.
  buffer_.OnPositionChange.Fire(z, g.shape.initAdr + off);
  return TypeResult::Written;
}

// A press on a button fires the tool bar event and starts no drag, leaving caret position and
// selection alone. Elsewhere both selection ends go to the pressed point, and this anchor is what
// later moves extend from.
void CHexInput::MouseDown(std::int64_t x, std::int64_t y) {
  const HexHit hit = layout_.HitTest(x, y);
  ShowCaret(true);
  if (hit.OnButton()) {
    dragging_ = false;
    buffer_.OnZoneToolBar.Fire(hit.zone, hit.sector == HS_PictureSave ? 0 : 1);
    return;
  }
  dragging_ = true;
  PlaceCaret(hit.zone, hit.point.offset, hit.point.sector, hit.point.nibble, true);
  buffer_.SetSelection(hit.point, hit.point);
  buffer_.SetSelectClicked(true);
  ReportPosition();
}

void CHexInput::MouseMove(std::int64_t x, std::int64_t y) {
  if (!dragging_) return;
  // Kept for AutoRepeatTick, which has no pointer position of its own while the mouse is held
  // still.
  lastX_ = x;
  lastY_ = y;
  ShowCaret(false);
  const HexHit hit = layout_.HitTest(x, y);
  if (!hit.OnButton()) buffer_.SetSelection(buffer_.GetSelection().anchor, hit.point);

  const std::int64_t top = CHexLayout::kMargin, bottom = layout_.ClientHeight();
  std::int64_t d = 0;
  if (y < top) {
    d = top - y + 1;
    direction_ = -1;
  } else if (y > bottom) {
    d = y - bottom + 1;
    direction_ = 1;
  } else {
    repeating_ = false;
    return;
  }
  // Further from the rows, faster.
  std::int64_t speed = d / 3;
  // One pixel above the rows gives d = 2, speed 0 and a reload of 5; d = 9 gives speed 3 and
  // reload 2; from d = 12 on the speed stays 4 and the reload 1.
  if (speed > 3) speed = 4;
  reload_ = static_cast<int>(5 - speed);
  // The countdown is set only when repeating begins. Restarting it on each move would hold off
  // scrolling for as long as the mouse keeps moving.
  if (!repeating_) {
    repeating_ = true;
    countdown_ = reload_;
  }
}

void CHexInput::MouseUp(std::int64_t x, std::int64_t y) {
  repeating_ = false;
  ShowCaret(true);
  if (!dragging_) return;  // the press was on a button
  dragging_ = false;
  const HexHit hit = layout_.HitTest(x, y);
  if (hit.OnButton()) {
    ReportPosition();
    return;
  }
  const int anchorZone = buffer_.GetSelection().anchor.zone;
  tgSelectPoint point = hit.point;
  // A selection stays within the zone where it began: a release in a later zone ends it on the
  // anchor zone's last byte, one in an earlier zone on its first.
  if (hit.zone > anchorZone) point = layout_.LastBytePoint(anchorZone, point.sector);
  if (hit.zone < anchorZone) point = layout_.FirstBytePoint(anchorZone, point.sector);
  PlaceCaret(point.zone, point.offset, point.sector, point.nibble, true);
  buffer_.SetSelection(buffer_.GetSelection().anchor, point);
  ReportPosition();
}

CHexInput::Cursor CHexInput::CursorAt(std::int64_t x, std::int64_t y) const {
  if (layout_.HitTest(x, y).OnButton()) return Cursor::Hand;
  return buffer_.GetReadOnly() || buffer_.GetLocked() ? Cursor::Arrow : Cursor::Beam;
}

void CHexInput::Wheel(int delta) {
  // Fine-grained wheels send parts of a step; they add up to whole rows.
  wheelRemainder_ += delta;
  // Division rounds towards zero, so the remainder keeps its sign and turning the wheel back
  // cancels a part step. A positive delta scrolls towards the first rows.
  const int steps = wheelRemainder_ / kWheelStep;
  wheelRemainder_ -= steps * kWheelStep;
  layout_.ScrollRows(-steps);
  ReportPosition();
}

// Returns true only on a tick that scrolled. A reload of 5 lets five ticks pass and scrolls on the
// sixth; a reload of 1 scrolls on every second tick.
bool CHexInput::AutoRepeatTick() {
  if (!repeating_) return false;
  if (countdown_ > 0) {
    --countdown_;
    return false;
  }
  countdown_ = reload_;
  layout_.ScrollRows(direction_);
  // The pointer has not moved but the rows under it have, so the same coordinates now give a new
  // end for the selection.
  const HexHit hit = layout_.HitTest(lastX_, lastY_);
  if (!hit.OnButton()) buffer_.SetSelection(buffer_.GetSelection().anchor, hit.point);
  return true;
}

}  // namespace fb
