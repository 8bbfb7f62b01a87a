// Old-protocol frames and block loops on a chip of our own: frame layouts, loop shapes, the
// difference lists and the exclusions the chip record switches on.

#include "fusebay/link/tests/chip_rig.h"

namespace fb {
namespace {

using testing::ChipRig;
using testing::SimpleChip;

// Runs the link's block read, write, blank-check and verify calls against a simulated chip and
// compares return codes, recorded frames and difference lists with worked-out values. A test first
// calls Hold, which installs a chip description with its block sizes and empties the recorded
// traffic, so later frame counts start from zero. It then shapes the outcome through the chip's
// memory, the chip record in rig.info, or the zone slot's option text. After a change of key,
// family or chip type, UpdateRules must run before the next call. Some tests skip the chip and
// hand byte arrays straight to the comparison routines.
std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t first = 0) {
  std::vector<std::uint8_t> v(n);
  // The cast wraps past 255: Bytes(0x100, 0x80) runs 0x80 to 0xFF and then 0x00 to 0x7F.
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(first + i);
  return v;
}

class Blocks : public ::testing::Test {
 protected:
  // Clearing comes last, so traffic from installing the algorithm cannot enter a test's frame
  // counts. Calling it again inside a test switches to another chip in the same rig.
  void Hold(const sim::Descriptor& d, int readBlock, int writeBlock) {
    rig.HoldAlgorithm(d, readBlock, writeBlock);
    rig.link.Clear();
  }
  // The test framework builds a new fixture for each test, so settings do not leak between tests.
  // Within one test they stay until changed.
  ChipRig rig;
};

TEST_F(Blocks, ReadFrameLayoutByAddressWidthAndWordCount) {
  struct Row {
    int width;
    bool wordCount;
    // The expected frame without its closing check byte. In the first row 05 00 is the length, low
    // byte first: two address bytes, two count bytes and the check. 56 34 is the address 0x3456
    // and 10 00 the count of 16. The third address byte raises the length to 6, and a word-count
    // zone sends 8 for the same 16 bytes.
    std::vector<std::uint8_t> frame;
  } rows[] = {
      {2, false, {0x12, 0x12, 0x05, 0x00, 0x56, 0x34, 0x10, 0x00}},
      {3, false, {0x12, 0x12, 0x06, 0x00, 0x56, 0x34, 0x12, 0x10, 0x00}},
      {2, true, {0x12, 0x12, 0x05, 0x00, 0x56, 0x34, 0x08, 0x00}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.width * 10 + r.wordCount);
    sim::Descriptor d = SimpleChip(0x200000, sim::ProgramStyle::Overwrite, r.width);
    d.zones[0].wordCount = r.wordCount;
    Hold(d, 16, 16);
    std::vector<std::uint8_t> reply(16, 0);
    // The chip's bytes at 0x123456 (word-count zones count the same bytes in words).
    rig.unit().UpdateState([](sim::UnitState& s) {
      s.socket.zones[0].memory.Write(0x123456, std::vector<std::uint8_t>(16, 0x5A));
    });
    // Two address bytes cannot carry the top of 0x123456, so the chip answers from 0x3456 and
    // needs the same pattern there.
    if (r.width == 2) {
      rig.unit().UpdateState([](sim::UnitState& s) {
        s.socket.zones[0].memory.Write(0x3456, std::vector<std::uint8_t>(16, 0x5A));
      });
    }
    ASSERT_EQ(rig.comm.ReadBlock(0x123456, 16, 0, reply), ec::Ok);
    auto frames = rig.link.Frames();
    ASSERT_EQ(frames.size(), 1u);
    std::vector<std::uint8_t> expected = r.frame;
    // The check byte is the XOR of everything before it, header and length included.
    std::uint8_t check = 0;
    for (auto b : expected) check ^= b;
    expected.push_back(check);
    EXPECT_EQ(frames[0], expected);
    EXPECT_EQ(reply, std::vector<std::uint8_t>(16, 0x5A)) << "all 16 bytes, also when the count says words";
  }
  // The frames know two and three address bytes only; other widths are refused unsent.
  rig.comm.SetAddressWidth(4);
  // The rows above left traffic behind; without this the empty-transfers check below could not
  // show that the refusals sent nothing.
  rig.link.Clear();
  std::vector<std::uint8_t> reply(16);
  EXPECT_EQ(rig.comm.ReadBlock(0, 16, 0, reply), ec::BadRequest);
  std::uint8_t data[4] = {};
  EXPECT_EQ(rig.comm.WriteBlock(0, 4, 0, data), ec::BadRequest);
  EXPECT_TRUE(rig.link.transfers.empty());
}

TEST_F(Blocks, ReadBlockSelectorsAndRefusals) {
  sim::Descriptor d = SimpleChip(0x1000);
  d.opcodes.push_back({0x1C, sim::Role::ExtraA, -1});
  // Four prepared bytes serve two cases: a request for 4 succeeds, and the later request for 8
  // gets too few and fails.
  d.replies.push_back({sim::Role::ExtraA, 0xA0, {1, 2, 3, 4}});
  Hold(d, 16, 16);
  std::vector<std::uint8_t> reply(64, 0xEE);
  // Selector 4 picks the extra read, which shows in the frame's second byte, the opcode 0x1C.
  // Selector 5 is valid but has no opcode on this chip, so it gives ec::Read; selector 6 and a
  // zero length are bad requests.
  EXPECT_EQ(rig.comm.ReadBlock(0, 4, 4, reply), ec::Ok);
  EXPECT_EQ(std::vector<std::uint8_t>(reply.begin(), reply.begin() + 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(rig.link.Frames().back()[1], 0x1C);
  EXPECT_EQ(rig.comm.ReadBlock(0, 4, 5, reply), ec::Read) << "the chip has no second extra read";
  EXPECT_EQ(rig.comm.ReadBlock(0, 4, 6, reply), ec::BadRequest);
  EXPECT_EQ(rig.comm.ReadBlock(0, 0, 0, reply), ec::BadRequest);
  // A reply shorter than asked is a failed read, not a partial one.
  EXPECT_EQ(rig.comm.ReadBlock(0, 8, 4, reply), ec::Read);
  // Outside the chip's zone the algorithm refuses; the raw reply is left for the caller.
  EXPECT_EQ(rig.comm.ReadBlock(0x2000, 4, 0, reply), ec::Read);
  // After ec::Read the buffer can hold the chip's failure answer, so a caller must check the
  // result before using the bytes as data.
  EXPECT_EQ(reply[0], 0x12);
  EXPECT_EQ(reply[1], sim::kChipFailed);
  // A link failure.
  rig.link.failWrite = [](int, std::span<const std::uint8_t>) { return true; };
  // A write that fails on the link gives ec::Communication, which keeps it apart from a chip that
  // answered with a failure.
  EXPECT_EQ(rig.comm.ReadBlock(0, 4, 0, reply), ec::Communication);
}

// The number after MultipleOf is hexadecimal, and the data is filled up with 0xFF to the next
// multiple. Ten bytes become 12 for 4, stay 10 for 5, and become 16 for 10, which is sixteen. A
// unit of 0 pads nothing, while text that is no number refuses the write.
TEST_F(Blocks, WriteFramePaddedToMultipleOf) {
  struct Row {
    const char* option;
    int width;
    ErrorCode result;
    std::size_t dataBytes;
  } rows[] = {
      {"", 2, ec::Ok, 10},
      {"MultipleOf4", 2, ec::Ok, 12},
      {"MultipleOf4", 3, ec::Ok, 12},
      {"MultipleOf5", 2, ec::Ok, 10},
      {"MultipleOf10", 2, ec::Ok, 16},
      {"MultipleOf0", 2, ec::Ok, 10},
      {"MultipleOf", 2, ec::Ok, 10},  // no unit given: the option does not apply
      {"MultipleOfZZ", 2, ec::BadRequest, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.option);
    Hold(SimpleChip(0x10000, sim::ProgramStyle::Overwrite, r.width), 64, 64);
    {
      // This is a local copy, so the option takes effect only when SetZoneRange stores it back.
      tgRangeType slot = rig.comm.ZoneRange(0);
      slot.Option = r.option;
      rig.comm.SetZoneRange(0, slot);
    }
    auto data = Bytes(10, 1);
    EXPECT_EQ(rig.comm.WriteBlock(0x20, 10, 0, data.data()), r.result);
    auto frames = rig.link.Frames();
    if (r.result != ec::Ok) {
      EXPECT_TRUE(frames.empty());
      continue;
    }
    ASSERT_EQ(frames.size(), 1u);
    const auto& f = frames[0];
    // The length field counts address, padded data and check byte, but not the four bytes before
    // it. For MultipleOf4 with three address bytes that is 3 + 12 + 1 = 16 in a frame of 20: data
    // at 7 to 16, padding at 17 and 18, the check at 19.
    std::size_t length = static_cast<std::size_t>(r.width) + r.dataBytes + 1;
    EXPECT_EQ(f[2] | f[3] << 8, static_cast<int>(length));
    ASSERT_EQ(f.size(), length + 4);
    std::size_t at = 4 + static_cast<std::size_t>(r.width);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), f.begin() + static_cast<std::ptrdiff_t>(at)));
    for (std::size_t i = 10; i < r.dataBytes; ++i) EXPECT_EQ(f[at + i], 0xFF);
  }
}

