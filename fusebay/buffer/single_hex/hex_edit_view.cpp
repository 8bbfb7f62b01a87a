/*
 * Converts between cell numbers, line and column positions and window pixels for a hex editor, and
 * applies scrolling, caret, selection, undo, clipboard and search requests to them. SetMetrics and
 * SetClientSize must run before Layout, which derives the pixel columns, line counts and scroll
 * limits that the other methods read. Focus, anchor and selection end live in the model, while
 * top_, hs_ and the caret box live here. Host requests that move the focus end in
 * SetFocusPosition, which checks the position, scrolls, then places the caret.
 */
#include "fusebay/buffer/single_hex/hex_edit_view.h"

#include <algorithm>
#include <cstdio>

namespace fb {
namespace {

// Saturates at half the int range, so a sum or difference of two results still fits in an int.
int Clamp32(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
}

}  // namespace

void CHexEditView::SetBackGroundColor(TColor colour) {
  bgWhole = bgAddress = bgHex = bgAscii = colour;
  Repaint();
}

// ---- layout ----------------------------------------------------------------------------------

void CHexEditView::SetMetrics(int charWidth, bool variablePitch, int textHeight) {
  charW_ = variablePitch ? 3 * charWidth / 2 : charWidth;
  // Never below 1, because Layout divides by it.
  lineH_ = std::max(textHeight + 2, 1);
}

void CHexEditView::SetClientSize(int width, int height) {
  clientW_ = std::max(width, 0);
  clientH_ = std::max(height, 0);
}

void CHexEditView::Layout() {
  model_.ApplyLayout();
  const int b = model_.B();
  dataTop_ = model_.GetShowCaption() ? kCaptionTop + lineH_ + kCaptionBottom : kCaptionTop;
  // With 195 pixels left and 18-pixel lines there are 10 full lines and a partial one of 15, so 11
  // are visible. On an exact fit the partial height becomes a whole line, not 0.
  const int h = std::max(clientH_ - dataTop_, 0);
  fullLines_ = h / lineH_;
  partialH_ = h % lineH_;
  if (partialH_ > 0) {
    visibleLines_ = fullLines_ + 1;
  } else {
    visibleLines_ = fullLines_;
    partialH_ = lineH_;
  }
  if (ShowAddress) {
    adrX_ = nLeftBorderSpace;
    adrW_ = charW_ * model_.GetAdrSize();
    hexLeftX_ = nAdrDataSpace + adrX_ + adrW_;
  } else {
    adrX_ = adrW_ = 0;
    hexLeftX_ = nLeftBorderSpace;
  }
  // Each byte takes two digits and a blank, except that the last has no blank: 8 bytes give 23
  // characters.
  halfW_ = (3 * (b / 2) - 1) * charW_;
  hexRightX_ = hexLeftX_ + halfW_ + charW_ + nHexLHexRSpace;
  if (ShowAscii) {
    asciiX_ = hexRightX_ + halfW_ + nDataAsciiSpace;
    asciiW_ = b * charW_;
    paintWidth_ = asciiX_ + asciiW_;
  } else {
    asciiX_ = asciiW_ = 0;
    paintWidth_ = hexRightX_ + halfW_;
  }
  mainLines_ = model_.MainLines();
  const std::int64_t a = model_.A();
  // (a - 1) / b is the rounded-up number of data lines less one: 20 bytes at 16 per line give 1,
  // to which the item count and 5 are added.
  addLines_ = model_.GetAdditionalFlag() && a > 0 ? (a - 1) / b + model_.GetAdditionalItemCount() + 5 : 0;
  totalLines_ = mainLines_ + addLines_;
  // Counts full lines only, so the last line can be scrolled completely into view: 100 lines with
  // 10 full ones stop at top 90.
  maxTop_ = Clamp32(std::max<std::int64_t>(totalLines_ - fullLines_, 0));
  top_ = std::min(top_, maxTop_);
  // The right margin counts only once the content no longer fits: width 600 in a 500-pixel client
  // with a border of 15 gives 600 + 15 + 10 - 500 = 125.
  maxHs_ = clientW_ - nLeftBorderSpace < paintWidth_ ? std::max(paintWidth_ + nLeftBorderSpace + kRightMargin - clientW_, 0) : 0;
  hs_ = std::min(hs_, maxHs_);
  window_.ScrollBarsChanged();
  // A focus that maps to no cell returns to the origin in its old area, unless FocusOut has set
  // lostFocus_.
  if (FocusCell() < 0 && !lostFocus_) model_.focus = tgHexPos{0, 0, 0, model_.focus.area, false};
}

int CHexEditView::GetPaintRectWidth() {
  Repaint();
  return asciiX_ + asciiW_;
}

int CHexEditView::GetLeftLine() {
  Repaint();
  return hexLeftX_ - nDataAsciiSpace / 2 - hs_;
}

HexScrollBars CHexEditView::ScrollBars() const {
  HexScrollBars bars;
  bars.vShown = maxTop_ > 0 && ShowVScroll;
  bars.vMax = maxTop_;
  bars.vPage = std::max(fullLines_, 1);
  bars.vPos = top_;
  bars.hShown = maxHs_ > 0 && ShowHScroll;
  bars.hMax = maxHs_;
  bars.hPage = std::max(clientW_ - nLeftBorderSpace, 1);
  bars.hPos = hs_;
  return bars;
}

int CHexEditView::HexColumnX(int col) const {
  const int half = model_.B() / 2;
  int x = col < half ? hexLeftX_ + 3 * col * charW_ : hexRightX_ + 3 * (col - half) * charW_;
  // Word style closes the gap inside a pair: column 1 starts at character 2 instead of 3, right
  // after column 0's digits.
  if (model_.GetWordStyle() && (col & 1)) x -= charW_;
  return x;
}

std::string CHexEditView::FormatAddress(std::int64_t address) const {
  int digits = model_.GetAdrSize();
  if (digits < 1 || digits > 7) digits = 4;
  char text[32];
  // The width is a minimum, so 0x12345 with 4 digits still prints in full. The mask keeps the low
  // 32 bits, at most 8 digits.
  std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(address) & 0xFFFFFFFFull);
  return text;
}

