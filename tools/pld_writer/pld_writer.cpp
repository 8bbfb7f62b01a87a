/*
 * Builds the EPM3032A fuse map in memory, turns it into bytes and writes them to a file in one go.
 * EncodePldMap fixes the layout: the skip block's length, the block itself, four header words,
 * then the cells.
 */
#include "tools/pld_writer/pld_writer.h"

#include "base/atomic_file.h"

namespace pld_writer {

namespace {

void PutWord(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // Lowest byte first on any host: 0x00000102 goes out as 02 01 00 00.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace

std::vector<std::uint8_t> EncodePldMap(const PldMapImage& map) {
  std::vector<std::uint8_t> out;
  // 20 is the five words besides the cells, at 4 bytes each.
  out.reserve(20 + map.skipBlock.size() + map.cells.size() * 4);
  PutWord(out, static_cast<std::uint32_t>(map.skipBlock.size()));
  out.insert(out.end(), map.skipBlock.begin(), map.skipBlock.end());
  PutWord(out, static_cast<std::uint32_t>(map.addressModel));
  PutWord(out, static_cast<std::uint32_t>(map.defaultValue));
  PutWord(out, static_cast<std::uint32_t>(map.rows));
  PutWord(out, static_cast<std::uint32_t>(map.cols));
  for (std::uint32_t cell : map.cells) PutWord(out, cell);
  return out;
}

bool WritePldMap(const std::filesystem::path& path, const PldMapImage& map) {
  const auto bytes = EncodePldMap(map);
  return fb::WriteFileAtomically(path, bytes.data(), bytes.size());
}

PldMapImage Epm3032aMap() {
  constexpr std::int32_t kRows = 96;
  constexpr std::int32_t kCols = 23;
  PldMapImage map;
  const char note[] = "Fusebay EPM3032A fuse map";
  // The -1 leaves out the literal's closing zero.
  map.skipBlock.assign(note, note + sizeof note - 1);
  map.addressModel = 1;
  map.defaultValue = 1;
  map.rows = kRows;
  map.cols = kCols;
  for (std::int32_t r = 0; r < kRows; ++r) {
    for (std::int32_t c = 0; c < kCols; ++c) {
      // True for column 22 in rows 7, 15 and so on to 95, so 12 cells hold 0xFFFFFFFF. Elsewhere
      // row 2, column 1 gives 1 x 96 + 2 = 98.
      const bool unused = c == kCols - 1 && r % 8 == 7;
      map.cells.push_back(unused ? 0xFFFFFFFFu : static_cast<std::uint32_t>(c * kRows + r));
    }
  }
  return map;
}

}  // namespace pld_writer