// Frames per loop, progress and pumps: full blocks, then the closing partial block (a write lets
// messages run before its first block too).
TEST_F(Blocks, LoopShapes) {
  // Worked with 64-byte blocks: a write of 250 sends three full blocks and one of 58, and pumps
  // once at the start and once per full block, 4 in all. A read of 300 sends 5 frames but pumps 4
  // times, since its partial block does not pump; blank check and verify pump there too. The
  // "blocks" loop counts progress in blocks, so 200 bytes give 4.
  struct Row {
    const char* loop;
    int length;
    int frames, progress, pumps;
  } rows[] = {
      {"write", 256, 4, 256, 5},  {"write", 250, 4, 250, 4},  {"write", 40, 1, 40, 1},
      {"read", 256, 4, 256, 4},   {"read", 300, 5, 300, 4},   {"read", 1, 1, 1, 0},
      {"blank", 256, 4, 256, 4},  {"blank", 300, 5, 300, 5},  {"blank", 10, 1, 10, 1},
      {"verify", 256, 4, 256, 4}, {"verify", 300, 5, 300, 5}, {"blocks", 200, 4, 4, 3},
  };
  Hold(SimpleChip(0x1000), 64, 64);
  // 0xFF equals the chip's blank value, so the write rows leave the chip blank and the blank and
  // verify rows after them still pass.
  std::vector<std::uint8_t> buffer(400, 0xFF);
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.loop) + " " + std::to_string(r.length));
    rig.link.Clear();
    testing::RecordingProgress bar;
    bar.SetMaxValue(100000);
    // The pump counter runs on across rows, so only the difference belongs to this one.
    int pumps = rig.app.pumps;
    tgBlankResult blank;
    tgVerifyResult verify;
    std::string loop = r.loop;
    ErrorCode got =
        loop == "write"    ? rig.comm.WriteRange(0, 0, r.length, buffer.data(), &bar, 0)
        : loop == "read"   ? rig.comm.ReadRange(0, 0, r.length, buffer.data(), &bar, 0)
        : loop == "blank"  ? rig.comm.BlankCheckRange(0, 0, r.length, &blank, &bar, false, 0)
        : loop == "verify" ? rig.comm.VerifyRange(0, 0, r.length, buffer.data(), &verify, &bar, false, 0)
                           : rig.comm.ReadBlocks(0, r.length, buffer, 0, &bar, 0);
    EXPECT_EQ(got, ec::Ok);
    EXPECT_EQ(rig.link.Frames().size(), static_cast<std::size_t>(r.frames));
    EXPECT_EQ(bar.Progress(), r.progress);
    EXPECT_EQ(rig.app.pumps - pumps, r.pumps);
  }
  // No length, no frame.
  rig.link.Clear();
  tgBlankResult blank;
  // Zero lengths, a zone index of 4 and, further down, a zero block size are refused before any
  // transfer; the last check of the test covers them together.
  EXPECT_EQ(rig.comm.WriteRange(0, 0, 0, buffer.data(), nullptr, 0), ec::BadRequest);
  EXPECT_EQ(rig.comm.ReadRange(0, 0, 0, buffer.data(), nullptr, 0), ec::BadRequest);
  EXPECT_EQ(rig.comm.BlankCheckRange(0, 0, 0, &blank, nullptr, false, 0), ec::BadRequest);
  EXPECT_EQ(rig.comm.ReadBlocks(0, 0, buffer, 0, nullptr, 0), ec::BadRequest);
  EXPECT_EQ(rig.comm.ReadRange(4, 0, 10, buffer.data(), nullptr, 0), ec::BadRequest);
  // A block size of 0 cannot split anything.
  rig.comm.SetReadBlockSize(0);
  EXPECT_EQ(rig.comm.ReadRange(0, 0, 10, buffer.data(), nullptr, 0), ec::BadRequest);
  EXPECT_TRUE(rig.link.transfers.empty());
}

