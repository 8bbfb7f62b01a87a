/*
 * Stacks the enabled zones into one sheet of rows and turns sheet positions into pixels and back.
 * The three setters store their input and end in Relayout, which rebuilds the zone geometry and
 * then re-limits the two scroll positions. Hit tests, boxes and bands only read that result, so a
 * changed buffer shows here only after another Update or SetZones. Sheet x becomes client x by
 * subtracting hPos_, and a sheet row becomes client y through topRow_. Offsets are counted in
 * bytes from the start of their zone, even in word zones.
 */
#include "fusebay/buffer/hex_layout.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "fusebay/buffer/zone_buffer.h"

namespace fb {
namespace {

// Largest value a vertical bar is given. With 2^32 rows to scroll, the scale is 2^32 / 2^30 + 1 =
// 5 and the bar ends at 858993459, which fits an int.
constexpr std::int64_t kBarLimit = std::int64_t{1} << 30;

// Rounds towards minus infinity where C++ division rounds towards zero. A point 10 pixels above
// the first row gives FloorDiv(-10, 20) = -1, the row before, whereas plain division would give
// row 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t FloorMod(std::int64_t a, std::int64_t b) { return a - FloorDiv(a, b) * b; }

int ClampInt(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, INT_MAX)); }

}  // namespace

std::array<HexZoneShape, kZoneCount> ShapesOf(const CZoneBuffer& buffer) {
  std::array<HexZoneShape, kZoneCount> shapes;
  for (int z = 0; z < kZoneCount; ++z) {
    const TZoneOption o = buffer.GetZoneOption(z);
    HexZoneShape& s = shapes[z];
    s.enabled = o.ZoneEnable;
    s.word = o.Style == HEX_WORD_Style;
    s.size = o.Size;
    // A divisor throughout the layout, so a zone set to 0 bytes per row is laid out with one.
    s.bytesPerRow = std::max<std::uint32_t>(1, o.BytesPerRow);
    s.adrWidth = o.AdrWidth;
    s.initAdr = o.InitAdr;
    s.display = o.Display;
    s.titleLines = static_cast<std::int64_t>(buffer.GetTitle(z).size());
    s.memoLines = static_cast<std::int64_t>(buffer.GetMemo(z).size());
  }
  return shapes;
}

// The product is cut to 32 bits, so addresses wrap past 0xFFFFFFFF. The digit count is only a
// minimum: value 0x1234 at width 2 prints as 1234 and is cut to 12, and width 0 gives an empty
// text. At most 8 digits are printed, well within the array.
std::string RowAddressText(const HexZoneShape& zone, std::uint64_t rowIndex) {
  std::uint32_t value = zone.initAdr + static_cast<std::uint32_t>(rowIndex * zone.bytesPerRow);
  if (zone.word) value /= 2;
  char text[16];
  const int digits = zone.adrWidth >= 1 && zone.adrWidth <= 8 ? static_cast<int>(zone.adrWidth) : 4;
  const int n = std::snprintf(text, sizeof text, "%0*X", digits, value);
  return std::string(text, static_cast<std::size_t>(std::min<std::int64_t>(n, zone.adrWidth)));
}

void CHexLayout::SetMetrics(const HexMetrics& metrics) {
  metrics_ = metrics;
  // Cell width and row height are divisors in Relayout and the hit test, so neither may reach
  // zero.
  metrics_.cw = std::max(1, metrics_.cw);
  metrics_.th = std::max(1, metrics_.th);
  metrics_.openWidth = std::max(0, metrics_.openWidth);
  metrics_.saveWidth = std::max(0, metrics_.saveWidth);
  Relayout();
}

void CHexLayout::SetClientSize(int width, int height) {
  // A collapsed control still lays out a usable page.
  width_ = width < kMinClientSide ? kResetClientSide : width;
  height_ = height < kMinClientSide ? kResetClientSide : height;
  Relayout();
}

void CHexLayout::SetZones(const std::array<HexZoneShape, kZoneCount>& zones) {
  shapes_ = zones;
  // Repeated here because the shapes can come from a caller that did not go through ShapesOf.
  for (auto& s : shapes_) s.bytesPerRow = std::max<std::uint32_t>(1, s.bytesPerRow);
  Relayout();
}