// ---- window events ---------------------------------------------------------------------------

void CHexEditView::FocusIn(bool visible) {
  // Set before PlaceCaret, otherwise SetCaretAt would ask the window for the focus again.
  inputFocus_ = true;
  if (!visible) return;
  caretFlag_ = true;
  PlaceCaret();
  Repaint();
}

void CHexEditView::FocusOut() {
  inputFocus_ = false;
  caret_.reset();
  caretFlag_ = false;
  lostFocus_ = true;
  Repaint();
}

void CHexEditView::Resized() {
  window_.ScrollBarsChanged();
  PlaceCaret();
  Repaint();
}

// ---- scrolling -------------------------------------------------------------------------------

void CHexEditView::MoveScrollPostionY(int delta, bool repaint) {
  // Summed in 64 bits so that a large delta cannot overflow before it is limited.
  const std::int64_t to = std::int64_t{top_} + delta;
  SetScrollPositionY(Clamp32(delta <= 0 ? std::max<std::int64_t>(to, 0) : std::min<std::int64_t>(to, maxTop_)), repaint);
}

void CHexEditView::SetScrollPositionY(int top, bool repaint) {
  // std::clamp needs a lower bound no greater than the upper; Layout keeps maxTop_ at 0 or more.
  top = std::clamp(top, 0, maxTop_);
  if (top != top_ && repaint) Repaint();
  top_ = top;
  window_.ScrollBarsChanged();
}

void CHexEditView::MoveScrollPostionX(int delta, bool repaint) {
  SetScrollPositionX(std::max(Clamp32(std::int64_t{hs_} + delta), 0), repaint);
}

void CHexEditView::SetScrollPositionX(int pos, bool repaint) {
  pos = std::clamp(pos, 0, maxHs_);
  if (pos != hs_ && repaint) Repaint();
  hs_ = pos;
  window_.ScrollBarsChanged();
}

void CHexEditView::VerticalBarTo(int top) {
  SetScrollPositionY(top, true);
  PlaceCaret();
}

void CHexEditView::HorizontalBarTo(int pos) {
  SetScrollPositionX(pos, true);
  PlaceCaret();
}

