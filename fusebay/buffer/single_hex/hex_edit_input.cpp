// The single-buffer hex editor's input: typed characters, navigation keys, the focus step, the
// mouse with drag selection and auto-scroll.

#include <algorithm>
#include <cctype>

#include "fusebay/buffer/single_hex/hex_edit_view.h"

namespace fb {

// ---- focus step ------------------------------------------------------------------------------

bool CHexEditView::MoveCurrentAddress(int delta, bool half) {
  // half names the digit to land on, and a delta of 0 just changes the digit. A step forward stops
  // at the last cell, the last main byte and in the gap; a step back stops at cell 0, in the gap
  // and at the first additional byte. Single steps therefore do not cross the gap.
  const std::int64_t c = FocusCell(), m = model_.M(), g = model_.G();
  if (delta > 0 && !half && (c >= model_.Total() - 1 || (c >= m - 1 && c < m + g))) return false;
  if (delta < 0 && half && (c <= 0 || (c >= m && c <= m + g))) return false;
  tgHexPos& f = model_.focus;
  const int b = model_.B();
  f.col += delta;
  f.half = half;
  if (f.col >= b) {
    f.col = 0;
    ++f.row;
  } else if (f.col < 0) {
    f.col = b - 1;
    --f.row;
  }
  // The row stays on the last full line and top advances instead; max keeps the row at 0 when not
  // even one full line fits.
  if (f.row >= fullLines_) {
    f.row = std::max(fullLines_ - 1, 0);
    ++f.top;
    MoveScrollPostionY(1, true);
  } else if (f.row < 0) {
    f.row = 0;
    --f.top;
    MoveScrollPostionY(-1, true);
  }
  if (f.area == kAreaHexLeft || f.area == kAreaHexRight) f.area = HexArea(f.col);
  PlaceCaret();
  return true;
}

// Has to run after the focus has moved: without Shift the selection collapses onto it, with Shift
// the anchor stays and the selection stretches.
void CHexEditView::Follow(bool shift) {
  if (!shift) model_.anchor = model_.focus;
  model_.selEnd = model_.focus;
}

// A focus cell in the gap goes to the last main byte of its line (or of the main data), one at or
// beyond Total to the last cell; the second digit either way.
void CHexEditView::ClampFocusCell(bool gapToLineEnd) {
  tgHexPos& f = model_.focus;
  const int b = model_.B();
  const std::int64_t c = FocusCell();
  std::int64_t to = -1;
  if (gapToLineEnd && model_.InGap(c)) to = std::min(f.Line() * b + b - 1, model_.M() - 1);
  if (c >= model_.Total()) to = model_.Total() - 1;
  if (to < 0) return;
  const std::int64_t line = to / b;
  f.col = static_cast<int>(to % b);
  f.row = static_cast<int>(line - f.top);
  if (f.row < 0) {
    f.top = static_cast<int>(line);
    f.row = 0;
  }
  f.half = true;
  if (f.area != kAreaAscii) f.area = HexArea(f.col);
}

// ---- keys ------------------------------------------------------------------------------------

void CHexEditView::KeyDown(Key key, bool ctrl, bool shift) {
  tgHexPos& f = model_.focus;
  const int b = model_.B();
  const std::int64_t m = model_.M();
  const bool ascii = f.area == kAreaAscii;
  switch (key) {
    case Key::PageUp:
      if (FocusCell() >= m) break;
      f.top -= fullLines_;
      if (f.top < 1) {
        f.top = 0;
        SetScrollPositionY(0, true);
      } else {
        MoveScrollPostionY(-fullLines_, true);
      }
      Follow(shift);
      PlaceCaret();
      Repaint();
      break;
    case Key::PageDown:
      if (FocusCell() >= m || top_ >= mainLines_ - fullLines_ - 1) break;
      // With maxTop_ 50 and 20 full lines, a top of 10 goes to 30, and a top of 30 goes straight
      // to 50.
      if (fullLines_ < maxTop_ - f.top) {
        f.top += fullLines_;
        MoveScrollPostionY(fullLines_, true);
      } else {
        f.top = maxTop_;
        SetScrollPositionY(maxTop_, true);
      }
      // The row is kept across the page, so the focus may now stand past the main data; it is
      // brought back to the last main byte on that line or before it.
      if (FocusCell() >= m) {
        const std::int64_t last = std::min(f.Line() * b + b - 1, m - 1);
        f.col = static_cast<int>(last % b);
        f.row = static_cast<int>(last / b - f.top);
        if (f.row < 0) f.top = static_cast<int>(last / b), f.row = 0;
        f.half = true;
      }
      Follow(shift);
      PlaceCaret();
      Repaint();
      break;
    case Key::End:
      if (ctrl) {
        f.row = static_cast<int>(std::min<std::int64_t>(totalLines_, fullLines_) - addLines_ - 1);
        f.top = maxTop_;
        SetScrollPositionY(maxTop_, true);
      } else {
        SetScrollPositionY(f.top, true);
      }
      f.col = b - 1;
      f.half = true;
      if (!ascii) f.area = HexArea(f.col);
      ClampFocusCell(true);
      Follow(shift);
      PlaceCaret();
      Repaint();
      break;
    case Key::Home:
      if (ctrl) {
        f.row = f.top = 0;
        SetScrollPositionY(0, true);
      } else {
        SetScrollPositionY(f.top, true);
      }
      f.col = 0;
      f.half = false;
      if (!ascii) f.area = HexArea(0);
      Follow(shift);
      PlaceCaret();
      Repaint();
      break;
    case Key::Left:
      // In the character column a step is a whole character.
      if (ctrl || ascii || !f.half) {
        (void)MoveCurrentAddress(-1, true);
      } else {
        (void)MoveCurrentAddress(0, false);
      }
      // The second digit was asked for because MoveCurrentAddress tests the lower edges only for
      // that form of a backward step. A character has no digits, so half is cleared again.
      if (ascii) f.half = false;
      Follow(shift);
      SetScrollPositionY(f.top, true);
      Repaint();
      break;
    case Key::Right:
      if (ctrl || ascii || f.half) {
        (void)MoveCurrentAddress(1, false);
      } else {
        (void)MoveCurrentAddress(0, true);
      }
      Follow(shift);
      SetScrollPositionY(f.top, true);
      Repaint();
      break;
    case Key::Up: {
      const std::int64_t to = f.Line() - 1;
      // Lines mainLines_ to mainLines_ + 2 separate the two areas, so Up from the first additional
      // line stays put.
      const bool gapLine = to >= mainLines_ && to <= mainLines_ + 2;
      if (!gapLine) --f.row;
      if (f.row < 0) {
        f.row = 0;
        --f.top;
        MoveScrollPostionY(-1, true);
      }
      f.top = std::max(f.top, 0);
      Follow(shift);
      SetScrollPositionY(f.top, true);
      PlaceCaret();
      Repaint();
      break;
    }
    case Key::Down: {
      const std::int64_t to = f.Line() + 1;
      // With A 20 and 16 bytes a line, the second additional line is the last one: mainLines_ + 3
      // + 19 / 16 is mainLines_ + 4.
      const std::int64_t lastLine = model_.GetAdditionalFlag() ? mainLines_ + 3 + (model_.A() - 1) / b : mainLines_ - 1;
      const bool stays = (to >= mainLines_ && to <= mainLines_ + 1) || to > lastLine;
      if (!stays) {
        ++f.row;
        ClampFocusCell(true);
        if (f.row >= fullLines_) {
          f.row = std::max(fullLines_ - 1, 0);
          ++f.top;
          MoveScrollPostionY(1, true);
        }
        f.top = std::min(f.top, maxTop_);
      }
      Follow(shift);
      SetScrollPositionY(f.top, true);
      PlaceCaret();
      Repaint();
      break;
    }
  }
  FirePosition();
}

// ---- typing ----------------------------------------------------------------------------------

void CHexEditView::TypeChar(std::uint8_t ch, bool ctrl) {
  const std::int64_t f = FocusCell();
  tgHexCell* cell = model_.MutableCell(f);
  if (model_.GetReadOnly() || !cell || f >= model_.Total() || model_.InGap(f) || cell->blocked) return;
  if (ctrl) {
    if (ch == 3) Copy();
    if (ch == 22) Paste();
    return;
  }
  tgHexPos& pos = model_.focus;
  const std::uint8_t old = cell->value;
  // Records where the edit was made, so it has to run before MoveCurrentAddress changes pos.
  auto stamp = [&] {
    cell->colour = model_.GetModifyDataColor();
    ++cell->editCount;
    cell->editCol = pos.col;
    cell->editRow = pos.row;
    cell->editTop = pos.top;
  };
  if (pos.area == kAreaHexLeft || pos.area == kAreaHexRight) {
    const int lower = std::tolower(ch);
    int digit = -1;
    if (lower >= '0' && lower <= '9') digit = lower - '0';
    if (lower >= 'a' && lower <= 'f') digit = lower - 'a' + 10;
    if (digit < 0) return;
    if (!pos.half) {
      model_.AppendData(f, 1);
      // Each digit replaces its own half of the byte: over 0x3C, typing A gives 0xAC and a
      // following 5 gives 0xA5.
      cell->value = static_cast<std::uint8_t>((cell->value & 0x0F) | (digit << 4));
      stamp();
      pos.half = true;
      PlaceCaret();
    } else {
      model_.AppendData(f, 2);
      cell->value = static_cast<std::uint8_t>((cell->value & 0xF0) | digit);
      stamp();
      (void)MoveCurrentAddress(1, false);
    }
  } else if (pos.area == kAreaAscii) {
    model_.AppendData(f, 0);
    cell->value = ch;
    stamp();
    (void)MoveCurrentAddress(1, false);
  } else {
    return;
  }
  if (OnProtectedChange && cell->isProtected) {
    // The handler works on a copy, which it may alter. Row and column are computed from f because
    // the focus may already have moved on. A refusal restores value and colour, but neither the
    // edit count nor the focus.
    std::uint8_t value = cell->value;
    bool allow = true;
    const int b = model_.B();
    OnProtectedChange(static_cast<int>(f / b), static_cast<int>(f % b), value, allow);
    // The handler may have resized the buffer.
    if ((cell = model_.MutableCell(f)) != nullptr) {
      if (allow) {
        cell->value = value;
      } else {
        cell->value = old;
        cell->colour = model_.GetDataFontColor();
      }
    }
  }
  const std::int64_t line = pos.Line();
  // The view may have been scrolled away from the focus; typing then brings it back and collapses
  // the selection.
  if (line < top_ || line >= std::int64_t{top_} + fullLines_) {
    SetScrollPositionY(pos.top, true);
    model_.anchor = model_.selEnd = pos;
    PlaceCaret();
  }
  Repaint();
  FirePosition();
}

// ---- mouse -----------------------------------------------------------------------------------

CHexEditView::Hit CHexEditView::GetRowColFromPoint(int px, int py) {
  // Besides returning a hit, this may move selEnd itself. A row of -1 tells the callers that the
  // point is on no data line and that selEnd is not to be set from the hit.
  Hit hit;
  const int b = model_.B();
  const int x = px + hs_;
  // Pins a point outside a column to the middle of its first or last character: with charW_ 8 and
  // width 184, an offset of 200 becomes 180, which is character 22.
  auto within = [&](int left, int width) {
    int u = x - left;
    if (u > width) u = width - charW_ / 2;
    if (u < 0) u = charW_ / 2;
    return u / charW_;
  };
  if (x < hexRightX_ - (charW_ + nHexLHexRSpace) / 2) {
    if (x < hexLeftX_ - nAdrDataSpace / 2) {
      hit.area = kAreaAddress;
      hit.col = 0;
    } else {
      const int cell = within(hexLeftX_, halfW_);
      hit.area = kAreaHexLeft;
      // A byte takes three characters, two digits and a space: character 4 is the second digit of
      // byte 1, and the space counts as the second digit too. min covers a point exactly on the
      // right edge.
      hit.col = std::min(cell / 3, b / 2 - 1);
      hit.half = cell % 3 != 0;
    }
  } else if (ShowAscii && x >= asciiX_ - nDataAsciiSpace / 2) {
    hit.area = kAreaAscii;
    hit.col = std::min(within(asciiX_, asciiW_), b - 1);
  } else {
    const int cell = within(hexRightX_, halfW_);
    hit.area = kAreaHexRight;
    hit.col = std::min(cell / 3 + b / 2, b - 1);
    hit.half = cell % 3 != 0;
  }
  int row = py < dataTop_ ? 0 : (py - dataTop_) / lineH_;
  row = std::min(row, std::max(GetDisplayLines() - 1, 0));
  const std::int64_t k = std::int64_t{top_} + row;
  const std::int64_t m = model_.M(), g = model_.G(), a = model_.A(), total = model_.Total();
  const bool additional = model_.GetAdditionalFlag();
  const std::int64_t eln = additional ? mainLines_ + 3 + (a - 1) / b + 1 : mainLines_;
  const std::int64_t anchor = model_.CellOf(model_.anchor);
  if (k >= mainLines_ && k <= mainLines_ + 2) {
    // On the separating lines the selection ends at the edge of the area that holds the anchor.
    if (anchor < m) {
      model_.selEnd = PosOfCell(m - 1, true);
    } else if (anchor >= m + g) {
      model_.selEnd = PosOfCell(m + g, true);
    }
    hit.row = -1;
    return hit;
  }
  if (k < eln) {
    const std::int64_t c = k * b + hit.col;
    if (model_.InGap(c)) {
      hit.col = static_cast<int>(m - k * b - 1);
      hit.half = true;
    } else if (c >= total) {
      hit.col = static_cast<int>(total - k * b - 1);
      hit.half = true;
    }
    hit.col = std::clamp(hit.col, 0, b - 1);
    // The column may have moved from the right half to the left, so the area is worked out again.
    if (hit.area != kAreaAscii && hit.area != kAreaAddress) hit.area = HexArea(hit.col);
    hit.row = row;
    return hit;
  }
  // Below the last data line: the end goes to the last byte there is.
  model_.selEnd = PosOfCell(additional ? total - 1 : m - 1, true);
  hit.row = -1;
  return hit;
}

// Keeps a selection from spanning both areas. The anchor holds its place and the end moves to the
// edge of the anchor's own area; true tells the caller that this happened.
bool CHexEditView::GapClamp() {
  const std::int64_t m = model_.M(), addBgn = m + model_.G();
  const std::int64_t a = model_.CellOf(model_.anchor), e = model_.CellOf(model_.selEnd);
  if (a < m && e >= addBgn) {
    model_.selEnd = PosOfCell(m - 1, true);
    return true;
  }
  if (a >= addBgn && e < m) {
    model_.selEnd = PosOfCell(addBgn, true);
    return true;
  }
  return false;
}

void CHexEditView::MouseDown(int x, int y) {
  if (!Measured()) return;
  lastX_ = x, lastY_ = y;
  if (!inputFocus_) window_.TakeFocus();
  inputFocus_ = caretFlag_ = true;
  const Hit hit = GetRowColFromPoint(x, y);
  if (hit.row < 0 || hit.area == kAreaAddress) {
    Repaint();
    return;
  }
  // top_ becomes the focus's own top, so a click ties the focus to the view as it is scrolled now.
  model_.anchor = model_.selEnd = model_.focus = tgHexPos{hit.col, hit.row, top_, hit.area, hit.half};
  pressed_ = true;
  dragging_ = false;
  PlaceCaret();
  Repaint();
  FirePosition();
}

CHexEditView::Pointer CHexEditView::MouseMove(int x, int y, bool leftHeld) {
  const Pointer pointer = x < hexLeftX_ - hs_ ? Pointer::Arrow : (model_.GetReadOnly() ? Pointer::Default : Pointer::IBeam);
  if (!leftHeld || !pressed_ || !Measured()) return pointer;
  // AutoScrollTick gets no pointer position of its own and reuses this one.
  lastX_ = x, lastY_ = y;
  dragging_ = true;
  const Hit hit = GetRowColFromPoint(x, y);
  if (hit.row < 0) {
    Repaint();
    return pointer;
  }
  caret_.reset();
  model_.selEnd = tgHexPos{hit.col, hit.row, top_, hit.area, hit.half};
  if (!GapClamp()) {
    if (y < dataTop_ || y >= clientH_) {
      // The farther outside, the shorter the wait: at clientH_ d is 1 and the reload 5, six
      // further down d is 7 and the reload 3, and from d 12 on the reload is 1.
      const int d = (y < dataTop_ ? dataTop_ - y : y - clientH_) + 1;
      int s = d / 3;
      if (s > 3) s = 4;
      StartMouseRepeat(y < dataTop_ ? -1 : 1, 5 - s);
    } else {
      StopMouseRepeat();
    }
  }
  Repaint();
  return pointer;
}

void CHexEditView::MouseUp(int x, int y) {
  // Comes before the early return so that the timer stops even when no button press is being
  // tracked.
  StopMouseRepeat();
  if (!pressed_ || !Measured()) return;
  pressed_ = false;
  Hit hit = GetRowColFromPoint(x, y);
  if (hit.row >= 0) {
    if (hit.area == kAreaAddress) hit = Hit{hit.row, 0, kAreaHexLeft, false};
    model_.selEnd = tgHexPos{hit.col, hit.row, top_, hit.area, hit.half};
  }
  (void)GapClamp();
  tgHexPos end = model_.selEnd;
  end.row = static_cast<int>(end.Line() - top_);
  end.top = top_;
  if (hit.row >= 0) end.area = hit.area;
  model_.focus = end;
  PlaceCaret();
  dragging_ = false;
  Repaint();
  FirePosition();
}

void CHexEditView::StartMouseRepeat(int direction, int reload) {
  direction_ = direction;
  reload_ = reload;
  // While the timer runs, only direction and reload change; the countdown goes on, so pointer
  // movement cannot keep putting off the next scroll.
  if (repeating_) return;
  countdown_ = reload;
  repeating_ = true;
  window_.StartRepeatTimer();
}

void CHexEditView::StopMouseRepeat() {
  if (!repeating_) return;
  repeating_ = false;
  window_.StopRepeatTimer();
}

bool CHexEditView::AutoScrollTick() {
  if (!repeating_) return false;
  // A steady reload of 5 scrolls on every sixth tick, a reload of 1 on every second.
  if (countdown_ > 0) {
    --countdown_;
    return false;
  }
  countdown_ = reload_;
  MoveScrollPostionY(direction_, false);
  // The lines have moved under a resting pointer, so its last point may now name another byte; the
  // digit half is kept from before.
  const Hit hit = GetRowColFromPoint(lastX_, lastY_);
  if (hit.row >= 0) {
    const bool half = model_.selEnd.half;
    model_.selEnd = tgHexPos{hit.col, hit.row, top_, hit.area, half};
  }
  (void)GapClamp();
  Repaint();
  return true;
}

}  // namespace fb
