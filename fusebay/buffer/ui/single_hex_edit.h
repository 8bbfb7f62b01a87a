/*
 * Declares a Qt hex editor widget that hands nearly all its work to three members. The model takes
 * calls about cells, sizes and undo, the view those about colours, selection and the clipboard,
 * and the file object loads and saves. View and file object are built on the same model, so typing
 * and loading act on one set of cells. Control also runs the other way: the view calls back
 * through IHexEditWindow for focus, clipboard, repeat timer and scroll bars, and the widget serves
 * those calls with Qt.
 */
#pragma once
// THexEdit: the single-buffer hex editor control. One buffer of cells shown as addresses, hex
// digits and characters, an additional area with its title and items below it, typing with undo,
// selection by mouse and keys, copy and paste through the clipboard. The model (CHexEditModel),
// the view rules (CHexEditView) and the files (CHexEditFiles) are plain C++; this widget measures
// its font, draws what the view lists and turns Qt events into view calls. Chip plug-ins link it
// (the serial-code form shows 4 lines of 8 bytes).

#include <QFont>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fusebay/buffer/single_hex/hex_edit_files.h"
#include "fusebay/buffer/single_hex/hex_edit_view.h"
#include "fusebay/controls/ui/caret_scroll_area.h"

namespace fb {

// The Qt base has to stay first, as moc requires when a QObject class has several bases.
// IHexEditWindow is inherited privately, so outside code cannot convert the control to it; inside
// the class the conversion works, and view_{model_, *this} depends on that.
class THexEdit : public TCaretScrollArea, private IHexEditWindow {
  Q_OBJECT

 public:
  explicit THexEdit(QWidget* parent = nullptr);
  ~THexEdit() override;

  // Returns the live member, as View() and Files() do, so the reference is valid only as long as
  // the widget. Calls made through it bypass widget methods that are more than inline forwards,
  // such as SetReadOnly and UndoData.
  CHexEditModel& Model() { return model_; }
  CHexEditView& View() { return view_; }
  CHexEditFiles& Files() { return files_; }
  // The layout pass for the current font and size (painting runs it too).
  void Relayout();

  // ---- data (device addresses) --------------------------------------------------------------
  bool SetData(int adr, int len, const std::uint8_t* data, TColor colour) { return model_.SetData(adr, len, data, colour); }
  // buf carries no size of its own; the caller must provide room for len bytes.
  bool GetData(int adr, int len, std::uint8_t* buf) { return model_.GetData(adr, len, buf); }
  bool SetBlockColor(int adr, int count, TColor colour, bool block) { return model_.SetBlockColor(adr, count, colour, block); }
  // Both values are bytes, so a wider argument is cut to its low eight bits: 0x1FF arrives as
  // 0xFF. The flag sits between them, and swapped arguments still compile.
  void InitBuff(std::uint8_t evenValue, bool resetMarks, std::uint8_t fill) { model_.InitBuff(evenValue, resetMarks, fill); }
  void SetProtected(int line1, int col1, int line2, int col2) { model_.SetProtected(line1, col1, line2, col2); }
  void SetProtectedAdr(int adr1, int adr2) { model_.SetProtectedAdr(adr1, adr2); }
  void RandomFill() { model_.RandomFill(); }
  int GetAdditionalBgnAdr() { return model_.GetAdditionalBgnAdr(); }
  static int ConvertCharToHex(unsigned char hi, unsigned char lo) { return CHexEditModel::ConvertCharToHex(hi, lo); }
  static int ConvertDecToHexStyle(int v) { return CHexEditModel::ConvertDecToHexStyle(v); }
  static char ConvertDecToAscii(int v) { return CHexEditModel::ConvertDecToAscii(v); }

