#pragma once
// The single-buffer hex editor's data: one cell per byte with its own colour, edit history and
// marks; the main data, an unseen gap of whole lines and a small additional area below it; the
// three positions (anchor, selection end, focus); the undo log; the increment area. No geometry
// beyond bytes per line: the view (CHexEditView) owns lines, scrolling and the caret.
//
// Cells are laid out as
//   main data    0 .. M - 1
//   gap          M .. M + G - 1   (the rest of the last main line and three more lines)
//   additional   M + G .. Total - 1
// Operations named with "Adr" take device addresses (cell + DisplayBgnAdr); the others cells.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fusebay/buffer/observers.h"
#include "fusebay/common/colors.h"

namespace fb {

struct tgHexCell {
  std::uint8_t value = 0xFF;
  TColor colour = clBlack;
  std::int32_t editCount = 0;  // typed edits in force: typing and redo add one, undo takes one
  std::int32_t editCol = 0;    // focus position when the byte was last typed over
  std::int32_t editRow = 0;
  std::int32_t editTop = 0;
  bool isProtected = false;  // a typed change goes to the protected-change handler first
  bool blocked = false;      // never typed over, copied, cut or pasted over
};

enum HexArea : std::int32_t { kAreaAddress = 1, kAreaHexLeft = 2, kAreaHexRight = 3, kAreaAscii = 4 };

// A place in the view: the cell is (top + row) * B + col.
struct tgHexPos {
  std::int32_t col = 0;
  std::int32_t row = 0;
  std::int32_t top = 0;
  std::int32_t area = kAreaHexLeft;
  bool half = false;  // on the second hex digit

  std::int64_t Line() const { return std::int64_t{top} + row; }
  bool operator==(const tgHexPos&) const = default;
};

// A number of 1 to 4 value bytes, binary or packed BCD, that AreaIncrease steps by one.
struct HexIncArea {
  std::int64_t first = 0;  // first cell
  int bytes = 0;           // value bytes; 0 while no area is set
  bool binary = true;
  bool littleEndian = false;
  bool word = false;  // value byte k is the low byte of word k: cell first + 2k + 1

  std::int64_t Span() const { return word ? 2 * bytes : bytes; }
  std::int64_t ValueCell(int k) const { return word ? first + 2 * k + 1 : first + k; }
};

class CHexEditModel {
 public:
  static constexpr int kUndoDepth = 10000;
  static constexpr int kItemCount = 20;
  // Total never exceeds this many cells, whatever the sizes asked for.
  static constexpr std::int64_t kMaxCells = std::int64_t{1} << 24;

  using RandomSource = std::function<std::uint32_t()>;

  CHexEditModel();

  // ---- sizes --------------------------------------------------------------------------------
  // Bytes per line as set; the layout value B follows at the next ApplyLayout.
  int GetBytesPerLine() const { return bytesPerLine_; }
  void SetBytesPerLine(int value);
  int B() const { return b_; }
  int GetFullLine() const { return fullLines_; }
  void ModifyDisplayMainSize(int fullLines);  // resizes and refills
  int GetLastLines() const { return lastLine_; }
  void SetLastLines(int value);
  bool GetFixedLength() const { return fixedLength_; }
  void SetFixedLength(bool on) { fixedLength_ = on; }
  int GetSetMainSize() const { return static_cast<int>(setMain_); }
  int GetAdditionalSize() const { return static_cast<int>(a_); }
  void SetAdditionalSize(int size);  // resizes and refills, empties the texts
  // The layout pass's sizes: B from the bytes per line, M, G and Total from the settings. The
  // cells grow to Total (new ones 0xFF); a change of Total empties the undo log.
  void ApplyLayout();
  // Sizes of the last layout (or size setter).
  int GetCurrentBuffSize() const { return static_cast<int>(total_); }
  int GetCurrentMainBuffSize() const { return static_cast<int>(m_); }
  std::int64_t M() const { return m_; }
  std::int64_t G() const { return g_; }
  std::int64_t A() const { return a_; }
  std::int64_t Total() const { return total_; }
  std::int64_t MainLines() const { return b_ > 0 ? (m_ + b_ - 1) / b_ : 0; }
  bool InGap(std::int64_t cell) const { return cell >= m_ && cell < m_ + g_; }
  // The file readers: main size MS := size (for a buffer without fixed length) and the cells cut
  // or grown to it; the sizes follow at once.
  void ResizeToLoaded(std::int64_t size);

