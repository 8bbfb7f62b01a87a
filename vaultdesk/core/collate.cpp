// Collating a medium (MediumIo::Collate): used blocks move down into the lowest free blocks.

#include <vector>

#include "vaultdesk/core/medium_io.h"

namespace fb::vault {

namespace {

// Whatever named block from (a slot's first block, or the block before it in its chain) names
// block to instead.
void Redirect(FsTables& t, int from, int to) {
  for (int s = 0; s < t.header.Files(); ++s)
    if (t.slots.First(s) == from && t.slots.Count(s) > 0) {
      t.slots.Set(s, to, t.slots.Count(s));
      return;
    }
  for (int p = 0; p < t.header.Blocks(); ++p)
    if (p != from && t.header.Map(p) == from) {
      t.header.SetMap(p, static_cast<std::uint8_t>(to));
      return;
    }
}

}  // namespace

bool MediumIo::Collate(FsTables& committed) {
  if (committed.header.Files() == 0) return true;
  FsTables next = committed;
  std::vector<std::uint8_t> block(static_cast<std::size_t>(committed.header.BlockSize()));
  bool moved = false;  // next holds moves not committed yet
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

  // A chain that runs down moves whole into free blocks taken in ascending order.
  for (int s = 0; s < next.header.Files(); ++s) {
    std::vector<int> chain = ChainOf(next, s);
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
    next.slots.Set(s, room.front(), static_cast<int>(room.size()));
    moved = true;
    if (!commit(CommitKind::Collating)) return false;
  }

  // Block order is kept, so every chain keeps running up.
  int target = 0;
  for (int b = 0; b < next.header.Blocks(); ++b) {
    if (next.header.Map(b) == kBlockFree) continue;
    if (b != target) {
      if (committed.header.Map(target) != kBlockFree && !commit(CommitKind::Collating)) return false;
      if (!copy(b, target)) return false;
      Redirect(next, b, target);
      next.header.SetMap(target, next.header.Map(b));
      next.header.SetMap(b, kBlockFree);
      moved = true;
      Step();
    }
    ++target;
  }
  return commit(CommitKind::Tables);
}

}  // namespace fb::vault
