/*
 * Stacks titled records as consecutive grid rows and answers what a cell shows and how far a
 * title's merged cell reaches. Each record starts where the one before ends, fixed on appending,
 * so the lookups scan ranges without gaps or overlaps.
 */
#include "fusebay/controls/ne_string_grid_model.h"

#include <algorithm>

namespace fb {

bool NEStringGridModel::AppendOneRecord(const std::string& title, std::span<const std::string> lines) {
  if (RecordCount() >= kMaxRecords || lines.size() > static_cast<std::size_t>(kMaxLines)) return false;
  Record record;
  record.title = title;
  record.lines.assign(lines.begin(), lines.end());
  record.startRow = records_.empty() ? 0 : records_.back().EndRow();
  records_.push_back(std::move(record));
  return true;
}

int NEStringGridModel::RowsNeeded() const {
  return records_.empty() ? 0 : std::max(2, records_.back().EndRow());
}

std::string NEStringGridModel::CellText(int column, int row) const {
  if (records_.empty()) return {};
  if (row == 0) {
    // Row 0 is answered from the first record directly, so its title shows even when it has no
    // lines.
    const Record& first = records_.front();
    if (column == 0) return first.title;
    return column == 1 && !first.lines.empty() ? first.lines.front() : std::string();
  }
  for (const Record& r : records_) {
    if (row < r.startRow || row >= r.EndRow()) continue;
    if (column == 0) return row == r.startRow ? r.title : std::string();
    if (column == 1) return r.lines[static_cast<std::size_t>(row - r.startRow)];
  }
  return {};
}

int NEStringGridModel::MergedLastRow(int row) const {
  // A record of 2 lines starting at row 3 gives 4 for rows 3 and 4.
  for (const Record& r : records_)
    if (row >= r.startRow && row < r.EndRow()) return r.EndRow() - 1;
  return row;
}

}  // namespace fb
