/*
 * Turns font and window sizes into a grid of fuse cells, lists what to paint, and translates keys,
 * typing and mouse input into moves of the caret and of the top row. The caret lives in the map as
 * page plus rowOnPage, while top_ here is the first row shown; PaintFocus brings the two into line
 * whenever the caret's row is visible. Input handling relies on the visible row count and scroll
 * limit that Layout computes, so a layout pass has to come first.
 */
#include "fusebay/buffer/fuse_map/fuse_view.h"

#include <algorithm>
#include <cstdio>

namespace fb {

// ---- layout -------------------------------------------------------------------------------------

void CFuseView::SetMetrics(int charWidth, bool proportional, int textHeight) {
  // The lower limit of 1 keeps the cell width and line height above zero, since both are divisors
  // later.
  charW_ = std::max(charWidth, 1);
  proportional_ = proportional;
  textH_ = std::max(textHeight, 1);
}

void CFuseView::SetClientSize(int width, int height) {
  clientW_ = width;
  clientH_ = height;
}

void CFuseView::Layout() {
  cellW_ = proportional_ ? 3 * charW_ / 2 : charW_;
  lineH_ = textH_ + 2;
  const int areaHeight = clientH_ - kTop;
  // With a client height of 300 and text height 14, lines are 16 high: 284 / 16 gives 17 rows, and
  // the remainder of 296 / 16 takes one off, leaving 16.
  visible_ = (areaHeight - kTop - kGap) / lineH_;
  if (areaHeight % lineH_ != 0) --visible_;
  // However small the control, one row keeps the caret arithmetic meaningful.
  visible_ = std::max(visible_, 1);
  maxTop_ = map_.Rows() > visible_ ? map_.Rows() - visible_ : 0;
  top_ = std::min(top_, maxTop_);
  window_.ScrollBarsChanged();
  // A negative fuse means the caret is above the first row, so it goes back to the first fuse.
  if (map_.CaretFuse() < 0) map_.column = map_.rowOnPage = map_.page = 0;
}

FuseScrollBar CFuseView::ScrollBar() const {
  FuseScrollBar bar;
  bar.shown = maxTop_ > 0;
  bar.max = bar.shown ? maxTop_ : 0;
  bar.page = visible_;
  bar.pos = top_;
  return bar;
}

// ---- painting -----------------------------------------------------------------------------------

void CFuseView::BuildScene(std::vector<FusePaintOp>& ops) {
  // Running the layout on each paint picks up a geometry changed since the last one and pulls top_
  // back into range before rows are listed.
  Layout();
  ops.clear();
  using Kind = FusePaintOp::Kind;
  const int gridX = GridX();
  for (int i = 0; i < visible_; ++i) {
    const std::int64_t row = std::int64_t{top_} + i;
    if (row >= map_.Rows()) break;
    const std::int64_t first = map_.RowFirstFuse(row);
    char number[24];
    // Rows are labelled with their first fuse, not their row number: row 3 of the default map
    // shows 00096.
    std::snprintf(number, sizeof number, "%05lld", static_cast<long long>(first));
    ops.push_back({Kind::Text, AddressX(), LineY(i), 0, 0, kAddressColour, number});
    const std::int32_t length = map_.RowLength(row);
    for (std::int32_t j = 0; j < length; ++j) {
      const std::int64_t fuse = first + j;
      // A fuse can hold any byte; whatever is not 0 is drawn as 1.
      ops.push_back({Kind::Text, gridX + j * cellW_, LineY(i), 0, 0, map_.DrawColour(fuse),
                     map_.Value(fuse) == 0 ? "0" : "1"});
    }
  }
  const int widest = map_.WidestRow();
  ops.push_back({Kind::Text, AddressX() + (AddressW() - 3 * cellW_) / 2, kTop, 0, 0, kAddressColour, "Adr"});
  ops.push_back({Kind::Text, gridX + (widest - 8) * cellW_ / 2, kTop, 0, 0, kAddressColour, "Fuse Map"});
  const int right = gridX + widest * cellW_;
  const int underCaption = lineH_ + kTop + 2;
  ops.push_back({Kind::Line, 0, underCaption, right, underCaption, kLineColour, {}});
  ops.push_back({Kind::Line, gridX - kGap / 2, 0, gridX - kGap / 2, clientH_, kLineColour, {}});
  ops.push_back({Kind::Line, right, 0, right, clientH_, kLineColour, {}});
}

// A caret row scrolled out of view gets no box, but its position in the map stays, so scrolling
// back can show it again.
void CFuseView::PaintFocus() {
  caret_.reset();
  map_.ClampCaretColumn();
  const std::int64_t row = map_.CaretRow();
  if (row < top_ || row > std::int64_t{top_} + visible_ - 1) return;
  const int line = static_cast<int>(row - top_);
  window_.TakeFocus();
  caret_ = FuseCaretBox{GridX() + map_.column * cellW_, LineY(line), cellW_, lineH_ - 3};
  // The row is split anew against top_ without changing the sum: page 18 and rowOnPage 5 under top
  // row 20 become 20 and 3.
  map_.rowOnPage = line;
  map_.page = top_;
}

void CFuseView::FirePosition() {
  if (OnPositionChange) OnPositionChange(map_.column, map_.rowOnPage, map_.page);
}

// ---- window events ------------------------------------------------------------------------------

void CFuseView::Resized() {
  Layout();
  PaintFocus();
  Repaint();
}

void CFuseView::FocusIn() {
  PaintFocus();
  Repaint();
}

void CFuseView::FocusOut() {
  // Only the box goes; the map keeps the position from which FocusIn places it again.
  caret_.reset();
  Repaint();
}

// ---- scrolling ----------------------------------------------------------------------------------

void CFuseView::MoveScrollPostionY(int delta, bool repaint) {
  // The sum is formed in 64 bits, so a large delta ends at a limit instead of overflowing. The
  // caret is not moved here; callers place it afterwards.
  const int row = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{top_} + delta, 0, maxTop_));
  const bool moved = row != top_;
  top_ = row;
  window_.ScrollBarsChanged();
  if (repaint && moved) Repaint();
}

