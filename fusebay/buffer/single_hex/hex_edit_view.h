#pragma once
// The single-buffer hex editor's view without Qt: the layout pass that turns the measured font
// cell, the spacing and the sizes into pixel positions; what a paint draws, as a list of fills,
// texts and rules; the caret; the hit test; and everything the keyboard, the mouse, the wheel, the
// scroll bars and the host do to the positions. The widget (THexEdit) measures, draws the list
// and turns its events into these calls.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fusebay/buffer/single_hex/hex_edit_model.h"

namespace fb {

// What the view needs of its window.
class IHexEditWindow {
 public:
  virtual ~IHexEditWindow() = default;
  // A caret was placed while the control lacked the input focus.
  virtual void TakeFocus() {}
  virtual void PutClipboard(const std::string& /*text*/) {}
  virtual std::string GetClipboard() { return {}; }
  // The drag auto-scroll's timer (ticks call AutoScrollTick).
  virtual void StartRepeatTimer() {}
  virtual void StopRepeatTimer() {}
  virtual void ScrollBarsChanged() {}
};

struct HexBox {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const HexBox&) const = default;
};

// One drawing step of a paint, in the order given.
struct HexPaintOp {
  enum class Kind : std::uint8_t { Fill, Text, Line };
  Kind kind = Kind::Fill;
  HexBox box;             // Fill: the rectangle; Text: x, y the text's top left; Line: from (x, y) to (x + w, y + h)
  TColor colour = 0;      // fill, text or pen colour
  TColor background = 0;  // Text: the cell background of an opaque text
  bool opaque = false;
  bool itemFont = false;  // the title and item texts' own font
  std::string text;
};

struct HexScrollBars {
  bool vShown = false;
  int vMax = 0, vPage = 1, vPos = 0;
  bool hShown = false;
  int hMax = 0, hPage = 1, hPos = 0;
};

class CHexEditView {
 public:
  enum class Key { PageUp, PageDown, End, Home, Left, Right, Up, Down };
  enum class Pointer { Arrow, IBeam, Default };
  struct Hit {
    int row = -1;  // -1: no data line under the point (the selection end may have moved)
    int col = 0;
    int area = kAreaAddress;
    bool half = false;
  };

  static constexpr int kRepeatPeriodMs = 5;
  static constexpr int kCaptionTop = 5;
  static constexpr int kCaptionBottom = 5;
  static constexpr int kRightMargin = 10;

  CHexEditView(CHexEditModel& model, IHexEditWindow& window) : model_(model), window_(window) {}

  // ---- properties ---------------------------------------------------------------------------
  int nLeftBorderSpace = 15;
  int nAdrDataSpace = 25;
  int nHexLHexRSpace = 5;
  int nDataAsciiSpace = 20;
  int nLineSpace = 2;
  bool ShowAddress = true;
  bool ShowAscii = true;
  bool ShowLine = true;
  bool ShowLastLine = false;
  bool ShowVScroll = true;
  bool ShowHScroll = true;
  bool InvertColor = false;
  TColor clAdrColor = 0xBF0000;
  TColor clSelectedBkColor = 0xFFECF0;
  TColor clFocusBkColor = 0xC8C8C8;
  TColor clLineColor = 0x808080;
  TColor bgWhole = 0xFFFFFF, bgAddress = 0xFFFFFF, bgHex = 0xFFFFFF, bgAscii = 0xFFFFFF;
  void SetBackGroundColor(TColor colour);

  // (Sender-less) events, as the host assigns them.
  std::function<void(int row, int line, std::uint8_t& value, bool& allow)> OnProtectedChange;
  std::function<void(int line, int row, int page)> OnPositionChange;

  // ---- layout -------------------------------------------------------------------------------
  // The measured cell: the width of '0' (a variable-pitch font gets half as much again) and the
  // height of a text line ("0" + 2); the client size without scroll bars.
  void SetMetrics(int charWidth, bool variablePitch, int textHeight);
  void SetClientSize(int width, int height);
  // The layout pass: sizes, pixel positions, line counts, scroll limits.
  void Layout();
  bool Measured() const { return charW_ > 0; }
  int CharW() const { return charW_; }
  int LineH() const { return lineH_; }
  int DataTop() const { return dataTop_; }
  int FullLines() const { return fullLines_; }
  int VisibleLines() const { return visibleLines_; }
  int PartialHeight() const { return partialH_; }
  int GetDisplayLines() const { return ShowLastLine ? visibleLines_ : fullLines_; }
  int AdrX() const { return adrX_; }
  int AdrW() const { return adrW_; }
  int HexLeftX() const { return hexLeftX_; }
  int HexRightX() const { return hexRightX_; }
  int HalfW() const { return halfW_; }
  int AsciiX() const { return asciiX_; }
  int AsciiW() const { return asciiW_; }
  int GetPaintRectWidth();
  int GetLeftLine();
  std::int64_t TotalLines() const { return totalLines_; }
  std::int64_t AdditionalLines() const { return addLines_; }
  int Top() const { return top_; }
  int MaxTop() const { return maxTop_; }
  int Hs() const { return hs_; }
  int MaxHs() const { return maxHs_; }
  HexScrollBars ScrollBars() const;
  // Left edge of column col's first hex digit (before the horizontal scroll).
  int HexColumnX(int col) const;

  // ---- painting -----------------------------------------------------------------------------
  // Runs the layout pass and lists what a paint draws after filling the control with bgWhole.
  void BuildScene(std::vector<HexPaintOp>& ops, bool dragging);
  std::string FormatAddress(std::int64_t address) const;
  std::optional<HexBox> Caret() const { return caret_; }

