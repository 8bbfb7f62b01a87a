// The file system's tables: geometry of a new header, the checks on tables read from a medium,
// allocation and deletion in memory.

#include <gtest/gtest.h>

#include "libs/briskfs/fs_tables.h"
#include "vaultdesk/core/vault_core.h"

namespace fb::vault {
namespace {

// Builds blank tables with MakeHeader, fills them with AllocateBlocks, then damages or empties
// them and reads header, map, slots and quantities back. Damage falls into two kinds: CheckTables
// answers with a text for tables that must be refused, while RepairFreeBlocks mends faults that
// CheckTables lets pass. MediumInfo is not handed to DeleteFromMedium, so ReadFsGeometry refreshes
// it from the header before the next allocation. In the geometry cases a 4 MiB FLASH divides into
// 64 blocks of 64 KiB, of which the header counts 60.
TEST(FsGeometry, NewHeaders) {
  struct Case {
    Medium medium;
    std::uint64_t capacity;
    int number;
    char unit;
    int sectorsPerBlock, blocks;
  } cases[] = {
      {Medium::Flash, 4u << 20, 4, 'M', 1, 60},
      {Medium::Flash, 1u << 20, 1, 'M', 1, 12},
      {Medium::Cf, 128450560, 128, 'M', 981, 254},
      {Medium::Cf, 1536ull << 20, 1, 'G', 8225, 254},
      {Medium::Cf, 64000000, 64, 'M', 491, 253},
  };
  for (const Case& c : cases) {
    auto h = MakeHeader(c.medium, c.capacity);
    ASSERT_TRUE(h) << c.capacity;
    EXPECT_TRUE(h->HasSignature());
    // The capacity label is a number in bytes 16 and 17, high byte first, with its unit letter in
    // byte 18: 128450560 bytes read 128 M, and 1536 MiB read 1 G.
    EXPECT_EQ((h->bytes[16] << 8) | h->bytes[17], c.number) << c.capacity;
    EXPECT_EQ(h->bytes[18], c.unit);
    EXPECT_EQ(static_cast<int>(h->SectorsPerBlock()), c.sectorsPerBlock) << c.capacity;
    EXPECT_EQ(h->Blocks(), c.blocks) << c.capacity;
    EXPECT_EQ(h->FreeBlocks(), c.blocks);
    EXPECT_EQ(h->State(), kStateConsistent);
    EXPECT_EQ(h->SectorSize(), c.medium == Medium::Cf ? 512u : 65536u);
    EXPECT_EQ(h->bytes[28] << 8 | h->bytes[29], c.medium == Medium::Cf ? 512 : 4);
    // The map has 255 entries whatever the block count, so those past the last block must read
    // free as well.
    for (int b = 0; b < 255; ++b) ASSERT_EQ(h->Map(b), kBlockFree);
    MediumInfo info;
    ReadFsGeometry(*h, info);
    EXPECT_EQ(info.free, std::uint64_t(c.blocks) * h->BlockSize());
  }
  // Outside the data model: refused with a reason, never a division by zero.
  std::string why;
  EXPECT_FALSE(MakeHeader(Medium::Flash, 0, &why));
  EXPECT_NE(why, "");
  EXPECT_FALSE(MakeHeader(Medium::Cf, 2ull << 30, &why));
  EXPECT_FALSE(MakeHeader(Medium::Cf, 4ull << 30));
  EXPECT_FALSE(MakeHeader(Medium::Cf, 200000));
}

// Blank tables with no files. The header is dereferenced unchecked, so the capacity must be one
// MakeHeader accepts; the quantity table's size depends on the medium.
FsTables Fresh(Medium m, std::uint64_t capacity) {
  FsTables t;
  t.header = *MakeHeader(m, capacity);
  t.slots.bytes.fill(0xFF);
  t.quantity.bytes.assign(PlacesOf(m).quantityBytes, 0xFF);
  return t;
}

TEST(FsTablesCheck, RefusesTablesThatWouldSteerWrites) {
  const std::uint64_t cap = 4u << 20;
  FsTables good = Fresh(Medium::Flash, cap);
  MediumInfo info{cap, 0, 60ull << 16, 0};
  int count = 0;
  std::vector<int> blocks;
  // One byte over three blocks takes a fourth, so the project gets the chain 0, 1, 2, 3 that the
  // cases below spoil.
  ASSERT_TRUE(AllocateBlocks(info, good, 3 * 65536 + 1, count, blocks));
  EXPECT_EQ(CheckTables(Medium::Flash, good, cap), "");
  // Each case breaks one rule. Block 9 is free and block 200 lies past the 60 blocks; a map entry
  // of 0 ends a chain, so a 0 at block 1 cuts it to two blocks. The shared case starts a second
  // project at block 2, which the first owns. Bytes 23 to 25 become 0x000200, the 512 byte sector
  // of a CF where a FLASH has 65536.
  struct Case {
    const char* what;
    void (*spoil)(FsTables&);
  } cases[] = {
      {"255 blocks", [](FsTables& t) { t.header.bytes[19] = 255; }},
      {"0 sectors per block", [](FsTables& t) { t.header.bytes[21] = t.header.bytes[22] = 0; }},
      {"blocks past the medium", [](FsTables& t) { t.header.bytes[19] = 100; }},
      {"chain off the blocks", [](FsTables& t) { t.header.SetMap(2, 200); }},
      {"chain into a free block", [](FsTables& t) { t.header.SetMap(2, 9); }},
      {"chain loops", [](FsTables& t) { t.header.SetMap(3, 1); }},
      {"chain ends early", [](FsTables& t) { t.header.SetMap(1, 0); }},
      {"65 FLASH files", [](FsTables& t) { t.header.SetFiles(65); }},
      {"shared block", [](FsTables& t) { t.header.SetFiles(2); t.slots.Set(1, 2, 2); }},
      {"CF sector size", [](FsTables& t) { t.header.bytes[23] = 0; t.header.bytes[24] = 2; t.header.bytes[25] = 0; }},
      {"no signature", [](FsTables& t) { t.header.bytes[0] = 'X'; }},
      {"free count above blocks", [](FsTables& t) { t.header.SetFreeBlocks(61); }},
  };
  for (const Case& c : cases) {
    // A new copy for each case keeps one fault from hiding the next.
    FsTables t = good;
    c.spoil(t);
    EXPECT_NE(CheckTables(Medium::Flash, t, cap), "") << c.what;
  }
}

TEST(FsAllocate, LowestFreeBlocksFirstAndTheLimits) {
  FsTables t = Fresh(Medium::Flash, 1u << 20);  // 12 blocks of 64 KiB
  MediumInfo info;
  info.capacity = 1u << 20;
  ReadFsGeometry(t.header, info);
  // Blocks 0..4 used, then 1 and 3 freed: fragmented free space.
  int count = 0;
  std::vector<int> blocks;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(AllocateBlocks(info, t, 100, count, blocks));
  // The numbers are slots; each project took one block, so here slot and block numbers agree.
  // Seven free blocks become nine.
  DeleteFromMedium(t, {1, 3});
  ReadFsGeometry(t.header, info);
  EXPECT_EQ(t.header.Files(), 3);
  EXPECT_EQ(t.header.FreeBlocks(), 9);
  ASSERT_TRUE(AllocateBlocks(info, t, 3 * 65536, count, blocks));
  EXPECT_EQ(blocks, (std::vector<int>{1, 3, 5}));
  // Deletion closed the gaps in the slots: the three projects left hold 0 to 2, and the new one
  // gets slot 3.
  EXPECT_EQ(ChainOf(t, 3), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(CheckTables(Medium::Flash, t, 1u << 20), "");

  int message = 0;
  // Six blocks are left, one fewer than the seven asked for.
  EXPECT_FALSE(AllocateBlocks(info, t, 7 * 65536, count, blocks, &message));
  EXPECT_EQ(message, msg::kNoSpace);

  FsTables full = Fresh(Medium::Cf, 128450560);
  // All 254 blocks stay free, so only the file count can cause the refusal.
  full.header.SetFiles(255);
  MediumInfo cf;
  ReadFsGeometry(full.header, cf);
  message = 0;
  EXPECT_FALSE(AllocateBlocks(cf, full, 10, count, blocks, &message));
  EXPECT_EQ(message, msg::kTooManyFiles);
  EXPECT_EQ(full.header.FreeBlocks(), 254);
}

// What the open mends on tables in Vaultdesk's states: blocks no chain owns, map entries at or
// past the block count (a FLASH keeps its copy of the tables for no more than 64 blocks), and a
// free count the map does not give.
TEST(FsRepair, FreesBlocksNoChainOwnsAndEntriesPastTheBlockCount) {
  FsTables t = Fresh(Medium::Flash, 1u << 20);  // 12 blocks
  MediumInfo info;
  ReadFsGeometry(t.header, info);
  int count = 0;
  std::vector<int> blocks;
  ASSERT_TRUE(AllocateBlocks(info, t, 2 * 65536, count, blocks));
  FsTables spoilt = t;
  spoilt.header.SetMap(5, 7);    // owned by no chain
  spoilt.header.SetMap(12, 0);   // the first entry past the blocks
  spoilt.header.SetMap(254, 3);  // the last one
  // The map gives ten free blocks: 12 less the two allocated.
  spoilt.header.SetFreeBlocks(4);
  ASSERT_EQ(CheckTables(Medium::Flash, spoilt, 1u << 20), "");
  EXPECT_TRUE(RepairFreeBlocks(spoilt));
  EXPECT_EQ(spoilt, t);
  // A second run finds nothing to change and says so with false.
  EXPECT_FALSE(RepairFreeBlocks(spoilt));

  FsTables many = Fresh(Medium::Flash, 4u << 20);
  many.header.bytes[19] = many.header.bytes[20] = 65;
  EXPECT_NE(CheckTables(Medium::Flash, many, 0), "");
}

TEST(FsDelete, LastProjectLeavesAllBlocksFreeAndQuantitiesFollowTheirSlots) {
  FsTables t = Fresh(Medium::Cf, 128450560);
  MediumInfo info;
  ReadFsGeometry(t.header, info);
  int count = 0;
  std::vector<int> blocks;
  for (int i = 0; i < 3; ++i) {
    // A block is 981 sectors of 512 bytes, 502272 in all, so 600000 bytes take two.
    ASSERT_TRUE(AllocateBlocks(info, t, 600000, count, blocks));
    t.quantity.Set(i, static_cast<std::uint16_t>(10 + i));
  }
  DeleteFromMedium(t, {0});
  EXPECT_EQ(t.quantity.Get(0), 11);
  EXPECT_EQ(t.quantity.Get(1), 12);
  // Slots may be listed in descending order too.
  DeleteFromMedium(t, {1, 0});
  EXPECT_EQ(t.header.Files(), 0);
  EXPECT_EQ(t.header.FreeBlocks(), t.header.Blocks());
  for (int b = 0; b < 255; ++b) ASSERT_EQ(t.header.Map(b), kBlockFree);
}

}  // namespace
}  // namespace fb::vault