void CFuseView::SetScrollPositionY(int row, bool repaint) {
  row = std::clamp(row, 0, maxTop_);
  window_.ScrollBarsChanged();
  if (repaint && row != top_) Repaint();
  top_ = row;
}

void CFuseView::BarTo(int row) {
  MoveScrollPostionY(row - top_, true);
  PaintFocus();
}

void CFuseView::Wheel(int amount) {
  // The cast restores the sign of an amount passed as an unsigned word: 65416 becomes -120, one
  // row down. The division drops fractions, so a turn of 60 moves nothing.
  const auto d = static_cast<std::int16_t>(amount);
  MoveScrollPostionY(d / -120, true);
  PaintFocus();
  FirePosition();
}

// ---- keys and typing ----------------------------------------------------------------------------

void CFuseView::KeyDown(Key key, bool ctrl) {
  CFuseMap& m = map_;
  const int rows = m.Rows();
  switch (key) {
    case Key::PageUp:
      // Page and top row move together while rowOnPage stays, so the caret keeps its line on the
      // screen.
      m.page -= visible_;
      if (m.page < 1) {
        m.page = 0;
        SetScrollPositionY(0, false);
      } else {
        MoveScrollPostionY(-visible_, false);
      }
      PaintFocus();
      break;
    case Key::PageDown:
      if (top_ >= rows - visible_ - 1) break;
      // With 256 rows and 16 visible, maxTop_ is 240: page 200 goes to 216, but page 230 goes
      // straight to 240.
      if (visible_ < maxTop_ - m.page) {
        m.page += visible_;
        MoveScrollPostionY(visible_, false);
      } else {
        m.page = maxTop_;
        SetScrollPositionY(maxTop_, false);
      }
      PaintFocus();
      break;
    case Key::End:
      if (ctrl) {
        m.rowOnPage = std::max(std::min(rows, visible_) - 1, 0);
        m.column = std::max(m.RowLength(rows - 1) - 1, 0);
        m.page = maxTop_;
        SetScrollPositionY(maxTop_, false);
      } else {
        m.column = std::max(m.RowLength(m.CaretRow()) - 1, 0);
        // The wheel may have scrolled the caret's row away; returning to its page lets PaintFocus
        // show it.
        SetScrollPositionY(m.page, false);
      }
      PaintFocus();
      break;
    case Key::Home:
      m.column = 0;
      if (ctrl) {
        m.rowOnPage = m.page = 0;
        SetScrollPositionY(0, false);
      } else {
        SetScrollPositionY(m.page, false);
      }
      PaintFocus();
      break;
    case Key::Left:
    case Key::Right:
      MoveCurrentAddress(key == Key::Left ? -1 : 1);
      SetScrollPositionY(m.page, false);
      break;
    case Key::Up:
      if (std::int64_t{top_} + m.rowOnPage <= rows) --m.rowOnPage;
      if (m.rowOnPage < 0) {
        m.rowOnPage = 0;
        --m.page;
        MoveScrollPostionY(-1, true);
      }
      m.page = std::max(m.page, 0);
      SetScrollPositionY(m.page, false);
      PaintFocus();
      break;
    case Key::Down:
      m.rowOnPage = std::min(m.rowOnPage + 1, rows - top_ - 1);
      if (m.rowOnPage >= visible_) {
        m.rowOnPage = visible_ - 1;
        ++m.page;
        MoveScrollPostionY(1, true);
      }
      m.page = std::min(m.page, maxTop_);
      SetScrollPositionY(m.page, false);
      PaintFocus();
      break;
  }
  Repaint();
  FirePosition();
}

