// The file system's tables as a medium gives them: checked, and when sound, allocated in,
// deleted from and repaired without ever breaking the checks.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "vaultdesk/core/vault_core.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fb::vault;
  if (size < 2) return 0;
  const Medium m = data[0] & 1 ? Medium::Cf : Medium::Flash;
  const std::uint64_t capacity = data[0] & 2 ? 0 : (m == Medium::Cf ? 128450560u : 4u << 20);
  FsTables t;
  t.quantity.bytes.assign(PlacesOf(m).quantityBytes, 0xFF);
  std::size_t at = 1;
  auto take = [&](std::uint8_t* out, std::size_t n) {
    std::size_t k = std::min(n, size > at ? size - at : 0);
    std::memcpy(out, data + at, k);
    at += k;
  };
  take(t.header.bytes.data(), kHeaderSize);
  take(t.slots.bytes.data(), kSlotTableSize);
  take(t.quantity.bytes.data(), t.quantity.bytes.size());
  if (!CheckTables(m, t, capacity).empty()) return 0;
  for (int s = 0; s < t.header.Files(); ++s)
    if (ChainOf(t, s).empty()) std::abort();
  (void)RepairFreeBlocks(t);
  if (!CheckTables(m, t, capacity).empty()) std::abort();
  MediumInfo info;
  ReadFsGeometry(t.header, info);
  int count = 0;
  std::vector<int> blocks;
  if (AllocateBlocks(info, t, (size % 7) * t.header.BlockSize() + 1, count, blocks) &&
      !CheckTables(m, t, capacity).empty())
    std::abort();
  if (t.header.Files() > 0) {
    DeleteFromMedium(t, {0, t.header.Files() - 1});
    if (!CheckTables(m, t, capacity).empty()) std::abort();
  }
  return 0;
}
