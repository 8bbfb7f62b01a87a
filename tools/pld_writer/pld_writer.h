#pragma once
// Writes fuse-map files (.pld) for test fixtures and for the maps shipped in the program folder.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace pld_writer {

struct PldMapImage {
  std::vector<std::uint8_t> skipBlock;  // the block after the first word; never read
  std::int32_t addressModel = 0;
  std::int32_t defaultValue = 0;
  std::int32_t rows = 0;
  std::int32_t cols = 0;
  // Row after row; fewer than rows x cols cells make a file that ends early.
  std::vector<std::uint32_t> cells;
};

std::vector<std::uint8_t> EncodePldMap(const PldMapImage& map);
// Replaces path whole; false when it cannot be written.
bool WritePldMap(const std::filesystem::path& path, const PldMapImage& map);

// The map of the simulated EPM3032A: 96 chip rows of 23 fuses taken byte for byte from a
// 2208-byte zone 0, column-major (fuse c of row r is byte c x 96 + r); the last fuse of every
// eighth row has no source and takes the default value 1.
PldMapImage Epm3032aMap();

}  // namespace pld_writer
