#pragma once
// The fuse map of a PLD: rows of fuses in a chip-specific geometry (runs of equal rows), one value
// per fuse with a mark for fuses the user typed, the two edit locks and the caret (column, row on
// page, page). The data operations check their ranges in 64 bits, so no argument reaches past the
// store. The view (CFuseView) owns the layout and everything the keys and the mouse do; the JEDEC
// file (jedec_file.h) reads and writes the values.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "fusebay/buffer/observers.h"
#include "fusebay/common/colors.h"

namespace fb {

class CFuseMap {
 public:
  static constexpr int kMaxRuns = 16;
  static constexpr TColor kTypedColour = clRed;
  static constexpr TColor kNormalColour = clBlack;
  static constexpr TColor kLockedColour = clGray;

  // Rows of one length, in geometry order.
  struct Run {
    std::int32_t length = 0;
    std::int32_t count = 0;
    std::int32_t firstRow = 0;
    std::int32_t firstFuse = 0;
  };

  // The default map: 256 rows of 32 fuses, all 1.
  CFuseMap();

  // ---- geometry ---------------------------------------------------------------------------------
  // Pairs (row length, row count) up to the first pair with a member of 0 or below, or the end of
  // the list. Every fuse becomes 1 (IniBuff) and ReadOnly clears. Refused, the old map kept, when
  // the list holds more than 16 pairs before its end or the fuses or rows would not fit in 31 bits.
  bool SetBuffSize(std::span<const int> pairs);
  std::int32_t Size() const { return size_; }
  std::int32_t Rows() const { return rows_; }
  std::int32_t WidestRow() const { return widest_; }
  const std::vector<Run>& Runs() const { return runs_; }
  // 0 for a row outside the map.
  std::int32_t RowLength(std::int64_t row) const;
  // The first fuse of a row; Size() for the row after the last.
  std::int64_t RowFirstFuse(std::int64_t row) const;

  // ---- fuses ------------------------------------------------------------------------------------
  // Every fuse := the low byte of value, not typed; clears ReadOnly; fires OnProtectedChange.
  void IniBuff(int value, bool repaint);
  bool SetBinData(std::int64_t first, std::int64_t count, const std::uint8_t* fuses, bool force);
  bool GetBinData(std::int64_t first, std::int64_t count, std::uint8_t* out) const;
  // Column col of rows firstRow .. firstRow + count - 1, one value per row; the rows must all be
  // as long as row firstRow and hold the column.
  bool SetBinColData(std::int64_t col, std::int64_t firstRow, std::int64_t count, const std::uint8_t* fuses);
  bool GetBinColData(std::int64_t col, std::int64_t firstRow, std::int64_t count, std::uint8_t* out) const;
  // Appends the sum of the values (mod 2^32) as four hex pairs, each followed by a blank.
  void GetCheckSum(std::string& text) const;
  std::uint8_t Value(std::int64_t fuse) const { return values_[static_cast<std::size_t>(fuse)]; }
  bool Typed(std::int64_t fuse) const { return typed_[static_cast<std::size_t>(fuse)] != 0; }
  // The colour a fuse is drawn in: grey while locked, else red when typed, else black.
  TColor DrawColour(std::int64_t fuse) const;

  // ---- for the file reader and the view: no event, no lock test ---------------------------------
  void FillValues(std::uint8_t value);
  void PutValue(std::int64_t fuse, std::uint8_t value) { values_[static_cast<std::size_t>(fuse)] = value; }
  void PutTyped(std::int64_t fuse, bool typed) { typed_[static_cast<std::size_t>(fuse)] = typed ? 1 : 0; }
  // OnProtectedChange with cModify 0, nothing read back.
  void NotifyChanged();

  // ---- locks --------------------------------------------------------------------------------------
  void SetReadOnly(bool on);
  bool GetReadOnly() const { return readOnly_; }
  void SetLocked(bool on);
  bool GetLocked() const { return locked_; }
  bool EditBlocked() const { return readOnly_ || locked_; }

  // ---- caret ------------------------------------------------------------------------------------
  std::int32_t column = 0;
  std::int32_t rowOnPage = 0;
  std::int32_t page = 0;
  std::int64_t CaretRow() const { return std::int64_t{page} + rowOnPage; }
  // The caret's column kept within its row (0 for a row without fuses).
  std::int32_t CaretColumn() const;
  // The fuse under the caret: may lie outside 0 .. Size - 1 when the caret is off the map.
  std::int64_t CaretFuse() const { return RowFirstFuse(CaretRow()) + CaretColumn(); }
  void ClampCaretColumn() { column = CaretColumn(); }

  // ---- events -----------------------------------------------------------------------------------
  // (row, line, cModify, AllowChange); the caret's row and column at the time.
  std::function<void(int row, int line, std::uint8_t& value, bool& allow)> OnProtectedChange;
  // Fires the handler; true when AllowChange came back true (value holds what it left).
  bool FireProtectedChange(std::uint8_t& value);
  Observers<> OnRepaint;
  void Repaint() const { OnRepaint.Fire(); }

 private:
  const Run* RunOfRow(std::int64_t row) const;
  bool RowsOfOneLength(std::int64_t firstRow, std::int64_t count, std::int64_t col) const;

  std::vector<Run> runs_;
  std::int32_t size_ = 0, rows_ = 0, widest_ = 0;
  std::vector<std::uint8_t> values_;
  std::vector<std::uint8_t> typed_;
  bool readOnly_ = false;
  bool locked_ = false;
};

}  // namespace fb
