// The fuse-map library over any file: the input is the file. A map that opens is read row by row
// and cell by cell, and both reads must agree; nothing may be read past what the file holds.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "libs/pld/pld.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path path = fb::fuzz::FuzzFolderPath() / "map.pld";
  fb::fuzz::WriteFuzzFile(path, data, size);
  const bool opened = PLD_OpenFile(path.c_str());
  int rows = -1, cols = -1;
  if (PLD_GetRowCol(&rows, &cols) != opened) std::abort();
  if (!opened) {
    if (PLD_GetDefaultValue() != 0 || PLD_GetAddressModel() != 0 || PLD_ReadRow(nullptr, 0) != 0) std::abort();
    return 0;
  }
  if (rows < 0 || cols < 0) std::abort();
  // The file holds at most size / 4 cells: a row never gives more, whatever cols says.
  const std::size_t room = size / 4 + 1;
  std::vector<std::uint32_t> row(room + 1, 0xA5A5A5A5u);
  const int lastRow = rows < 4096 ? rows : 4096;
  for (int r = -1; r <= lastRow; ++r) {
    row.back() = 0xA5A5A5A5u;
    const int n = PLD_ReadRow(row.data(), r);
    if (n < 0 || n > cols || static_cast<std::size_t>(n) > room || row.back() != 0xA5A5A5A5u) std::abort();
    if ((r < 0 || r >= rows) && n != 0) std::abort();
    for (int c = 0; c < n; ++c) {
      std::uint32_t cell = 0;
      if (!PLD_Read(&cell, r, c) || cell != row[static_cast<std::size_t>(c)]) std::abort();
    }
    std::uint32_t past = 0;
    if (n < cols && PLD_Read(&past, r, n)) std::abort();
    // Past the end of the cells every later row is empty too: check the last row and stop.
    if (r >= 0 && n == 0 && r + 1 < lastRow) r = lastRow - 1;
  }
  PLD_CloseFile();
  return 0;
}
