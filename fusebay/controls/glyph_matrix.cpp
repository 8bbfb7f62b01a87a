/*
 * Edits a monochrome bitmap packed eight pixels to a byte and exports it row by row or column by
 * column, in either bit order. Rendered text is cropped, then appended below the existing rows.
 * Edits that change the column count rebuild the rows through Relayout, while row edits insert,
 * erase or rotate whole row vectors. The row count, column count and bytes must change together,
 * because pixel access checks no bounds. Raw row bytes are writable, so spare bits may be set
 * until an export clears them.
 */
#include "fusebay/controls/glyph_matrix.h"

#include <algorithm>
#include <utility>

namespace fb {
namespace {

constexpr std::uint8_t Mask(int c) { return static_cast<std::uint8_t>(0x80 >> (c % 8)); }

// Bit i moves to bit 7 - i, so 0xC0 becomes 0x03.
std::uint8_t Reverse(std::uint8_t b) {
  std::uint8_t r = 0;
  for (int i = 0; i < 8; ++i)
    if (b & (1 << i)) r |= static_cast<std::uint8_t>(0x80 >> i);
  return r;
}

}  // namespace

GlyphRendering CropRendering(std::span<const std::uint8_t> image, int width, int height, int top, int bottom) {
  GlyphRendering out;
  top = std::max(top, 0);
  bottom = std::max(bottom, 0);
  // Widened so that margins near INT_MAX cannot wrap into a positive row count.
  const long long rows = static_cast<long long>(height) - top - bottom;
  if (width <= 0 || rows <= 0) return out;
  const int stride = (width + 7) / 8;
  // height is positive here, since rows is and neither margin is negative, so the casts are sound.
  // An image with too few bytes gives an empty rendering rather than a copy past its end.
  if (image.size() < static_cast<std::size_t>(height) * static_cast<std::size_t>(stride)) return out;
  out.rows = static_cast<int>(rows);
  out.width = width;
  out.bytesPerRow = stride;
  out.bits.assign(image.begin() + static_cast<std::ptrdiff_t>(top) * stride,
                  image.begin() + (static_cast<std::ptrdiff_t>(top) + out.rows) * stride);
  // Nothing past the width is a pixel of the text.
  if (width % 8)
    for (int r = 0; r < out.rows; ++r)
      out.bits[r * stride + stride - 1] &= static_cast<std::uint8_t>(0xFF00 >> (width % 8));
  return out;
}

namespace {
// Compares whole bytes, which works because CropRendering has cleared the bits past the width.
bool RenderingRowBlank(const GlyphRendering& r, int row) {
  const auto* p = r.bits.data() + static_cast<std::ptrdiff_t>(row) * r.bytesPerRow;
  return std::all_of(p, p + r.bytesPerRow, [](std::uint8_t b) { return b == 0; });
}
}  // namespace

int BlankRowsAtTop(const GlyphRendering& r) {
  int n = 0;
  while (n < r.rows && RenderingRowBlank(r, n)) ++n;
  return n;
}

int BlankRowsAtBottom(const GlyphRendering& r) {
  int n = 0;
  while (n < r.rows && RenderingRowBlank(r, r.rows - 1 - n)) ++n;
  return n;
}

bool CGlyphMatrix::Pixel(int r, int c) const { return bits_[r][c / 8] & Mask(c); }

void CGlyphMatrix::SetPixel(int r, int c, bool on) {
  auto& byte = bits_[r][c / 8];
  byte = on ? (byte | Mask(c)) : (byte & ~Mask(c));
}

std::span<std::uint8_t> CGlyphMatrix::RowBytes(int r) { return bits_[r]; }

void CGlyphMatrix::ClearBuff() {
  rows_ = cols_ = 0;
  bits_.clear();
}

template <typename Source>
void CGlyphMatrix::Relayout(int newCols, Source source) {
  // The result is built apart from bits_, so source may read the old pixels until the move. Fresh
  // rows start at zero, which also leaves the spare bits clear.
  std::vector<std::vector<std::uint8_t>> out(rows_, std::vector<std::uint8_t>((newCols + 7) / 8));
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < newCols; ++c)
      if (source(r, c)) out[r][c / 8] |= Mask(c);
  bits_ = std::move(out);
  cols_ = newCols;
}

