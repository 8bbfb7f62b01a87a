#pragma once
// The records of the two-column record grid: a title beside one or more lines, one record after
// another, the first record's title and first line doubling as the column captions in row 0.

#include <span>
#include <string>
#include <vector>

namespace fb {

class NEStringGridModel {
 public:
  static constexpr int kMaxRecords = 100;
  static constexpr int kMaxLines = 16;

  struct Record {
    std::string title;
    std::vector<std::string> lines;
    int startRow = 0;
    int LineCount() const { return static_cast<int>(lines.size()); }
    int EndRow() const { return startRow + LineCount(); }
  };

  // False beyond kMaxRecords records or kMaxLines lines: nothing is stored.
  bool AppendOneRecord(const std::string& title, std::span<const std::string> lines);
  void ClearRecord() { records_.clear(); }

  int RecordCount() const { return static_cast<int>(records_.size()); }
  const Record& At(int i) const { return records_[static_cast<std::size_t>(i)]; }
  // Rows the records take, at least 2; 0 with no records.
  int RowsNeeded() const;

  // What a cell shows; row 0 is the caption row.
  std::string CellText(int column, int row) const;
  // Column 0 reads as one cell per record: the last row of the record holding row, or row
  // itself outside every record.
  int MergedLastRow(int row) const;

 private:
  std::vector<Record> records_;
};

}  // namespace fb