// Steps through the fuses in order, wrapping at row ends and scrolling when the caret leaves the
// view. It stops at the first and last fuse.
void CFuseView::MoveCurrentAddress(int step) {
  CFuseMap& m = map_;
  const std::int64_t fuse = m.CaretFuse();
  if (step > 0 && fuse >= std::int64_t{m.Size()} - 1) return;
  if (step < 0 && fuse <= 0) return;
  const std::int64_t row = m.CaretRow();
  m.column = m.CaretColumn() + step;
  if (m.column >= m.RowLength(row)) {
    m.column = 0;
    if (++m.rowOnPage >= visible_) {
      --m.rowOnPage;
      ++m.page;
      MoveScrollPostionY(1, false);
    }
  } else if (m.column < 0) {
    // Rows can differ in length, so moving left from column 0 takes the last column of the row
    // above: 31 if that row has 32 fuses.
    m.column = std::max(m.RowLength(row - 1) - 1, 0);
    if (--m.rowOnPage < 0) {
      m.rowOnPage = 0;
      --m.page;
      MoveScrollPostionY(-1, false);
    }
  }
  PaintFocus();
}

void CFuseView::TypeChar(char ch) {
  CFuseMap& m = map_;
  if (m.EditBlocked()) return;
  if (ch != '0' && ch != '1') return;
  const std::int64_t fuse = m.CaretFuse();
  if (fuse < 0 || fuse >= m.Size()) return;
  const std::uint8_t old = m.Value(fuse);
  std::uint8_t value = static_cast<std::uint8_t>(ch - '0');
  // The digit is stored and the caret advanced before the event, so the handler sees the new value
  // in the map and the next position as the caret.
  m.PutValue(fuse, value);
  m.PutTyped(fuse, true);
  MoveCurrentAddress(1);
  const bool allow = m.FireProtectedChange(value);
  // The handler may have given the map a new geometry.
  if (fuse < m.Size()) {
    if (allow) {
      // The handler may have replaced the value, so it is written again.
      m.PutValue(fuse, value);
    } else {
      m.PutValue(fuse, old);
      m.PutTyped(fuse, false);
    }
  }
  const std::int64_t row = m.CaretRow();
  if (row < top_ || row - top_ >= visible_ - 1) {
    SetScrollPositionY(m.page, true);
    PaintFocus();
  }
  Repaint();
  FirePosition();
}