TEST_F(Blocks, AddressesAdvanceFromStartPlusBase) {
  Hold(SimpleChip(0x10000), 64, 64);
  auto data = Bytes(100, 9);
  ASSERT_EQ(rig.comm.WriteRange(0, 0x100, 100, data.data(), nullptr, 0x2000), ec::Ok);
  auto frames = rig.link.Frames();
  ASSERT_EQ(frames.size(), 2u);
  // Bytes 4 and 5 hold the address, low byte first. Start 0x100 plus base 0x2000 gives 0x2100, and
  // the second frame lies one 64-byte block later at 0x2140.
  EXPECT_EQ(frames[0][4] | frames[0][5] << 8, 0x2100);
  EXPECT_EQ(frames[1][4] | frames[1][5] << 8, 0x2140);
  EXPECT_EQ(rig.SocketBytes(0, 0x2100, 100), data);

  tgVerifyResult diff;
  auto expected = data;
  // Byte 70 falls in the second block, at offset 6, so the listed address is right only if the
  // block's own offset is added.
  expected[70] ^= 1;
  EXPECT_EQ(rig.comm.VerifyRange(0, 0x100, 100, expected.data(), &diff, nullptr, false, 0x2000), ec::Verify);
  EXPECT_EQ(diff.Address[0], 0x2100 + 70) << "device addresses";
}

