// Collating a medium (MediumIo::Collate): used blocks move down into the lowest free blocks, each
// through the chain that owns it; and deleting projects, which a collate always follows.

#include <vector>

#include "vaultdesk/core/medium_io.h"

namespace fb::vault {

bool MediumIo::Collate(FsTables& committed) {
  // Nothing to move: the medium is not written at all. A stray entry on it is the open's to mend.
  if (committed.header.Files() == 0) return true;
  // Moves follow the chains: tables whose chains are broken are not collated.
  if (!CheckTables(medium_, committed, unit_.InfoOf(medium_).capacity).empty()) return false;
  FsTables next = committed;
  // An entry no chain owns would be moved as a block and could be taken for a chain's link: it
  // is freed first, and this collate's first commit carries it.
  bool moved = RepairFreeBlocks(next);  // next holds changes not committed yet
  std::vector<std::uint8_t> block(static_cast<std::size_t>(committed.header.BlockSize()));
  auto copy = [&](int from, int to) {
    return ReadChainBytes(next.header, {from}, 0, block.data(), block.size()) && WriteBlock(next.header, to, block);
  };
  auto commit = [&](CommitKind kind) {
    if (!moved) return true;
    moved = false;
    return Commit(committed, next, kind);
  };
  auto freeInBoth = [&](int b) {
    return next.header.Map(b) == kBlockFree && committed.header.Map(b) == kBlockFree;
  };
  std::vector<std::vector<int>> chains;
  for (int s = 0; s < next.header.Files(); ++s) chains.push_back(ChainOf(next, s));

  // A chain that runs down moves whole into free blocks taken in ascending order.
  for (std::size_t s = 0; s < chains.size(); ++s) {
    const std::vector<int>& chain = chains[s];
    if (Ascends(chain)) continue;
    std::vector<int> room;
    for (int b = 0; b < next.header.Blocks() && room.size() < chain.size(); ++b)
      if (freeInBoth(b)) room.push_back(b);
    if (room.size() < chain.size()) continue;  // no room: it stays readable as it is
    for (std::size_t i = 0; i < chain.size(); ++i)
      if (!copy(chain[i], room[i])) return false;
    for (int b : chain) next.header.SetMap(b, kBlockFree);
    for (std::size_t i = 0; i < room.size(); ++i)
      next.header.SetMap(room[i], i + 1 < room.size() ? static_cast<std::uint8_t>(room[i + 1]) : kChainEnd);
    next.slots.Set(static_cast<int>(s), room.front(), static_cast<int>(room.size()));
    chains[s] = room;
    moved = true;
    if (!commit(CommitKind::Collating)) return false;
  }

  // Block order is kept, so every chain that runs up keeps running up, and the lowest block that
  // moves is the first of its chain. A chain that still runs down stays where it is: its blocks
  // are used, and no block moves below them that would have to pass them.
  struct Place {
    int slot = -1;
    std::size_t index = 0;
  };
  std::vector<Place> owner(kMapEntries);
  for (std::size_t s = 0; s < chains.size(); ++s)
    if (Ascends(chains[s]))
      for (std::size_t i = 0; i < chains[s].size(); ++i)
        owner[static_cast<std::size_t>(chains[s][i])] = {static_cast<int>(s), i};
  int target = 0;
  for (int b = 0; b < next.header.Blocks(); ++b) {
    const Place at = owner[static_cast<std::size_t>(b)];
    if (at.slot < 0) continue;
    while (target < b && next.header.Map(target) != kBlockFree) ++target;
    // Entry 0 ends a chain: block 0 can only ever be a chain's first.
    if (target >= b || (target == 0 && at.index > 0)) continue;
    std::vector<int>& chain = chains[static_cast<std::size_t>(at.slot)];
    if (committed.header.Map(target) != kBlockFree && !commit(CommitKind::Collating)) return false;
    if (!copy(b, target)) return false;
    if (at.index == 0) next.slots.Set(at.slot, target, next.slots.Count(at.slot));
    else next.header.SetMap(chain[at.index - 1], static_cast<std::uint8_t>(target));
    next.header.SetMap(target, next.header.Map(b));
    next.header.SetMap(b, kBlockFree);
    chain[at.index] = target;
    moved = true;
    Step();
  }
  return commit(CommitKind::Tables);
}

bool MediumIo::Delete(FsTables& committed, std::vector<int> slots) {
  FsTables next = committed;
  DeleteFromMedium(next, std::move(slots));
  // The copy says a collate follows: a cut before it ends is finished by the next open.
  return Commit(committed, next, CommitKind::Collating) && Collate(committed);
}

}  // namespace fb::vault
