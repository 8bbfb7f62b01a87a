/*
 * Reads a fuse map through one open FILE. Open runs ReadHeader, which passes the skip block and
 * four header words and notes where the cells start; ReadCell and ReadRow turn a position into a
 * byte offset from there, and ReadCells does the seek and the reading. Cells are 4-byte
 * little-endian words stored row by row.
 */
#include "libs/pld/pld_map.h"

#include <algorithm>
#include <sys/types.h>

namespace pld {

namespace {

constexpr std::int64_t kCellSize = 4;

// Putting the value together byte by byte makes the result independent of the host's byte order.
// The casts come before the shifts because p[3] << 24 could overflow a signed int.
std::int32_t LittleEndian(const unsigned char* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                   static_cast<std::uint32_t>(p[2]) << 16 |
                                   static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

CPLD::~CPLD() { Close(); }

void CPLD::Close() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  addressModel_ = defaultValue_ = rows_ = cols_ = 0;
  dataPosition_ = 0;
}

bool CPLD::Open(const char* path) {
  Close();
  if (path == nullptr) return false;
  file_ = std::fopen(path, "rb");
  if (file_ == nullptr) return false;
  if (!ReadHeader()) {
    // Half a header is no map: nothing of it stays visible.
    Close();
    return false;
  }
  return true;
}

bool CPLD::ReadWord(std::int32_t* out) {
  unsigned char b[4];
  if (std::fread(b, 1, sizeof b, file_) != sizeof b) return false;
  *out = LittleEndian(b);
  return true;
}

bool CPLD::ReadHeader() {
  std::int32_t skip = 0;
  if (!ReadWord(&skip)) return false;
  // The skip length is an unsigned count: a seek backwards would reread the header as cells.
  if (fseeko(file_, static_cast<off_t>(static_cast<std::uint32_t>(skip)), SEEK_CUR) != 0) return false;
  // Seeking past the end of a file succeeds, so a skip length that is too large shows up here, as
  // a failed read.
  std::int32_t model = 0, fill = 0, rows = 0, cols = 0;
  if (!ReadWord(&model) || !ReadWord(&fill) || !ReadWord(&rows) || !ReadWord(&cols)) return false;
  if (rows < 0 || cols < 0) return false;
  const off_t position = ftello(file_);
  if (position < 0) return false;
  // The members are set only after all checks have passed.
  addressModel_ = model;
  defaultValue_ = fill;
  rows_ = rows;
  cols_ = cols;
  dataPosition_ = position;
  return true;
}

int CPLD::ReadCells(std::uint32_t* out, std::int64_t offset, int count) {
  if (file_ == nullptr || count <= 0) return 0;
  // An absolute seek makes calls independent of their order, and it clears the end-of-file state
  // left by an earlier short read.
  if (fseeko(file_, static_cast<off_t>(dataPosition_ + offset), SEEK_SET) != 0) return 0;
  // Read in slices so that a huge cols never needs a byte buffer of its own.
  unsigned char slice[4096];
  int done = 0;
  while (done < count) {
    // A slice holds 4096 / 4 = 1024 cells, so 2500 cells are read as 1024, 1024 and 452.
    const std::size_t want = std::min<std::size_t>(sizeof slice / kCellSize, static_cast<std::size_t>(count - done));
    const std::size_t got = std::fread(slice, kCellSize, want, file_);
    for (std::size_t k = 0; k < got; ++k) out[done + static_cast<int>(k)] = static_cast<std::uint32_t>(LittleEndian(slice + k * kCellSize));
    done += static_cast<int>(got);
    // fread counts whole cells, so a cell cut off by the end of the file is not reported.
    if (got < want) break;
  }
  return done;
}

bool CPLD::ReadCell(std::uint32_t* out, int row, int col) {
  if (out == nullptr || row < 0 || col < 0 || row >= rows_ || col >= cols_) return false;
  // Widened before multiplying. With 4 columns, cell (1, 1) is at (4 * 1 + 1) * 4 = 20 bytes.
  const std::int64_t offset = (static_cast<std::int64_t>(cols_) * row + col) * kCellSize;
  return ReadCells(out, offset, 1) == 1;
}

int CPLD::ReadRow(std::uint32_t* out, int row) {
  if (out == nullptr || row < 0 || row >= rows_) return 0;
  return ReadCells(out, static_cast<std::int64_t>(cols_) * row * kCellSize, cols_);
}

}  // namespace pld
