// What one paint of the single-buffer hex editor draws: the main data, the additional area with
// its title and items, the selection, the caption, the rules and the focused byte's twin.

#include <algorithm>
#include <cstdio>

#include "fusebay/buffer/single_hex/hex_edit_view.h"

namespace fb {
namespace {

HexPaintOp Text(int x, int y, std::string text, TColor colour, TColor background, bool opaque = true) {
  HexPaintOp op;
  op.kind = HexPaintOp::Kind::Text;
  // Text carries a position alone; its box has no width or height.
  op.box = {x, y, 0, 0};
  op.text = std::move(text);
  op.colour = colour;
  op.background = background;
  op.opaque = opaque;
  return op;
}

HexPaintOp Fill(int x, int y, int w, int h, TColor colour) {
  HexPaintOp op;
  op.kind = HexPaintOp::Kind::Fill;
  op.box = {x, y, w, h};
  op.colour = colour;
  return op;
}

HexPaintOp Line(int x1, int y1, int x2, int y2, TColor colour) {
  HexPaintOp op;
  op.kind = HexPaintOp::Kind::Line;
  // For a line the box holds the distance to the end point in place of a size, so a vertical line
  // has width 0.
  op.box = {x1, y1, x2 - x1, y2 - y1};
  op.colour = colour;
  return op;
}

std::string Hex2(std::uint8_t v) {
  // Two digits and the closing NUL.
  char s[3];
  std::snprintf(s, sizeof s, "%02X", v);
  return s;
}

}  // namespace

void CHexEditView::BuildScene(std::vector<HexPaintOp>& ops, bool dragging) {
  ops.clear();
  // Comes before the line counts and positions below are read.
  Layout();
  SceneMain(ops);
  const std::int64_t below = mainLines_ - top_;  // main lines left from the top of the window
  if (model_.GetAdditionalFlag() && below < fullLines_) {
    // At -1 the window starts on the second gap line, and the title is still half a line below
    // dataTop_. One line further and SceneAdditional would place it above the data, so the other
    // method takes over.
    if (below < -1) {
      SceneAdditionalAlone(ops);
    } else {
      SceneAdditional(ops);
    }
  }
  // The selection is added after the plain cells because it repeats their text on its own
  // background and has to cover them.
  SceneSelection(ops);
  if (model_.GetShowCaption()) SceneCaption(ops);
  if (ShowLine) SceneRules(ops);
  if (!dragging && ShowAscii) SceneFocusTwin(ops);
}

// The hex digits and characters of count cells from first, which stand in columns 0 on of a line;
// gap cells are left out.
void CHexEditView::SceneCells(std::vector<HexPaintOp>& ops, std::int64_t first, std::int64_t count, int y) const {
  // Callers pass what is left of their range, which may be many lines or, past the end, negative;
  // a negative count draws nothing.
  count = std::min<std::int64_t>(count, model_.B());
  for (int pass = 0; pass < (ShowAscii ? 2 : 1); ++pass) {
    for (int j = 0; j < count; ++j) {
      const std::int64_t c = first + j;
      if (model_.InGap(c)) continue;
      // The pointer is used unchecked, so first and count must stay within the cells. The callers
      // ensure this by counting up to M or Total.
      const tgHexCell& cell = *model_.Cell(c);
      if (pass == 0) {
        ops.push_back(Text(HexColumnX(j) - hs_, y, Hex2(cell.value), cell.colour, bgHex));
      } else {
        ops.push_back(Text(asciiX_ + j * charW_ - hs_, y, std::string(1, CHexEditModel::ConvertDecToAscii(cell.value)),
                           cell.colour, bgAscii));
      }
    }
  }
}

void CHexEditView::SceneMain(std::vector<HexPaintOp>& ops) const {
  const int b = model_.B();
  const int lines = GetDisplayLines();
  bool addresses = ShowAddress;
  for (int i = 0; i < lines; ++i) {
    const std::int64_t k = std::int64_t{top_} + i;
    const int y = dataTop_ + i * lineH_;
    // A line that would start at or past the end of the main data ends the loop, leaving the rest
    // of the window to the additional area.
    if (k * b >= model_.M()) break;
    if (addresses) {
      const std::int64_t adr = model_.GetBgnAdr() + (model_.GetWordStyle() ? k * b / 2 : k * b);
      ops.push_back(Text(adrX_ - hs_, y, FormatAddress(adr), clAdrColor, bgAddress));
    }
    SceneCells(ops, k * b, model_.M() - k * b, y);
  }
}

void CHexEditView::SceneAdditional(std::vector<HexPaintOp>& ops) const {
  const int b = model_.B();
  const std::int64_t a = model_.A();
  const std::int64_t shown = mainLines_ - top_;
  // The title's top, one and a half lines below the start of the first gap line. The rules, data
  // and items that follow are measured from it.
  const int y0 = static_cast<int>(dataTop_ + (shown + 1) * lineH_ + lineH_ / 2);
  const std::int64_t r = fullLines_ - shown;  // full lines from the first gap line down
  // Lines the additional data takes, rounded up: at 16 bytes a line, 2 cells need 1 line and 17
  // need 2.
  const int d = a > 0 ? static_cast<int>((a - 1) / b + 1) : 0;
  const int e = RuleEnd();

  const int yT = y0 + lineH_ * 5 / 4;
  if (r > 2 && ShowLine) {
    ops.push_back(Line(0, yT, e, yT, clLineColor));
    VerticalRules(ops, yT, std::min(yT + d * lineH_ + lineH_ / 2, clientH_));
  }
  const int yB = yT + d * lineH_ + lineH_ / 2;
  // The lower rule lies about d + 3.25 lines below the start of the gap, so it takes d + 4 full
  // lines to show it.
  if (r >= d + 4 && ShowLine) ops.push_back(Line(0, yB, e, yB, clLineColor));
  // Puts the first data row a quarter line below the upper rule. With a line height of 16 the
  // title is 24 below the gap's start, the rule 44 and the row 48, which is exactly three lines,
  // so the rows fall on the same grid as the main data.
  const int yD = yB - (d * lineH_ + lineH_ / 4);
  if (r > 2) {
    // Row 0 stands on the fourth line of the gap's count, so r - 2 rows let the last one fall on
    // the line just below the full ones.
    for (std::int64_t row = 0; row < std::min<std::int64_t>(d, r - 2); ++row) {
      const int y = static_cast<int>(yD + row * lineH_);
      if (ShowAddress) {
        const std::int64_t adr = model_.GetAdditionalAdr() + (model_.GetWordStyle() ? row * b / 2 : row * b);
        ops.push_back(Text(adrX_ - hs_, y, FormatAddress(adr), clAdrColor, bgAddress));
      }
      SceneCells(ops, model_.M() + model_.G() + row * b, a - row * b, y);
    }
  }

  auto item = [&](int x, int y, const std::string& text) {
    // Unused items leave their place empty, since the position of the others depends on the index.
    if (text.empty()) return;
    HexPaintOp op = Text(x, y, text, clBlack, bgAscii, false);
    op.itemFont = true;
    ops.push_back(std::move(op));
  };
  const int x = 15 - hs_;
  if (r > 2) item(x, y0, model_.GetAdditionalTitle());
  const int yI = y0 + (d + 2) * lineH_ + lineH_ / 4;
  for (int k = 0; k < model_.GetAdditionalItemCount(); ++k) {
    // Item k ends about d + 4.75 + k lines below the gap's start and is drawn when it fits whole.
    // Later items lie lower still, so the loop can stop.
    if (r < k + d + 5) break;
    item(k == 0 ? x : x + 10, yI + k * lineH_, model_.GetAdditionalItem(k));
  }
}

void CHexEditView::SceneAdditionalAlone(std::vector<HexPaintOp>& ops) const {
  const int b = model_.B();
  const int lines = GetDisplayLines();
  for (int i = 0; i < lines; ++i) {
    const std::int64_t k = std::int64_t{top_} + i;
    const int y = dataTop_ + i * lineH_;
    const std::int64_t r = k - mainLines_ - 3;
    if (ShowAddress && r >= 0 && r * b < model_.A()) {
      const std::int64_t adr = model_.GetAdditionalAdr() + (model_.GetWordStyle() ? r * b / 2 : r * b);
      ops.push_back(Text(adrX_ - hs_, y, FormatAddress(adr), clAdrColor, bgAddress));
    }
    // Gap lines come out empty because SceneCells skips their cells, and lines past Total have a
    // negative count.
    SceneCells(ops, k * b, model_.Total() - k * b, y);
  }
  const int items = model_.GetAdditionalItemCount();
  if (maxTop_ - top_ >= items) return;
  const int yI = dataTop_ + (fullLines_ + (maxTop_ - top_) - items) * lineH_;
  for (int k = 0; k < items; ++k) {
    const int y = yI + k * lineH_;
    const std::string& text = model_.GetAdditionalItem(k);
    // With more items than lines the first ones would land above the data, over the caption.
    if (y < dataTop_ || text.empty()) continue;
    HexPaintOp op = Text(k == 0 ? 15 - hs_ : 25 - hs_, y, text, clBlack, bgAscii, false);
    op.itemFont = true;
    ops.push_back(std::move(op));
  }
}

void CHexEditView::SceneCaption(std::vector<HexPaintOp>& ops) const {
  const int b = model_.B();
  if (ShowAddress) ops.push_back(Text(adrX_ + (adrW_ - 3 * charW_) / 2 - hs_, kCaptionTop, "Adr", clAdrColor, bgAddress));
  // Headings are single characters, so they stop at F however wide the lines are.
  for (int i = 0; i < std::min(b, 16); ++i) {
    // Centres one character over the two digits of a byte. With a character width of 8, byte 2
    // covers 48 to 64 from the left edge and its heading 52 to 60.
    int x = hexLeftX_ + charW_ * (3 * i + 1) - charW_ / 2 - hs_;
    if (i >= b / 2 || i >= 10) x += nHexLHexRSpace;
    const char heading = static_cast<char>(i < 10 ? '0' + i : 'A' + i - 10);
    ops.push_back(Text(x, kCaptionTop, std::string(1, heading), clAdrColor, bgHex));
  }
}

int CHexEditView::RuleEnd() const {
  // The right edge of the last column shown, less the horizontal scroll, so the rules move and end
  // with the text.
  return (ShowAscii ? asciiX_ + asciiW_ : hexRightX_ + halfW_) + kRightMargin - hs_;
}

void CHexEditView::VerticalRules(std::vector<HexPaintOp>& ops, int y0, int y1) const {
  if (ShowAddress) {
    const int x = hexLeftX_ - nDataAsciiSpace / 2 - hs_;
    ops.push_back(Line(x, y0, x, y1, clLineColor));
  }
  // Drawn even without the character column, where it closes the hex digits on the right.
  const int mid = hexRightX_ + halfW_ + nDataAsciiSpace / 2 - hs_;
  ops.push_back(Line(mid, y0, mid, y1, clLineColor));
  if (ShowAscii) {
    const int x = asciiX_ + asciiW_ + kRightMargin - hs_;
    ops.push_back(Line(x, y0, x, y1, clLineColor));
  }
}

void CHexEditView::SceneRules(std::vector<HexPaintOp>& ops) const {
  const int e = RuleEnd();
  if (model_.GetShowCaption()) ops.push_back(Line(0, dataTop_ - 5, e, dataTop_ - 5, clLineColor));
  const std::int64_t shown = mainLines_ - top_;
  std::int64_t v = 0;
  if (shown < -1) {
    const int items = model_.GetAdditionalItemCount();
    // Nothing but item lines is left in the window, and those have no rules.
    if (top_ >= totalLines_ - items) return;
    v = std::min<std::int64_t>(dataTop_ + (totalLines_ - top_ - items - 1) * lineH_ + lineH_ / 2, clientH_);
  } else if (shown == -1) {
    // The window starts on the second gap line, so SceneAdditional draws the rules of the data,
    // and these stop above it.
    v = dataTop_ - 5;
  } else {
    // Half a line below the last main line, but not past the window: with 3 lines shown and a
    // height of 16 that is dataTop_ + 56.
    v = std::min<std::int64_t>(dataTop_ + shown * lineH_ + lineH_ / 2, clientH_);
  }
  VerticalRules(ops, 0, static_cast<int>(v));
  ops.push_back(Line(0, static_cast<int>(v), e, static_cast<int>(v), clLineColor));
}

void CHexEditView::SceneSelection(std::vector<HexPaintOp>& ops) const {
  if (!inputFocus_ || model_.SelectionEmpty()) return;
  const int b = model_.B();
  std::int64_t s = model_.CellOf(model_.anchor), e = model_.CellOf(model_.selEnd);
  // The end as the mouse would have clamped it.
  const std::int64_t addBgn = model_.M() + model_.G();
  // A selection stays in the area where it began: one from the main data into the additional area
  // ends at the last main cell, one going the other way at the first additional cell.
  if (s < model_.M() && e >= addBgn) e = model_.M() - 1;
  if (s >= addBgn && e < model_.M()) e = addBgn;
  if (s > e) std::swap(s, e);
  if (s / b < top_ && e / b < top_) return;
  const bool inMain = s < model_.M();
  // An end inside the gap passes the clamps above, so it is drawn back to the main data here.
  if (inMain) e = std::min(e, model_.M() - 1);
  e = std::min(e, model_.Total() - 1);
  if (s < 0 || s > e) return;
  std::int64_t line = s / b;
  int startCol = static_cast<int>(s % b);
  // A selection that begins above the window is drawn from column 0 of the first visible line.
  if (line < top_) line = top_, startCol = 0;
  const std::int64_t last = std::min<std::int64_t>(e / b, std::int64_t{top_} + visibleLines_ - 1);
  for (; line <= last; ++line) {
    const int endCol = line == e / b ? static_cast<int>(e % b) : b - 1;
    SceneSelectedLine(ops, line, startCol, endCol, inMain);
    startCol = 0;
  }
}

void CHexEditView::SceneSelectedLine(std::vector<HexPaintOp>& ops, std::int64_t line, int startCol, int endCol,
                                     bool inMain) const {
  const int row = static_cast<int>(line - top_);
  // Rows from fullLines_ on are not wholly visible and are drawn when ShowLastLine allows it.
  if (row >= fullLines_ && !ShowLastLine) return;
  const int y = dataTop_ + row * lineH_;
  const int h = lineH_ - nLineSpace;
  // The end column's two digits are included, and the bar also covers the spaces between the
  // bytes.
  const int x1 = HexColumnX(startCol) - hs_, x2 = HexColumnX(endCol) + 2 * charW_ - hs_;
  ops.push_back(Fill(x1, y, x2 - x1, h, clSelectedBkColor));
  if (ShowAscii) ops.push_back(Fill(asciiX_ + startCol * charW_ - hs_, y, (endCol - startCol + 1) * charW_, h, clSelectedBkColor));
  const int b = model_.B();
  for (int pass = 0; pass < (ShowAscii ? 2 : 1); ++pass) {
    for (int j = startCol; j <= endCol; ++j) {
      const std::int64_t c = line * b + j;
      if (inMain ? c >= model_.M() : c >= model_.Total()) break;
      if (model_.InGap(c)) continue;
      const tgHexCell& cell = *model_.Cell(c);
      // Each colour channel is turned to its complement: 0x0000FF becomes 0xFFFF00.
      const TColor colour = InvertColor ? 0xFFFFFF - cell.colour : cell.colour;
      if (pass == 0) {
        ops.push_back(Text(HexColumnX(j) - hs_, y, Hex2(cell.value), colour, clSelectedBkColor));
      } else {
        ops.push_back(Text(asciiX_ + j * charW_ - hs_, y, std::string(1, CHexEditModel::ConvertDecToAscii(cell.value)),
                           colour, clSelectedBkColor));
      }
    }
  }
}

void CHexEditView::SceneFocusTwin(std::vector<HexPaintOp>& ops) const {
  if (!caretFlag_) return;
  const tgHexPos& a = model_.anchor;
  const tgHexPos& e = model_.selEnd;
  if (InvertColor && std::int64_t{a.col} + a.row + a.top != std::int64_t{e.col} + e.row + e.top) return;
  const tgHexPos& f = model_.focus;
  const std::int64_t line = f.Line();
  if (line < top_ || line >= totalLines_ || (line - top_ >= fullLines_ && !ShowLastLine)) return;
  const std::int64_t c = model_.CellOf(f);
  // The focus is a view position and may stand on a gap cell or past the last byte, where there is
  // no byte to mark.
  if (c < 0 || c >= model_.Total() || model_.InGap(c)) return;
  const tgHexCell& cell = *model_.Cell(c);
  const int y = static_cast<int>(dataTop_ + (line - top_) * lineH_);
  // The twin is the same byte in the other column: a focus in the hex digits marks the character,
  // one in the characters marks the digits. Any other area, such as the 0 left by ResetPositions,
  // marks nothing.
  if (f.area == kAreaHexLeft || f.area == kAreaHexRight) {
    ops.push_back(Text(asciiX_ + f.col * charW_ - hs_, y, std::string(1, CHexEditModel::ConvertDecToAscii(cell.value)),
                       cell.colour, clFocusBkColor));
  } else if (f.area == kAreaAscii) {
    ops.push_back(Text(HexColumnX(f.col) - hs_, y, Hex2(cell.value), cell.colour, clFocusBkColor));
  }
}

}  // namespace fb