// Runs in dependent steps: columns and rows of each zone, then the sheet size, then the scroll
// limits, and last the scroll positions that must fit those limits.
void CHexLayout::Relayout() {
  const std::int64_t cw = metrics_.cw;
  const int rh = RowHeight();
  // Rounds up, so a row cut off at the bottom counts: height 100 with 20-pixel rows gives (90 +
  // 19) / 20 = 5, while FullRows gives 4. Painting needs the first number, scrolling to a row the
  // second.
  visibleRows_ = std::max(1, (height_ - kMargin + rh - 1) / rh);

  anyZone_ = false;
  contentWidth_ = 0;
  std::int64_t r = 0;
  for (int z = 0; z < kZoneCount; ++z) {
    HexZoneGeometry& g = zones_[z];
    // Starts from zeros so nothing of the previous layout survives. A disabled zone keeps only its
    // shape and takes no rows, which lets HitTest and CaretBox still see that it is off.
    g = HexZoneGeometry{};
    g.shape = shapes_[z];
    const HexZoneShape& s = g.shape;
    if (!s.enabled) continue;
    anyZone_ = true;

    // Columns.
    const std::int64_t bpr = s.bytesPerRow;
    // Right edge of the columns placed so far. A hidden column leaves it unchanged, so the next
    // one moves left. With cw 8, address width 6 and 16 bytes per row, address starts at 10, hex
    // at 78, its second half at 270 and characters at 482, ending at 610.
    std::int64_t end = 0;
    if (s.Flag(TZoneOption::DisplayAdr)) {
      g.adrX = kMargin;
      g.adrW = std::int64_t{s.adrWidth} * cw;
      end = g.adrX + g.adrW;
    }
    if (s.Flag(TZoneOption::DisplayHex)) {
      g.hexX = end + kColumnGap;
      // A byte takes two digits and a blank, 3 cells; a word takes four digits and a blank, 5
      // cells for two bytes. HexByteX and LocateInHalf rely on the same cell counts, so all three
      // must change together.
      g.hexW1 = s.word ? (bpr / 4) * 5 * cw : (bpr / 2) * 3 * cw;
      g.hex2X = g.hexX + g.hexW1;
      // With an odd row length the extra byte goes to the second half, matching the bpr / 2 split
      // in HexByteX.
      const std::int64_t secondHalf = (bpr + 1) / 2;
      g.hexW2 = s.word ? secondHalf * 5 * cw / 2 : secondHalf * 3 * cw;
      end = g.hex2X + g.hexW2;
    }
    if (s.Flag(TZoneOption::DisplayAsc)) {
      g.ascX = end + kColumnGap;
      g.ascW = bpr * cw;
      end = g.ascX + g.ascW;
    }
    g.rightEdge = end;
    contentWidth_ = std::max(contentWidth_, end);

    // Rows.
    g.titleFirstRow = r;
    if (s.Flag(TZoneOption::DisplayTitle)) g.titleLines = s.titleLines;
    r += g.titleLines;
    g.captionRow = r;
    g.caption = s.Flag(TZoneOption::DisplayCaption);
    if (g.caption) ++r;
    g.firstDataRow = r;
    // Rounds up so a partial last row gets its own row: 17 bytes at 16 per row give 2. The 64-bit
    // cast keeps the sum from wrapping for sizes near 4 GiB.
    g.dataRows = (std::int64_t{s.size} + bpr - 1) / bpr;
    r += g.dataRows;
    g.memoFirstRow = r;
    if (s.Flag(TZoneOption::DisplayMemo)) g.memoLines = s.memoLines;
    r += g.memoLines;
    ++r;  // an empty row between zones
  }
  // The sheet ends one row after the last zone's gap row: nothing blank beyond the content.
  totalRows_ = r + 1;
  // Measured with visibleRows_, which includes the cut-off row.
  maxTopRow_ = std::max<std::int64_t>(0, totalRows_ - visibleRows_);
  // A zone that shrank under the view: show the end of the sheet with room above it.
  if (topRow_ > maxTopRow_) topRow_ = std::max<std::int64_t>(0, maxTopRow_ - visibleRows_ / 2);

  // The content plus a right margin, less the width left after the left margin: content 610 in a
  // client width of 100 gives 620 - 90 = 530.
  maxHPos_ = std::max<std::int64_t>(0, contentWidth_ + kMargin - (width_ - kMargin));
  hPos_ = std::clamp<std::int64_t>(hPos_, 0, maxHPos_);
}

