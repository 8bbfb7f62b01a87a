/*
 * Checks a bit-packed pixel matrix, the renderings that can be cropped and appended to it, and the
 * arithmetic that maps a scrolled view to matrix cells. The helpers turn rows of text into a
 * matrix, a matrix back into text, and text into a rendering, so most expectations can be read as
 * pictures. Pixels are packed with the leftmost column in the highest bit, and a row whose width
 * is no multiple of 8 has spare bits at its end. Many tests edit one matrix step by step, so each
 * expected picture depends on the calls before it.
 */
#include "fusebay/controls/glyph_matrix.h"

#include <gtest/gtest.h>

#include <string>

#include "fusebay/controls/glyph_view.h"

namespace fb {
namespace {

// A matrix drawn as text: '#' a set pixel, one string per row.
CGlyphMatrix Make(std::initializer_list<std::string> rows) {
  CGlyphMatrix m;
  // The first row sets the width for the whole matrix, so every row passed in should have the same
  // length. The size test keeps begin() from being dereferenced on an empty list.
  m.SetHPixels(rows.size() ? static_cast<int>(rows.begin()->size()) : 0);
  m.SetVPixels(static_cast<int>(rows.size()));
  int r = 0;
  for (const auto& row : rows) {
    for (int c = 0; c < static_cast<int>(row.size()); ++c) m.SetPixel(r, c, row[c] == '#');
    ++r;
  }
  return m;
}

// Reads through Pixel() within the reported size and ends each row with '/', so a comparison
// catches a wrong width or height as well as a wrong pixel.
std::string Dump(const CGlyphMatrix& m) {
  std::string s;
  for (int r = 0; r < m.GetVPixels(); ++r) {
    for (int c = 0; c < m.GetHPixels(); ++c) s += m.Pixel(r, c) ? '#' : '.';
    s += '/';
  }
  return s;
}

// Packs the text through a matrix and joins its horizontal rows top to bottom, which gives the
// rendering bytesPerRow bytes for each row.
GlyphRendering Rendering(std::initializer_list<std::string> rows) {
  CGlyphMatrix m = Make(rows);
  GlyphRendering g;
  g.rows = m.GetVPixels();
  g.width = m.GetHPixels();
  g.bytesPerRow = m.BytesPerRow();
  for (auto& row : m.GetHorNormal()) g.bits.insert(g.bits.end(), row.begin(), row.end());
  return g;
}

TEST(CGlyphMatrix, OnePixelInTheFourLayouts) {
  CGlyphMatrix m;
  m.SetHPixels(12);
  m.SetVPixels(10);
  ASSERT_EQ(m.BytesPerRow(), 2);
  m.SetPixel(0, 11, true);
  m.SetPixel(9, 11, true);
  // Column 11 is the fourth pixel of byte 1, and 0x80 >> 3 = 0x10.
  EXPECT_EQ(m.RowBytes(0)[1], 0x10) << "bit 4 of byte 1";

  const GlyphBytes horNormal = m.GetHorNormal();
  ASSERT_EQ(horNormal.size(), 10u);
  for (const auto& row : horNormal) ASSERT_EQ(row.size(), 2u);
  EXPECT_EQ(horNormal[0], (std::vector<std::uint8_t>{0x00, 0x10}));
  // The inverse layout mirrors the bits inside each byte but keeps the byte order: the fourth
  // pixel becomes 1 << 3 = 0x08, still in byte 1.
  EXPECT_EQ(m.GetHorInverse()[0], (std::vector<std::uint8_t>{0x00, 0x08}));

  // The vertical layouts hold one entry per column, with the rows packed from the top, so 10 rows
  // need two bytes. Row 9 is the second pixel of byte 1: 0x40 in the normal layout, 0x02 in the
  // inverse.
  const GlyphBytes verNormal = m.GetVerNormal(), verInverse = m.GetVerInverse();
  ASSERT_EQ(verNormal.size(), 12u);
  for (const auto& col : verNormal) ASSERT_EQ(col.size(), 2u);
  // Rows 8 and 9 fill only the top two bits of the second byte; the rest stay 0.
  EXPECT_EQ(verNormal[11], (std::vector<std::uint8_t>{0x80, 0x40}));
  EXPECT_EQ(verInverse[11], (std::vector<std::uint8_t>{0x01, 0x02}));
  EXPECT_EQ(verNormal[10], (std::vector<std::uint8_t>{0x00, 0x00}));
}

TEST(CGlyphMatrix, SpareBitsAreNotPixels) {
  CGlyphMatrix m = Make({"..........", "#........."});
  m.RowBytes(0)[1] = 0x3F;  // columns 10 to 15 do not exist
  EXPECT_TRUE(m.IfRowNull(0));
  EXPECT_FALSE(m.IfRowNull(1));
  // The arguments are a byte index and a bit number counted from the low end, so (1, 0) is column
  // 15. This check has to come before GetHorNormal(), which clears the spare bits in the matrix
  // itself.
  EXPECT_FALSE(m.IfColNull(1, 0)) << "a spare bit as such is still seen by the byte test";
  EXPECT_EQ(m.GetHorNormal()[0][1], 0x00) << "cleared before output";
  EXPECT_EQ(m.RowBytes(0)[1], 0x00);

  // Cut to fewer columns and widened again: the dropped pixels do not come back.
  CGlyphMatrix cut = Make({"########"});
  cut.SetHPixels(3);
  cut.SetHPixels(8);
  EXPECT_EQ(Dump(cut), "###...../");
  cut.RowBytes(0)[0] = 0xFF;
  cut.SetHPixels(5);
  // Five columns leave the low three bits of the byte spare. Setting them by hand shows that
  // widening does not rely on them being zero.
  cut.RowBytes(0)[0] |= 0x07;
  cut.SetHPixels(10);
  EXPECT_EQ(Dump(cut), "#####...../") << "spare bits do not become pixels when widening";
}

TEST(CGlyphMatrix, RowsAndColumnsInsertedAndDeleted) {
  CGlyphMatrix m = Make({"#......#", ".#......"});
  ASSERT_TRUE(m.InSertACol(1));
  EXPECT_EQ(m.BytesPerRow(), 2) << "nine columns need a second byte";
  EXPECT_EQ(Dump(m), "#.......#/..#....../");
  // An index equal to the width is accepted and appends a column; one past that is refused, as
  // InSertACol(10) shows further down at width 9.
  ASSERT_TRUE(m.InSertACol(9));
  EXPECT_EQ(Dump(m), "#.......#./..#......./");
  ASSERT_TRUE(m.DelACol(0));
  EXPECT_EQ(Dump(m), ".......#./.#......./");
  ASSERT_TRUE(m.InSertARow(0));
  // Rows differ from columns here: an index past the end is taken as the end, so 99 appends a row.
  // Negative indexes are refused for both.
  ASSERT_TRUE(m.InSertARow(99));
  EXPECT_EQ(Dump(m), "........./.......#./.#......./........./");
  ASSERT_TRUE(m.DelARow(1));
  ASSERT_TRUE(m.DelARow(50)) << "beyond the last row: the last row";
  EXPECT_EQ(Dump(m), "........./.#......./");
  // Bit 7 of byte 0 is column 0, which is empty, and bit 6 is column 1, which holds the remaining
  // pixel.
  EXPECT_TRUE(m.IfColNull(0, 7));
  EXPECT_FALSE(m.IfColNull(0, 6));

  // Outside the matrix: refused, nothing changes.
  const std::string before = Dump(m);
  EXPECT_FALSE(m.DelACol(9));
  EXPECT_FALSE(m.DelACol(-1));
  EXPECT_FALSE(m.InSertACol(10));
  EXPECT_FALSE(m.InSertACol(-1));
  EXPECT_FALSE(m.InSertARow(-1));
  EXPECT_FALSE(m.DelARow(-1));
  // A false result has two meanings: the column holds a pixel, or the byte or bit index is out of
  // range. Callers cannot tell them apart.
  EXPECT_FALSE(m.IfColNull(2, 0));
  EXPECT_FALSE(m.IfColNull(0, 8));
  EXPECT_FALSE(m.IfColNull(-1, 0));
  EXPECT_EQ(Dump(m), before);
  CGlyphMatrix empty;
  EXPECT_FALSE(empty.DelARow(0));
  EXPECT_FALSE(empty.IfRowNull(0));
}

TEST(CGlyphMatrix, ShiftsOnlyIntoAnEmptyEdge) {
  CGlyphMatrix m = Make({"....#....#", "..........", ".#........"});
  const std::string before = Dump(m);
  EXPECT_FALSE(m.MoveRight()) << "column 9 holds a pixel";
  EXPECT_FALSE(m.MoveBottom());
  EXPECT_EQ(Dump(m), before);
  ASSERT_TRUE(m.MoveLeft());
  EXPECT_EQ(Dump(m), "...#....#./........../#........./");
  // After the shift the pixel of row 2 stands in column 0, so another step would lose it and is
  // refused.
  EXPECT_FALSE(m.MoveLeft());
  ASSERT_TRUE(m.MoveRight());
  EXPECT_EQ(Dump(m), before);
  EXPECT_FALSE(m.MoveTop());
  // The top row holds a pixel, so an empty one is inserted first. MoveTop() then rotates it to the
  // bottom instead of dropping it, which keeps the height and lets MoveBottom() undo the step.
  ASSERT_TRUE(m.InSertARow(0));
  ASSERT_TRUE(m.MoveTop());
  EXPECT_EQ(Dump(m), before + "........../") << "row 0 goes to the bottom";
  ASSERT_TRUE(m.MoveBottom());
  EXPECT_EQ(Dump(m), "........../" + before);
  CGlyphMatrix empty;
  EXPECT_FALSE(empty.MoveLeft());
  EXPECT_FALSE(empty.MoveTop());
  // Converting an empty matrix succeeds, unlike shifting it.
  EXPECT_TRUE(empty.RowColConvert());
}

TEST(CGlyphMatrix, TrimsEmptyBorders) {
  CGlyphMatrix full = Make({"#..............#"});
  // With pixels in both outer columns nothing is trimmed: the 14 empty columns between them stay,
  // and the call still returns true.
  EXPECT_TRUE(full.AutoRemoveNull());
  EXPECT_EQ(full.GetHPixels(), 16);

  CGlyphMatrix m = Make({"..........", "...#......", ".....#....", "..........", ".........."});
  EXPECT_TRUE(m.AutoRemoveNull());
  // Rows 1 to 2 and columns 3 to 5 remain. Column 4 is empty but lies inside the picture, so it is
  // kept.
  EXPECT_EQ(Dump(m), "#../..#/");

  CGlyphMatrix blank = Make({"....", "...."});
  // With no pixel to stop at, trimming takes away everything and both sizes become 0.
  EXPECT_TRUE(blank.AutoRemoveNull());
  EXPECT_EQ(blank.GetHPixels(), 0);
  EXPECT_EQ(blank.GetVPixels(), 0);
}

TEST(CGlyphMatrix, AppendsRenderingsLeftAligned) {
  CGlyphMatrix m = Make({"#...", "...#"});
  EXPECT_TRUE(m.Append(GlyphRendering{}));
  EXPECT_EQ(Dump(m), "#.../...#/") << "an empty rendering adds nothing";
  // The rendering is 11 wide and the matrix 4, so the matrix widens and its old rows get empty
  // columns on the right. The narrower rendering appended next is padded the same way.
  ASSERT_TRUE(m.Append(Rendering({"#.........#"})));
  EXPECT_EQ(Dump(m), "#........../...#......./#.........#/");
  ASSERT_TRUE(m.Append(Rendering({".#"})));
  EXPECT_EQ(Dump(m), "#........../...#......./#.........#/.#........./");

  CGlyphMatrix full;
  full.SetHPixels(8);
  // The matrix holds at most 1000 rows: 999 + 1 just fits, and the next append is refused without
  // changing the height.
  full.SetVPixels(999);
  EXPECT_TRUE(full.Append(Rendering({"#"})));
  ASSERT_EQ(full.GetVPixels(), 1000);
  EXPECT_FALSE(full.Append(Rendering({"#"})));
  EXPECT_EQ(full.GetVPixels(), 1000);
}

TEST(GlyphRendering, CropsMarginsAndCountsBlankRows) {
  // Five rows of a 10-pixel-wide image; bits beyond the width are noise.
  const std::vector<std::uint8_t> image = {0x00, 0x3F, 0x80, 0x00, 0x00, 0x40, 0x01, 0x00, 0x00, 0x00};
  const GlyphRendering all = CropRendering(image, 10, 5, 0, 0);
  ASSERT_EQ(all.rows, 5);
  EXPECT_EQ(all.bytesPerRow, 2);
  EXPECT_EQ(all.bits[1], 0x00) << "bits beyond the width dropped";
  // Row 0 counts as blank only because its 0x3F lies wholly in columns 10 to 15, which the crop
  // has dropped.
  EXPECT_EQ(BlankRowsAtTop(all), 1);
  EXPECT_EQ(BlankRowsAtBottom(all), 1);
  EXPECT_TRUE(all.Pixel(1, 0));
  EXPECT_TRUE(all.Pixel(2, 9));

  const GlyphRendering middle = CropRendering(image, 10, 5, 1, 1);
  ASSERT_EQ(middle.rows, 3);
  EXPECT_TRUE(middle.Pixel(0, 0));
  EXPECT_EQ(CropRendering(image, 10, 5, -4, 4).rows, 1) << "a negative margin counts as none";

  // Margins that leave no row, also the "no common margin" marker of an empty text.
  for (auto [top, bottom] : {std::pair{3, 2}, std::pair{5, 0}, std::pair{0xFFFFFF, 0xFFFFFF}, std::pair{0x7FFFFFFF, 0x7FFFFFFF}})
    EXPECT_TRUE(CropRendering(image, 10, 5, top, bottom).Empty()) << top << "+" << bottom;
  // Six rows of two bytes need 12 bytes and the image has 10, so the result is empty rather than
  // partly filled.
  EXPECT_TRUE(CropRendering(image, 10, 6, 0, 0).Empty()) << "image shorter than its height";

  // In a wholly blank rendering both counts cover all four rows, so their sum is twice the height.
  // Code that uses them as margins has to expect that.
  const GlyphRendering blank = CropRendering(std::vector<std::uint8_t>(4), 8, 4, 0, 0);
  EXPECT_EQ(BlankRowsAtTop(blank), 4);
  EXPECT_EQ(BlankRowsAtBottom(blank), 4);
}

TEST(GlyphView, ExtentsRangesCellsAndWheel) {
  // 20 rows and 4 columns at 8 pixels a cell in a control 150 wide and 300 high.
  EXPECT_EQ(GlyphExtent(20, 8), 170);
  // Both extents are count times cell size plus 10: 4 * 8 + 10 = 42 and 20 * 8 + 10 = 170.
  EXPECT_EQ(GlyphExtent(4, 8), 42);
  EXPECT_EQ(GlyphScrollRange(170, 150), 170);
  EXPECT_EQ(GlyphScrollRange(170, 300), 0);
  EXPECT_EQ(GlyphScrollRange(150, 150), 0);
  // The limit is the extent less half the view, 170 - 75 = 95, so the view can go past 20, where
  // the end of the content meets its edge.
  EXPECT_EQ(GlyphMaxScroll(170, 150), 95);
  EXPECT_EQ(GlyphMaxScroll(0, 150), 0);

  // The position is given as x, y but the result as row, col, so x belongs to the last field and y
  // to the one before it.
  struct Case {
    int x, y, hPos, vPos, row, col;
  };
  for (const auto& c : {Case{0, 0, 0, 0, 0, 0}, Case{9, 9, 0, 0, 0, 0}, Case{10, 9, 0, 0, 0, 1}, Case{26, 42, 0, 0, 5, 3},
                        Case{10, 10, 8, 16, 3, 2}})
  {
    // The cells start 2 pixels in and the scroll position is added: for the last case col = (10 +
    // 8 - 2) / 8 = 2 and row = (10 + 16 - 2) / 8 = 3.
    const GlyphCell cell = GlyphCellAt(c.x, c.y, c.hPos, c.vPos, 8);
    EXPECT_EQ(cell.row, c.row) << c.x << "," << c.y;
    EXPECT_EQ(cell.col, c.col) << c.x << "," << c.y;
  }
  EXPECT_EQ(GlyphWheelPixels(120), -1);
  // 65416 is -120 held in an unsigned 16-bit value (65536 - 120), so it scrolls opposite to 120.
  // Less than a full 120, such as 60, gives 0.
  EXPECT_EQ(GlyphWheelPixels(65416), 1);
  EXPECT_EQ(GlyphWheelPixels(360), -3);
  EXPECT_EQ(GlyphWheelPixels(60), 0);
}

}  // namespace
}  // namespace fb