TEST_F(Blocks, ReadBlocksKeepsOnlyTheLastBlock) {
  Hold(SimpleChip(0x1000), 16, 16);
  rig.unit().UpdateState([](sim::UnitState& s) { s.socket.zones[0].memory.Write(0x100, Bytes(48, 0x40)); });
  // Room for one block is enough although 48 bytes are read, because each block overwrites the one
  // before it. The blocks at 0x100, 0x110 and 0x120 begin with 0x40, 0x50 and 0x60, and the last
  // one remains. Progress counts the three blocks.
  std::vector<std::uint8_t> out(16, 0);
  testing::RecordingProgress bar;
  ASSERT_EQ(rig.comm.ReadBlocks(0x80, 48, out, 0, &bar, 0x80), ec::Ok);
  EXPECT_EQ(out, Bytes(16, 0x40 + 32));
  EXPECT_EQ(bar.Progress(), 3);
}

TEST_F(Blocks, MoreThan4096DifferencesKeepTheFirstAndTheLast) {
  Hold(SimpleChip(0x4000), 1024, 1024);
  rig.unit().UpdateState([](sim::UnitState& s) {
    // The remainder stays below 200 and so never equals the blank 0xFF: exactly the first 5000
    // bytes differ, and the rest of the chip stays blank.
    for (std::uint32_t a = 0; a < 5000; ++a) s.socket.zones[0].memory.Set(a, static_cast<std::uint8_t>(a % 200));
  });
  tgBlankResult blank;
  EXPECT_EQ(rig.comm.BlankCheckRange(0, 0, 0x4000, &blank, nullptr, false, 0), ec::Blank);
  // Total goes on counting when the list is full. Entries 0 to 4094 keep the first differences,
  // and the last slot is overwritten by each later one until it holds address 4999.
  EXPECT_EQ(blank.Total, 5000);
  EXPECT_EQ(blank.Count, 4096);
  EXPECT_EQ(blank.Address[4094], 4094);
  EXPECT_EQ(blank.Address[4095], 4999);
  EXPECT_EQ(blank.Read[4095], 4999 % 200);

  std::vector<std::uint8_t> expected(0x4000, 0xFF);
  tgVerifyResult diff;
  EXPECT_EQ(rig.comm.VerifyRange(0, 0, 0x4000, expected.data(), &diff, nullptr, false, 0), ec::Verify);
  EXPECT_EQ(diff.Total, 5000);
  EXPECT_EQ(diff.Count, 4096);
  EXPECT_EQ(diff.Address[4095], 4999);
  EXPECT_EQ(diff.Expected[4095], 0xFF);
}