int CHexLayout::FullRows() const { return std::max(1, (height_ - kMargin) / RowHeight()); }

bool CHexLayout::SetTopRow(std::int64_t row) {
  const std::int64_t old = topRow_;
  topRow_ = std::clamp<std::int64_t>(row, 0, maxTopRow_);
  return topRow_ != old;
}

bool CHexLayout::SetHPos(std::int64_t x) {
  const std::int64_t old = hPos_;
  hPos_ = std::clamp<std::int64_t>(x, 0, maxHPos_);
  return hPos_ != old;
}

bool CHexLayout::ScrollRows(std::int64_t delta) { return !frozen_ && SetTopRow(topRow_ + delta); }

// Uses FullRows so a row cut off at the bottom still counts as out of view. With top row 0 and 4
// full rows, asking for row 6 sets the top to 3 and shows rows 3 to 6.
bool CHexLayout::EnsureRowVisible(std::int64_t row) {
  if (row < topRow_) return SetTopRow(row);
  if (row > topRow_ + FullRows() - 1) return SetTopRow(row - FullRows() + 1);
  return false;
}

HexBar CHexLayout::VerticalBar() const {
  const std::int64_t scale = maxTopRow_ / kBarLimit + 1;
  HexBar bar;
  bar.shown = maxTopRow_ != 0;
  bar.max = ClampInt(maxTopRow_ / scale);
  bar.page = std::max(1, ClampInt(visibleRows_ / scale));
  bar.value = ClampInt(topRow_ / scale);
  return bar;
}

std::int64_t CHexLayout::TopRowOfBar(int value) const {
  const std::int64_t scale = maxTopRow_ / kBarLimit + 1;
  // Scaling down drops a remainder, so the bar's end is mapped to the last top row directly. With
  // maxTopRow_ 2^30 + 1 the scale is 2, and multiplying back would stop one row short.
  if (value >= maxTopRow_ / scale) return maxTopRow_;
  return std::clamp<std::int64_t>(std::int64_t{value} * scale, 0, maxTopRow_);
}

HexBar CHexLayout::HorizontalBar() const {
  HexBar bar;
  bar.shown = maxHPos_ != 0;
  bar.max = ClampInt(maxHPos_);
  bar.page = std::max(1, width_ - kMargin);
  bar.value = ClampInt(hPos_);
  return bar;
}

// y1 is exclusive, hence the - 1. The result is not clamped: y0 inside the top margin gives the
// row before topRow_, which is -1 when the view is at the top.
void CHexLayout::RowsIn(std::int64_t y0, std::int64_t y1, std::int64_t& first, std::int64_t& last) const {
  first = topRow_ + FloorDiv(y0 - kMargin, RowHeight());
  last = topRow_ + FloorDiv(y1 - 1 - kMargin, RowHeight());
}

std::int64_t CHexLayout::HexByteX(int z, std::uint32_t col) const {
  const HexZoneGeometry& g = zones_[z];
  const std::uint32_t half = g.Bpr() / 2;
  const bool first = col < half;
  const std::int64_t c = first ? col : col - half;
  // In a word zone column 3 of a half is the second byte of the second word: 5 * 1 + 2 * 1 = 7
  // cells from the start of the half.
  const std::int64_t cells = g.shape.word ? 5 * (c / 2) + 2 * (c % 2) : 3 * c;
  return (first ? g.hexX : g.hex2X) + cells * metrics_.cw;
}

