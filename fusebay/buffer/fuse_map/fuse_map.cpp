/*
 * Keeps one value byte and one typed mark per fuse in two flat arrays and finds a row's place in
 * them through a short list of runs. A new geometry is worked out and allocated in full before it
 * replaces the old one, then the caret is pulled inside it and the fuses are reset. Block and
 * column access check their ranges before touching the arrays, and writes also test the edit locks
 * unless forced.
 */
#include "fusebay/buffer/fuse_map/fuse_map.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>

namespace fb {
namespace {

constexpr std::int64_t kMax31 = std::numeric_limits<std::int32_t>::max();

// Comparing count with size - first avoids the sum first + count, which could overflow for huge
// arguments. An empty range right at the end is accepted.
bool RangeInside(std::int64_t first, std::int64_t count, std::int64_t size) {
  return first >= 0 && count >= 0 && first <= size && count <= size - first;
}

}  // namespace

CFuseMap::CFuseMap() {
  runs_ = {{32, 256, 0, 0}};
  size_ = 8192;
  rows_ = 256;
  widest_ = 32;
  values_.assign(static_cast<std::size_t>(size_), 1);
  typed_.assign(static_cast<std::size_t>(size_), 0);
}

bool CFuseMap::SetBuffSize(std::span<const int> pairs) {
  std::vector<Run> runs;
  std::int64_t size = 0, rows = 0;
  std::int32_t widest = 0;
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    const int length = pairs[i], count = pairs[i + 1];
    if (length <= 0 || count <= 0) break;
    if (runs.size() == kMaxRuns) return false;
    // Pairs (32, 256), (10, 4) give the second run firstRow 256 and firstFuse 8192. The casts fit
    // because both totals passed the 31-bit test after the previous pair.
    runs.push_back({length, count, static_cast<std::int32_t>(rows), static_cast<std::int32_t>(size)});
    size += std::int64_t{length} * count;
    rows += count;
    if (size > kMax31 || rows > kMax31) return false;
    widest = std::max(widest, length);
  }
  // Both arrays are allocated before any member changes, so running out of memory here leaves the
  // old map whole.
  std::vector<std::uint8_t> values, typed;
  try {
    values.assign(static_cast<std::size_t>(size), 1);
    typed.assign(static_cast<std::size_t>(size), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  readOnly_ = false;
  runs_ = std::move(runs);
  size_ = static_cast<std::int32_t>(size);
  rows_ = static_cast<std::int32_t>(rows);
  widest_ = widest;
  values_ = std::move(values);
  typed_ = std::move(typed);
  // A caret below a shrunken map goes to its last row.
  if (CaretRow() >= rows_) {
    // With 10 rows left, rowOnPage 4 and page 50 become 4 and 5, which is row 9. An empty map
    // gives 0 and 0.
    const std::int32_t last = std::max(rows_ - 1, 0);
    rowOnPage = std::min(std::max(rowOnPage, 0), last);
    page = last - rowOnPage;
  }
  ClampCaretColumn();
  IniBuff(1, true);
  return true;
}

// Runs lie in row order without gaps, so the first one ending beyond the row holds it. The pointer
// goes into runs_ and is stale after a geometry change.
const CFuseMap::Run* CFuseMap::RunOfRow(std::int64_t row) const {
  if (row < 0 || row >= rows_) return nullptr;
  for (const Run& run : runs_)
    if (row < std::int64_t{run.firstRow} + run.count) return &run;
  return nullptr;
}

std::int32_t CFuseMap::RowLength(std::int64_t row) const {
  const Run* run = RunOfRow(row);
  return run ? run->length : 0;
}

// Rows off the map are extrapolated with the widest length: in the default map row 257 gives 8224
// and row -1 gives -32. Callers can thus spot an off-map caret by its fuse number.
std::int64_t CFuseMap::RowFirstFuse(std::int64_t row) const {
  if (row >= rows_) return size_ + (row - rows_) * std::int64_t{widest_};
  if (row < 0) return row * std::int64_t{widest_};
  const Run* run = RunOfRow(row);
  return run->firstFuse + (row - run->firstRow) * std::int64_t{run->length};
}

std::int32_t CFuseMap::CaretColumn() const {
  const std::int32_t length = RowLength(CaretRow());
  return std::clamp(column, 0, std::max(length - 1, 0));
}

void CFuseMap::IniBuff(int value, bool repaint) {
  std::fill(values_.begin(), values_.end(), static_cast<std::uint8_t>(value & 0xFF));
  std::fill(typed_.begin(), typed_.end(), 0);
  readOnly_ = false;
  NotifyChanged();
  if (repaint) Repaint();
}

// force passes both locks but not the range test. The written fuses lose their typed marks.
bool CFuseMap::SetBinData(std::int64_t first, std::int64_t count, const std::uint8_t* fuses, bool force) {
  if (!RangeInside(first, count, size_) || (count > 0 && !fuses)) return false;
  if (!force && EditBlocked()) return false;
  std::copy_n(fuses, count, values_.begin() + first);
  std::fill_n(typed_.begin() + first, count, 0);
  NotifyChanged();
  Repaint();
  return true;
}

bool CFuseMap::GetBinData(std::int64_t first, std::int64_t count, std::uint8_t* out) const {
  if (!RangeInside(first, count, size_) || (count > 0 && !out)) return false;
  std::copy_n(values_.begin() + first, count, out);
  return true;
}

// With runs of 10 and 5 rows of 32 fuses, then rows of 16, rows 8 to 14 pass and rows 8 to 15
// fail. The loop steps by whole runs, not by rows.
bool CFuseMap::RowsOfOneLength(std::int64_t firstRow, std::int64_t count, std::int64_t col) const {
  if (!RangeInside(firstRow, count, rows_)) return false;
  if (count == 0) return true;
  const std::int32_t length = RowLength(firstRow);
  if (col < 0 || col >= length) return false;
  // Rows of one run share their length; a later run of the same length continues the column.
  for (std::int64_t row = firstRow; row < firstRow + count;) {
    const Run* run = RunOfRow(row);
    if (run->length != length) return false;
    row = std::int64_t{run->firstRow} + run->count;
  }
  return true;
}

bool CFuseMap::SetBinColData(std::int64_t col, std::int64_t firstRow, std::int64_t count, const std::uint8_t* fuses) {
  if (EditBlocked() || !RowsOfOneLength(firstRow, count, col) || (count > 0 && !fuses)) return false;
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t fuse = RowFirstFuse(firstRow + i) + col;
    PutValue(fuse, fuses[i]);
    PutTyped(fuse, false);
  }
  Repaint();
  return true;
}

bool CFuseMap::GetBinColData(std::int64_t col, std::int64_t firstRow, std::int64_t count, std::uint8_t* out) const {
  if (!RowsOfOneLength(firstRow, count, col) || (count > 0 && !out)) return false;
  for (std::int64_t i = 0; i < count; ++i) out[i] = Value(RowFirstFuse(firstRow + i) + col);
  return true;
}

// The default map sums to 8192, giving "00 00 20 00 ".
void CFuseMap::GetCheckSum(std::string& text) const {
  std::uint32_t sum = 0;
  for (std::uint8_t v : values_) sum += v;
  char pairs[16];
  std::snprintf(pairs, sizeof pairs, "%02X %02X %02X %02X ", sum >> 24, (sum >> 16) & 0xFF, (sum >> 8) & 0xFF,
                sum & 0xFF);
  text += pairs;
}

TColor CFuseMap::DrawColour(std::int64_t fuse) const {
  if (EditBlocked()) return kLockedColour;
  return Typed(fuse) ? kTypedColour : kNormalColour;
}

void CFuseMap::FillValues(std::uint8_t value) { std::fill(values_.begin(), values_.end(), value); }

void CFuseMap::NotifyChanged() {
  std::uint8_t value = 0;
  FireProtectedChange(value);
}

// allow starts true, so an edit stands when no handler is set.
bool CFuseMap::FireProtectedChange(std::uint8_t& value) {
  bool allow = true;
  if (OnProtectedChange) OnProtectedChange(static_cast<int>(CaretRow()), column, value, allow);
  return allow;
}

void CFuseMap::SetReadOnly(bool on) {
  readOnly_ = on;
  Repaint();
}

void CFuseMap::SetLocked(bool on) {
  locked_ = on;
  Repaint();
}

}  // namespace fb