  int GetBgnAdr() const { return bgnAdr_; }
  void SetBgnAdr(int adr) { bgnAdr_ = adr; }
  bool GetWordStyle() const { return wordStyle_; }
  void SetWordStyle(bool on);
  bool GetShowCaption() const { return showCaption_; }
  void SetShowCaption(bool on) { showCaption_ = on; }
  int GetAdrSize() const { return adrSize_; }
  void SetAdrSize(int digits);
  bool GetReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on) { readOnly_ = on; }

  // ---- additional area ----------------------------------------------------------------------
  bool GetAdditionalFlag() const { return additionalFlag_; }
  void SetAdditionalFlag(bool on);
  int GetAdditionalAdr() const { return additionalAdr_; }
  void SetnAdditionalAdr(int adr);  // a negative address is refused
  int GetAdditionalItemCount() const { return itemCount_; }
  void SetAdditionalItemCount(int count);
  const std::string& GetAdditionalTitle() const { return title_; }
  void SetAdditionalTile(std::string title);
  const std::string& GetAdditionalItem(int index) const;
  void SetAdditionalItem(int index, std::string text);  // index 0 to 19, else ignored
  // M + G + DisplayBgnAdr.
  int GetAdditionalBgnAdr();

  // ---- colours ------------------------------------------------------------------------------
  TColor GetDataFontColor() const { return dataColour_; }
  void SetDataFontColor(TColor colour);  // recolours every cell
  TColor GetModifyDataColor() const { return modifiedColour_; }
  void SetModifyFontColor(TColor colour) { modifiedColour_ = colour; }

  // ---- cells --------------------------------------------------------------------------------
  const std::vector<tgHexCell>& Cells() const { return cells_; }
  const tgHexCell* Cell(std::int64_t cell) const {
    return cell >= 0 && cell < static_cast<std::int64_t>(cells_.size()) ? &cells_[static_cast<std::size_t>(cell)] : nullptr;
  }
  tgHexCell* MutableCell(std::int64_t cell) {
    return cell >= 0 && cell < static_cast<std::int64_t>(cells_.size()) ? &cells_[static_cast<std::size_t>(cell)] : nullptr;
  }
  // Whether SetData would accept cells first .. first + count - 1.
  bool Writable(std::int64_t first, std::int64_t count);

  bool SetData(std::int64_t adr, std::int64_t len, const std::uint8_t* data, TColor colour);
  bool GetData(std::int64_t adr, std::int64_t len, std::uint8_t* buf);
  bool SetBlockColor(std::int64_t adr, std::int64_t count, TColor colour, bool block);
  void InitBuff(std::uint8_t evenValue, bool resetMarks, std::uint8_t fill);
  std::uint8_t EvenValue() const { return evenValue_; }
  void SetProtected(int line1, int col1, int line2, int col2);
  void SetProtectedAdr(std::int64_t adr1, std::int64_t adr2);
  // Random bytes in the main data from the source (by default a generator seeded from the time).
  void RandomFill();
  void SetRandomSource(RandomSource source) { random_ = std::move(source); }

  static int ConvertCharToHex(unsigned char hi, unsigned char lo);
  static int ConvertDecToHexStyle(int v) { return (v / 10) * 16 + v % 10; }
  static char ConvertDecToAscii(int v) { return v > 31 && v < 127 ? static_cast<char>(v) : '.'; }

  // ---- positions ----------------------------------------------------------------------------
  tgHexPos anchor, selEnd, focus;
  std::int64_t CellOf(const tgHexPos& p) const { return p.Line() * b_ + p.col; }
  bool SelectionEmpty() const { return anchor == selEnd; }
  // The file readers: column, row, top and area of all three to 0 (the halves stay).
  void ResetPositions();