void CHexLayout::VisibleColumns(int z, eHorizonSectors pane, std::int64_t x0, std::int64_t x1,
                                std::uint32_t& first, std::uint32_t& last) const {
  const HexZoneGeometry& g = zones_[z];
  const std::int64_t bpr = g.Bpr();
  const std::int64_t cw = metrics_.cw;
  const std::int64_t sx0 = x0 + hPos_, sx1 = x1 + hPos_;
  // Clamping before the cast matters, since a negative column would turn into a huge unsigned one.
  auto clampCol = [](std::int64_t c, std::int64_t hi) { return std::clamp<std::int64_t>(c, 0, hi); };
  if (pane == HS_Char) {
    first = static_cast<std::uint32_t>(clampCol(FloorDiv(sx0 - g.ascX, cw) - 1, bpr - 1));
    last = static_cast<std::uint32_t>(clampCol(FloorDiv(sx1 - g.ascX, cw) + 1, bpr - 1));
    return;
  }
  // A byte of a half lies between 2 and 3 cells further per column: bound it both ways.
  std::int64_t lo = bpr - 1, hi = 0;
  const std::int64_t half = bpr / 2;
  const struct {
    std::int64_t base, from, count;
  } halves[2] = {{g.hexX, 0, half}, {g.hex2X, half, bpr - half}};
  for (const auto& h : halves) {
    // A row of one byte has an empty first half, and clamping to count - 1 = -1 would hand
    // std::clamp a reversed range.
    if (h.count <= 0) continue;
    // The wide divisor gives the lowest possible column and the narrow one below the highest; one
    // more column on each side covers partly shown cells.
    lo = std::min(lo, h.from + clampCol(FloorDiv(sx0 - h.base, 3 * cw) - 1, h.count - 1));
    hi = std::max(hi, h.from + clampCol(FloorDiv(sx1 - h.base, 2 * cw) + 1, h.count - 1));
  }
  first = static_cast<std::uint32_t>(lo);
  last = static_cast<std::uint32_t>(std::max(lo, hi));
}

std::int64_t CHexLayout::RowOfOffset(int z, std::int64_t offset) const {
  const HexZoneGeometry& g = zones_[z];
  return g.firstDataRow + FloorDiv(offset, g.Bpr());
}

std::uint32_t CHexLayout::ColumnOfOffset(int z, std::int64_t offset) const {
  return static_cast<std::uint32_t>(FloorMod(offset, zones_[z].Bpr()));
}

// For 20 bytes at 16 per row, the second data row has 4 bytes left and gives column 3. A row past
// the data gives 0.
std::uint32_t CHexLayout::LastColumnOfRow(int z, std::int64_t row) const {
  const HexZoneGeometry& g = zones_[z];
  const std::int64_t remaining = std::int64_t{g.shape.size} - (row - g.firstDataRow) * g.Bpr();
  if (remaining >= g.Bpr()) return g.Bpr() - 1;
  return remaining > 0 ? static_cast<std::uint32_t>(remaining - 1) : 0;
}

// Expects a distance of zero or more from the start of the half. At cw 8 a byte spans 24 pixels:
// up to 8 is the high nibble, up to 20 the low one, and the rest already belongs to the next byte.
// The column returned may therefore lie one past the half; HitTest limits it to the row.
std::int64_t CHexLayout::LocateInHalf(const HexZoneGeometry& g, std::int64_t d, std::uint8_t& nibble) const {
  const std::int64_t cw = metrics_.cw;
  if (!g.shape.word) {
    const std::int64_t col = d / (3 * cw), rest = d % (3 * cw);
    nibble = 0;
    if (rest > 5 * cw / 2) return col + 1;
    if (rest > cw) nibble = 1;
    return col;
  }
  const std::int64_t col = 2 * (d / (5 * cw)), rest = d % (5 * cw);
  nibble = 0;
  if (rest <= cw) return col;
  if (rest <= 2 * cw) {
    nibble = 1;
    return col;
  }
  if (rest <= 3 * cw) return col + 1;
  if (rest <= 9 * cw / 2) {
    nibble = 1;
    return col + 1;
  }
  return col + 2;
}