  // ---- sizes and settings -------------------------------------------------------------------
  void ModifyDisplayMainSize(int fullLines) { model_.ModifyDisplayMainSize(fullLines); }
  int GetFullLine() const { return model_.GetFullLine(); }
  void SetAdditionalSize(int size) { model_.SetAdditionalSize(size); }
  int GetAdditionalSize() const { return model_.GetAdditionalSize(); }
  void SetLastLines(int lines) { model_.SetLastLines(lines); }
  int GetLastLines() const { return model_.GetLastLines(); }
  void SetBytesPerLine(int bytes) { model_.SetBytesPerLine(bytes); }
  int GetBytesPerLine() const { return model_.GetBytesPerLine(); }
  void SetDisplayFixedLength(bool on) { model_.SetFixedLength(on); }
  void SetBgnAdr(int adr) { model_.SetBgnAdr(adr); }
  int GetBgnAdr() const { return model_.GetBgnAdr(); }
  void SetAdrSize(int digits) { model_.SetAdrSize(digits); }
  int GetAdrSize() const { return model_.GetAdrSize(); }
  void SetWordStyle(bool on) { model_.SetWordStyle(on); }
  void SetReadOnly(bool on);
  bool GetReadOnly() const { return model_.GetReadOnly(); }
  int GetCurrentBuffSize() const { return model_.GetCurrentBuffSize(); }
  int GetCurrentMainBuffSize() const { return model_.GetCurrentMainBuffSize(); }
  int GetPaintRectWidth();
  int GetLeftLine();

  void SetAdditionalFlag(bool on) { model_.SetAdditionalFlag(on); }
  bool GetAdditionalFlag() const { return model_.GetAdditionalFlag(); }
  void SetnAdditionalAdr(int adr) { model_.SetnAdditionalAdr(adr); }
  int GetAdditionalAdr() const { return model_.GetAdditionalAdr(); }
  void SetAdditionalItemCount(int count) { model_.SetAdditionalItemCount(count); }
  void SetAdditionalTile(const std::string& title) { model_.SetAdditionalTile(title); }
  void SetAdditionalItem(int index, const std::string& text) { model_.SetAdditionalItem(index, text); }

  // ---- colours ------------------------------------------------------------------------------
  void SetDataFontColor(TColor c) { model_.SetDataFontColor(c); }
  TColor GetDataFontColor() const { return model_.GetDataFontColor(); }
  void SetModifyFontColor(TColor c) { model_.SetModifyFontColor(c); }
  TColor GetModifyDataColor() const { return model_.GetModifyDataColor(); }
  // Written straight into a view field, like the other colours here and the line spacing; the call
  // itself requests no repaint. The background differs: it goes through a view method.
  void SetAdrFontColor(TColor c) { view_.clAdrColor = c; }
  TColor GetAdrFontColor() const { return view_.clAdrColor; }
  void SetSelectedColor(TColor c) { view_.clSelectedBkColor = c; }
  TColor GetSelectedBkColor() const { return view_.clSelectedBkColor; }
  void SetFocusColor(TColor c) { view_.clFocusBkColor = c; }
  TColor GetFocusBkColor() const { return view_.clFocusBkColor; }
  void SetBwLineColor(TColor c) { view_.clLineColor = c; }
  TColor GetLineColor() const { return view_.clLineColor; }
  void WriteLineLine(int pixels) { view_.nLineSpace = pixels; }
  void SetBackGroundColor(TColor c) { view_.SetBackGroundColor(c); }

  // ---- editing ------------------------------------------------------------------------------
  void AppendData(int cell, int kind) { model_.AppendData(cell, kind); }
  void MovePrior() { model_.MovePrior(); }
  bool UndoData();
  bool RedoData();
  void UndoZero() { model_.UndoZero(); }
  void Copy() { view_.Copy(); }
  void Paste() { view_.Paste(); }
  void Delete() { view_.Delete(); }
  bool FindHexData(std::uint8_t v);
  // Has no parameter, so the value sought must come from state left by an earlier FindHexData.
  // FindNextAsciiData, in contrast, is given its text again on every call.
  bool FindHexNext();
  bool FindAsciiData(const std::string& text, int len);
  bool FindNextAsciiData(const std::string& text, int len);
  bool MakeVisible(int cell, int len);
  bool SetSelectBlock(int adr, int len);
  bool SetFocusPosition(int col, int row, int top, bool hex, bool half, bool select);
  int GetSelBgnAdr() const { return view_.GetSelBgnAdr(); }
  int GetSelEndAdr() const { return view_.GetSelEndAdr(); }
  bool SetIncArea(int adr, int len, unsigned init, bool binary, bool littleEndian, bool word) {
    return model_.SetIncArea(adr, len, init, binary, littleEndian, word);
  }
  // Takes no area or start value; those come from SetIncArea, which therefore has to be called
  // first. The same holds for AreaIncreaseEx.
  bool AreaIncrease() { return model_.AreaIncrease(); }
  bool AreaIncreaseEx() { return model_.AreaIncreaseEx(); }

