#include "fusebay/buffer/hex_layout.h"

#include <gtest/gtest.h>

#include <climits>

#include "fusebay/buffer/zone_buffer.h"

namespace fb {
namespace {

// A cell of 8 x 16 pixels: rows of 20, 16-pixel buttons.
constexpr int kCw = 8, kRh = 20;

HexZoneShape Shape(std::uint32_t size, bool word = false, std::uint32_t adrWidth = 6) {
  HexZoneShape s;
  s.enabled = true;
  s.word = word;
  s.size = size;
  s.bytesPerRow = 16;
  s.adrWidth = adrWidth;
  s.display = TZoneOption{}.Display;
  return s;
}

std::array<HexZoneShape, kZoneCount> Zones(std::initializer_list<HexZoneShape> shapes) {
  std::array<HexZoneShape, kZoneCount> zones{};
  int i = 0;
  for (const auto& s : shapes) zones[i++] = s;
  return zones;
}

CHexLayout Laid(const std::array<HexZoneShape, kZoneCount>& zones, int width = 800, int height = 410) {
  CHexLayout layout;
  layout.SetMetrics({kCw, 16, 16, 16});
  layout.SetClientSize(width, height);
  layout.SetZones(zones);
  return layout;
}

TEST(HexLayoutColumns, ByteAndWordZonesWithEachColumnSwitchedOff) {
  struct Case {
    const char* name;
    bool word, adr, hex, asc;
    std::uint32_t adrWidth;
    std::int64_t adrX, hexX, hex2X, hexEnd, ascX, right;
  };
  const Case cases[] = {
      // byte zone: 16 bytes in two halves of 8 x 3 cells
      {"byte all", false, true, true, true, 6, 10, 78, 270, 462, 482, 610},
      // word zone: each half 4 words of 5 cells
      {"word all", true, true, true, true, 8, 10, 94, 254, 414, 434, 562},
      {"no address", false, false, true, true, 6, 0, 20, 212, 404, 424, 552},
      {"no characters", false, true, true, false, 6, 10, 78, 270, 462, 0, 462},
      {"no hex", false, true, false, true, 6, 10, 0, 0, 0, 78, 206},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HexZoneShape s = Shape(64, c.word, c.adrWidth);
    s.display[TZoneOption::DisplayAdr] = c.adr;
    s.display[TZoneOption::DisplayHex] = c.hex;
    s.display[TZoneOption::DisplayAsc] = c.asc;
    const CHexLayout layout = Laid(Zones({s}));
    const HexZoneGeometry& g = layout.Zone(0);
    EXPECT_EQ(g.adrX, c.adrX);
    EXPECT_EQ(g.hexX, c.hexX);
    if (c.hex) {
      EXPECT_EQ(g.hex2X, c.hex2X);
      EXPECT_EQ(g.hex2X + g.hexW2, c.hexEnd);
    }
    EXPECT_EQ(g.ascX, c.ascX);
    EXPECT_EQ(g.rightEdge, c.right);
    EXPECT_EQ(layout.ContentWidth(), c.right);
  }
  // Blank and hex-space flags change nothing in this layout.
  HexZoneShape s = Shape(64);
  const CHexLayout with = Laid(Zones({s}));
  s.display[TZoneOption::DisplayBlank] = false;
  s.display[TZoneOption::DisplayHexSpace] = false;
  const CHexLayout without = Laid(Zones({s}));
  EXPECT_EQ(with.HexByteX(0, 9), without.HexByteX(0, 9));
  EXPECT_EQ(with.Zone(0).rightEdge, without.Zone(0).rightEdge);
}

TEST(HexLayoutColumns, BytePositionsInBothHalves) {
  const CHexLayout layout = Laid(Zones({Shape(64), Shape(64, true, 8)}));
  // Byte zone: a byte and a blank cell each; the second half starts after eight.
  EXPECT_EQ(layout.HexByteX(0, 1), 78 + 3 * kCw);
  EXPECT_EQ(layout.HexByteX(0, 8), 270);
  EXPECT_EQ(layout.HexByteX(0, 9), 270 + 3 * kCw);
  EXPECT_EQ(layout.HexByteX(0, 16), 270 + 24 * kCw);
  // Word zone: the two bytes of a word side by side, a blank cell after each word.
  EXPECT_EQ(layout.HexByteX(1, 1), 94 + 2 * kCw);
  EXPECT_EQ(layout.HexByteX(1, 2), 94 + 5 * kCw);
  EXPECT_EQ(layout.HexByteX(1, 3), 94 + 7 * kCw);
  EXPECT_EQ(layout.HexByteX(1, 8), 254);
  EXPECT_EQ(layout.HexByteX(1, 16), 254 + 20 * kCw);
  EXPECT_EQ(layout.CharX(1, 5), 434 + 5 * kCw);
}

TEST(HexLayoutRows, ZonesStackWithTitlesCaptionsMemosAndAGapRow) {
  HexZoneShape a = Shape(40);  // three data rows, the last one short
  a.titleLines = 1;
  a.memoLines = 2;
  HexZoneShape b = Shape(16);
  b.titleLines = 1;
  b.display[TZoneOption::DisplayTitle] = false;
  b.display[TZoneOption::DisplayCaption] = true;
  b.display[TZoneOption::DisplayMemo] = false;
  b.memoLines = 5;
  HexZoneShape off = Shape(1024);
  off.enabled = false;
  HexZoneShape d = Shape(0);
  d.titleLines = 2;
  const CHexLayout layout = Laid(Zones({a, b, off, d}));

  const HexZoneGeometry& g0 = layout.Zone(0);
  EXPECT_EQ(g0.titleFirstRow, 0);
  EXPECT_EQ(g0.firstDataRow, 1);
  EXPECT_EQ(g0.dataRows, 3);
  EXPECT_EQ(g0.memoFirstRow, 4);
  EXPECT_EQ(g0.memoLines, 2);
  // Title and memo switched off take no rows; the caption row is reserved.
  const HexZoneGeometry& g1 = layout.Zone(1);
  EXPECT_EQ(g1.titleFirstRow, 7);
  EXPECT_EQ(g1.titleLines, 0);
  EXPECT_EQ(g1.captionRow, 7);
  EXPECT_EQ(g1.firstDataRow, 8);
  EXPECT_EQ(g1.memoLines, 0);
  // A disabled zone takes nothing; an empty zone keeps its title.
  const HexZoneGeometry& g3 = layout.Zone(3);
  EXPECT_EQ(g3.titleFirstRow, 10);
  EXPECT_EQ(g3.firstDataRow, 12);
  EXPECT_EQ(g3.dataRows, 0);
  EXPECT_EQ(layout.TotalRows(), 14);
  EXPECT_EQ(layout.ContentWidth(), 610);
  // A click on the caption row means the zone's first data row.
  const HexHit caption = layout.HitTest(78 + 3 * kCw, 10 + 7 * kRh + 5);
  EXPECT_EQ(caption.sector, HS_Caption);
  EXPECT_EQ(caption.point.zone, 1);
  EXPECT_EQ(caption.point.offset, 1);
}

TEST(HexLayoutScroll, PageRowsLimitsAndAShrinkingZone) {
  // 410 pixels: 20 rows in view; 1024 bytes: 64 rows + title + gap + 1.
  HexZoneShape s = Shape(1024);
  s.titleLines = 1;
  CHexLayout layout = Laid(Zones({s}));
  EXPECT_EQ(layout.VisibleRows(), 20);
  EXPECT_EQ(layout.TotalRows(), 67);
  EXPECT_EQ(layout.MaxTopRow(), 47);
  EXPECT_FALSE(layout.SetTopRow(-5));
  EXPECT_TRUE(layout.SetTopRow(1000));
  EXPECT_EQ(layout.TopRow(), 47);

  // Under the new end the view jumps back half a page before it.
  s.size = 512;  // 32 rows: total 35, maximum 15
  layout.SetZones(Zones({s}));
  EXPECT_EQ(layout.MaxTopRow(), 15);
  EXPECT_EQ(layout.TopRow(), 5);
  s.size = 16;
  layout.SetZones(Zones({s}));
  EXPECT_EQ(layout.TopRow(), 0);

  // A partly shown row counts as in view; a collapsed control lays out 100 x 100.
  layout.SetClientSize(800, 415);
  EXPECT_EQ(layout.VisibleRows(), 21);
  EXPECT_EQ(layout.FullRows(), 20);
  layout.SetClientSize(5, 0);
  EXPECT_EQ(layout.ClientWidth(), 100);
  EXPECT_EQ(layout.VisibleRows(), 5);

  // Freezing stops relative moves only.
  layout.SetClientSize(800, 410);
  s.size = 1024;
  layout.SetZones(Zones({s}));
  layout.FreezeVScroll(true);
  EXPECT_FALSE(layout.ScrollRows(3));
  EXPECT_TRUE(layout.SetTopRow(10));
  EXPECT_TRUE(layout.EnsureRowVisible(40));
  EXPECT_EQ(layout.TopRow(), 21);
}

TEST(HexLayoutScroll, BarsCoverTheSheetEvenBeyondWhatABarCanCount) {
  CHexLayout layout = Laid(Zones({Shape(1024)}), 300, 410);
  HexBar v = layout.VerticalBar();
  EXPECT_TRUE(v.shown);
  EXPECT_EQ(v.max, layout.MaxTopRow());
  EXPECT_EQ(v.page, 20);
  const HexBar h = layout.HorizontalBar();
  EXPECT_TRUE(h.shown);
  EXPECT_EQ(h.max, 610 + 10 - 290);
  EXPECT_EQ(h.page, 290);

  // Four zones of 4 GiB shown one byte a row.
  HexZoneShape huge = Shape(0xFFFFFFFFu);
  huge.bytesPerRow = 1;
  layout.SetZones(Zones({huge, huge, huge, huge}));
  ASSERT_GT(layout.MaxTopRow(), INT_MAX);
  v = layout.VerticalBar();
  EXPECT_EQ(layout.TopRowOfBar(v.max), layout.MaxTopRow());
  EXPECT_EQ(layout.TopRowOfBar(0), 0);
  const std::int64_t middle = layout.TopRowOfBar(v.max / 2);
  EXPECT_NEAR(static_cast<double>(middle) / layout.MaxTopRow(), 0.5, 0.001);
  layout.SetTopRow(middle);
  EXPECT_EQ(layout.VerticalBar().value, v.max / 2);
  EXPECT_FALSE(layout.Bands(3, 0, 0xFFFFFFFEll).empty());
}

// Zone 0: byte zone with a title, 40 bytes (rows 1-3), memo of 1 line (row 4), gap (row 5).
// Zone 1: word zone with a title (row 6), 32 bytes (rows 7-8).
class HexLayoutHit : public ::testing::Test {
 protected:
  void SetUp() override {
    HexZoneShape a = Shape(40);
    a.titleLines = 1;
    a.memoLines = 1;
    HexZoneShape b = Shape(32, true, 6);
    b.titleLines = 1;
    layout = Laid(Zones({a, b}));
  }
  static std::int64_t Y(std::int64_t row) { return 10 + row * kRh + 5; }
  CHexLayout layout;
};

TEST_F(HexLayoutHit, PointsResolveToBytes) {
  struct Case {
    const char* name;
    std::int64_t x, row;
    int zone;
    eHorizonSectors sector;
    std::int64_t offset;
    std::uint8_t nibble;
  };
  // Byte zone hex at 78, second half at 270, characters at 482; word zone hex at 78, 238, 418.
  const Case cases[] = {
      {"high nibble", 78 + 3 * kCw + 2, 2, 0, HS_Hex, 17, 0},
      {"low nibble", 78 + 3 * kCw + kCw + 2, 2, 0, HS_Hex, 17, 1},
      {"blank cell before the next byte", 78 + 3 * kCw + 2 * kCw + 6, 2, 0, HS_Hex, 18, 0},
      {"second half", 270 + 2, 1, 0, HS_Hex, 8, 0},
      {"character pane", 482 + 5 * kCw + 3, 1, 0, HS_Char, 5, 0},
      {"address column", 20, 2, 0, HS_Address, 16, 0},
      {"left margin", 3, 2, 0, HS_None, 16, 0},
      {"right of a short last row", 270 + 6 * kCw, 3, 0, HS_Hex, 39, 1},
      {"character right of a short last row", 482 + 12 * kCw, 3, 0, HS_Char, 39, 0},
      {"title row goes to the first data row", 78 + 3 * kCw, 0, 0, HS_Title, 1, 0},
      {"memo row goes to the last data row", 78 + 3 * kCw, 4, 0, HS_Memo, 33, 0},
      {"gap row counts as memo", 78, 5, 0, HS_Memo, 32, 0},
      {"word high byte, high nibble", 78 + 5 * kCw + 1, 7, 1, HS_Hex, 2, 0},
      {"word high byte, low nibble", 78 + 5 * kCw + kCw + 1, 7, 1, HS_Hex, 2, 1},
      {"word low byte, high nibble", 78 + 5 * kCw + 3 * kCw, 7, 1, HS_Hex, 3, 0},
      {"word low byte, low nibble", 78 + 5 * kCw + 4 * kCw, 7, 1, HS_Hex, 3, 1},
      {"word blank cell", 78 + 5 * kCw + 4 * kCw + 5, 7, 1, HS_Hex, 4, 0},
      {"word second half", 238 + 1, 8, 1, HS_Hex, 24, 0},
      {"below everything is the last zone", 78, 40, 1, HS_Memo, 16, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HexHit hit = layout.HitTest(c.x, Y(c.row));
    EXPECT_EQ(hit.zone, c.zone);
    EXPECT_EQ(hit.sector, c.sector);
    EXPECT_EQ(hit.point.zone, c.zone);
    EXPECT_EQ(hit.point.offset, c.offset);
    EXPECT_EQ(hit.point.nibble, c.nibble);
    EXPECT_EQ(hit.point.sector, c.sector == HS_Char ? HS_Char : HS_Hex);
  }
}

TEST_F(HexLayoutHit, ButtonsAtTheRightEndOfTheTitleRowOnlyWhereDrawn) {
  // Zone 0 ends at 610: save 594-609, open 573-588.
  EXPECT_EQ(layout.HitTest(600, Y(0)).sector, HS_PictureSave);
  EXPECT_EQ(layout.HitTest(580, Y(0)).sector, HS_PictureOpen);
  EXPECT_EQ(layout.HitTest(591, Y(0)).sector, HS_Title);
  // Zone 1 (a word zone) ends at 546.
  EXPECT_EQ(layout.HitTest(540, Y(6)).sector, HS_PictureSave);
  EXPECT_EQ(layout.HitTest(540, Y(6)).zone, 1);

  HexZoneShape a = Shape(40);
  a.titleLines = 1;
  a.display[TZoneOption::DisplayButton] = false;
  layout.SetZones(Zones({a}));
  EXPECT_EQ(layout.HitTest(600, Y(0)).sector, HS_Title);
  // Scrolled sideways, the same bytes lie further left.
  layout.SetClientSize(300, 410);
  layout.SetHPos(100);
  EXPECT_EQ(layout.HitTest(270 - 100 + 2, Y(1)).point.offset, 8);
}

TEST_F(HexLayoutHit, CaretBoxFollowsPaneAndNibble) {
  const HexRect high = layout.CaretBox({0, 17, HS_Hex, 0, true});
  EXPECT_EQ(high.left, 78 + 3 * kCw);
  EXPECT_EQ(high.top, 10 + 2 * kRh);
  EXPECT_EQ(high.right - high.left, kCw);
  EXPECT_EQ(high.bottom - high.top, 16);
  EXPECT_EQ(layout.CaretBox({0, 17, HS_Hex, 1, true}).left, 78 + 4 * kCw);
  EXPECT_EQ(layout.CaretBox({0, 17, HS_Char, 0, true}).left, 482 + kCw);
  EXPECT_EQ(layout.CaretBox({1, 3, HS_Hex, 1, true}).left, 78 + 8 * kCw);
  // Out of view, no caret.
  HexZoneShape big = Shape(4096);
  layout.SetZones(Zones({big}));
  EXPECT_TRUE(layout.CaretBox({0, 4000, HS_Hex, 0, true}).Empty());
  EXPECT_TRUE(layout.CaretBox({2, 0, HS_Hex, 0, true}).Empty());
}

TEST_F(HexLayoutHit, SelectionStaysInItsAnchorZone) {
  tgSelection sel;
  sel.anchor = {0, 20, HS_Hex, 0};
  sel.end = {1, 3, HS_Hex, 0};
  int zone = -1;
  std::int64_t from = 0, to = 0;
  EXPECT_FALSE(layout.SelectionRange(sel, zone, from, to));  // not painted before a click
  sel.clicked = true;
  ASSERT_TRUE(layout.SelectionRange(sel, zone, from, to));
  EXPECT_EQ(zone, 0);
  EXPECT_EQ(from, 20);
  EXPECT_EQ(to, 39);
  sel.anchor = {1, 3, HS_Hex, 0};
  sel.end = {0, 5, HS_Hex, 1};
  ASSERT_TRUE(layout.SelectionRange(sel, zone, from, to));
  EXPECT_EQ(zone, 1);
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, 3);
  // One byte is not filled, whatever its nibbles.
  sel.anchor = {0, 7, HS_Hex, 0};
  sel.end = {0, 7, HS_Hex, 1};
  EXPECT_FALSE(layout.SelectionRange(sel, zone, from, to));

  // Reading order: the first row from the start, whole rows, the last row to the end.
  const auto bands = layout.Bands(0, 37, 5);
  ASSERT_EQ(bands.size(), 3u);
  EXPECT_EQ(bands[0].firstRow, 1);
  EXPECT_EQ(bands[0].firstCol, 5u);
  EXPECT_EQ(bands[0].lastCol, 15u);
  EXPECT_EQ(bands[1].firstRow, 2);
  EXPECT_EQ(bands[1].lastRow, 2);
  EXPECT_EQ(bands[2].firstRow, 3);
  EXPECT_EQ(bands[2].lastCol, 5u);
  const HexRect first = layout.BandBox(0, bands[0], HS_Hex);
  EXPECT_EQ(first.left, 78 + 15 * kCw);
  EXPECT_EQ(first.right, 270 + 24 * kCw);
  EXPECT_EQ(first.bottom - first.top, kRh);
  const HexRect chars = layout.BandBox(0, bands[2], HS_Char);
  EXPECT_EQ(chars.left, 482);
  EXPECT_EQ(chars.right, 482 + 6 * kCw);
  // Rows above the view are cut away.
  layout.SetClientSize(800, 50);
  layout.SetTopRow(2);
  const HexRect clipped = layout.BandBox(0, {1, 3, 0, 15}, HS_Hex);
  EXPECT_EQ(clipped.top, 10);
  EXPECT_EQ(clipped.bottom, 10 + 2 * kRh);
}

TEST(HexLayoutAddress, RowAddressesInTheirWidth) {
  struct Case {
    bool word;
    std::uint32_t base, adrWidth;
    std::uint64_t row;
    const char* text;
  };
  const Case cases[] = {
      {true, 0x100, 8, 0, "00000080"},  // a word zone shows word addresses
      {true, 0x100, 8, 2, "00000090"},
      {false, 0x100, 6, 1, "000110"},
      {false, 0x12340, 4, 0, "1234"},  // too wide: cut on the right
      {false, 0xAB, 10, 0, "00AB"},     // widths beyond 8 use four digits
      {false, 0, 1, 3, "3"},
      {false, 0, 0, 3, ""},
      {false, 0xFFFFFFF0u, 8, 1, "00000000"},  // byte addresses are 32-bit
  };
  for (const Case& c : cases) {
    HexZoneShape s = Shape(4096, c.word, c.adrWidth);
    s.initAdr = c.base;
    EXPECT_EQ(RowAddressText(s, c.row), c.text) << c.base << " row " << c.row;
  }
}

TEST(HexLayoutShapes, ReadFromTheBuffer) {
  CZoneBuffer buf;
  TZoneOption o;
  o.Size = 100;
  o.BytesPerRow = 0;  // taken as one byte a row
  o.Style = HEX_WORD_Style;
  buf.AssignZone(2, &o);
  buf.SetTitle(2, "zone");
  buf.SetMemo(2, {"a", "b", "c"});
  const auto shapes = ShapesOf(buf);
  EXPECT_TRUE(shapes[2].word);
  EXPECT_EQ(shapes[2].size, 100u);
  EXPECT_EQ(shapes[2].bytesPerRow, 1u);
  EXPECT_EQ(shapes[2].titleLines, 1);
  EXPECT_EQ(shapes[2].memoLines, 3);
  EXPECT_EQ(shapes[0].size, 1024u);
}

}  // namespace
}  // namespace fb