TEST_F(Blocks, BlankValuesByteAndWord) {
  Hold(SimpleChip(0x100), 64, 64);
  struct Row {
    bool word;
    int blank;
    std::vector<std::uint8_t> data;
    // Differences are counted in bytes: in the last row only the first word, 0xFF3F, is wrong, yet
    // it counts as 2.
    int differences;
  } rows[] = {
      {false, 0xFF, {0xFF, 0xFF, 0xFE, 0xFF}, 1},
      {false, 0x1FF, {0xFF, 0xFF, 0xFF, 0xFF}, 0},  // a byte zone compares the low byte
      {true, 0x3FFF, {0x3F, 0xFF, 0x3F, 0xFF}, 0},  // high byte first
      {true, 0x3FFF, {0xFF, 0x3F, 0x3F, 0xFF}, 2},
  };
  for (const Row& r : rows) {
    tgBlankResult list;
    // The caller sets the word mode and the blank value in the list before the call; the
    // comparison takes them from there.
    list.WordMode = r.word;
    list.BlankValue = r.blank;
    // The call needs writable bytes and may change them, as the PIC24FJXX case below shows, so it
    // works on a copy of the row.
    auto data = r.data;
    EXPECT_EQ(rig.comm.CollectBlankDifferences(data.data(), 4, &list, 0x10, 0), r.differences == 0);
    EXPECT_EQ(list.Total, r.differences);
  }
}

TEST_F(Blocks, MaskedVerifyLastsOneComparison) {
  Hold(SimpleChip(0x100), 64, 64);
  const std::uint8_t read[3] = {0x00, 0x30, 0x00};
  // Swapping the two masks would change the outcome. Byte 1 compares 0x30 with 0x00, equal under
  // 0xCF but not under 0x20. Byte 0 compares 0x00 with 0xDF, equal only under 0x20. Byte 2 differs
  // in bit 0x20 alone, so 0xCF would let it pass.
  const std::uint8_t expected[3] = {0xDF, 0x00, 0x20};
  rig.comm.SetMaskedVerify(true);
  tgVerifyResult list;
  EXPECT_FALSE(rig.comm.CollectVerifyDifferences(read, expected, 3, &list, 0, 0));
  EXPECT_EQ(list.Total, 1) << "byte 1 agrees under 0xCF, byte 0 under 0x20, byte 2 does not";
  EXPECT_EQ(list.Address[0], 2);
  // The comparison itself switches the mask off, so a caller who wants it again must set it before
  // the next call. Without it the three bytes all differ.
  EXPECT_FALSE(rig.comm.MaskedVerify());
  tgVerifyResult plain;
  rig.comm.CollectVerifyDifferences(read, expected, 3, &plain, 0, 0);
  EXPECT_EQ(plain.Total, 3);
}

