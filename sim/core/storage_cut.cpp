#include "sim/core/storage_cut.h"

namespace fb::sim {

namespace {

std::uint64_t UnitOf(StorageArea area) {
  switch (area) {
    case StorageArea::Eeprom: return 32;
    case StorageArea::Flash: return 256;
    case StorageArea::Cf: return 512;
  }
  return 1;
}

// Where the cut falls: the bytes that land before it, or all of them when it lies beyond.
std::size_t Kept(StorageFaults& f, std::size_t n, bool* cut) {
  *cut = false;
  if (f.cutAfterByte < 0) return n;
  if (static_cast<std::int64_t>(n) < f.cutAfterByte) {
    f.cutAfterByte -= static_cast<std::int64_t>(n);
    return n;
  }
  std::size_t kept = static_cast<std::size_t>(f.cutAfterByte);
  f.cutAfterByte = -1;
  *cut = true;
  return kept;
}

// Garbage that depends on where it lies only, so that a run can be repeated.
void AppendGarbage(std::vector<std::uint8_t>& out, std::uint64_t from, std::uint64_t to) {
  for (std::uint64_t a = from; a < to; ++a) {
    std::uint64_t x = (a + 1) * 0x9E3779B97F4A7C15ull;
    out.push_back(static_cast<std::uint8_t>((x ^ (x >> 29)) >> 24));
  }
}

Landing Land(Exchange& ex, std::uint64_t at, std::size_t n, std::uint64_t unit) {
  StorageFaults& f = ex.ArmedFaults().storage;
  Landing l;
  l.kept = Kept(f, n, &l.powerFails);
  if (l.powerFails && f.torn && l.kept < n) {
    std::uint64_t from = at + l.kept;
    AppendGarbage(l.garbage, from, from - from % unit + unit);
  }
  return l;
}

}  // namespace

Landing LandWrite(Exchange& ex, StorageArea area, std::uint64_t byteAddress, std::size_t length) {
  ex.LogStorageWrite({area, byteAddress, length, false});
  return Land(ex, byteAddress, length, UnitOf(area));
}

Landing LandErase(Exchange& ex, std::uint32_t start, std::uint32_t size) {
  ex.LogStorageWrite({StorageArea::Flash, start, size, true});
  return Land(ex, start, size, size);
}

}  // namespace fb::sim
