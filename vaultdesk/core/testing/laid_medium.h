#pragma once
// A medium laid straight into a simulated unit's storage, as another program, a hostile file or a
// cut write may leave it: tables, a copy of the tables and block bytes chosen by the test, with no
// command of ours in between; and read back the same way, for comparisons that trust no reader
// of ours.

#include <cstdint>
#include <span>
#include <vector>

#include "sim/core/unit.h"
#include "libs/briskfs/fs_tables.h"

namespace fb::vault::testing {

// The three tables where the medium keeps them (on the FLASH only the slot entries it uses: the
// rest holds the copy of the tables).
void PutTables(sim::Unit& unit, Medium m, const FsTables& t);
FsTables GetTables(sim::Unit& unit, Medium m);
// Bytes at the place of the copy of the tables.
void PutCopy(sim::Unit& unit, Medium m, std::span<const std::uint8_t> bytes);
// One block's bytes (at most the block size, from its start; the rest of it as it was).
void PutBlock(sim::Unit& unit, Medium m, const FsHeader& h, int block, std::span<const std::uint8_t> bytes);
// The bytes of the blocks in this order, a whole block each.
std::vector<std::uint8_t> BlocksBytes(sim::Unit& unit, Medium m, const FsHeader& h, const std::vector<int>& blocks);
// A block's bytes that no other block shares: its number and a salt in every byte's pattern.
std::vector<std::uint8_t> StampedBlock(std::uint64_t size, int block, std::uint32_t salt);

}  // namespace fb::vault::testing