TEST_F(Blocks, NoVerifyListLastsOneVerify) {
  Hold(SimpleChip(0x3000), 64, 64);
  std::vector<std::uint8_t> expected(0x10, 0x00);  // the chip is blank: every byte differs
  auto verify = [&](const std::string& option) {
    {
      tgRangeType slot = rig.comm.ZoneRange(0);
      slot.Option = option;
      rig.comm.SetZoneRange(0, slot);
    }
    tgVerifyResult list;
    EXPECT_EQ(rig.comm.VerifyRange(0, 0xFFC, 0x10, expected.data(), &list, nullptr, false, 0), ec::Verify);
    std::vector<int> addresses(list.Address.begin(), list.Address.begin() + list.Count);
    return addresses;
  };
  // Both numbers are hexadecimal, start and count: 1000_4 excuses 0x1000 to 0x1003. The verify
  // covers 0xFFC to 0x100B, so 12 of its 16 bytes are listed.
  EXPECT_EQ(verify("NoVerify[1000_4]"),
            (std::vector<int>{0xFFC, 0xFFD, 0xFFE, 0xFFF, 0x1004, 0x1005, 0x1006, 0x1007, 0x1008,
                              0x1009, 0x100A, 0x100B}));
  EXPECT_EQ(verify("").size(), 16u) << "the next verify checks them again";

  struct Row {
    const char* option;
    bool active;
    std::vector<int> list;
  } rows[] = {
      {"NoVerify[1000_4,2000_2]", true, {0x1000, 0x1001, 0x1002, 0x1003, 0x2000, 0x2001}},
      {"NoVerify[1000_2, 2000_1 ]", true, {0x1000, 0x1001, 0x2000}},
      {"NoVerify[1_2]", true, {1, 2}},
      {"NoVerify[12]", false, {}},          // too short to hold a range
      {"NoVerify[1000_2,zz_1]", true, {0x1000, 0x1001}},  // an item that is no range ends the list
      {"NoVerify[10001]", true, {}},
      {"WriteOnlyXXXXXXX", false, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.option);
    rig.comm.SetNoVerifyActive(false);
    // The table starts full of 7s and the flag off, so the parser must both switch the flag on and
    // replace the old entries; a leftover 7 would show up as an extra address.
    NoVerifyTable stale;
    stale.fill(7);
    rig.comm.SetNoVerifyList(stale);
    rig.comm.ParseNoVerifyList(r.option);
    EXPECT_EQ(rig.comm.NoVerifyActive(), r.active);
    if (!r.active) continue;
    std::vector<int> got;
    for (int a : rig.comm.NoVerifyList()) {
      // A negative entry ends the used part of the table. An active list may be empty, as with
      // 10001, which has no count.
      if (a < 0) break;
      got.push_back(a);
    }
    EXPECT_EQ(got, r.list);
  }
  // A range longer than the list: the list holds what fits.
  rig.comm.ParseNoVerifyList("NoVerify[0_FFFFFFFF]");
  // With a list this long entry 4095 is itself an address, so a reader cannot count on meeting a
  // negative entry before it.
  EXPECT_EQ(rig.comm.NoVerifyList()[4095], 4095);
}

TEST_F(Blocks, ZoneOptionsThatSkipTheWork) {
  Hold(SimpleChip(0x100), 64, 64);
  std::vector<std::uint8_t> expected(0x40, 0x00);
  tgVerifyResult list;
  {
    tgRangeType slot = rig.comm.ZoneRange(0);
    slot.Option = "WriteOnly";
    rig.comm.SetZoneRange(0, slot);
  }
  // The chip is blank and zeros are expected, so a real comparison would fail. WriteOnly returns
  // Ok without sending a frame.
  EXPECT_EQ(rig.comm.VerifyRange(0, 0, 0x40, expected.data(), &list, nullptr, false, 0), ec::Ok);
  EXPECT_TRUE(rig.link.transfers.empty());

  // An unused zone is read but leaves the destination and the lists alone.
  {
    tgRangeType slot = rig.comm.ZoneRange(0);
    // WriteOnly must go first, or the verify below would end before its read. The unused-zone mark
    // is set in the chip record, not in this slot.
    slot.Option = "";
    rig.comm.SetZoneRange(0, slot);
  }
  rig.info.Zone[0].Option = "MotoUnUsedZone";
  std::vector<std::uint8_t> out(0x40, 0x11);
  EXPECT_EQ(rig.comm.ReadRange(0, 0, 0x40, out.data(), nullptr, 0), ec::Ok);
  EXPECT_EQ(out, std::vector<std::uint8_t>(0x40, 0x11));
  EXPECT_EQ(rig.comm.VerifyRange(0, 0, 0x40, expected.data(), &list, nullptr, false, 0), ec::Ok);
  // One frame from the read and one from the verify: the chip is asked both times, and only the
  // result is dropped.
  EXPECT_EQ(rig.link.Frames().size(), 2u);
}

TEST_F(Blocks, RangesTheBufferSuppliesForMotoNrbvBlock) {
  Hold(SimpleChip(0x100), 16, 16);
  // The ranges are hexadecimal and include both ends, so 0018~001B covers four bytes.
  rig.info.SpecialKey2 = "MotoNRBVBlock&0018~001B&0030~0032";
  rig.info.UpdateRules();
  rig.app.zones.DefineZone(0, 0x100);
  auto buffer = Bytes(0x100, 0x80);
  rig.app.zones.SetData(0, 0, 0x100, buffer.data(), true);
  std::vector<std::uint8_t> out(0x40, 0);
  ASSERT_EQ(rig.comm.ReadRange(0, 0x10, 0x40, out.data(), nullptr, 0), ec::Ok);
  std::vector<std::uint8_t> want(0x40, 0xFF);  // the chip is blank
  // The buffer is indexed by zone address, the output by distance from the read's start at 0x10.
  // Address 0x18 therefore goes from buffer[0x18], which is 0x98, to out[8], in the middle of the
  // first 16-byte block.
  for (int a = 0x18; a <= 0x1B; ++a) want[static_cast<std::size_t>(a - 0x10)] = buffer[static_cast<std::size_t>(a)];
  for (int a = 0x30; a <= 0x32; ++a) want[static_cast<std::size_t>(a - 0x10)] = buffer[static_cast<std::size_t>(a)];
  EXPECT_EQ(out, want);
}

