#pragma once
// CPLD: one opened fuse-map file. The header (skip block, address model, default value, rows,
// cols) is read at open; cells are read on demand, one seek and one read each.

#include <cstdint>
#include <cstdio>
#include <string>

namespace pld {

// A cell that names no buffer position: the fuse takes the map's default value.
inline constexpr std::uint32_t kNoSource = 0xFFFFFFFFu;

class CPLD {
 public:
  CPLD() = default;
  CPLD(const CPLD&) = delete;
  CPLD& operator=(const CPLD&) = delete;
  virtual ~CPLD();

  // Opens path and reads the whole header. Any earlier file is closed first. A short header, a
  // skip block past the end or a negative row or column count fail, and leave no file open.
  bool Open(const char* path);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

  std::int32_t AddressModel() const { return addressModel_; }
  std::int32_t DefaultValue() const { return defaultValue_; }
  std::int32_t Rows() const { return rows_; }
  std::int32_t Cols() const { return cols_; }

  // Cell (row, col); false outside the header's rows and cols, or when the file ends before it.
  bool ReadCell(std::uint32_t* out, int row, int col);
  // Up to cols cells of the row into out; the number of whole cells read (fewer at the end of a
  // short file, 0 for a row outside the header or a null out).
  int ReadRow(std::uint32_t* out, int row);

 private:
  bool ReadHeader();
  bool ReadWord(std::int32_t* out);
  int ReadCells(std::uint32_t* out, std::int64_t offset, int count);

  std::int32_t addressModel_ = 0;
  std::int32_t defaultValue_ = 0;
  std::int32_t rows_ = 0;
  std::int32_t cols_ = 0;
  std::int64_t dataPosition_ = 0;
  std::FILE* file_ = nullptr;
};

}  // namespace pld
