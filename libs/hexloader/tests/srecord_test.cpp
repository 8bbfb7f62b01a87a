// S-records: the reader's record types, checksums and bad records, each file also cut at every
// place; the writer's S3 records and its end.

#include "libs/hexloader/tests/hexloader_fixture.h"

namespace hexloader::testing {
namespace {



// One row of the reader table. The answer goes back for each notification, result is what the load
// must return, and contents pairs each block's start with the bytes expected there afterwards.
struct SrecordCase {
  const char* name;
  Layout layout;
  std::string text;
  int answer;
  int result;
  std::vector<std::pair<std::uint32_t, Bytes>> contents;
  std::vector<Call> calls;
};

class SRecordReader : public HexloaderTest {};

TEST_F(SRecordReader, RecordsLoadAlikeInOnePieceAndCutAnywhere) {
  const Bytes d4 = {1, 2, 3, 4};
  // The sum of count, address and data of SRecord('1', 0x10, {1, 2}), and its checksum spoilt by 1.
  const Call badSum{4, 0x18, 0xE8};
  // Bytes no record reached are expected as 0xEE, so a row also proves what was left alone. In a
  // call with code 4 the second number is the sum of the bytes read before the fault: the "X" row
  // adds 07, 00, 00 and 01 to 0x08, and "S1050001" gives 05 + 00 + 01 = 0x06. Data ahead of the
  // fault stays in the block.
  const SrecordCase cases[] = {
      {"header text is not data; S1, S2 and S3 are", Blocks({{0, 8}, {0x123456, 4}, {0x89ABCDEF, 4}}),
       SRecord('0', 0, {'h', 'e', 'l', 'l', 'o'}) + SRecord('1', 0x0004, d4) + SRecord('2', 0x123456, d4) +
           SRecord('3', 0x89ABCDEF, d4) + SRecord('5', 3, {}) + SRecord('9', 0, {}),
       0, 1, {{0, Filled(8, {{4, d4}})}, {0x123456, d4}, {0x89ABCDEF, d4}}, {}},
      {"records after an end record still load; lower case too", Blocks({{0, 8}}),
       SRecord('9', 0, {}) + "s1050000" "0a0be5\r\n" + SRecord('8', 0, {}) + SRecord('1', 2, {0xC}) +
           SRecord('7', 0, {}),
       0, 1, {{0, Filled(8, {{0, {0xA, 0xB, 0xC}}})}}, {}},
      {"bytes outside the blocks are dropped without a word", Blocks({{0x10, 2}}), SRecord('1', 0x0E, d4), 0, 1,
       {{0x10, {3, 4}}}, {}},
      {"nothing wraps round past the top of the address space", Blocks({{0, 4}, {0xFFFFFFFEu, 2}}),
       SRecord('3', 0xFFFFFFFEu, d4), 0, 1, {{0, Bytes(4, 0xEE)}, {0xFFFFFFFEu, {1, 2}}}, {}},
      {"a wrong checksum answered 0 keeps the record", Blocks({{0x10, 4}}),
       SRecord('1', 0x10, {1, 2}, 1) + SRecord('1', 0x12, {3}), 0, 1, {{0x10, {1, 2, 3, 0xEE}}}, {badSum}},
      {"a wrong checksum answered 1 stops", Blocks({{0x10, 4}}), SRecord('1', 0x10, {1, 2}, 1) + SRecord('1', 0x12, {3}),
       1, 0, {{0x10, {1, 2, 0xEE, 0xEE}}}, {badSum}},
      {"types 4 and 6 are told and passed over", Blocks({{0, 4}}),
       "S4070000000102F5\r\n" + SRecord('1', 0, {7}) + "S6040000FB\r\n" + SRecord('1', 1, {8}), 0, 1,
       {{0, {7, 8, 0xEE, 0xEE}}}, {{1, 0, 0}, {1, 0, 0}}},
      {"type 4 answered 1 stops", Blocks({{0, 4}}), "S4070000000102F5\r\n" + SRecord('1', 0, {7}), 1, 0,
       {{0, Bytes(4, 0xEE)}}, {{1, 0, 0}}},
      {"a non-digit drops the rest of its record", Blocks({{0, 4}}), "S1070000010X0304EC\r\n" + SRecord('1', 3, {9}), 0,
       1, {{0, {1, 0xEE, 0xEE, 9}}}, {{4, 0x08, 0}}},
      {"a count too short for the address", Blocks({{0, 4}}), "S1020000FD\r\n" + SRecord('1', 0, {5}), 0, 1,
       {{0, {5, 0xEE, 0xEE, 0xEE}}}, {{4, 0x02, 0}}},
      {"a file that ends inside a record", Blocks({{0, 4}}), SRecord('1', 0, {5}) + "S1050001", 0, 1,
       {{0, {5, 0xEE, 0xEE, 0xEE}}}, {{4, 0x06, 0}}},
      {"a file that ends inside a record, answered 1", Blocks({{0, 4}}), SRecord('1', 0, {5}) + "S", 1, 0,
       {{0, {5, 0xEE, 0xEE, 0xEE}}}, {{4, 0x00, 0}}},
  };
  for (const SrecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the load, which asks for it on the way. A row answered 1 therefore ends at its
    // first notification.
    Answer([&](const Call&) { return c.answer; });
    const Outcome o = ExpectSameInPieces<CS19>(c.text, c.layout);
    EXPECT_EQ(c.result, o.result);
    EXPECT_EQ(c.contents, o.contents);
    EXPECT_EQ(c.calls, o.calls);
  }
}

TEST_F(SRecordReader, EachLoadStartsAfresh) {
  Area area;
  ASSERT_TRUE(area.Add(0, 4, 0));
  CS19 s19;
  s19.SetNotifyFun(&Calls::Record);
  // A load stopped inside a record: the next file is read from its own start.
  Answer([](const Call& c) { return c.code == 4 ? 1 : 0; });
  // The file breaks off after the count and the high address byte, which brings code 4; the answer
  // 1 makes Load return 0 halfway through a record.
  EXPECT_EQ(0, s19.Load(*area, 0, Write("a.s19", SRecord('1', 0, {1}) + "S10500").string()));
  Answer(nullptr);
  // State kept from the first file would make "0203" the low address byte 02 and a data byte 03.
  // Read afresh, these digits belong to no record, and only the 6 lands at address 2.
  EXPECT_EQ(1, s19.Load(*area, 0, Write("b.s19", "0203" + SRecord('1', 2, {6})).string()));
  EXPECT_EQ((Bytes{1, 0, 6, 0}), area.Read(0, 4));
}

TEST_F(SRecordReader, FilesOfEveryRecordLengthLoad) {
  // Every data count from 0 to 252 in S3 records, one file, across many blocks.
  Area area;
  std::string text;
  std::uint32_t at = 0x1000;
  // An S3 count byte covers four address bytes, the data and the checksum, so 250 data bytes make
  // 255, the largest count.
  for (unsigned n = 0; n <= 250; ++n) {
    // Each block is one byte longer than its record's data, and that last byte must still be 0
    // after the load. Six addresses stay free between blocks: the first is 0x1000 alone, the
    // second starts at 0x1007.
    ASSERT_TRUE(area.Add(at, n + 1, 0));
    text += SRecord('3', at, Counting(n, static_cast<std::uint8_t>(n)));
    at += n + 7;
  }
  CS19 s19;
  s19.SetNotifyFun(&Calls::Record);
  ASSERT_EQ(1, s19.Load(*area, 0, Write("all.s37", text).string()));
  at = 0x1000;
  for (unsigned n = 0; n <= 250; ++n) {
    Bytes expected = Counting(n, static_cast<std::uint8_t>(n));
    expected.push_back(0);
    ASSERT_EQ(expected, area.Read(at, n + 1)) << n;
    at += n + 7;
  }
  for (const Call& c : Reported()) EXPECT_TRUE(c.code == 0 && c.b > 0) << "piece reports only: " << c;
}

class SRecordWriter : public HexloaderTest {};

TEST_F(SRecordWriter, WritesS3RecordsAndEmptyRecordsBeforeGaps) {
  Area area;
  ASSERT_TRUE(area.Add(0x100, 0x20, 0));
  ASSERT_TRUE(area.Add(0x200, 0x10, 0));
  for (std::uint32_t i = 0; i < 0x20; ++i) (*area)[0x100 + i] = static_cast<std::uint8_t>(i);
  for (std::uint32_t i = 0; i < 0x10; ++i) (*area)[0x200 + i] = static_cast<std::uint8_t>(0xF0 + i);
  CS19 s19;
  const fs::path file = dir_ / "out.s37";
  ASSERT_EQ(1, s19.Save(*area, 0, file.string()));
  // An empty S3 record carries the address where the data before the gap ended: 0 at the start,
  // then 0x100 + 0x20 = 0x120. The checksum is the complement of the sum: 05 + 01 + 20 = 0x26
  // gives D9.
  EXPECT_EQ("S30500000000FA\r\n" + SRecord('3', 0x100, Counting(0x20)) + "S30500000120D9\r\n" +
                SRecord('3', 0x200, Counting(0x10, 0xF0)) + "S9030000FC\r\n",
            ReadText(file));
  // No blocks: the end record alone.
  Area none;
  ASSERT_EQ(1, s19.Save(*none, 0, file.string()));
  EXPECT_EQ("S9030000FC\r\n", ReadText(file));
  // The top of the address space ends the file.
  Area top;
  ASSERT_TRUE(top.Add(0xFFFFFFE0u, 0x20, 0x11));
  // The block's end, 0xFFFFFFE0 + 0x20, wraps to 0 in 32 bits; the end record must still follow at
  // once.
  ASSERT_EQ(1, s19.Save(*top, 0, file.string()));
  EXPECT_EQ("S30500000000FA\r\n" + SRecord('3', 0xFFFFFFE0u, Bytes(0x20, 0x11)) + "S9030000FC\r\n", ReadText(file));
}

}  // namespace
}  // namespace hexloader::testing