// ---- mouse --------------------------------------------------------------------------------------

CFuseView::Hit CFuseView::GetRowColFromPoint(int x, int y) const {
  Hit hit;
  hit.line = std::clamp((y - kTop - kGap - lineH_) / lineH_, 0, visible_ - 1);
  const std::int32_t length = map_.RowLength(std::int64_t{top_} + hit.line);
  const int gridX = GridX();
  if (x < gridX - kGap / 2)
    hit.column = 0;
  else if (std::int64_t{x} < gridX + std::int64_t{length} * cellW_)
    hit.column = std::max((x - gridX) / cellW_, 0);
  else
    hit.column = std::max(length - 1, 0);
  return hit;
}

// Length 0 marks a line without a row; the caret is then left as it was.
bool CFuseView::PlaceAt(const Hit& hit) {
  if (map_.RowLength(std::int64_t{top_} + hit.line) == 0) return false;
  map_.rowOnPage = hit.line;
  map_.page = top_;
  map_.column = hit.column;
  return true;
}

void CFuseView::MouseDown(int x, int y) {
  // Dragging begins even when the press hits no row, so later moves can still start scrolling.
  dragging_ = true;
  window_.TakeFocus();
  if (!PlaceAt(GetRowColFromPoint(x, y))) return;
  PaintFocus();
  Repaint();
  FirePosition();
}

void CFuseView::MouseMove(int x, int y) {
  if (!dragging_) return;
  if (map_.RowLength(std::int64_t{top_} + GetRowColFromPoint(x, y).line) == 0) return;
  // The box is hidden while dragging; the caret moves only on release.
  caret_.reset();
  if (x >= kLeft && y >= kTop && x < clientW_ && y < clientH_) {
    StopMouseRepeat();
  } else if (y < kTop || y >= clientH_) {
    const int direction = y < kTop ? -1 : 1;
    const int distance = y < kTop ? kTop - y + 1 : y - clientH_ + 1;
    // The farther outside, the shorter the wait: 2 pixels give reload 5, 10 pixels give 2, and 12
    // or more give 1.
    int speed = distance / 3;
    if (speed > 3) speed = 4;
    StartMouseRepeat(direction, 5 - speed);
  }
  Repaint();
}

void CFuseView::MouseUp(int x, int y) {
  if (!dragging_) return;
  dragging_ = false;
  StopMouseRepeat();
  const bool placed = PlaceAt(GetRowColFromPoint(x, y));
  PaintFocus();
  Repaint();
  if (placed) FirePosition();
}

void CFuseView::StartMouseRepeat(int direction, int reload) {
  direction_ = direction;
  reload_ = reload;
  // A running repeat takes over the new direction and reload but keeps its countdown, so steady
  // mouse movement cannot put off the next scroll step.
  if (repeating_) return;
  repeating_ = true;
  countdown_ = reload;
  window_.StartRepeatTimer();
}

void CFuseView::StopMouseRepeat() {
  if (!repeating_) return;
  repeating_ = false;
  window_.StopRepeatTimer();
}

bool CFuseView::AutoScrollTick() {
  if (!repeating_) return false;
  // The countdown uses up reload_ ticks before the one that scrolls, so reload 5 moves a row on
  // every sixth tick.
  if (countdown_ > 0) {
    --countdown_;
    return false;
  }
  countdown_ = reload_;
  const int before = top_;
  MoveScrollPostionY(direction_, false);
  Repaint();
  // At either end of the map the timer keeps running, but the result is false as top_ stays put.
  return top_ != before;
}

}  // namespace fb