bool CGlyphMatrix::Append(const GlyphRendering& rendering) {
  // The limit looks at the rows already there: a matrix of 999 rows still takes a rendering and
  // may end up well above that.
  if (rows_ > kMaxRowsForAppend) return false;
  if (rendering.Empty()) return true;
  const int oldCols = cols_;
  const int newCols = std::max(cols_, rendering.width);
  // Widening leaves the new columns of the old rows empty, whatever their spare bits held.
  Relayout(newCols, [&](int r, int c) { return c < oldCols && Pixel(r, c); });
  for (int k = 0; k < rendering.rows; ++k) {
    // Relayout has already set the new column count, so this row is full width and a narrower
    // rendering leaves blanks on its right.
    std::vector<std::uint8_t> row(BytesPerRow());
    for (int c = 0; c < rendering.width; ++c)
      if (rendering.Pixel(k, c)) row[c / 8] |= Mask(c);
    bits_.push_back(std::move(row));
  }
  rows_ += rendering.rows;
  return true;
}

bool CGlyphMatrix::IfColNull(int byteIndex, int bit) const {
  // bit counts from the low end: column c is byte c / 8, bit 7 - c % 8, so column 10 is byte 1,
  // bit 5. Spare bits are tested like any other.
  if (byteIndex < 0 || byteIndex >= BytesPerRow() || bit < 0 || bit > 7 || rows_ == 0) return false;
  return std::none_of(bits_.begin(), bits_.end(), [&](const auto& row) { return row[byteIndex] & (1 << bit); });
}

bool CGlyphMatrix::IfRowNull(int r) const {
  if (r < 0 || r >= rows_) return false;
  for (int c = 0; c < cols_; ++c)
    if (Pixel(r, c)) return false;
  return true;
}

bool CGlyphMatrix::ColumnEmpty(int c) const {
  for (int r = 0; r < rows_; ++r)
    if (Pixel(r, c)) return false;
  return true;
}

bool CGlyphMatrix::DelACol(int c) {
  if (c < 0 || c >= cols_) return false;
  CGlyphMatrix before = *this;
  // With c = 2, columns 0 and 1 stay and old column 3 becomes column 2.
  Relayout(cols_ - 1, [&](int r, int k) { return before.Pixel(r, k < c ? k : k + 1); });
  return true;
}

bool CGlyphMatrix::DelARow(int r) {
  if (r < 0 || rows_ == 0) return false;
  bits_.erase(bits_.begin() + std::min(r, rows_ - 1));
  --rows_;
  return true;
}

bool CGlyphMatrix::InSertACol(int c) {
  if (c < 0 || c > cols_) return false;
  CGlyphMatrix before = *this;
  // Column c comes out blank and the old columns from c on move one to the right.
  Relayout(cols_ + 1, [&](int r, int k) { return k != c && before.Pixel(r, k < c ? k : k - 1); });
  return true;
}

bool CGlyphMatrix::InSertARow(int r) {
  if (r < 0) return false;
  bits_.insert(bits_.begin() + std::min(r, rows_), std::vector<std::uint8_t>(BytesPerRow()));
  ++rows_;
  return true;
}

bool CGlyphMatrix::MoveLeft() {
  // A pixel in the edge column refuses the move, so shifting never loses one.
  if (cols_ == 0 || !ColumnEmpty(0)) return false;
  for (int r = 0; r < rows_; ++r) {
    // Runs left to right so that each pixel is read before it is overwritten; MoveRight goes the
    // other way for the same reason.
    for (int c = 0; c + 1 < cols_; ++c) SetPixel(r, c, Pixel(r, c + 1));
    SetPixel(r, cols_ - 1, false);
  }
  return true;
}