  // ---- undo log -----------------------------------------------------------------------------
  struct UndoRecord {
    std::int32_t cell = 0;
    std::uint8_t value = 0;  // the byte the cell held before the edit (after an undo: after it)
    std::int32_t kind = 0;   // 0 a character, 1 a first hex digit, 2 a second hex digit
  };
  void AppendData(std::int64_t cell, int kind);
  void MovePrior();  // drops the oldest record
  void UndoZero() { undoPos_ = redoLimit_ = 0; }
  // The record an undo or redo exchanges with its cell, or none; the cell's value, edit count
  // and colour are updated. The caller moves the focus.
  std::optional<UndoRecord> UndoStep();
  std::optional<UndoRecord> RedoStep();
  int UndoPosition() const { return undoPos_; }
  int RedoLimit() const { return redoLimit_; }

  // ---- copy, paste, cut ---------------------------------------------------------------------
  // The selection as "0x12,0xAB"; none when it is empty, runs past Total or holds a blocked cell.
  std::optional<std::string> CopyText();
  // The bytes of the text from the focus cell up to the first blocked cell; false when nothing
  // was written.
  bool ConvertStrToArray(std::string_view text);
  // Cut: the selection's text, with the main data after it moved up and 0xFF at the end; none
  // when the selection is empty, leaves the main data or holds a blocked cell.
  std::optional<std::string> CutText();

  // ---- search (cells; the view shows what is found) ------------------------------------------
  void SetSearchByte(std::uint8_t v) { searchByte_ = v; }
  std::optional<std::int64_t> FindByte(std::int64_t from) const;
  // A fresh copy of the main data for text search (zero bytes read as 0x01).
  void TakeSearchCopy();
  bool HasSearchCopy() const { return searchCopy_.has_value(); }
  std::optional<std::int64_t> FindText(std::string_view text, std::int64_t from) const;

  // ---- increment area -----------------------------------------------------------------------
  bool SetIncArea(std::int64_t adr, int len, std::uint32_t init, bool binary, bool littleEndian, bool word);
  bool AreaIncrease();
  bool AreaIncreaseEx() { return AreaIncrease(); }
  const HexIncArea& IncArea() const { return inc_; }

  // ---- notifications ------------------------------------------------------------------------
  Observers<> OnRepaint;
  void Repaint() const { OnRepaint.Fire(); }

 private:
  void RecomputeSizes();
  void ResizeCells(std::int64_t count);
  std::int64_t Gap(std::int64_t b, std::int64_t lastLine) const { return lastLine > 0 ? 4 * b - lastLine : 3 * b; }

  std::vector<tgHexCell> cells_;
  int bytesPerLine_ = 16;
  int b_ = 16;
  int fullLines_ = 256;
  int lastLine_ = 0;
  bool fixedLength_ = true;
  std::int64_t setMain_ = 4096;
  std::int64_t m_ = 4096, g_ = 48, a_ = 2, total_ = 4146;
  int bgnAdr_ = 0;
  bool wordStyle_ = false;
  bool showCaption_ = true;
  int adrSize_ = 5;
  bool readOnly_ = false;

  bool additionalFlag_ = false;
  int additionalAdr_ = 0x10000;
  int itemCount_ = 0;
  std::string title_;
  std::array<std::string, kItemCount> items_;

  TColor dataColour_ = 0x000000;
  TColor modifiedColour_ = 0x0000FF;
  std::uint8_t evenValue_ = 0xFF;

  std::array<UndoRecord, kUndoDepth> log_{};
  int logStart_ = 0;  // ring: record i of the log is log_[(logStart_ + i) % kUndoDepth]
  int undoPos_ = 0;
  int redoLimit_ = 0;

  std::uint8_t searchByte_ = 0;
  std::optional<std::string> searchCopy_;
  HexIncArea inc_;
  RandomSource random_;
};

}  // namespace fb