TEST_F(Blocks, TheSecurityByteOfMb95fChips) {
  // Zone 3's Begin is the security byte's device address, its InitMaskValue the locked value.
  Hold(SimpleChip(0x100), 16, 16);
  rig.info.SpecialKey = "MB95F_SECRET";
  rig.info.UpdateRules();
  rig.info.Zone[3].Begin = 0x25;
  rig.info.Zone[3].InitMaskValue = 0x5A;
  // The locked value differs from the blank 0xFF, so the check passes only through the exception
  // for this address.
  rig.SetSocketByte(0, 0x25, 0x5A);
  tgBlankResult blank;
  // Also in the closing partial block (0x20..0x27 here), for every zone.
  EXPECT_EQ(rig.comm.BlankCheckRange(0, 0, 0x28, &blank, nullptr, false, 0), ec::Ok);
  // 0x12 is neither blank nor the locked value, so the exception no longer applies: it depends on
  // the value as well as the address.
  rig.SetSocketByte(0, 0x25, 0x12);
  EXPECT_EQ(rig.comm.BlankCheckRange(0, 0, 0x28, &blank, nullptr, false, 0), ec::Blank);
  // Verify never finds it different.
  std::vector<std::uint8_t> expected(0x28, 0xFF);
  // The chip now holds 0x12 here and 0x77 is expected. Verify still passes, because it skips the
  // address whatever the value.
  expected[0x25] = 0x77;
  tgVerifyResult diff;
  EXPECT_EQ(rig.comm.VerifyRange(0, 0, 0x28, expected.data(), &diff, nullptr, false, 0), ec::Ok);
  // The key may also stand in the second key's list.
  rig.info.SpecialKey = "";
  // The first key is emptied beforehand, so only the entry after the & can switch the rule on.
  rig.info.SpecialKey2 = "X&MB95F_SECRET";
  rig.info.UpdateRules();
  EXPECT_EQ(rig.comm.VerifyRange(0, 0, 0x28, expected.data(), &diff, nullptr, false, 0), ec::Ok);
}

TEST_F(Blocks, ChipFamilyExceptionsOfTheComparisons) {
  Hold(SimpleChip(0x100), 64, 64);
  // PIC24FJXX: every fourth byte (phase 2) does not exist; with 8-byte calls phase 3 neither.
  rig.info.SpecialKey = "PIC24FJXX";
  rig.info.UpdateRules();
  std::vector<std::uint8_t> data{0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF};
  tgBlankResult blank;
  EXPECT_TRUE(rig.comm.CollectBlankDifferences(data.data(), 8, &blank, 0, 0));
  // The blank check also writes the blank value over the byte that does not exist, so the caller's
  // buffer changes.
  EXPECT_EQ(data[2], 0xFF);
  std::vector<std::uint8_t> read(8, 0x00), expected(8, 0x11);
  tgVerifyResult v8, v4;
  rig.comm.CollectVerifyDifferences(read.data(), expected.data(), 8, &v8, 0, 0);
  // Offsets 0, 1, 4 and 5 are compared here. The 4-byte call below compares 0, 1 and 3, leaving
  // out only phase 2.
  EXPECT_EQ(v8.Total, 4) << "phases 0 and 1 only";
  rig.comm.CollectVerifyDifferences(read.data(), expected.data(), 4, &v4, 0, 4);
  EXPECT_EQ(v4.Total, 3) << "phase 3 counts unless the call holds 8 bytes";

  // MAXII_EPM570: address 0 is never compared.
  rig.info.SpecialKey = "MAXII_EPM570";
  rig.info.UpdateRules();
  tgVerifyResult v;
  rig.comm.CollectVerifyDifferences(read.data(), expected.data(), 2, &v, 0, 0);
  EXPECT_EQ(v.Total, 1);
  EXPECT_EQ(v.Address[0], 1);

  // P89LPC9xx reads in page-size blocks.
  rig.info.SpecialKey = "";
  rig.info.Family = "P89LPC9xx";
  rig.info.UpdateRules();
  // The read block size is still 64 from Hold. Four frames for 64 bytes show that the read was
  // split by the write block size of 16.
  rig.comm.SetWriteBlockSize(16);
  std::vector<std::uint8_t> out(64);
  rig.link.Clear();
  ASSERT_EQ(rig.comm.ReadRange(0, 0, 64, out.data(), nullptr, 0), ec::Ok);
  EXPECT_EQ(rig.link.Frames().size(), 4u);
}