void CHexEditView::Wheel(int delta) {
  // A delta of 240 scrolls up two lines; one smaller than 120 either way truncates to 0 and
  // scrolls nothing.
  MoveScrollPostionY(delta / -120, true);
  Repaint();
  PlaceCaret();
  FirePosition();
}

// ---- caret -----------------------------------------------------------------------------------

void CHexEditView::SetCaretAt(int row, int col, bool hex, bool half) {
  const bool partial = row >= fullLines_;
  if (partial && !ShowLastLine) return;
  if (!inputFocus_) window_.TakeFocus();
  const int h = (partial ? partialH_ : lineH_ - 3) - nLineSpace + 3;
  int x = 0;
  if (hex) {
    x = HexColumnX(col) + (half ? charW_ : 0) - hs_;
  } else {
    x = asciiX_ + col * charW_ - hs_;
  }
  caret_ = HexBox{x, dataTop_ + row * lineH_, charW_, h};
}

void CHexEditView::PlaceCaret() {
  caret_.reset();
  tgHexPos& f = model_.focus;
  const std::int64_t line = f.Line();
  // Leaving here keeps the focus row and top as they were, so its line is remembered while
  // scrolled out of view.
  if (!caretFlag_ || line < top_ || line >= std::int64_t{top_} + fullLines_) return;
  const int row = static_cast<int>(line - top_);
  if (f.area == kAreaHexLeft || f.area == kAreaHexRight) SetCaretAt(row, f.col, true, f.half);
  if (f.area == kAreaAscii) SetCaretAt(row, f.col, false, false);
  f.row = row;
  f.top = top_;
}

// ---- positions -------------------------------------------------------------------------------

tgHexPos CHexEditView::PosOfCell(std::int64_t cell, bool half) const {
  const int b = model_.B();
  tgHexPos p;
  p.col = static_cast<int>(cell % b);
  p.top = top_;
  // Negative when the cell lies above the current top.
  p.row = Clamp32(cell / b - top_);
  p.area = HexArea(p.col);
  p.half = half;
  return p;
}

tgHexPos CHexEditView::PlaceByRule(std::int64_t cell, int referenceLines) const {
  const int b = model_.B();
  const std::int64_t line = cell / b;
  tgHexPos p;
  p.col = static_cast<int>(cell % b);
  p.area = HexArea(p.col);
  if (line >= referenceLines) {
    p.top = static_cast<int>(std::min<std::int64_t>(line, maxTop_));
    p.row = static_cast<int>(line - p.top);
  } else {
    p.top = 0;
    p.row = static_cast<int>(line);
  }
  return p;
}

bool CHexEditView::MakeVisible(std::int64_t cell, std::int64_t len) {
  len = std::max<std::int64_t>(len, 0);
  std::int64_t n = len > 0 ? len - 1 : 0;
  // In word style cell counts words while len still counts bytes: word 5 with len 0 selects cells
  // 10 and 11.
  if (model_.GetWordStyle()) {
    cell *= 2;
    if (n == 0) n = 1;
  }
  if (cell < 0 || cell >= model_.Total() || model_.InGap(cell)) return false;
  // A length running past the data is cut at the last cell, whereas SetSelectBlock refuses such a
  // block.
  const std::int64_t end = std::min(cell + n, model_.Total() - 1);
  model_.focus = model_.anchor = PlaceByRule(cell, fullLines_);
  model_.selEnd = PlaceByRule(end, fullLines_);
  caretFlag_ = true;
  return SetFocusPosition(model_.focus.col, model_.focus.row, model_.focus.top, true, true, true);
}

bool CHexEditView::SetSelectBlock(std::int64_t adr, std::int64_t len) {
  const std::int64_t s = adr - model_.GetBgnAdr();
  if (s < 0) return false;
  const std::int64_t n = std::max<std::int64_t>(len - 1, 0);
  if (model_.InGap(s) || s >= model_.Total() || s + n >= model_.Total()) return false;
  model_.anchor = PlaceByRule(s, visibleLines_);
  model_.selEnd = PlaceByRule(s + n, visibleLines_);
  caretFlag_ = true;
  return SetFocusPosition(model_.focus.col, model_.focus.row, model_.focus.top, true, true, true);
}

