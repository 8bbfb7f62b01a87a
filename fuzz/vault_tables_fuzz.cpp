// The file system's tables as a medium gives them: checked, and when sound, allocated in,
// deleted from and repaired without ever breaking the checks; the copy of the tables a commit
// leaves on the medium, read from any bytes, and read back as written.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "vaultdesk/core/medium_io.h"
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
  (void)DecodeTablesCopy(m, std::span(data + 1, size - 1));
  if (!CheckTables(m, t, capacity).empty()) return 0;
  {
    // Sound tables as a commit writes them (map entries past the blocks free, unused slots
    // cleared) go through the copy unchanged.
    FsTables written = t;
    (void)RepairFreeBlocks(written);
    std::fill(written.slots.bytes.begin() + static_cast<std::ptrdiff_t>(PlacesOf(m).slotBytes), written.slots.bytes.end(), 0xFF);
    auto copy = DecodeTablesCopy(m, EncodeTablesCopy(m, written, CommitKind::Collating, &t));
    if (!copy || !(copy->tables == written) || copy->kind != CommitKind::Collating || !copy->pending) std::abort();
  }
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
