#pragma once
// The glyph editor's monochrome pixel matrix: R rows of C pixels, each row ceil(C / 8) bytes with
// the leftmost pixel in bit 7 of byte 0. Bits of the last byte beyond column C - 1 are spare.

#include <cstdint>
#include <span>
#include <vector>

namespace fb {

// Text rendered into pixels, in the matrix's row layout.
struct GlyphRendering {
  int rows = 0;
  int width = 0;
  int bytesPerRow = 0;
  std::vector<std::uint8_t> bits;  // rows * bytesPerRow
  bool Empty() const { return rows <= 0 || width <= 0; }
  bool Pixel(int r, int c) const { return bits[r * bytesPerRow + c / 8] & (0x80 >> (c % 8)); }
};

// Rows top .. height - bottom - 1 of an image of height rows of ceil(width / 8) bytes (top row
// first). Margins that leave no row give an empty rendering; a negative margin counts as 0.
GlyphRendering CropRendering(std::span<const std::uint8_t> image, int width, int height, int top, int bottom);
// All-zero rows at the top and at the bottom of a rendering (all of them when it is blank).
int BlankRowsAtTop(const GlyphRendering& r);
int BlankRowsAtBottom(const GlyphRendering& r);

using GlyphBytes = std::vector<std::vector<std::uint8_t>>;

class CGlyphMatrix {
 public:
  // More rows than this and appending text is refused.
  static constexpr int kMaxRowsForAppend = 999;

  int GetHPixels() const { return cols_; }
  int GetVPixels() const { return rows_; }
  int BytesPerRow() const { return (cols_ + 7) / 8; }

  bool Pixel(int r, int c) const;
  void SetPixel(int r, int c, bool on);
  // Raw bytes of row r as stored, spare bits included.
  std::span<std::uint8_t> RowBytes(int r);

  void ClearBuff();
  // Appends the rendering below the last row, left-aligned; the matrix widens to the rendering's
  // width when it is wider. False, nothing changed, when it already has more than 999 rows.
  bool Append(const GlyphRendering& rendering);

  // Index checks: false (and no change) for a row, column, byte or bit outside the matrix.
  bool IfColNull(int byteIndex, int bit) const;
  bool IfRowNull(int r) const;
  bool DelACol(int c);
  bool DelARow(int r);      // r at or beyond the last row removes the last row
  bool InSertACol(int c);   // c == C appends a column at the right
  bool InSertARow(int r);   // r >= R appends a row at the bottom

  bool MoveLeft();
  bool MoveRight();
  bool MoveTop();
  bool MoveBottom();
  bool AutoRemoveNull();
  bool RowColConvert() { return true; }

  void ClearInvalid();
  void SetHPixels(int n);  // negative: ignored
  void SetVPixels(int n);  // negative: ignored

  // The four output layouts, each after ClearInvalid.
  GlyphBytes GetHorNormal();
  GlyphBytes GetHorInverse();
  GlyphBytes GetVerNormal();
  GlyphBytes GetVerInverse();

 private:
  bool ColumnEmpty(int c) const;
  // Re-lays the rows for a new column count; pixel (r, c) of the result comes from source(r, c).
  template <typename Source>
  void Relayout(int newCols, Source source);
  GlyphBytes Columns(bool msbFirst) const;

  int rows_ = 0;
  int cols_ = 0;
  std::vector<std::vector<std::uint8_t>> bits_;  // rows_ rows of BytesPerRow() bytes
};

}  // namespace fb
