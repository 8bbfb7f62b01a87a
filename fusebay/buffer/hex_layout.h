#pragma once
// Geometry of the hex view: how the enabled zones stack into one sheet of rows, where each zone's
// columns lie, which byte a point hits, and where the caret, the selection and the coloured
// sections go. Plain arithmetic on the measured font cell; the widget paints what it says.
//
// Rows and sheet x are 64-bit, so neither a 4 GiB zone nor a very wide row overflows; client
// coordinates are the sheet's minus the scroll position and are only meaningful near the view.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fusebay/buffer/zone_types.h"
#include "fusebay/common/zone_data.h"

namespace fb {

class CZoneBuffer;

// What the layout needs of one zone.
struct HexZoneShape {
  bool enabled = false;
  bool word = false;
  std::uint32_t size = 0;
  std::uint32_t bytesPerRow = 16;
  std::uint32_t adrWidth = 6;
  std::uint32_t initAdr = 0;
  std::array<bool, TZoneOption::kDisplayFlags> display{};
  std::int64_t titleLines = 0;
  std::int64_t memoLines = 0;

  bool Flag(int index) const { return display[index]; }
};

std::array<HexZoneShape, kZoneCount> ShapesOf(const CZoneBuffer& buffer);

// The address column's text for data row rowIndex of a zone: the byte address of the row's first
// byte (32-bit), halved in a word zone, in AdrWidth upper-case hex digits (4 when the width is
// not 1 to 8), of which the first AdrWidth characters show.
std::string RowAddressText(const HexZoneShape& zone, std::uint64_t rowIndex);

struct HexMetrics {
  int cw = 8;   // one character cell
  int th = 16;  // text height; a row is th + 4
  int openWidth = 16;
  int saveWidth = 16;
};

// One zone laid out: its rows in the sheet and the sheet x of its columns.
struct HexZoneGeometry {
  HexZoneShape shape;
  std::int64_t titleFirstRow = 0, titleLines = 0;
  std::int64_t captionRow = 0;
  bool caption = false;
  std::int64_t firstDataRow = 0, dataRows = 0;
  std::int64_t memoFirstRow = 0, memoLines = 0;
  std::int64_t adrX = 0, adrW = 0;
  std::int64_t hexX = 0, hex2X = 0, hexW1 = 0, hexW2 = 0;
  std::int64_t ascX = 0, ascW = 0;
  std::int64_t rightEdge = 0;

  bool HasTitle() const { return titleLines > 0; }
  bool HasButtons() const { return HasTitle() && shape.Flag(TZoneOption::DisplayButton); }
  std::uint32_t Bpr() const { return shape.bytesPerRow; }
  std::int64_t LastDataRow() const { return firstDataRow + (dataRows > 0 ? dataRows - 1 : 0); }
  bool IsDataRow(std::int64_t row) const { return row >= firstDataRow && row < firstDataRow + dataRows; }
};

// A rectangle in client pixels, right and bottom exclusive.
struct HexRect {
  std::int64_t left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return right <= left || bottom <= top; }
};

// Rows firstRow..lastRow of one zone, columns firstCol..lastCol of each (all inclusive).
struct HexBand {
  std::int64_t firstRow = 0, lastRow = 0;
  std::uint32_t firstCol = 0, lastCol = 0;
};

struct HexHit {
  int zone = kZoneCount - 1;
  eHorizonSectors sector = HS_None;  // what lies under the point, buttons included
  std::int64_t row = 0;              // sheet row of the resolved byte
  std::uint32_t column = 0;
  std::uint8_t nibble = 0;
  tgSelectPoint point;  // the resolved byte as a selection point

  bool OnButton() const { return sector == HS_PictureOpen || sector == HS_PictureSave; }
};

// A scroll bar in Qt's terms: values 0 to max, a page of page.
struct HexBar {
  bool shown = false;
  int max = 0;
  int page = 1;
  int value = 0;
};

class CHexLayout {
 public:
  static constexpr int kMargin = 10;     // left and top of the data rectangle
  static constexpr int kColumnGap = 20;  // between address, hex and character columns
  static constexpr int kRowExtra = 4;    // a row is the text height plus this
  static constexpr int kButtonGap = 5;
  static constexpr int kMinClientSide = 10;
  static constexpr int kResetClientSide = 100;

  CHexLayout() { Relayout(); }

  // Each setter lays the sheet out again.
  void SetMetrics(const HexMetrics& metrics);
  void SetClientSize(int width, int height);
  void SetZones(const std::array<HexZoneShape, kZoneCount>& zones);
  void Update(const CZoneBuffer& buffer) { SetZones(ShapesOf(buffer)); }

  const HexMetrics& Metrics() const { return metrics_; }
  int Cw() const { return metrics_.cw; }
  int Th() const { return metrics_.th; }
  int RowHeight() const { return metrics_.th + kRowExtra; }
  int ClientWidth() const { return width_; }
  int ClientHeight() const { return height_; }
  const HexZoneGeometry& Zone(int z) const { return zones_[z]; }
  bool AnyZone() const { return anyZone_; }