HexHit CHexLayout::HitTest(std::int64_t x, std::int64_t y) const {
  HexHit hit;
  const std::int64_t sx = x + hPos_;
  const std::int64_t row = std::max<std::int64_t>(0, y - kMargin) / RowHeight() + topRow_;
  // Searching from the last zone finds the nearest one starting at or above the row, so the gap
  // row below a zone belongs to that zone.
  for (int z = kZoneCount - 1; z >= 0; --z) {
    if (zones_[z].shape.enabled && zones_[z].titleFirstRow <= row) {
      hit.zone = z;
      break;
    }
  }
  const HexZoneGeometry& g = zones_[hit.zone];
  hit.point.zone = hit.zone;
  // The first enabled zone starts at row 0, so this is reached only when no zone is enabled.
  if (!g.shape.enabled) {
    hit.point.offset = 0;
    return hit;
  }
  const HexZoneShape& s = g.shape;
  const std::int64_t bpr = g.Bpr();

  std::int64_t col = 0;
  std::uint8_t nibble = 0;
  // Tested from the rightmost pane to the left, so each pane also owns the gap to its right. A
  // click between hex and characters becomes a column past the row and is pulled back to the last
  // byte below.
  if (s.Flag(TZoneOption::DisplayAsc) && sx >= g.ascX) {
    hit.sector = HS_Char;
    col = std::min((sx - g.ascX) / metrics_.cw, bpr - 1);
  } else if (s.Flag(TZoneOption::DisplayHex) && sx >= g.hex2X) {
    hit.sector = HS_Hex;
    col = bpr / 2 + LocateInHalf(g, sx - g.hex2X, nibble);
  } else if (s.Flag(TZoneOption::DisplayHex) && sx >= g.hexX) {
    hit.sector = HS_Hex;
    col = LocateInHalf(g, sx - g.hexX, nibble);
  } else if (s.Flag(TZoneOption::DisplayAdr) && sx >= g.adrX) {
    hit.sector = HS_Address;
  }

  std::int64_t byteRow = row;
  if (g.HasTitle() && row >= g.titleFirstRow && row < g.titleFirstRow + g.titleLines) {
    hit.sector = HS_Title;
    // Buttons answer only where they are drawn.
    if (g.HasButtons()) {
      const std::int64_t saveLeft = g.rightEdge - metrics_.saveWidth;
      const std::int64_t openRight = saveLeft - kButtonGap;
      if (sx >= saveLeft && sx < g.rightEdge)
        hit.sector = HS_PictureSave;
      else if (sx >= openRight - metrics_.openWidth && sx < openRight)
        hit.sector = HS_PictureOpen;
    }
  } else if (g.caption && row == g.captionRow) {
    hit.sector = HS_Caption;
  } else if (s.Flag(TZoneOption::DisplayMemo) && row >= g.memoFirstRow) {
    hit.sector = HS_Memo;
  }

  // Rows without bytes borrow the nearest data row but keep the column found from x. With 20 bytes
  // at 16 per row, a memo click under column 10 lands on the second data row and is limited to
  // column 3, low nibble.
  if (hit.sector == HS_Title || hit.sector == HS_Caption || hit.OnButton()) byteRow = g.firstDataRow;
  if (hit.sector == HS_Memo) byteRow = g.LastDataRow();
  if (hit.sector == HS_Address) {
    col = 0;
    nibble = 0;
  }
  // False for an empty zone, and for the gap row when the memo is hidden. In the latter case the
  // offset can reach the zone size or more; SelectionRange clamps such an offset and CaretBox
  // returns an empty box for it.
  if (g.IsDataRow(byteRow)) {
    const std::int64_t last = LastColumnOfRow(hit.zone, byteRow);
    if (col > last) {
      col = last;
      nibble = 1;
    }
  } else {
    col = 0;
    nibble = 0;
  }
  const eHorizonSectors pane = hit.sector == HS_Char ? HS_Char : HS_Hex;
  if (pane == HS_Char) nibble = 0;  // a character cell has no halves
  hit.row = byteRow;
  hit.column = static_cast<std::uint32_t>(col);
  hit.nibble = nibble;
  hit.point = {hit.zone, OffsetOf(g, byteRow, static_cast<std::uint32_t>(col)), pane, nibble};
  return hit;
}

tgSelectPoint CHexLayout::FirstBytePoint(int z, eHorizonSectors pane) const {
  return {z, 0, pane, 0};
}

tgSelectPoint CHexLayout::LastBytePoint(int z, eHorizonSectors pane) const {
  const std::int64_t size = zones_[z].shape.size;
  return {z, size > 0 ? size - 1 : 0, pane, static_cast<std::uint8_t>(pane == HS_Char ? 0 : 1)};
}

