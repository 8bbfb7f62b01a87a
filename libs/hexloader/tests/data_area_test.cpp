// The block buffer: order, refusals, gap records, the lookup cursor, stores and patterns.

#include <random>

#include "libs/hexloader/tests/hexloader_fixture.h"

namespace hexloader::testing {
namespace {

using Gap = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>;

// Reading where no block lies throws a pointer to the gap record. The fields are copied out at
// once, and the pointer is not deleted here.
Gap GapAt(IDataArea& area, unsigned long address) {
  try {
    (void)static_cast<unsigned char>(area[address]);
  } catch (ExpectionBlock* e) {
    return {e->address, e->prevStart, e->prevLength, e->nextStart, e->nextLength};
  }
  ADD_FAILURE() << "no gap at " << std::hex << address;
  return {};
}

std::vector<std::uint32_t> Starts(Area& area) {
  std::vector<std::uint32_t> out;
  for (const auto& [start, bytes] : area.Contents()) out.push_back(start);
  return out;
}

TEST(DataArea, BlocksComeBackInAddressOrderAndTheIterationStaysEnded) {
  Area area;
  for (std::uint32_t start : {0x2000u, 0x0u, 0x1000u}) ASSERT_TRUE(area.Add(start, 0x10));
  EXPECT_EQ((std::vector<std::uint32_t>{0x0, 0x1000, 0x2000}), Starts(area));
  BLOCK_tag b;
  EXPECT_EQ(0u, area->GetNextBlock(b)) << "past the last block";
  EXPECT_EQ(0u, area->GetNextBlock(b)) << "and on every later call";
  ASSERT_EQ(1u, area->GetFirstBlock(b));
  EXPECT_EQ(0u, b.start);
  // Adding ends an iteration; it starts again with GetFirstBlock.
  ASSERT_TRUE(area.Add(0x3000, 0x10));
  // The iteration had two blocks left before the Add, so a 0 here can only come from the Add.
  EXPECT_EQ(0u, area->GetNextBlock(b));
  EXPECT_EQ(4, area->Size());
  EXPECT_EQ(0x40, area->BufferSize());
}

TEST(DataArea, AddRefusesDuplicatesBlocksWithoutBytesAndBlocksPastTheAddressSpace) {
  Area area;
  ASSERT_TRUE(area.Add(0x1000, 0x10));
  EXPECT_FALSE(area.Add(0x1000, 0x20)) << "same start";
  // Start and length are set but data is not, so the missing bytes are the reason for the refusal.
  BLOCK_tag empty;  // no bytes
  empty.start = 0x5000;
  empty.length = 4;
  EXPECT_EQ(0, area->Add(empty));
  // 0xFFFFFFF0 + 0x11 is 0x100000001, one byte too far; with 0x10 the end is 2^32 itself, which is
  // allowed.
  EXPECT_FALSE(area.Add(0xFFFFFFF0u, 0x11)) << "would end past 2^32";
  EXPECT_TRUE(area.Add(0xFFFFFFF0u, 0x10)) << "ends exactly at 2^32";
  EXPECT_EQ(2, area->Size());
  // The last byte of the address space is reachable.
  (*area)[0xFFFFFFFFul] = 0x5A;
  EXPECT_EQ(0x5A, static_cast<unsigned char>((*area)[0xFFFFFFFFul]));
  // The record keeps 32 bits of the address, so 0x100000000 shows as 0, while the neighbour before
  // it is still the last block.
  EXPECT_EQ(Gap(0, 0xFFFFFFF0u, 0x10, 0, 0), GapAt(*area, 0x100000000ul)) << "past 2^32: after every block";
}

TEST(DataArea, GapRecordsNameTheNeighbours) {
  Area area;
  // Added in falling order, so the neighbours must come from the address order and not from the
  // order of adding. The cases include the first address after each block (0x110, 0x210) and the
  // last one before the first block (0xFF).
  ASSERT_TRUE(area.Add(0x200, 0x10));
  ASSERT_TRUE(area.Add(0x100, 0x10));
  const struct {
    unsigned long address;
    Gap gap;
  } cases[] = {
      {0x180, {0x180, 0x100, 0x10, 0x200, 0x10}}, {0x50, {0x50, 0, 0, 0x100, 0x10}},
      {0x300, {0x300, 0x200, 0x10, 0, 0}},        {0x110, {0x110, 0x100, 0x10, 0x200, 0x10}},
      {0x210, {0x210, 0x200, 0x10, 0, 0}},        {0xFF, {0xFF, 0, 0, 0x100, 0x10}},
  };
  // Each from every cursor position: the cursor only shortens the search.
  for (const auto& c : cases) {
    // These leave the cursor in the first block, on the last byte of the second, between the two,
    // before both and after both. The read may throw, which does not matter here.
    for (unsigned long before : {0x100ul, 0x20Ful, 0x180ul, 0x0ul, 0x300ul}) {
      SCOPED_TRACE(before);
      try {
        (void)static_cast<unsigned char>((*area)[before]);
      } catch (ExpectionBlock*) {
      }
      EXPECT_EQ(c.gap, GapAt(*area, c.address)) << std::hex << c.address;
    }
  }
  Area none;
  EXPECT_EQ(Gap(0x42, 0, 0, 0, 0), GapAt(*none, 0x42));
  // The pointer form throws alike; a store into a gap stores nothing and throws nothing.
  EXPECT_THROW((void)static_cast<unsigned char*>((*area)[0x180]), ExpectionBlock*);
  // Size and BufferSize below show that the store did not create a block either.
  EXPECT_NO_THROW((*area)[0x180] = 0x77);
  EXPECT_EQ(2, area->Size());
  EXPECT_EQ(0x20, area->BufferSize());
}

TEST(DataArea, LookupsInAnyOrderAgreeWithAPlainSearch) {
  Area area;
  // The fixed seed makes each run use the same blocks and addresses.
  std::mt19937 rng(3);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> blocks;
  // Starts are at least 0x40 apart and lengths at most 0x40, so blocks can touch but never
  // overlap.
  for (std::uint32_t start = 0x10; start < 0x4000; start += 0x40 + rng() % 0x100) {
    const std::uint32_t length = 1 + rng() % 0x40;
    // Neighbouring blocks get different fill values, since their starts differ by 0x40 to 0x13F. A
    // lookup that lands in the block next door is therefore noticed.
    ASSERT_TRUE(area.Add(start, length, static_cast<std::uint8_t>(start >> 4)));
    blocks.emplace_back(start, length);
  }
  for (int i = 0; i < 5000; ++i) {
    // The last block ends below 0x4040, so addresses up to 0x41FF also try the gap after it.
    const std::uint32_t a = rng() % 0x4200;
    const auto holder = std::find_if(blocks.begin(), blocks.end(),
                                     [&](const auto& b) { return a >= b.first && a < b.first + b.second; });
    if (holder != blocks.end()) {
      ASSERT_EQ(static_cast<std::uint8_t>(holder->first >> 4), static_cast<unsigned char>((*area)[a])) << a;
    } else {
      const auto next = std::find_if(blocks.begin(), blocks.end(), [&](const auto& b) { return b.first > a; });
      Gap expected{a, 0, 0, 0, 0};
      // next is the first block that starts above a, so the one before it is the lower neighbour.
      // This also holds when next is the end, where std::prev gives the last block.
      if (next != blocks.begin()) std::get<1>(expected) = std::prev(next)->first, std::get<2>(expected) = std::prev(next)->second;
      if (next != blocks.end()) std::get<3>(expected) = next->first, std::get<4>(expected) = next->second;
      ASSERT_EQ(expected, GapAt(*area, a));
    }
  }
}

TEST(DataArea, StoresReadsAndPointersGoThroughTheProxy) {
  Area area;
  ASSERT_TRUE(area.Add(0x100, 0x10, 0));
  ASSERT_TRUE(area.Add(0x200, 0x10, 0));
  (*area)[0x20F] = 0xAB;
  (*area)[0x100] = 0xCD;
  unsigned char* p = (*area)[0x101];
  *p = 0xEF;
  EXPECT_EQ(0xAB, static_cast<unsigned char>((*area)[0x20F]));
  EXPECT_EQ(0xCD, static_cast<unsigned char>((*area)[0x100]));
  EXPECT_EQ(0xEF, static_cast<unsigned char>((*area)[0x101]));
  // Read a second time after lookups in the other block, so the cursor has to move back.
  EXPECT_EQ(0xAB, static_cast<unsigned char>((*area)[0x20F]));
  // The assignment gives back a reference to the stored byte.
  unsigned char& stored = ((*area)[0x105] = 0x11);
  EXPECT_EQ(0x11, stored);
}

TEST(DataArea, InitFillsEveryBlockAndSetsTheDefault) {
  Area area;
  ASSERT_TRUE(area.Add(0x0, 0x8, 0));
  ASSERT_TRUE(area.Add(0x100, 0x3, 0));
  EXPECT_EQ(0, area->GetDefaultValue());
  area->Init();  // does nothing
  EXPECT_EQ(Bytes(8, 0), area.Read(0, 8));
  area->Init(0xFF);
  EXPECT_EQ(0xFF, area->GetDefaultValue());
  EXPECT_EQ(Bytes(8, 0xFF), area.Read(0, 8));
  EXPECT_EQ(Bytes(3, 0xFF), area.Read(0x100, 3));
}

TEST(DataArea, RemoveTakesTheBlockOfThatStartOnly) {
  Area area;
  for (std::uint32_t start : {0x0u, 0x100u, 0x200u}) ASSERT_TRUE(area.Add(start, 0x10));
  BLOCK_tag other;
  other.start = 0x50;
  // No block starts at 0x50, yet Remove answers 1; the count shows that nothing was taken.
  EXPECT_EQ(1, area->Remove(other));
  EXPECT_EQ(3, area->Size());
  // Only the start is set, so it alone must find the block.
  other.start = 0x200;
  EXPECT_EQ(1, area->Remove(other));
  EXPECT_EQ((std::vector<std::uint32_t>{0x0, 0x100}), Starts(area));
  EXPECT_EQ(Gap(0x200, 0x100, 0x10, 0, 0), GapAt(*area, 0x200));
}

TEST(DataArea, SetInitValueRepeatsThePattern) {
  const unsigned char pattern[] = {1, 2, 3};
  const struct {
    std::uint32_t length;
    Bytes expected;
  } cases[] = {
      {8, {1, 2, 3, 1, 2, 3, 1, 2}}, {2, {1, 2}}, {3, {1, 2, 3}}, {0, {}}, {6, {1, 2, 3, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    BLOCK_tag b(0, c.length);
    EXPECT_EQ(1, b.SetInitValue(pattern, 3));
    EXPECT_EQ(c.expected, Bytes(b.data, b.data + c.length));
    b.destory();
    EXPECT_EQ(nullptr, b.data);
  }
  // 1000 is 333 patterns and one byte more, so the last byte is pattern[0] again.
  BLOCK_tag big(0, 1000);
  ASSERT_EQ(1, big.SetInitValue(pattern, 3));
  for (std::uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(pattern[i % 3], big.data[i]) << i;
  // A null pattern and one of length 0 are both refused with 0.
  EXPECT_EQ(0, big.SetInitValue(nullptr, 3));
  EXPECT_EQ(0, big.SetInitValue(pattern, 0));
  big.destory();
  // The mode is kept as given, even a value cast from a plain number.
  big.LoadMode(static_cast<LOAD_MODE>(7));
  EXPECT_EQ(static_cast<LOAD_MODE>(7), big.LoadMode());
}

}  // namespace
}  // namespace hexloader::testing
