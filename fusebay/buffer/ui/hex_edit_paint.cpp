// Painting of THexEditCtrl: only the rows that meet the area being repainted are visited, so the
// cost follows the view, never the size of a zone.

#include <QFontInfo>
#include <QFontMetrics>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <algorithm>

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/buffer/ui/hex_edit_internal.h"
#include "base/text.h"

namespace fb {
namespace {

constexpr int kTitleRaise = 2;       // single-byte title characters sit this much higher
constexpr int kAppendGap = 50;       // between a title and its appended text
constexpr int kTabTopAbove = 6;      // the tab's top above the title row
constexpr int kUnderlineUp = 3;      // the title underline above the next row's top
constexpr int kTabPad = 20;          // the tab's top edge beyond the title text
constexpr int kTabMinRight = 90;
constexpr int kButtonTopUp = 3;      // the buttons' top above the title row

const QColor kSelection(240, 236, 255);
const QColor kFocusCell(200, 200, 200);
const QColor kAddress(0, 0, 191);
const QColor kGrey(128, 128, 128);

}  // namespace

// The glyph table is built from data, so data must stay declared before glyphs in the struct:
// members are initialised in declaration order.
THexEditCtrl::Fonts::Fonts(const QPaintDevice* device)
    : data(EzCreateFont(device, "Courier New", 100, 0, 0, true)),
      text(EzCreateFont(device, "Verdana", 80, 0, 0, true), EzCreateFont(device, "宋体", 90, 0, 0, true),
           kTitleRaise),
      glyphs(data) {
  const QFontMetrics fm(data);
  const int zero = fm.horizontalAdvance(QLatin1Char('0'));
  // A font without fixed pitch has letters wider than "0", so the cell gets half as much again in
  // whole pixels: a "0" 8 wide gives a cell of 12, one 7 wide gives 10.
  cw = QFontInfo(data).fixedPitch() ? zero : zero * 3 / 2;
  th = fm.height();
  ascent = fm.ascent();
}

// A scroll area shows its content in the viewport widget, so the painter opens there and not on
// the control itself. The event's rectangle bounds the rows and columns visited.
void THexEditCtrl::paintEvent(QPaintEvent* e) {
  QPainter painter(viewport());
  Paint(painter, e->rect());
}

// Paints back to front: white ground, then title, data and memo of each enabled zone, then the
// buttons, then the caret. The order matters, because nothing drawn earlier is repainted on top.
void THexEditCtrl::Paint(QPainter& p, const QRect& area) {
  // The painters below read geometry from layout_ and index the model's lists by its line counts,
  // so the layout has to match the current zones and viewport before any of them runs.
  Relayout();
  p.fillRect(area, Qt::white);
  std::int64_t r0 = 0, r1 = 0;
  // QRect::bottom() is the last pixel inside the rectangle, so one is added to pass the edge just
  // beyond it: top 0 and height 40 give bottom 39 and pass 40.
  layout_.RowsIn(area.top(), area.bottom() + 1, r0, r1);
  // Tabs and frames reach a few pixels into the neighbouring rows.
  r0 = std::max(r0 - 1, layout_.TopRow());
  // r1 is inclusive, as the painters' loops run up to and including it. With top row 10 and 20
  // visible rows the cap is 30, one past rows 10 to 29.
  r1 = std::min(r1 + 1, layout_.TopRow() + layout_.VisibleRows());

  for (int z = 0; z < kZoneCount; ++z) {
    const HexZoneGeometry& g = layout_.Zone(z);
    if (!g.shape.enabled) continue;
    if (g.HasTitle() && layout_.RunVisible(g.titleFirstRow, g.titleLines)) PaintTitles(p, z, r0, r1);
    if (g.dataRows > 0 && layout_.RunVisible(g.firstDataRow, g.dataRows)) PaintDataRows(p, z, r0, r1, area);
    if (g.memoLines > 0 && layout_.RunVisible(g.memoFirstRow, g.memoLines)) PaintMemo(p, z, r0, r1);
  }
  // A second pass over the zones, so that the rows and tabs of a later zone cannot cover the
  // buttons of an earlier one.
  for (int z = 0; z < kZoneCount; ++z)
    if (layout_.Zone(z).shape.enabled) PaintButtons(p, z);
  PaintCaret(p);
}

void THexEditCtrl::PaintTitles(QPainter& p, int z, std::int64_t r0, std::int64_t r1) {
  const HexZoneGeometry& g = layout_.Zone(z);
  const auto& titles = buffer_.GetTitle(z);
  const auto& appends = buffer_.GetTitle_Append(z);
  // Just the first appended line is used, and the loop at the end repeats it after each title line
  // it draws.
  const QString append = appends.empty() ? QString() : QString::fromStdString(appends.front());
  const std::int64_t from = std::max<std::int64_t>(0, r0 - g.titleFirstRow);
  const std::int64_t to = std::min<std::int64_t>(g.titleLines - 1, r1 - g.titleFirstRow);
  const int left = ToPx(layout_.ToClientX(CHexLayout::kMargin));
  const int rh = layout_.RowHeight();

  // The first pass only measures where the first title ends, for the tab under it.
  bool firstShown = false;
  int firstEnd = 0;
  if (from == 0 && to >= 0) {
    // The tab lies under the text but takes its width from it, so the text's end must be known
    // before anything visible is drawn. Drawing with a transparent pen returns that end and leaves
    // no mark; the loop below draws the same line again in black.
    p.setPen(Qt::transparent);
    firstEnd = fonts_->text.Draw(p, QString::fromStdString(titles[0]), left, ToPx(layout_.RowTop(g.titleFirstRow)));
    firstShown = true;
  }
  if (firstShown) {
    const int rowTop = ToPx(layout_.RowTop(g.titleFirstRow));
    const int underY = rowTop + rh - kUnderlineUp;
    const int sheetLeft = ToPx(layout_.ToClientX(0));
    p.setPen(kGrey);
    p.drawLine(sheetLeft, underY, ToPx(layout_.ToClientX(g.rightEdge)), underY);
    // firstEnd is in viewport pixels and the minimum width is in sheet pixels, so the scroll
    // position is added before comparing. A text ending at 50 with the sheet scrolled by 30 ends
    // at sheet 80; with the pad that is 100, which beats the minimum of 90.
    const std::int64_t endSheet = firstEnd + layout_.HPos();
    const int tabRight = ToPx(layout_.ToClientX(std::max<std::int64_t>(endSheet + kTabPad, kTabMinRight)));
    const int topY = rowTop - kTabTopAbove;
    // Equal width and height make the 45 degrees. With rows 18 high the underline is 15 below the
    // row's top and the tab starts 6 above it, so the side goes 21 down and 21 across.
    const int slant = underY - topY;  // 45 degrees outward down to the underline
    QPolygon tab;
    tab << QPoint(sheetLeft, topY) << QPoint(tabRight, topY) << QPoint(tabRight + slant, underY)
        << QPoint(sheetLeft, underY);
    // The face is filled without an outline, so that the grey lines added afterwards edge just its
    // top and its slanted side.
    p.setPen(Qt::NoPen);
    p.setBrush(ToQColor(clBtnFace, palette()));
    p.drawPolygon(tab);
    p.setBrush(Qt::NoBrush);
    p.setPen(kGrey);
    p.drawLine(sheetLeft, topY, tabRight, topY);
    p.drawLine(tabRight, topY, tabRight + slant, underY);
  }
  for (std::int64_t i = from; i <= to; ++i) {
    const int y = ToPx(layout_.RowTop(g.titleFirstRow + i));
    p.setPen(Qt::black);
    const int end = fonts_->text.Draw(p, QString::fromStdString(titles[static_cast<std::size_t>(i)]), left, y);
    if (!append.isEmpty()) {
      p.setPen(kGrey);
      fonts_->text.Draw(p, append, end + kAppendGap, y);
    }
  }
}

// Lays the coloured grounds for the characters in three layers: section frames, selection, then
// the caret's twin cell. A later layer covers an earlier one where they meet, so a selection hides
// the part of a frame below it. PaintDataRows must call this before it draws any glyph.
void THexEditCtrl::PaintMarks(QPainter& p, int z) {
  const HexZoneGeometry& g = layout_.Zone(z);
  const std::int64_t size = g.shape.size;
  const bool hex = g.shape.Flag(TZoneOption::DisplayHex);
  const bool asc = g.shape.Flag(TZoneOption::DisplayAsc);
  // Runs one drawing step for every band of an offset range, once in each pane the zone displays,
  // so the hex and character columns carry the same marks.
  auto forPanes = [&](int zone, std::int64_t from, std::int64_t to, auto draw) {
    for (const HexBand& band : layout_.Bands(zone, from, to)) {
      if (hex) draw(layout_.BandBox(zone, band, HS_Hex));
      if (asc) draw(layout_.BandBox(zone, band, HS_Char));
    }
  };

  // Coloured sections: frames one pixel higher and three shorter than a selection.
  for (const tgSolidSection& s : buffer_.GetSolidSections()) {
    if (!s.used || s.zone != z) continue;
    // Sections are held as chip addresses, while the bands want offsets in the zone. Signed 64-bit
    // values let a section begin before the zone: with the zone at 0x1000, a section 0x0FF0 to
    // 0x100F becomes -16 to 15 and is still drawn. Both ends are inclusive, hence the tests on the
    // next line.
    const std::int64_t from = std::int64_t{s.firstAdr} - g.shape.initAdr;
    const std::int64_t to = std::int64_t{s.lastAdr} - g.shape.initAdr;
    if (to < 0 || from >= size) continue;
    p.setPen(ToQColor(s.frameColour, palette()));
    p.setBrush(Qt::NoBrush);
    forPanes(z, from, to, [&](const HexRect& r) {
      if (r.Empty()) return;
      const QRect box = ToQRect({r.left, r.top - 1, r.right, r.bottom - 3});
      // The trimming above can use up a very low box, so the size is tested again. drawRect with a
      // one-pixel pen reaches one pixel beyond the given width and height, which the adjustment
      // takes back.
      if (box.width() > 0 && box.height() > 0) p.drawRect(box.adjusted(0, 0, -1, -1));
    });
  }

  int selZone = 0;
  std::int64_t selFrom = 0, selTo = 0;
  if (layout_.SelectionRange(buffer_.GetSelection(), selZone, selFrom, selTo) && selZone == z) {
    forPanes(z, selFrom, selTo, [&](const HexRect& r) {
      if (!r.Empty()) p.fillRect(ToQRect(r), kSelection);
    });
  }

  // The caret's byte in the other pane.
  const tgCaret& c = buffer_.GetCaret();
  // Needs both panes, and an offset below the zone's size, since a caret at or past the end has no
  // byte to mark.
  if (c.shown && hex && asc && c.zone == z && c.offset < size) {
    const std::int64_t row = layout_.RowOfOffset(z, c.offset);
    if (layout_.RowVisible(row)) {
      const std::uint32_t col = layout_.ColumnOfOffset(z, c.offset);
      // The mark goes to the pane the caret is not in. A caret among the characters marks both hex
      // digits, two cells wide; otherwise a single character cell is marked. With cells of 8
      // pixels that is 16 or 8.
      const bool inHex = c.sector == HS_Char;
      const std::int64_t x = layout_.ToClientX(inHex ? layout_.HexByteX(z, col) : layout_.CharX(z, col));
      const int w = (inHex ? 2 : 1) * layout_.Cw();
      p.fillRect(QRect(ToPx(x), ToPx(layout_.RowTop(row) + 1), w, layout_.Th() - 1), kFocusCell);
    }
  }
}

// Collects the characters of the visible rows into batches by colour and sends them out at the
// end. Rows are cut to r0 to r1 and columns to the width of the area, so a large zone costs no
// more than a small one that fills the same view.
void THexEditCtrl::PaintDataRows(QPainter& p, int z, std::int64_t r0, std::int64_t r1, const QRect& area) {
  const HexZoneGeometry& g = layout_.Zone(z);
  const std::int64_t first = std::max(r0, g.firstDataRow);
  const std::int64_t last = std::min(r1, g.firstDataRow + g.dataRows - 1);
  if (first > last) return;
  // The marks include solid fills, which would hide the characters if they came after the glyphs.
  PaintMarks(p, z);

  const HexZoneShape& s = g.shape;
  const std::uint8_t* bytes = buffer_.ZoneBytes(z).data();
  const bool locked = buffer_.GetLocked();
  const bool adr = s.Flag(TZoneOption::DisplayAdr);
  const bool hex = s.Flag(TZoneOption::DisplayHex);
  const bool asc = s.Flag(TZoneOption::DisplayAsc);
  const int cw = layout_.Cw();
  const std::uint32_t bpr = g.Bpr();
  std::uint32_t hexFirst = 0, hexLast = 0, ascFirst = 0, ascLast = 0;
  layout_.VisibleColumns(z, HS_Hex, area.left(), area.right() + 1, hexFirst, hexLast);
  layout_.VisibleColumns(z, HS_Char, area.left(), area.right() + 1, ascFirst, ascLast);

  HexGlyphs::Batch black, grey, address;
  const auto rows = static_cast<qsizetype>(last - first + 1);
  // Two glyphs for each hex byte and one for each character: 30 rows of 16 columns in both panes
  // need 30 * (32 + 16) = 1440.
  black.Reserve(rows * (2 * (hexLast - hexFirst + 1) + (ascLast - ascFirst + 1)));
  if (adr) address.Reserve(rows * 8);
  const int adrX = ToPx(layout_.ToClientX(g.adrX));

  for (std::int64_t row = first; row <= last; ++row) {
    // Widened to 64 bits before the multiplication. Row 12 of a zone whose data starts at row 2,
    // with 16 bytes a row, begins at offset 160.
    const std::uint64_t rowStart = static_cast<std::uint64_t>(row - g.firstDataRow) * bpr;
    const qreal baseline = static_cast<qreal>(layout_.RowTop(row) + fonts_->ascent);
    // A row can hold fewer bytes than the others: in a zone of 20 bytes with 16 a row, the second
    // ends at column 3. Both loops stop at this column, which keeps bytes[off] inside the zone.
    const std::uint32_t lastCol = layout_.LastColumnOfRow(z, row);
    if (adr) {
      const std::string text = RowAddressText(s, static_cast<std::uint64_t>(row - g.firstDataRow));
      for (std::size_t i = 0; i < text.size(); ++i) address.Add(adrX + static_cast<int>(i) * cw, baseline, text[i]);
    }
    if (hex) {
      for (std::uint32_t col = hexFirst; col <= std::min(hexLast, lastCol); ++col) {
        const std::uint64_t off = rowStart + col;
        const std::uint8_t b = bytes[off];
        // While the buffer is locked, serial-number bytes stay black and the others turn grey.
        // Unlocked, everything is black and IfSNByte is not asked.
        HexGlyphs::Batch& batch = locked && !buffer_.IfSNByte(z, static_cast<std::uint32_t>(off)) ? grey : black;
        const qreal x = static_cast<qreal>(layout_.ToClientX(layout_.HexByteX(z, col)));
        const bool secret = locked && ShowsAsSecret(z, off);
        // High nibble first, so 0xA7 gives "A" and then "7". A secret byte replaces both digits,
        // so neither half of its value shows.
        batch.Add(x, baseline, secret ? '*' : kHexDigitsUpper[b >> 4]);
        batch.Add(x + cw, baseline, secret ? '*' : kHexDigitsUpper[b & 0x0F]);
      }
    }
    if (asc) {
      for (std::uint32_t col = ascFirst; col <= std::min(ascLast, lastCol); ++col) {
        const std::uint64_t off = rowStart + col;
        const std::uint8_t b = bytes[off];
        HexGlyphs::Batch& batch = locked && !buffer_.IfSNByte(z, static_cast<std::uint32_t>(off)) ? grey : black;
        // The secret test comes first, so a hidden byte does not show through in this pane either.
        // Codes 32 to 126 appear as themselves, such as 0x41 as "A"; control codes and bytes from
        // 127 up appear as a dot.
        const char shown = locked && ShowsAsSecret(z, off) ? '*' : b >= 32 && b <= 126 ? static_cast<char>(b) : '.';
        batch.Add(static_cast<qreal>(layout_.ToClientX(layout_.CharX(z, col))), baseline, shown);
      }
    }
  }
  // The addresses go grey for a read-only or a locked buffer, the bytes for a locked one alone. A
  // batch left empty costs nothing, as Draw returns at once.
  fonts_->glyphs.Draw(p, address, buffer_.GetReadOnly() || locked ? kGrey : kAddress);
  fonts_->glyphs.Draw(p, black, Qt::black);
  fonts_->glyphs.Draw(p, grey, kGrey);
}

void THexEditCtrl::PaintMemo(QPainter& p, int z, std::int64_t r0, std::int64_t r1) {
  const HexZoneGeometry& g = layout_.Zone(z);
  const auto& memo = buffer_.GetMemo(z);
  const std::int64_t from = std::max<std::int64_t>(0, r0 - g.memoFirstRow);
  // When the memo lies wholly outside the rows asked for, to falls below from and the loop does
  // not run.
  const std::int64_t to = std::min<std::int64_t>(g.memoLines - 1, r1 - g.memoFirstRow);
  p.setPen(Qt::black);
  const int left = ToPx(layout_.ToClientX(CHexLayout::kMargin));
  for (std::int64_t i = from; i <= to; ++i)
    fonts_->text.Draw(p, QString::fromStdString(memo[static_cast<std::size_t>(i)]), left,
                      ToPx(layout_.RowTop(g.memoFirstRow + i)));
}

void THexEditCtrl::PaintButtons(QPainter& p, int z) {
  const HexZoneGeometry& g = layout_.Zone(z);
  if (!g.HasButtons() || !layout_.RowVisible(g.titleFirstRow)) return;
  // Greyed while the buffer takes no edits.
  const bool grey = buffer_.GetReadOnly() || buffer_.GetLocked();
  const int y = ToPx(layout_.RowTop(g.titleFirstRow)) - kButtonTopUp;
  // Placed from the right edge inwards, save outermost and open to its left. The ordinary pictures
  // give the widths in both states, so the greyed ones must have the same size to line up.
  const int saveX = ToPx(layout_.ToClientX(g.rightEdge)) - pictureSave_.width();
  const int openX = saveX - CHexLayout::kButtonGap - pictureOpen_.width();
  p.drawPixmap(saveX, y, grey ? greySave_ : pictureSave_);
  p.drawPixmap(openX, y, grey ? greyOpen_ : pictureOpen_);
}

void THexEditCtrl::PaintCaret(QPainter& p) {
  if (!hasFocus() || !caretPhase_ || !buffer_.GetCaret().shown) return;
  const QRect r = ToQRect(layout_.CaretBox(buffer_.GetCaret()));
  // ToQRect turns an empty box into a null rectangle, so a caret without a place in the view ends
  // here.
  if (r.isNull()) return;
  if (p.paintEngine() && p.paintEngine()->hasFeature(QPaintEngine::RasterOpModes)) {
    // The caret inverts what lies under it.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // XOR with white flips each colour bit, so a character under the caret stays readable: black
    // turns white and white turns black. The mode is put back afterwards so that later drawing is
    // not inverted.
    p.fillRect(r, Qt::white);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  } else {
    // An engine without raster operations gets a plain black bar, which covers what is below it.
    p.fillRect(r, Qt::black);
  }
}

}  // namespace fb
