#pragma once
// The fuse-map library's entry points: one process-wide map, opened by PLD_OpenFile and read row
// by row. None throws; results are the only report.

#include <cstdint>

#include "libs/pld/pld_api.h"

extern "C" {

// True when the file was opened and its whole header read. A new open replaces the map; a
// failed open leaves no map at all.
PLD_API bool PLD_OpenFile(const char* path);
// Writes rows and cols; false (nothing written) when no map is open.
PLD_API bool PLD_GetRowCol(int* rows, int* cols);
// Reads cell (row, col); false outside the map, on a short file, or when no map is open.
PLD_API bool PLD_Read(std::uint32_t* out, int row, int col);
// Reads the row into out (room for cols cells); the number of whole cells read.
PLD_API int PLD_ReadRow(std::uint32_t* out, int row);
// Forgets the map and closes its file; nothing when none is open.
PLD_API void PLD_CloseFile();
PLD_API int PLD_GetDefaultValue();
PLD_API int PLD_GetAddressModel();
}