bool CHexEditView::SetFocusPosition(int col, int row, int top, bool hex, bool half, bool select) {
  // Checked before anything is written, so a refused position leaves focus, scroll and selection
  // unchanged.
  if (col < 0 || col >= model_.B() || row < 0 || row > GetDisplayLines() || top < 0 || top > maxTop_) return false;
  tgHexPos& f = model_.focus;
  f.col = col;
  f.row = row;
  f.top = top;
  f.half = half;
  f.area = hex ? HexArea(col) : kAreaAddress;
  // Must precede PlaceCaret, which rewrites the focus row and top from top_.
  SetScrollPositionY(top, true);
  if (select) {
    // The selection runs from the first digit of the anchor to the second digit of the end, so it
    // covers whole bytes.
    model_.anchor.half = false;
    model_.selEnd.half = true;
  }
  PlaceCaret();
  Repaint();
  return true;
}

int CHexEditView::GetSelBgnAdr() const {
  if (!inputFocus_) return -1;
  const std::int64_t c = model_.CellOf(model_.anchor);
  return static_cast<int>(model_.GetWordStyle() ? c / 2 : c);
}

int CHexEditView::GetSelEndAdr() const {
  if (!inputFocus_) return -1;
  const std::int64_t c = model_.CellOf(model_.selEnd);
  return static_cast<int>(model_.GetWordStyle() ? c / 2 : c);
}

// ---- host editing ----------------------------------------------------------------------------

bool CHexEditView::UndoData() {
  const auto rec = model_.UndoStep();
  if (!rec) return false;
  // The cell holds the position stored for its edit. Kind 0 puts the focus in the address area,
  // kind 2 on the second digit. If that position no longer fits the layout the focus stays, yet
  // the undo still counts as done.
  const tgHexCell& c = *model_.Cell(rec->cell);
  (void)SetFocusPosition(c.editCol, c.editRow, c.editTop, rec->kind != 0, rec->kind == 2, false);
  Repaint();
  return true;
}

bool CHexEditView::RedoData() {
  const auto rec = model_.RedoStep();
  if (!rec) return false;
  const tgHexCell& c = *model_.Cell(rec->cell);
  (void)SetFocusPosition(c.editCol, c.editRow, c.editTop, rec->kind != 0, rec->kind == 2, false);
  Repaint();
  return true;
}

void CHexEditView::Copy() {
  // Without text the clipboard keeps its content.
  if (auto text = model_.CopyText()) window_.PutClipboard(*text);
}

void CHexEditView::Paste() { (void)model_.ConvertStrToArray(window_.GetClipboard()); }

void CHexEditView::Delete() {
  if (auto text = model_.CutText()) window_.PutClipboard(*text);
}

// Cells found in word style are shown as the word that holds them.
bool CHexEditView::ShowFound(std::optional<std::int64_t> cell, std::int64_t len) {
  if (!cell) return false;
  (void)MakeVisible(model_.GetWordStyle() ? *cell / 2 : *cell, len);
  return true;
}

bool CHexEditView::FindHexData(std::uint8_t v) {
  // FindHexNext passes only a start cell, so the byte has to be stored in the model first.
  model_.SetSearchByte(v);
  return ShowFound(model_.FindByte(0), 0);
}

bool CHexEditView::FindHexNext() {
  // Starts one past the focus, which the previous hit moved, so repeated calls advance.
  const std::int64_t from = FocusCell() + 1;
  return from < model_.M() && ShowFound(model_.FindByte(from), 0);
}

bool CHexEditView::FindAsciiData(std::string_view text, int len) {
  model_.TakeSearchCopy();
  // len sets only how much is selected; the search itself gets just the text.
  return ShowFound(model_.FindText(text, 0), len);
}

bool CHexEditView::FindNextAsciiData(std::string_view text, int len) {
  return ShowFound(model_.FindText(text, FocusCell() + 1), len);
}

void CHexEditView::FirePosition() {
  // An unassigned std::function throws when called. The first argument is the column, although the
  // declaration names it line.
  if (OnPositionChange) OnPositionChange(model_.focus.col, model_.focus.row, model_.focus.top);
}

}  // namespace fb
