// Intel HEX: the reader's records, gaps, bad records and end, each file also cut at every place;
// the writer's lines, address records and 64 KB boundaries.

#include "libs/hexloader/tests/hexloader_fixture.h"

namespace hexloader::testing {
namespace {

// Exercises CHEX in both directions. Reader rows are texts made with IntelRecord and loaded into
// fresh blocks filled with 0xEE, then judged by result, block contents and callback calls. Writer
// tests save an area into the test's own folder and either compare the text or load it back. The
// callback records into one static object that the fixture clears before and after a test, so a
// test that loads twice has to clear the calls in between if it wants to judge the second load
// alone.
constexpr Call kTold{0, 0, 0};



// A byte still 0xEE in the expected contents is one the load must not have touched. Since the
// calls in a row are equal, only their number is kept.
struct ReadCase {
  const char* name;
  Layout layout;
  std::string text;
  int answer;  // to every call
  int result;
  std::vector<std::pair<std::uint32_t, Bytes>> contents;
  std::size_t told;  // calls, each (0, 0, 0)
};

class HexReader : public HexloaderTest {};

TEST_F(HexReader, RecordsLoadAlikeInOnePieceAndCutAnywhere) {
  // Counts from 0 to 15, so a byte stored at the wrong place inside a line shows up as a wrong
  // value.
  const Bytes d16 = Counting(16);
  // The two base kinds differ at offset FFFF. Segment 0x1000 gives base 0x10000, so four bytes at
  // FFFE go to 0x1FFFE, 0x1FFFF, 0x10000 and 0x10001. Linear base 0x0001 also starts at 0x1FFFE,
  // but the third byte goes on to 0x20000. Past the last block a call comes for each byte (16 for
  // d16), while a gap before a block gives one call for the whole record.
  const ReadCase cases[] = {
      {"data under linear and segment bases", Blocks({{0x12340, 0x10}, {0x80000, 0x4}}),
       IntelRecord(4, 0, {0x00, 0x01}) + IntelRecord(0, 0x2340, d16) + IntelRecord(2, 0, {0x80, 0x00}) +
           IntelRecord(0, 0, {1, 2, 3, 4}) + IntelRecord(1, 0, {}),
       0, 1, {{0x12340, d16}, {0x80000, {1, 2, 3, 4}}}, 0},
      {"lower-case digits, text between records", Blocks({{0, 4}}), "junk\r\n:04000000deadbeefc4\r\n;x\r\n:00000001ff",
       0, 1, {{0, {0xDE, 0xAD, 0xBE, 0xEF}}}, 0},
      {"after the last block every byte is told", Blocks({{0, 0x10}}), IntelRecord(0, 0x10, d16), 0, 1,
       {{0, Bytes(16, 0xEE)}}, 16},
      {"a gap before a block is told once", Blocks({{0x10, 0x10}}), IntelRecord(0, 0, d16) + IntelRecord(0, 0x10, d16),
       0, 1, {{0x10, d16}}, 1},
      {"records out of address order all land", Blocks({{0, 0x10}, {0x100, 0x10}}),
       IntelRecord(0, 0x80, {9}) + IntelRecord(0, 0x100, d16) + IntelRecord(0, 0, d16) + IntelRecord(0, 0x80, {9}), 0,
       1, {{0, d16}, {0x100, d16}}, 2},
      {"a record across offset FFFF wraps round in its segment", Blocks({{0x10000, 2}, {0x1FFFE, 4}}),
       IntelRecord(2, 0, {0x10, 0x00}) + IntelRecord(0, 0xFFFE, {1, 2, 3, 4}), 0, 1,
       {{0x10000, {3, 4}}, {0x1FFFE, {1, 2, 0xEE, 0xEE}}}, 0},
      {"under a linear base it goes on upwards", Blocks({{0x10000, 2}, {0x1FFFE, 4}}),
       IntelRecord(4, 0, {0x00, 0x01}) + IntelRecord(0, 0xFFFE, {1, 2, 3, 4}), 0, 1,
       {{0x10000, {0xEE, 0xEE}}, {0x1FFFE, {1, 2, 3, 4}}}, 0},
      {"and stops at the top of the address space", Blocks({{0, 2}, {0xFFFFFFFEu, 2}}),
       IntelRecord(4, 0, {0xFF, 0xFF}) + IntelRecord(0, 0xFFFE, {1, 2, 3}), 0, 1,
       {{0, {0xEE, 0xEE}}, {0xFFFFFFFEu, {1, 2}}}, 1},
      {"a wrong checksum answered 0 keeps the record", Blocks({{0, 8}}),
       IntelRecord(0, 0, {1, 2, 3, 4}, 1) + IntelRecord(0, 4, {5, 6, 7, 8}), 0, 1, {{0, {1, 2, 3, 4, 5, 6, 7, 8}}}, 1},
      {"a wrong checksum answered 1 stops", Blocks({{0, 8}}),
       IntelRecord(0, 0, {1, 2, 3, 4}, 1) + IntelRecord(0, 4, {5, 6, 7, 8}), 1, 0,
       {{0, Filled(8, {{0, {1, 2, 3, 4}}})}}, 1},
      {"type 03 cannot be read", Blocks({{0, 4}}), IntelRecord(3, 0, {0, 0, 1, 0}) + IntelRecord(0, 0, {1}), 0, 0,
       {{0, Bytes(4, 0xEE)}}, 1},
      {"type 05 changes nothing", Blocks({{0, 4}}), IntelRecord(5, 0, {0x00, 0x00, 0x12, 0x34}), 0, 1,
       {{0, Bytes(4, 0xEE)}}, 0},
      {"nothing after the end record counts", Blocks({{0, 8}}),
       IntelRecord(0, 0, {1, 2}) + IntelRecord(1, 0, {}) + IntelRecord(0, 2, {3, 4}) + IntelRecord(3, 0, {}), 0, 1,
       {{0, Filled(8, {{0, {1, 2}}})}}, 0},
      {"a bad end record answered 0 still ends", Blocks({{0, 8}}),
       IntelRecord(1, 0, {}, 1) + IntelRecord(0, 0, {1, 2}), 0, 1, {{0, Bytes(8, 0xEE)}}, 1},
      {"a non-digit drops the rest of its record", Blocks({{0, 8}}),
       ":0400000001G20304F2\r\n" + IntelRecord(0, 4, {5, 6}), 0, 1, {{0, Filled(8, {{0, {1}}, {4, {5, 6}}})}}, 1},
      {"a non-digit answered 1 stops", Blocks({{0, 8}}), ":0400000001G20304F2\r\n" + IntelRecord(0, 4, {5, 6}), 1,
       0, {{0, Filled(8, {{0, {1}}})}}, 1},
      {"a cut-off line does not swallow the next record", Blocks({{0, 8}}),
       ":04000000010203\r\n" + IntelRecord(0, 4, {5, 6}), 0, 1, {{0, Filled(8, {{0, {1, 2, 3}}, {4, {5, 6}}})}}, 1},
      {"a colon inside a record starts the next one", Blocks({{0, 8}}),
       ":040000000102" + IntelRecord(0, 4, {5, 6}), 0, 1, {{0, Filled(8, {{0, {1, 2}}, {4, {5, 6}}})}}, 1},
      {"a file that ends inside a record", Blocks({{0, 8}}), IntelRecord(0, 0, {1, 2}) + ":0400040003", 0, 1,
       {{0, Filled(8, {{0, {1, 2}}, {4, {3}}})}}, 1},
      {"a file that ends inside a record, answered 1", Blocks({{0, 8}}), IntelRecord(0, 0, {1, 2}) + ":04000400030", 1,
       0, {{0, Filled(8, {{0, {1, 2}}, {4, {3}}})}}, 1},
      {"an address record without two bytes changes no base", Blocks({{0, 4}, {0x10000, 4}}),
       IntelRecord(4, 0, {0x01}) + IntelRecord(0, 0, {7}), 0, 1, {{0, Filled(4, {{0, {7}}})}, {0x10000, Bytes(4, 0xEE)}},
       1},
      {"no colon at all", Blocks({{0, 4}}), "nothing here\r\n", 0, 1, {{0, Bytes(4, 0xEE)}}, 0},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the loads because the callback consults it during them. FeedPieces clears the
    // recorded calls but leaves the answer, so this one setting holds for the whole text and for
    // its cut versions.
    Answer([&](const Call&) { return c.answer; });
    // Returns the outcome of the uncut text. The checks below therefore judge that one, and a cut
    // that differs from it has already failed inside the helper.
    const Outcome o = ExpectSameInPieces<CHEX>(c.text, c.layout);
    EXPECT_EQ(c.result, o.result);
    EXPECT_EQ(c.contents, o.contents);
    EXPECT_EQ(std::vector<Call>(c.told, kTold), o.calls);
  }
}

TEST_F(HexReader, LoadReadsTheFileAndReportsEachPiece) {
  // Three pieces of 64 KiB and a rest; the data lies in the last piece.
  std::string text(3 * 0x10000 + 100, '\n');
  const std::string record = IntelRecord(0, 0x20, {0xA5});
  // Replaces as many characters as it inserts, so the size stays 196708. The record starts 50
  // bytes before the end, inside the final 100 bytes, and so is found only if the short last piece
  // is parsed too.
  text.replace(text.size() - 50, record.size(), record);
  const fs::path file = Write("pieces.hex", text);
  Area area;
  ASSERT_TRUE(area.Add(0x20, 1));
  CHEX hex;
  hex.SetNotifyFun(&Calls::Record);
  ASSERT_EQ(1, hex.Load(*area, 0, file.string()));
  EXPECT_EQ(Bytes{0xA5}, area.Read(0x20, 1));
  const unsigned long size = text.size();
  // The second number is what was left before the piece, the third the position after it: 196708
  // left and 65536 reached, then 131172 and 131072, then 65636 and 196608, and at last 100 and the
  // full size.
  EXPECT_EQ((std::vector<Call>{{0, size, 0x10000}, {0, size - 0x10000, 0x20000}, {0, size - 0x20000, 0x30000},
                               {0, 100, size}}),
            Reported());
  // A second load starts afresh: a record cut off by the end of one file does not go on in the next.
  const fs::path cut = Write("cut.hex", ":0100200");
  // The record breaks off in the middle of its type field. With no answer set the callback returns
  // 0, so the load still gives 1.
  EXPECT_EQ(1, hex.Load(*area, 0, cut.string()));
  Reported().clear();
  // Joined to the cut file, "0AB" would complete type 00 and supply the data byte AB. The byte
  // read at 0x20 could not reveal that, because the whole record after it stores 3C there; the
  // exact call list does, since a record broken by a colon is told.
  const fs::path next = Write("next.hex", "0AB" + IntelRecord(0, 0x20, {0x3C}));
  EXPECT_EQ(1, hex.Load(*area, 0, next.string()));
  EXPECT_EQ(Bytes{0x3C}, area.Read(0x20, 1));
  EXPECT_EQ((std::vector<Call>{{0, 3 + record.size(), 3 + record.size()}}), Reported());
}

class HexWriter : public HexloaderTest {
 protected:
  // Returns the saved text. Blocks keep their 0xEE filling where fill writes nothing, and a fresh
  // CHEX is used for each save, so no state passes from one layout to the next.
  std::string Save(const Layout& layout, const std::function<void(Area&)>& fill = {}) {
    Area area;
    layout(area);
    if (fill) fill(area);
    CHEX hex;
    const fs::path file = dir_ / "out.hex";
    EXPECT_EQ(1, hex.Save(*area, 0, file.string()));
    return ReadText(file);
  }
};

// Expected checksums are the two's complement of the byte sum: 02 + 04 gives 06, hence FA, and 10
// plus 0 to 15 (78) gives 88, hence 78. In the touching-blocks case 36 bytes from 0xFFF8 split
// into 8 up to the boundary, then 16 and 12, with values running on across both blocks.
TEST_F(HexWriter, WritesLinesOfSixteenBetweenAddressRecords) {
  const auto counting = [](std::uint32_t start, std::uint32_t length, std::uint8_t first = 0) {
    return [=](Area& area) {
      for (std::uint32_t i = 0; i < length; ++i) (*area)[start + i] = static_cast<std::uint8_t>(first + i);
    };
  };
  // Spelled out in full rather than built with IntelRecord, so that the writer is also held to
  // fixed text.
  EXPECT_EQ(":020000040000FA\r\n:10000000000102030405060708090A0B0C0D0E0F78\r\n:00000001FF\r\n",
            Save(Blocks({{0, 16}}), counting(0, 16)));
  // An area without blocks still gets the first address record and the end record.
  EXPECT_EQ(":020000040000FA\r\n:00000001FF\r\n", Save(Blocks({})));
  // A short line at a gap, the next block's line, and a new upper address where it changes.
  EXPECT_EQ(":020000040000FA\r\n" + IntelRecord(0, 0x10, Counting(3)) + IntelRecord(0, 0x20, Counting(2, 3)) +
                ":020000040001F9\r\n" + IntelRecord(0, 0x0005, {0xEE}) + ":00000001FF\r\n",
            Save(Blocks({{0x10, 3}, {0x20, 2}, {0x10005, 1}}), [&](Area& a) {
              counting(0x10, 3)(a);
              // Starts at 3 to continue the values of the first block. The block at 0x10005 is
              // left unfilled, which is why its line holds EE.
              counting(0x20, 2, 3)(a);
            }));
  // Blocks that touch make one run of lines; a line never crosses a 64 KB boundary.
  EXPECT_EQ(":020000040000FA\r\n" + IntelRecord(0, 0xFFF8, Counting(8)) + ":020000040001F9\r\n" +
                IntelRecord(0, 0x0000, Counting(16, 8)) + IntelRecord(0, 0x0010, Counting(12, 24)) + ":00000001FF\r\n",
            Save(Blocks({{0xFFF8, 10}, {0x10002, 26}}), counting(0xFFF8, 36)));
  // The top of the address space ends the file.
  EXPECT_EQ(":020000040000FA\r\n:02000004FFFFFC\r\n" + IntelRecord(0, 0xFFF0, Bytes(16, 0xEE)) + ":00000001FF\r\n",
            Save(Blocks({{0xFFFFFFF0u, 16}})));
}

TEST_F(HexWriter, WhatItWritesReadsBackEqual) {
  // Covers touching blocks, one across 0x20000, one whose start is no multiple of 16, and one
  // whose end is exactly 2^32, where a 32-bit end address would wrap to 0.
  const Layout layout = Blocks({{0x0, 0x35}, {0x35, 0x10}, {0x1FFF0, 0x40}, {0x123456, 0x777}, {0xFFFFFF00u, 0x100}});
  Area area;
  layout(area);
  std::uint32_t seed = 1;
  for (auto& [start, bytes] : area.Contents()) {
    // Contents() hands out copies, so bytes serves only for its size and the writes go through the
    // area. The unsigned arithmetic wraps modulo 2^32 and the low byte is stored; the first one is
    // A6.
    for (std::uint32_t i = 0; i < bytes.size(); ++i) (*area)[start + i] = static_cast<std::uint8_t>(seed = seed * 1103515245 + 12345);
  }
  CHEX hex;
  const fs::path file = dir_ / "round.hex";
  ASSERT_EQ(1, hex.Save(*area, 0, file.string()));
  Area back;
  // Same blocks, but filled with 0, so a nonzero byte that the load misses shows up as a
  // difference.
  Blocks({{0x0, 0x35}, {0x35, 0x10}, {0x1FFF0, 0x40}, {0x123456, 0x777}, {0xFFFFFF00u, 0x100}}, 0)(back);
  hex.SetNotifyFun(&Calls::Record);
  ASSERT_EQ(1, hex.Load(*back, 0, file.string()));
  EXPECT_EQ(area.Contents(), back.Contents());
  // About 2300 data bytes make a file far below 64 KiB, hence one piece and one report. A second
  // call would mean that the reader objected to something the writer produced.
  EXPECT_EQ(1u, Reported().size()) << "the piece report only";
}

}  // namespace
}  // namespace hexloader::testing
