/*
 * Builds, checks and edits the BriskFS tables in memory; reading and writing the medium is left to
 * callers. MakeHeader starts an empty file system, while CheckTables judges tables that came from
 * outside. A slot entry gives a chain's first block and length, and the header's map gives each
 * block's successor; ChainOf follows these for CheckTables, RepairFreeBlocks and DeleteFromMedium.
 * CheckTables has to pass before the latter two edit, because they take a broken chain as owning
 * no blocks.
 */
#include "libs/briskfs/fs_tables.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace fb::vault {

const MediumPlaces& PlacesOf(Medium m) {
  // In both rows sectorSize times sectorsBefore equals kDataStart: 4 * 0x10000 and 512 * 512 are
  // each 0x40000. MakeHeader stores the factors but computes with kDataStart, so the three must
  // change together.
  static const MediumPlaces kFlash{0x1A00, 0x1C00, 0x1E00, 128, 0x10000, 4, 2 * kMaxFlashFiles};
  static const MediumPlaces kCf{0, 1, 2, 512, 512, 512, kSlotTableSize};
  return m == Medium::Flash ? kFlash : kCf;
}

bool FsHeader::HasSignature() const {
  return std::memcmp(bytes.data(), kSignature, sizeof kSignature - 1) == 0;
}

bool FsHeader::HasBrisk() const {
  std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The reader looks for it as a text: it ends at the header's first zero.
  return all.substr(0, all.find('\0')).find("Brisk") != std::string_view::npos;
}

