/*
 * Forwards C calls to the single CPLD object that Map() holds. PLD_OpenFile has to succeed first;
 * until then, and after PLD_CloseFile, the other calls answer false or 0.
 */
#include "libs/pld/pld.h"

#include <memory>

#include "libs/pld/pld_map.h"

namespace {

// The one map of the process; the program calls the library from its window thread only.
std::unique_ptr<pld::CPLD>& Map() {
  static std::unique_ptr<pld::CPLD> map;
  return map;
}

}  // namespace

extern "C" {

bool PLD_OpenFile(const char* path) {
  auto& map = Map();
  // The old map goes before the new file is tried, so a failed open leaves none. The fresh object
  // is stored only once its header has been read.
  map.reset();
  auto fresh = std::make_unique<pld::CPLD>();
  if (!fresh->Open(path)) return false;
  map = std::move(fresh);
  return true;
}

bool PLD_GetRowCol(int* rows, int* cols) {
  const auto& map = Map();
  if (!map || rows == nullptr || cols == nullptr) return false;
  *rows = map->Rows();
  *cols = map->Cols();
  return true;
}

bool PLD_Read(std::uint32_t* out, int row, int col) {
  const auto& map = Map();
  return map && map->ReadCell(out, row, col);
}

int PLD_ReadRow(std::uint32_t* out, int row) {
  const auto& map = Map();
  return map ? map->ReadRow(out, row) : 0;
}

void PLD_CloseFile() { Map().reset(); }

int PLD_GetDefaultValue() {
  const auto& map = Map();
  return map ? map->DefaultValue() : 0;
}

int PLD_GetAddressModel() {
  const auto& map = Map();
  return map ? map->AddressModel() : 0;
}
}