  // ---- files --------------------------------------------------------------------------------
  bool LoadFromFile(const std::filesystem::path& f) { return files_.LoadFromFile(f); }
  bool LoadFromBinFile(const std::filesystem::path& f, bool noSwap, int style) { return files_.LoadFromBinFile(f, noSwap, style); }
  // evenValue and fill are int here, whereas InitBuff takes both as bytes.
  bool LoadFromHexFile(const std::filesystem::path& f, bool noSwap, int evenValue, int fill, int style) {
    return files_.LoadFromHexFile(f, noSwap, evenValue, fill, style);
  }
  bool LoadFromS19File(const std::filesystem::path& f, bool noSwap, int evenValue, int fill, int style) {
    return files_.LoadFromS19File(f, noSwap, evenValue, fill, style);
  }
  bool SaveToHexFile(const std::filesystem::path& f, bool noSwap, bool writeEnd) { return files_.SaveToHexFile(f, noSwap, writeEnd); }
  // Returns an int where the other file calls return bool, so do not treat the result as a plain
  // success flag without checking how CHexEditFiles defines it.
  int SaveToBinFile(const std::filesystem::path& f, bool noSwap) { return files_.SaveToBinFile(f, noSwap); }

  // ---- events -------------------------------------------------------------------------------
  std::function<void(int row, int line, std::uint8_t& value, bool& allow)>& OnProtectedChange;
  // Both callbacks are references that the constructor must bind; assigning a handler replaces the
  // function object they refer to. Mind the argument order: this one passes line before row,
  // OnProtectedChange row before line. In the latter, value and allow are references too, so a
  // handler can change the byte or refuse it.
  std::function<void(int line, int row, int page)>& OnPositionChange;

  // Public, so a tick can also be run by hand without waiting for the repeat timer.
  void AutoScrollTick() override;
  bool AutoScrolling() const { return view_.AutoScrolling(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // Left empty so that Qt's default, which updates the whole viewport when a bar moves, does not
  // run. A bar movement therefore repaints nothing through this path.
  void scrollContentsBy(int, int) override {}

 private:
  // IHexEditWindow
  void TakeFocus() override;
  void PutClipboard(const std::string& text) override;
  std::string GetClipboard() override;
  void StartRepeatTimer() override { StartRepeat(); }
  void StopRepeatTimer() override { StopRepeat(); }
  // Does not call SyncScrollBars directly, so the view must not count on the bars being up to date
  // when this returns.
  void ScrollBarsChanged() override { ScrollBarsChangedLater(); }

  void MakeFonts();
  void FontChanged() override;
  void SyncScrollBars() override;
  void Changed();

  // Declaration order matters: members are built from top to bottom, and view_ and files_ both
  // receive model_, so it must come first. The fonts and ops_ below are built later still, so the
  // view's constructor must not call back into the widget.
  CHexEditModel model_;
  CHexEditView view_{model_, *this};
  CHexEditFiles files_{model_};
  QFont dataFont_, itemFont_;
  // Font metrics in pixels, 0 until the font has been measured; a layout made before that would
  // have no text height.
  int ascent_ = 0, textHeight_ = 0;
  bool fontsMade_ = false;
  // The paint list is kept as a member, so its storage can be reused from one paint to the next.
  std::vector<HexPaintOp> ops_;
};

}  // namespace fb