HexRect CHexLayout::CaretBox(const tgCaret& caret) const {
  if (caret.zone < 0 || caret.zone >= kZoneCount) return {};
  const HexZoneGeometry& g = zones_[caret.zone];
  if (!g.shape.enabled || caret.offset >= g.shape.size) return {};
  const std::int64_t row = RowOfOffset(caret.zone, caret.offset);
  if (!RowVisible(row)) return {};
  const std::uint32_t col = ColumnOfOffset(caret.zone, caret.offset);
  std::int64_t x = caret.sector == HS_Char ? CharX(caret.zone, col)
                                           : HexByteX(caret.zone, col) + (caret.nibble ? metrics_.cw : 0);
  x = ToClientX(x);
  const std::int64_t y = RowTop(row);
  return {x, y, x + metrics_.cw, y + metrics_.th};
}

HexRect CHexLayout::CellBox(int z, std::uint32_t offset, eHorizonSectors pane) const {
  const std::int64_t row = RowOfOffset(z, offset);
  const std::uint32_t col = ColumnOfOffset(z, offset);
  const std::int64_t x = ToClientX(pane == HS_Char ? CharX(z, col) : HexByteX(z, col));
  const std::int64_t y = RowTop(row);
  return {x, y, x + (pane == HS_Char ? 1 : 2) * metrics_.cw, y + RowHeight()};
}

// At most three bands come back, however long the range. Offsets 5 to 18 at 16 per row give
// columns 5 to 15 of one row and 0 to 2 of the next, with no middle band.
std::vector<HexBand> CHexLayout::Bands(int z, std::int64_t from, std::int64_t to) const {
  const HexZoneGeometry& g = zones_[z];
  const std::int64_t size = g.shape.size;
  if (size == 0) return {};
  from = std::clamp<std::int64_t>(from, 0, size - 1);
  to = std::clamp<std::int64_t>(to, 0, size - 1);
  if (from > to) std::swap(from, to);
  const std::int64_t r1 = RowOfOffset(z, from), r2 = RowOfOffset(z, to);
  const std::uint32_t c1 = ColumnOfOffset(z, from), c2 = ColumnOfOffset(z, to);
  if (r1 == r2) return {{r1, r1, c1, c2}};
  std::vector<HexBand> bands{{r1, r1, c1, LastColumnOfRow(z, r1)}};
  if (r2 > r1 + 1) bands.push_back({r1 + 1, r2 - 1, 0, g.Bpr() - 1});
  bands.push_back({r2, r2, 0, c2});
  return bands;
}

HexRect CHexLayout::BandBox(int z, const HexBand& band, eHorizonSectors pane) const {
  const std::int64_t a = std::max(band.firstRow, topRow_);
  const std::int64_t b = std::min(band.lastRow, topRow_ + visibleRows_ - 1);
  if (a > b) return {};
  const std::int64_t left = pane == HS_Char ? CharX(z, band.firstCol) : HexByteX(z, band.firstCol);
  // The start of the following column serves as the right edge, so a hex band includes the blank
  // after its last byte and joins across the two halves.
  const std::int64_t right = pane == HS_Char ? CharX(z, band.lastCol + 1) : HexByteX(z, band.lastCol + 1);
  return {ToClientX(left), RowTop(a), ToClientX(right), RowTop(b + 1)};
}

bool CHexLayout::SelectionRange(const tgSelection& selection, int& zone, std::int64_t& from,
                                std::int64_t& to) const {
  if (!selection.clicked) return false;
  zone = selection.anchor.zone;
  if (zone < 0 || zone >= kZoneCount) return false;
  const HexZoneGeometry& g = zones_[zone];
  const std::int64_t size = g.shape.size;
  if (!g.shape.enabled || size == 0) return false;
  std::int64_t a = selection.anchor.offset, e = selection.end.offset;
  // An end in a later zone selects through the last byte and one in an earlier zone back to the
  // first: anchor 10 in a zone of 64 bytes gives 10 to 63 or 0 to 10.
  if (selection.end.zone > zone) e = size - 1;
  if (selection.end.zone < zone) e = 0;
  a = std::clamp<std::int64_t>(a, 0, size - 1);
  e = std::clamp<std::int64_t>(e, 0, size - 1);
  // A selection that comes down to a single byte is not filled. The zone argument has been written
  // by then, but from and to have not.
  if (a == e) return false;
  from = std::min(a, e);
  to = std::max(a, e);
  return true;
}

}  // namespace fb
