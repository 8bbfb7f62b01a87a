/*
 * Paints a two-column grid whose caption row stays on top while the rows below it scroll one by
 * one. The model keeps the records; an append takes rowCount_ from it, and the scroll bar's range
 * follows rowCount_ and the viewport's height. Row 0 is the caption, so scroll value v puts row v
 * + 1 directly below it, and painting, mouse and keys all go by that mapping. Grid lines are
 * painted before the cells, because a cell in the first column may have to cover some of them.
 */
#include "fusebay/controls/ui/ne_string_grid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <vector>

namespace fb {
namespace {

constexpr int kGridLine = 1;
const QColor kFixedFace(0xF0, 0xF0, 0xF0);
const QColor kLineColour(0xC0, 0xC0, 0xC0);

}  // namespace

TNEStringGrid::TNEStringGrid(QWidget* parent) : QAbstractScrollArea(parent) {
  // 20 pixels at 96 dpi, scaled with the screen: 30 at 144 dpi.
  rowHeight_ = 20 * logicalDpiX() / 96;
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  UpdateScrollBar();
}

bool TNEStringGrid::AppendOneRecord(const QString& title, const QStringList& lines) {
  std::vector<std::string> text;
  for (const QString& line : lines) text.push_back(line.toStdString());
  // A refused record leaves the row count and the scroll bar as they were.
  if (!model_.AppendOneRecord(title.toStdString(), text)) return false;
  rowCount_ = model_.RowsNeeded();
  UpdateScrollBar();
  viewport()->update();
  return true;
}

void TNEStringGrid::ClearRecord() {
  // The rows stay as they were.
  model_.ClearRecord();
  viewport()->update();
}

void TNEStringGrid::SetColWidth(int column, int width) {
  // The width array has places for columns 0 and 1 alone, so other numbers are ignored.
  if (column < 0 || column >= kColumns) return;
  colWidths_[static_cast<std::size_t>(column)] = std::max(0, width);
  viewport()->update();
}

int TNEStringGrid::TopRow() const { return 1 + verticalScrollBar()->value(); }

int TNEStringGrid::VisibleRows() const {
  // Counts whole rows below the caption: a height of 125 with 20-pixel rows gives (125 - 21) / 21
  // = 4. The least is 1, which keeps the page step above zero in a very low viewport.
  return std::max(1, (viewport()->height() - rowHeight_ - kGridLine) / (rowHeight_ + kGridLine));
}

void TNEStringGrid::UpdateScrollBar() {
  // The caption does not scroll, so it is not counted: 20 rows with 4 visible give a range up to
  // 19 - 4 = 15, where rows 16 to 19 are in view.
  const int scrollable = std::max(0, rowCount_ - 1);
  verticalScrollBar()->setRange(0, std::max(0, scrollable - VisibleRows()));
  verticalScrollBar()->setPageStep(VisibleRows());
}

QRect TNEStringGrid::CellRect(int column, int row) const {
  int x = 0;
  for (int c = 0; c < column; ++c) x += colWidths_[static_cast<std::size_t>(c)] + kGridLine;
  // With TopRow at 5, row 5 takes place 1 and row 7 place 3. The row just above TopRow would land
  // on the caption, so the loops that paint and hit-test start from TopRow.
  const int shown = row == 0 ? 0 : row - TopRow() + 1;
  return {x, shown * (rowHeight_ + kGridLine), colWidths_[static_cast<std::size_t>(column)], rowHeight_};
}

void TNEStringGrid::DrawCell(QPainter& p, int column, int row, const QRect& rect, bool focused) {
  // Without records the cells are not filled, and the empty grid lines stay to be seen.
  if (model_.RecordCount() == 0) return;
  p.setFont(font());
  p.fillRect(rect, Qt::white);
  if (column == 0) {
    // The record's first-column cells read as one.
    const int span = model_.MergedLastRow(row) - row + 1;
    // Wipes out the lines between the record's rows but not the one that closes it. Three 20-pixel
    // rows have lines at 20, 41 and 62 from the top; the fill is 20 * 3 - 1 = 59 high and so
    // covers the first two.
    if (span > 1) p.fillRect(QRect(rect.left(), rect.top(), rect.width(), rect.height() * span - 1), Qt::white);
  } else if (focused) {
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.drawRect(rect.adjusted(0, 0, -1, -1));
  }
  const QFontMetrics metrics(font());
  const int x = rect.left() + 3;
  const int y = rect.top() + (rect.height() - metrics.height()) / 2;
  // Goes over the white fill, so it has to come before the text.
  if (row == 0) p.fillRect(rect, kFixedFace);
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(x, y + metrics.ascent(), QString::fromStdString(model_.CellText(column, row)));
}

void TNEStringGrid::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), Qt::white);
  std::vector<int> rows{0};
  // One row more than fits whole, so that a row cut by the bottom edge is painted too.
  for (int r = TopRow(); r < rowCount_ && r < TopRow() + VisibleRows() + 1; ++r) rows.push_back(r);
  p.setPen(kLineColour);
  for (int row : rows)
    for (int c = 0; c < kColumns; ++c) {
      const QRect cell = CellRect(c, row);
      p.drawLine(cell.right() + 1, cell.top(), cell.right() + 1, cell.bottom() + 1);
      p.drawLine(cell.left(), cell.bottom() + 1, cell.right() + 1, cell.bottom() + 1);
    }
  // Row by row from the top: a later row paints over what a record above it spread into.
  for (int row : rows)
    for (int c = 0; c < kColumns; ++c)
      DrawCell(p, c, row, CellRect(c, row), row != 0 && hasFocus() && c == col_ && row == row_);
}

void TNEStringGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBar();
}

void TNEStringGrid::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // Starting at TopRow keeps the caption from being selected. A press outside the cells leaves the
  // selection as it was.
  for (int r = TopRow(); r < rowCount_; ++r)
    for (int c = 0; c < kColumns; ++c)
      if (CellRect(c, r).contains(at)) {
        col_ = c;
        row_ = r;
        viewport()->update();
        return;
      }
}

void TNEStringGrid::keyPressEvent(QKeyEvent* event) {
  int col = col_, row = row_;
  switch (event->key()) {
    case Qt::Key_Left: col = std::max(0, col - 1); break;
    case Qt::Key_Right: col = std::min(kColumns - 1, col + 1); break;
    case Qt::Key_Up: row = std::max(1, row - 1); break;
    // The inner max keeps the limit at 1 when there is no row below the caption, so the selection
    // never moves onto row 0.
    case Qt::Key_Down: row = std::min(std::max(1, rowCount_ - 1), row + 1); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  col_ = col;
  row_ = row;
  if (row_ < TopRow()) verticalScrollBar()->setValue(row_ - 1);
  // Scrolls just far enough to make the row the last whole one: row 9 with 4 visible sets 5, which
  // shows rows 6 to 9.
  if (row_ >= TopRow() + VisibleRows()) verticalScrollBar()->setValue(row_ - VisibleRows());
  viewport()->update();
}

// The whole viewport is painted again, since shifting its pixels would carry the caption row
// along.
void TNEStringGrid::scrollContentsBy(int, int) { viewport()->update(); }

}  // namespace fb

#include "moc_ne_string_grid.cpp"