  // --- scrolling -----------------------------------------------------------------------------
  int VisibleRows() const { return visibleRows_; }
  // Rows that fit wholly; at least 1.
  int FullRows() const;
  std::int64_t TotalRows() const { return totalRows_; }
  std::int64_t MaxTopRow() const { return maxTopRow_; }
  std::int64_t ContentWidth() const { return contentWidth_; }
  std::int64_t MaxHPos() const { return maxHPos_; }
  std::int64_t TopRow() const { return topRow_; }
  std::int64_t HPos() const { return hPos_; }
  // Absolute moves: clamped to 0 and the maximum, never frozen. True when the view moved.
  bool SetTopRow(std::int64_t row);
  bool SetHPos(std::int64_t x);
  // Relative row moves do nothing while vertical scrolling is frozen.
  bool ScrollRows(std::int64_t delta);
  bool ScrollPixels(std::int64_t delta) { return SetHPos(hPos_ + delta); }
  void FreezeVScroll(bool on) { frozen_ = on; }
  bool VScrollFrozen() const { return frozen_; }
  // Scrolls as little as needed for the row to be wholly in view.
  bool EnsureRowVisible(std::int64_t row);

  HexBar VerticalBar() const;
  HexBar HorizontalBar() const;
  // The top row for a vertical bar value (the bar is scaled down when the sheet has more rows
  // than a bar can count).
  std::int64_t TopRowOfBar(int value) const;

  // --- rows and columns ----------------------------------------------------------------------
  std::int64_t RowTop(std::int64_t row) const { return (row - topRow_) * RowHeight() + kMargin; }
  std::int64_t ToClientX(std::int64_t sheetX) const { return sheetX - hPos_; }
  bool RowVisible(std::int64_t row) const { return row >= topRow_ && row < topRow_ + visibleRows_; }
  // The run of rows [first, first + count) touches the view.
  bool RunVisible(std::int64_t first, std::int64_t count) const {
    return topRow_ < first + count && topRow_ + visibleRows_ >= first;
  }
  // Sheet rows whose pixels meet client rows [y0, y1).
  void RowsIn(std::int64_t y0, std::int64_t y1, std::int64_t& first, std::int64_t& last) const;

  // Sheet x of byte col of a row in the hex pane; col = BytesPerRow gives the end of the row.
  std::int64_t HexByteX(int z, std::uint32_t col) const;
  std::int64_t CharX(int z, std::uint32_t col) const { return zones_[z].ascX + std::int64_t{col} * metrics_.cw; }
  // Columns [first, last] of a pane that may show between client x0 and x1 (a generous range).
  void VisibleColumns(int z, eHorizonSectors pane, std::int64_t x0, std::int64_t x1,
                      std::uint32_t& first, std::uint32_t& last) const;

  std::int64_t RowOfOffset(int z, std::int64_t offset) const;
  std::uint32_t ColumnOfOffset(int z, std::int64_t offset) const;
  // The last column holding a byte on a data row of the zone.
  std::uint32_t LastColumnOfRow(int z, std::int64_t row) const;

  // --- hit testing and drawing boxes ---------------------------------------------------------
  HexHit HitTest(std::int64_t x, std::int64_t y) const;
  // The zone's first byte (high nibble) or last byte (low nibble), for a point dragged into
  // another zone.
  tgSelectPoint FirstBytePoint(int z, eHorizonSectors pane) const;
  tgSelectPoint LastBytePoint(int z, eHorizonSectors pane) const;

  // The caret: cw wide and th high. Empty when its zone is disabled or its row is out of view.
  HexRect CaretBox(const tgCaret& caret) const;
  // The byte's cell in a pane, a full row high (hex: two cells).
  HexRect CellBox(int z, std::uint32_t offset, eHorizonSectors pane) const;

  // The bands of a range of a zone in reading order: one row, or first row, whole rows, last
  // row. Offsets are clamped to the zone; empty for an empty zone.
  std::vector<HexBand> Bands(int z, std::int64_t from, std::int64_t to) const;
  // A band in a pane, clipped to the rows in view (empty when none is).
  HexRect BandBox(int z, const HexBand& band, eHorizonSectors pane) const;
  // The selection clipped to its anchor's zone: false when nothing is to be filled.
  bool SelectionRange(const tgSelection& selection, int& zone, std::int64_t& from,
                      std::int64_t& to) const;

 private:
  void Relayout();
  std::int64_t LocateInHalf(const HexZoneGeometry& g, std::int64_t distance, std::uint8_t& nibble) const;
  std::int64_t OffsetOf(const HexZoneGeometry& g, std::int64_t row, std::uint32_t col) const {
    return (row - g.firstDataRow) * g.Bpr() + col;
  }

  HexMetrics metrics_;
  int width_ = kResetClientSide, height_ = kResetClientSide;
  std::array<HexZoneShape, kZoneCount> shapes_{};
  HexZoneGeometry zones_[kZoneCount];
  bool anyZone_ = false;
  int visibleRows_ = 1;
  std::int64_t totalRows_ = 0, maxTopRow_ = 0, contentWidth_ = 0, maxHPos_ = 0;
  std::int64_t topRow_ = 0, hPos_ = 0;
  bool frozen_ = false;
};

}  // namespace fb