bool CGlyphMatrix::MoveRight() {
  if (cols_ == 0 || !ColumnEmpty(cols_ - 1)) return false;
  for (int r = 0; r < rows_; ++r) {
    for (int c = cols_ - 1; c > 0; --c) SetPixel(r, c, Pixel(r, c - 1));
    SetPixel(r, 0, false);
  }
  return true;
}

bool CGlyphMatrix::MoveTop() {
  if (rows_ == 0 || !IfRowNull(0)) return false;
  // The blank top row becomes the new bottom row, so the row count stays.
  std::rotate(bits_.begin(), bits_.begin() + 1, bits_.end());
  return true;
}

bool CGlyphMatrix::MoveBottom() {
  if (rows_ == 0 || !IfRowNull(rows_ - 1)) return false;
  std::rotate(bits_.rbegin(), bits_.rbegin() + 1, bits_.rend());
  return true;
}

bool CGlyphMatrix::AutoRemoveNull() {
  // A matrix without a pixel ends with left equal to right, hence no columns; its rows then all
  // count as null and go too.
  int left = 0, right = cols_;
  while (left < right && ColumnEmpty(left)) ++left;
  while (right > left && ColumnEmpty(right - 1)) --right;
  if (left > 0 || right < cols_) {
    CGlyphMatrix before = *this;
    Relayout(right - left, [&](int r, int c) { return before.Pixel(r, c + left); });
  }
  while (rows_ > 0 && IfRowNull(0)) (void)DelARow(0);
  while (rows_ > 0 && IfRowNull(rows_ - 1)) (void)DelARow(rows_ - 1);
  return true;
}

void CGlyphMatrix::ClearInvalid() {
  // Besides saving work, this return covers a matrix without columns, whose rows are empty and
  // have no last byte.
  if (cols_ % 8 == 0) return;
  // For 10 columns, 0xFF00 >> 2 is 0x3FC0, cut to 0xC0: the two used bits stay.
  const auto keep = static_cast<std::uint8_t>(0xFF00 >> (cols_ % 8));
  for (auto& row : bits_) row.back() &= keep;
}

void CGlyphMatrix::SetHPixels(int n) {
  if (n < 0) return;
  CGlyphMatrix before = *this;
  const int kept = std::min(n, cols_);
  Relayout(n, [&](int r, int c) { return c < kept && before.Pixel(r, c); });
}

void CGlyphMatrix::SetVPixels(int n) {
  if (n < 0) return;
  // Shrinking drops rows from the bottom; growing adds blank ones there.
  bits_.resize(n, std::vector<std::uint8_t>(BytesPerRow()));
  rows_ = n;
}

GlyphBytes CGlyphMatrix::GetHorNormal() {
  ClearInvalid();
  return bits_;
}

GlyphBytes CGlyphMatrix::GetHorInverse() {
  GlyphBytes out = GetHorNormal();
  for (auto& row : out)
    for (auto& b : row) b = Reverse(b);
  return out;
}

GlyphBytes CGlyphMatrix::Columns(bool msbFirst) const {
  // One entry per column, its bytes running from the top down. Row 9 lands in byte 1 as 0x40 with
  // msbFirst, otherwise as 0x02.
  GlyphBytes out(cols_, std::vector<std::uint8_t>((rows_ + 7) / 8));
  for (int c = 0; c < cols_; ++c)
    for (int r = 0; r < rows_; ++r)
      if (Pixel(r, c)) out[c][r / 8] |= static_cast<std::uint8_t>(msbFirst ? 0x80 >> (r % 8) : 1 << (r % 8));
  return out;
}

GlyphBytes CGlyphMatrix::GetVerNormal() {
  ClearInvalid();
  return Columns(true);
}

GlyphBytes CGlyphMatrix::GetVerInverse() {
  ClearInvalid();
  return Columns(false);
}

}  // namespace fb