// A slot past the table reads as unlimited and Set ignores it, so a short or empty table is never
// overrun.
std::uint16_t QuantityTable::Get(int slot) const {
  std::size_t at = 2 * static_cast<std::size_t>(slot);
  if (at + 1 >= bytes.size()) return kNoQuantityLimit;
  return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

void QuantityTable::Set(int slot, std::uint16_t value) {
  std::size_t at = 2 * static_cast<std::size_t>(slot);
  if (at + 1 >= bytes.size()) return;
  bytes[at] = static_cast<std::uint8_t>(value >> 8);
  bytes[at + 1] = static_cast<std::uint8_t>(value);
}

std::string CheckCapacity(Medium m, std::uint64_t capacity) {
  if (capacity == 0) return "the medium's size is not known (an unknown FLASH part)";
  if (m == Medium::Cf && capacity >= kLargestCf) return "CF cards of 2 GiB or more are not supported";
  return {};
}

std::optional<FsHeader> MakeHeader(Medium m, std::uint64_t c, std::string* why) {
  auto refuse = [&](std::string text) -> std::optional<FsHeader> {
    if (why) *why = std::move(text);
    return std::nullopt;
  };
  if (std::string problem = CheckCapacity(m, c); !problem.empty()) return refuse(problem);
  const MediumPlaces& p = PlacesOf(m);
  const std::uint64_t gib = std::uint64_t{1} << 30;
  std::uint64_t number, laid;
  char unit;
  if (c > gib) {
    unit = 'G';
    number = c / gib;
    laid = m == Medium::Cf ? number * gib : c;
  } else {
    unit = 'M';
    number = m == Medium::Cf ? c / 1000000 : c >> 20;
    // A card is laid out by its rounded-down size, so the remainder stays unused: 128450560 bytes
    // count as 128000000. FLASH keeps its exact size.
    laid = m == Medium::Cf ? number * 1000000 : c;
  }
  // Rounding up makes 255 blocks cover the whole size, so at most 254 fit once the area before the
  // data is taken off. A 4 MiB FLASH gets 1 sector per block and 60 blocks; a card laid out as
  // 128000000 bytes gets 981 sectors per block and 254 blocks.
  const std::uint64_t perBlock = (laid + 255ull * p.sectorSize - 1) / (255ull * p.sectorSize);
  const std::uint64_t blockSize = perBlock * p.sectorSize;
  // The first test must stay first: it keeps the subtraction from wrapping, and a card under
  // 1000000 bytes has laid and blockSize 0, which would divide by zero.
  if (laid <= kDataStart || perBlock > 0xFFFF || (laid - kDataStart) / blockSize < 1)
    return refuse("the medium is too small for the file system");
  const std::uint64_t blocks = std::min<std::uint64_t>((laid - kDataStart) / blockSize, kMaxBlocks);
  FsHeader h;
  std::memcpy(h.bytes.data(), kSignature, sizeof kSignature - 1);
  h.bytes[16] = static_cast<std::uint8_t>(number >> 8);
  h.bytes[17] = static_cast<std::uint8_t>(number);
  h.bytes[18] = static_cast<std::uint8_t>(unit);
  h.bytes[19] = h.bytes[20] = static_cast<std::uint8_t>(blocks);
  h.bytes[21] = static_cast<std::uint8_t>(perBlock >> 8);
  h.bytes[22] = static_cast<std::uint8_t>(perBlock);
  h.bytes[23] = static_cast<std::uint8_t>(p.sectorSize >> 16);
  h.bytes[24] = static_cast<std::uint8_t>(p.sectorSize >> 8);
  h.bytes[25] = static_cast<std::uint8_t>(p.sectorSize);
  h.bytes[28] = static_cast<std::uint8_t>(p.sectorsBefore >> 8);
  h.bytes[29] = static_cast<std::uint8_t>(p.sectorsBefore);
  h.bytes[31] = kStateConsistent;
  for (std::size_t b = 0; b < kMapEntries; ++b) h.bytes[32 + b] = kBlockFree;
  return h;
}

// info.capacity must be set beforehand; it is read here, not filled in.
void ReadFsGeometry(const FsHeader& h, MediumInfo& info) {
  info.free = std::uint64_t{static_cast<std::uint64_t>(h.FreeBlocks())} * h.BlockSize();
  // Used is all the medium holds but the free blocks: the tables, the area before the data and
  // whatever the layout leaves at the end count as used.
  info.used = info.capacity > info.free ? info.capacity - info.free : 0;
  info.files = h.Files();
}

// With first block 3 and count 2, Map(3) = 7 and Map(7) = 0 give {3, 7}. The count bounds the
// walk, so a loop in the map cannot hang it. Since 0 marks the end, block 0 can only be a chain's
// first block.
std::vector<int> ChainOf(const FsTables& t, int slot) {
  std::vector<int> chain;
  int blocks = t.header.Blocks(), count = t.slots.Count(slot), b = t.slots.First(slot);
  if (count < 1) return {};
  for (int i = 0; i < count; ++i) {
    if (b >= blocks || t.header.Map(b) == kBlockFree) return {};
    chain.push_back(b);
    int next = t.header.Map(b);
    // The end mark must come exactly at the last counted block. This also rules out a repeated
    // block, whose successor would have to be both 0 and not 0.
    if (i + 1 == count) {
      if (next != kChainEnd) return {};
    } else {
      if (next == kChainEnd) return {};
      b = next;
    }
  }
  return chain;
}

std::string CheckTables(Medium m, const FsTables& t, std::uint64_t capacity) {
  const FsHeader& h = t.header;
  const MediumPlaces& p = PlacesOf(m);
  if (!h.HasSignature()) return "the medium carries no file system";
  if (h.SectorSize() != p.sectorSize || (h.bytes[28] << 8 | h.bytes[29]) != p.sectorsBefore)
    return "the file system was made for another medium";
  const int maxBlocks = m == Medium::Flash ? kMaxFlashFiles : kMaxBlocks;  // 4 MiB: 60 blocks
  if (h.Blocks() < 1 || h.Blocks() > maxBlocks || h.SectorsPerBlock() == 0)
    return "the file system's block count or block size is not valid";
  // Capacity 0 means unknown and skips this test.
  if (capacity && kDataStart + std::uint64_t{static_cast<std::uint64_t>(h.Blocks())} * h.BlockSize() > capacity)
    return "the file system's blocks reach past the end of the medium";
  if (h.FreeBlocks() > h.Blocks()) return "the file system counts more free blocks than it has";
  const int limit = m == Medium::Flash ? kMaxFlashFiles : kMaxFiles;
  if (h.Files() > limit || h.Files() > t.quantity.Entries()) return "the file system lists too many files";
  std::vector<bool> owned(kMapEntries, false);
  for (int s = 0; s < h.Files(); ++s) {
    std::vector<int> chain = ChainOf(t, s);
    if (chain.empty()) return "a project's chain of blocks is broken";
    for (int b : chain) {
      // ChainOf never repeats a block within one chain, so a block already owned belongs to an
      // earlier slot.
      if (owned[static_cast<std::size_t>(b)]) return "two projects share a block";
      owned[static_cast<std::size_t>(b)] = true;
    }
  }
  return {};
}

bool RepairFreeBlocks(FsTables& t) {
  FsHeader& h = t.header;
  std::vector<bool> owned(kMapEntries, false);
  // A broken chain comes back empty, so its blocks would be freed below although a slot still
  // points at them; hence the need for CheckTables first.
  for (int s = 0; s < h.Files(); ++s)
    for (int b : ChainOf(t, s)) owned[static_cast<std::size_t>(b)] = true;
  bool changed = false;
  int free = 0;
  for (int b = 0; b < h.Blocks(); ++b) {
    if (!owned[static_cast<std::size_t>(b)] && h.Map(b) != kBlockFree) {
      h.SetMap(b, kBlockFree);
      changed = true;
    }
    if (h.Map(b) == kBlockFree) ++free;
  }
  for (int b = h.Blocks(); b < static_cast<int>(kMapEntries); ++b)
    if (h.Map(b) != kBlockFree) {
      h.SetMap(b, kBlockFree);
      changed = true;
    }
  if (free != h.FreeBlocks()) {
    h.SetFreeBlocks(free);
    changed = true;
  }
  return changed;
}

bool Ascends(const std::vector<int>& chain) {
  return std::adjacent_find(chain.begin(), chain.end(), [](int a, int b) { return b <= a; }) == chain.end();
}

void DeleteFromMedium(FsTables& t, std::vector<int> slots) {
  // Slots go from the highest down, so moving later entries never shifts one still to be deleted:
  // for {1, 3}, slot 3 goes first and slot 1 keeps its place. A duplicate left in would delete the
  // project that moved into the gap.
  std::sort(slots.begin(), slots.end());
  slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
  int freed = 0;
  for (auto it = slots.rbegin(); it != slots.rend(); ++it) {
    const int slot = *it, files = t.header.Files();
    if (slot < 0 || slot >= files) continue;
    // The chain is a finished copy, so clearing map entries does not disturb the walk. It must be
    // read before the slot entry is overwritten below.
    for (int b : ChainOf(t, slot)) {
      t.header.SetMap(b, kBlockFree);
      ++freed;
    }
    for (int k = slot; k + 1 < files; ++k) {
      t.slots.Set(k, t.slots.First(k + 1), t.slots.Count(k + 1));
      t.quantity.Set(k, t.quantity.Get(k + 1));
    }
    t.slots.Set(files - 1, 0xFF, 0xFF);
    t.header.SetFiles(files - 1);
  }
  t.header.SetFreeBlocks(std::min(t.header.FreeBlocks() + freed, t.header.Blocks()));
}

}  // namespace fb::vault