  // ---- window events ------------------------------------------------------------------------
  void FocusIn(bool visible);
  void FocusOut();
  bool HasInputFocus() const { return inputFocus_; }
  bool CaretFlag() const { return caretFlag_; }
  // A side below 10 pixels becomes 100: the size the control takes.
  static int FitSide(int side) { return side < 10 ? 100 : side; }
  void Resized();

  // ---- scrolling ----------------------------------------------------------------------------
  void MoveScrollPostionY(int delta, bool repaint);
  void SetScrollPositionY(int top, bool repaint);
  void MoveScrollPostionX(int delta, bool repaint);
  void SetScrollPositionX(int pos, bool repaint);
  // Scroll-bar requests: the position asked for, then the caret placed again.
  void VerticalBarTo(int top);
  void HorizontalBarTo(int pos);
  void Wheel(int delta);

  // ---- keyboard and typing ------------------------------------------------------------------
  void KeyDown(Key key, bool ctrl, bool shift);
  // One typed character (a code-page byte); Ctrl+C is 3 and Ctrl+V 22 with ctrl set.
  void TypeChar(std::uint8_t ch, bool ctrl);

  // ---- mouse --------------------------------------------------------------------------------
  Hit GetRowColFromPoint(int x, int y);
  void MouseDown(int x, int y);
  // The pointer over (x, y); with the left button held the selection follows.
  Pointer MouseMove(int x, int y, bool leftHeld);
  void MouseUp(int x, int y);
  bool Dragging() const { return dragging_; }
  bool AutoScrolling() const { return repeating_; }
  int RepeatReload() const { return reload_; }
  // One tick of the drag auto-scroll; true when the view scrolled.
  bool AutoScrollTick();

  // ---- host operations ----------------------------------------------------------------------
  bool MakeVisible(std::int64_t cell, std::int64_t len);
  bool SetSelectBlock(std::int64_t adr, std::int64_t len);
  bool SetFocusPosition(int col, int row, int top, bool hex, bool half, bool select);
  int GetSelBgnAdr() const;
  int GetSelEndAdr() const;
  bool UndoData();
  bool RedoData();
  void Copy();
  void Paste();
  void Delete();
  bool FindHexData(std::uint8_t v);
  bool FindHexNext();
  bool FindAsciiData(std::string_view text, int len);
  bool FindNextAsciiData(std::string_view text, int len);
  // Re-places the caret at the focus (hidden when the focus is off the full lines).
  void PlaceCaret();

 private:
  std::int64_t FocusCell() const { return model_.CellOf(model_.focus); }
  tgHexPos PosOfCell(std::int64_t cell, bool half) const;  // relative to the current top
  tgHexPos PlaceByRule(std::int64_t cell, int referenceLines) const;
  int HexArea(int col) const { return col < model_.B() / 2 ? kAreaHexLeft : kAreaHexRight; }
  void SetCaretAt(int row, int col, bool hex, bool half);
  bool MoveCurrentAddress(int delta, bool half);
  void Follow(bool shift);
  void ClampFocusCell(bool gapToLineEnd);
  bool GapClamp();
  void StartMouseRepeat(int direction, int reload);
  void StopMouseRepeat();
  bool ShowFound(std::optional<std::int64_t> cell, std::int64_t len);
  void FirePosition();
  void Repaint() const { model_.Repaint(); }

  // Scene pieces.
  void SceneMain(std::vector<HexPaintOp>& ops) const;
  void SceneAdditional(std::vector<HexPaintOp>& ops) const;
  void SceneAdditionalAlone(std::vector<HexPaintOp>& ops) const;
  void SceneCells(std::vector<HexPaintOp>& ops, std::int64_t first, std::int64_t count, int y) const;
  void SceneSelection(std::vector<HexPaintOp>& ops) const;
  void SceneSelectedLine(std::vector<HexPaintOp>& ops, std::int64_t line, int startCol, int endCol,
                         bool inMain) const;
  void SceneCaption(std::vector<HexPaintOp>& ops) const;
  void SceneRules(std::vector<HexPaintOp>& ops) const;
  void SceneFocusTwin(std::vector<HexPaintOp>& ops) const;
  int RuleEnd() const;
  void VerticalRules(std::vector<HexPaintOp>& ops, int y0, int y1) const;

  CHexEditModel& model_;
  IHexEditWindow& window_;

  int charW_ = 0, lineH_ = 0;
  int clientW_ = 0, clientH_ = 0;
  int dataTop_ = 0, fullLines_ = 0, visibleLines_ = 0, partialH_ = 0;
  int adrX_ = 0, adrW_ = 0, hexLeftX_ = 0, hexRightX_ = 0, halfW_ = 0, asciiX_ = 0, asciiW_ = 0;
  int paintWidth_ = 0;
  std::int64_t mainLines_ = 0, addLines_ = 0, totalLines_ = 0;
  int top_ = 0, maxTop_ = 0, hs_ = 0, maxHs_ = 0;

  std::optional<HexBox> caret_;
  bool caretFlag_ = true;
  bool lostFocus_ = false;
  bool inputFocus_ = false;
  bool dragging_ = false;
  bool pressed_ = false;  // a press on a data byte started the current drag
  bool repeating_ = false;
  int direction_ = 0, reload_ = 0, countdown_ = 0;
  int lastX_ = 0, lastY_ = 0;
};

}  // namespace fb
