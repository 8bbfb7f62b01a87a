#pragma once
// A two-column grid of records, each a title in the first column beside its lines in the second;
// the first record's title and first line are the column captions in the top row.

#include <QAbstractScrollArea>
#include <QStringList>
#include <array>

#include "fusebay/controls/ne_string_grid_model.h"

namespace fb {

class TNEStringGrid : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TNEStringGrid(QWidget* parent = nullptr);

  // False beyond 100 records or 16 lines: nothing is stored.
  bool AppendOneRecord(const QString& title, const QStringList& lines);
  void ClearRecord();

  const NEStringGridModel& Records() const { return model_; }
  int RowCount() const { return rowCount_; }
  int DefaultRowHeight() const { return rowHeight_; }
  int ColWidth(int column) const { return colWidths_[static_cast<std::size_t>(column)]; }
  void SetColWidth(int column, int width);
  // The cell's rectangle in the viewport (row 0 stays on top), without its grid lines.
  QRect CellRect(int column, int row) const;
  int Col() const { return col_; }
  int Row() const { return row_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void DrawCell(QPainter& p, int column, int row, const QRect& rect, bool focused);

 private:
  static constexpr int kDefaultColWidth = 64;
  static constexpr int kColumns = 2;
  void UpdateScrollBar();
  int TopRow() const;
  int VisibleRows() const;

  NEStringGridModel model_;
  int rowCount_ = 5;
  int rowHeight_;
  std::array<int, kColumns> colWidths_{kDefaultColWidth, kDefaultColWidth};
  int col_ = 0;
  int row_ = 1;
};

}  // namespace fb