TEST_F(Blocks, MatchIdAgainstThePatterns) {
  auto pattern = [](std::vector<int> bytes) {
    tgIdPattern p;
    p.Count = static_cast<int>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), p.Bytes.begin());
    return p;
  };
  // Digits above the low byte mark wildcards: 0x1005 frees the high digit and 0x0130 the low one,
  // so 0x3F passes as 0x30. With three patterns a wrong last byte is tolerated, with five even two
  // wrong bytes out of three, but a lone pattern or the type MCU gets no such allowance.
  struct Row {
    const char* name;
    std::vector<std::vector<int>> patterns;
    const char* type;
    std::vector<std::uint8_t> read;
    bool match;
  } rows[] = {
      {"exact", {{0x12, 0x34}}, "EPROM", {0x12, 0x34}, true},
      {"one pattern, last byte off", {{0x12, 0x34}}, "EPROM", {0x12, 0x35}, false},
      {"three patterns tolerate the last byte", {{0x12, 0x34}, {0x56, 0x78}, {0x9A, 0xBC}}, "EPROM", {0x12, 0x35, 0}, true},
      {"three patterns, first byte off", {{0x12, 0x34}, {0x56, 0x78}, {0x9A, 0xBC}}, "EPROM", {0x13, 0x34, 0}, false},
      {"MCU gets no tolerance", {{0x12, 0x34}, {0x56, 0x78}, {0x9A, 0xBC}}, "MCU", {0x12, 0x35, 0}, false},
      {"five patterns tolerate 3", {{0x12, 0x34, 0x56}, {1}, {2}, {3}, {4}}, "FLASH", {0x12, 0, 0, 0, 0}, true},
      {"second pattern matches", {{0x12}, {0x34}}, "EPROM", {0x34, 0}, true},
      {"x5 matches 05", {{0x1005}}, "EPROM", {0x05}, true},
      {"x5 matches 15", {{0x1005}}, "EPROM", {0x15}, true},
      {"x5 does not match 07", {{0x1005}}, "EPROM", {0x07}, false},
      {"x5 does not match 04", {{0x1005}}, "EPROM", {0x04}, false},
      {"3x matches 3F", {{0x0130}}, "EPROM", {0x3F}, true},
      {"xx matches anything", {{0x12, 0x1100}}, "EPROM", {0x12, 0xAB}, true},
      {"more patterns than bytes read", {{0x12}, {0x34}, {0x56}}, "MCU", {0x34, 0x12}, true},
      {"more patterns than bytes read, none matching", {{0x12}, {0x34}, {0x56}}, "MCU", {0x78, 0x12}, false},
      {"a pattern longer than the ID read", {{0x12, 0x34, 0x56}}, "EPROM", {0x12, 0x34}, false},
      {"no patterns", {}, "EPROM", {0x12}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The count decides how many entries apply. Patterns from earlier rows stay in the array, so
    // the row without patterns fails only because its count is 0: the first entry left behind
    // still begins with 0x12.
    rig.info.IdCount = static_cast<int>(r.patterns.size());
    for (std::size_t i = 0; i < r.patterns.size(); ++i) rig.info.Ids[i] = pattern(r.patterns[i]);
    rig.info.ChipType = r.type;
    rig.info.UpdateRules();
    EXPECT_EQ(rig.comm.MatchId(r.read.data(), static_cast<int>(r.read.size())), r.match);
  }
}

}  // namespace
}  // namespace fb
