// POF: the reader's packets in either byte order, what it tells and what it stores, each file
// also cut at every place; the writer's packets; texts, security and the user-flash area.

#include <cstring>

#include "libs/hexloader/tests/hexloader_fixture.h"

namespace hexloader::testing {
namespace {

// A POF file built packet by packet, little-endian or, with a nonzero byte-order word, big-endian.
class PofFile {
 public:
  // The order has to be settled before the header is built, as U16 and U32 consult it; big_ is
  // initialised first, and the body does the rest.
  explicit PofFile(std::uint16_t byteOrder = 0) : big_(byteOrder != 0) {
    // Length 4 takes in the literal's terminating zero. With the two words and the count after it
    // the header is 12 bytes. The count stays 7 however many packets follow, so rows that load
    // also show that the reader does not depend on it.
    bytes_ = std::string("POF", 4);
    bytes_ += U16(byteOrder) + U16(1) + U32(7);
  }
  // 0x1234 becomes 34 12 in a little-endian file and 12 34 in a big-endian one.
  std::string U16(std::uint16_t v) const {
    const char lo = static_cast<char>(v), hi = static_cast<char>(v >> 8);
    return big_ ? std::string{hi, lo} : std::string{lo, hi};
  }
  // Built from two U16 halves, high half first only in a big-endian file, so 0x00010002 is 02 00
  // 01 00 or 00 01 00 02.
  std::string U32(std::uint32_t v) const {
    return big_ ? U16(static_cast<std::uint16_t>(v >> 16)) + U16(static_cast<std::uint16_t>(v))
                : U16(static_cast<std::uint16_t>(v)) + U16(static_cast<std::uint16_t>(v >> 16));
  }
  // Tags 17 and 24.
  std::string Sub(std::uint32_t start, std::uint32_t bits, std::uint16_t flags) const {
    // Twelve bytes in front of the data. The size is in bits, and in these tests flags 1 marks
    // data that is stored and 0 data that counts as packed.
    return U32(start) + U16(0) + U32(bits) + U16(flags);
  }
  PofFile& Packet(std::uint16_t tag, const std::string& data) {
    // The length covers the data alone, not the six bytes of tag and length.
    bytes_ += U16(tag) + U32(static_cast<std::uint32_t>(data.size())) + data;
    return *this;
  }
  // Four data bytes give a bit count of 32 and a packet length of 16, the sub-header included.
  PofFile& Data(std::uint32_t start, const Bytes& data, std::uint16_t flags = 1, std::uint16_t tag = 17) {
    return Packet(tag, Sub(start, static_cast<std::uint32_t>(8 * data.size()), flags) + std::string(data.begin(), data.end()));
  }
  PofFile& End() { return Packet(8, U16(0)); }
  // Adds bytes without a tag or length, for packets that break off and for a second file behind
  // the first.
  PofFile& Raw(const std::string& s) {
    bytes_ += s;
    return *this;
  }
  const std::string& str() const { return bytes_; }

 private:
  bool big_;
  std::string bytes_;
};


// Calls are listed in full and in order, because codes 1 and 2 differ in meaning and the second
// carries sizes.
struct PofCase {
  const char* name;
  Layout layout;
  std::string file;
  int answer;  // to codes 1 and 2
  int result;
  std::vector<std::pair<std::uint32_t, Bytes>> contents;
  std::vector<Call> calls;
};

class PofReader : public HexloaderTest {};

TEST_F(PofReader, PacketsLoadAlikeInOnePieceAndCutAnywhere) {
  const Bytes d4 = {1, 2, 3, 4};
  // le is used only for its number conversions, to build the contents of packets in little-endian
  // files.
  PofFile le, be(1);
  const Call packet4{2, 8, 4};  // two blocks of 4 bytes, a packet of 4
  const Call told{1, 0, 0};
  // In a tag 7 packet the start is computed: 0x10 + 0x300 x 0x10 = 0x3010. The short tag 6 packet
  // after it has no flags of its own and is stored because the previous ones said 1; with no
  // earlier packet it is told instead. Code 2 comes before the data is looked at, so answering 1
  // to it ends a packed packet without the code 1 call.
  const PofCase cases[] = {
      {"a data packet after its report", Blocks({{0x100, 4}, {0, 4}}),
       PofFile().Packet(1, std::string("me\0", 3)).Packet(5, le.U16(7)).Data(0x100, d4).End().str(), 0, 1,
       {{0, Bytes(4, 0xEE)}, {0x100, d4}}, {packet4}},
      {"big-endian values", Blocks({{0x100, 4}, {0, 4}}),
       PofFile(1).Packet(2, "dev").Packet(3, "skipped").Data(0x102, {5, 6}).End().str(), 0, 1,
       {{0, Bytes(4, 0xEE)}, {0x100, {0xEE, 0xEE, 5, 6}}}, {{2, 8, 2}}},
      {"start = w0 + w1 x w2, then a short packet keeps its flags", Blocks({{0, 4}, {0x3010, 4}}),
       PofFile().Packet(7, le.U16(0x10) + le.U16(0x300) + le.U16(0x10) + le.U16(0) + le.U16(0) + le.U16(1) + "\x07\x08")
           .Packet(6, le.U16(2) + std::string(6, '\0') + "\x09")
           .str(),
       0, 1, {{0, {0xEE, 0xEE, 9, 0xEE}}, {0x3010, {7, 8, 0xEE, 0xEE}}}, {{2, 8, 2}, {2, 8, 1}}},
      {"packed data is told, not stored", Blocks({{0, 4}, {4, 4}}), PofFile().Data(0, d4, 0).str(), 0, 1,
       {{0, Bytes(4, 0xEE)}, {4, Bytes(4, 0xEE)}}, {packet4, told}},
      {"a short packet before any flags counts as packed", Blocks({{0, 4}, {4, 4}}),
       PofFile().Packet(6, std::string(8, '\0') + "\x01").str(), 0, 1, {{0, Bytes(4, 0xEE)}, {4, Bytes(4, 0xEE)}},
       {{2, 8, 1}, told}},
      {"packed data answered 1 stops", Blocks({{0, 4}, {4, 4}}), PofFile().Data(0, d4, 0).Data(4, d4).str(), 1, 0,
       {{0, Bytes(4, 0xEE)}, {4, Bytes(4, 0xEE)}}, {{2, 8, 4}}},
      {"the data report answered 1 stops", Blocks({{0, 4}, {4, 4}}), PofFile().Data(0, d4).str(), 1, 0,
       {{0, Bytes(4, 0xEE)}, {4, Bytes(4, 0xEE)}}, {packet4}},
      {"unknown tags are told, known ones passed over", Blocks({{0, 4}, {4, 4}}),
       PofFile().Packet(0, "x").Packet(11, "").Packet(30, "yy").Packet(31, "z").Data(4, d4).str(), 0, 1,
       {{0, Bytes(4, 0xEE)}, {4, d4}}, {told, told, told, packet4}},
      {"an unknown tag answered 1 stops", Blocks({{0, 4}, {4, 4}}), PofFile().Packet(13, "x").Data(4, d4).str(), 1, 0,
       {{0, Bytes(4, 0xEE)}, {4, Bytes(4, 0xEE)}}, {told}},
      {"packets shorter than their sub-header are told and passed over", Blocks({{0, 4}, {4, 4}}),
       PofFile().Packet(17, "abcd").Packet(7, "").Packet(5, "1").Data(4, d4).str(), 0, 1,
       {{0, Bytes(4, 0xEE)}, {4, d4}}, {told, told, told, packet4}},
      {"nothing lands past the top of the address space", Blocks({{0, 4}, {0xFFFFFFFEu, 2}}),
       PofFile().Data(0xFFFFFFFEu, d4).str(), 0, 1, {{0, Bytes(4, 0xEE)}, {0xFFFFFFFEu, {1, 2}}}, {{2, 6, 4}, told}},
      {"user-flash packets without an area are passed over exactly", Blocks({{0, 4}, {4, 4}}),
       PofFile().Data(0, d4, 1, 24).Data(4, {9}).str(), 0, 1, {{0, Bytes(4, 0xEE)}, {4, {9, 0xEE, 0xEE, 0xEE}}},
       {{2, 8, 1}}},
      {"a second file after the terminator", Blocks({{0, 4}, {4, 4}}),
       PofFile().Data(0, {1}).End().Raw(PofFile(1).Data(5, {2}).End().str()).str(), 0, 1,
       {{0, {1, 0xEE, 0xEE, 0xEE}}, {4, {0xEE, 2, 0xEE, 0xEE}}}, {{2, 8, 1}, {2, 8, 1}}},
      {"a file that ends inside a packet fails", Blocks({{0, 4}, {4, 4}}),
       PofFile().Data(0, d4).Raw(le.U16(17) + le.U32(20)).str(), 0, 0, {{0, d4}, {4, Bytes(4, 0xEE)}}, {packet4}},
      {"a file that ends inside its header fails", Blocks({{0, 4}, {4, 4}}), std::string("POF\0\0\0", 6), 0, 0,
       {{0, Bytes(4, 0xEE)}, {4, Bytes(4, 0xEE)}}, {}},
  };
  for (const PofCase& c : cases) {
    SCOPED_TRACE(c.name);
    Answer([&](const Call&) { return c.answer; });
    // Feeds the reader directly instead of going through Load, which is why the expected calls
    // contain no piece reports.
    const Outcome o = ExpectSameInPieces<CPof>(c.file, c.layout);
    EXPECT_EQ(c.result, o.result);
    EXPECT_EQ(c.contents, o.contents);
    EXPECT_EQ(c.calls, o.calls);
  }
}

TEST_F(PofReader, TextsSecurityAndLengthDescribeTheLastFileLoaded) {
  Area area;
  ASSERT_TRUE(area.Add(0, 8, 0));
  CPof pof;
  PofFile le;
  // The maker text is given 14 bytes with a zero after the ninth; what follows that zero must not
  // appear in the comment.
  const std::string file = PofFile()
                               .Packet(1, std::string("Maker 1.0\0junk", 14))
                               .Packet(2, std::string("EPM7032\0", 8))
                               .Packet(5, le.U16(0x1234))
                               .Data(0, {1, 2, 3})
                               .End()
                               .str();
  ASSERT_EQ(1, pof.Load(*area, 0, Write("a.pof", file).string()));
  EXPECT_EQ(0x1234, pof.GetSecurity());
  // Counts the three data bytes stored, not the size of the packet or of the file.
  EXPECT_EQ(3, pof.GetLength());
  char comment[32];
  // Filled with a visible character, so that a call which finds too little room can be seen to
  // have written nothing.
  std::memset(comment, 'x', sizeof comment);
  pof.GetComment(comment, 18);  // 9 + 7 + 2 characters leave no room for the end
  EXPECT_EQ('x', comment[0]);
  // The 18 characters plus the terminating zero just fit.
  pof.GetComment(comment, 19);
  EXPECT_STREQ("Maker 1.0\n\rEPM7032", comment);
  // A second load starts afresh: its texts replace the first's, and a file cut off inside a
  // packet leaves nothing half-read for the next.
  ASSERT_EQ(0, pof.Load(*area, 0, Write("b.pof", PofFile().Packet(2, "X").Raw(le.U16(1)).str()).string()));
  ASSERT_EQ(1, pof.Load(*area, 0, Write("c.pof", PofFile().Packet(2, "Y").str()).string()));
  pof.GetComment(comment, 20);
  // This file names no maker, so the text before the separator is empty. Neither the first file's
  // maker nor the X of the failed load may remain.
  EXPECT_STREQ("\n\rY", comment);
  // The last file has no tag 5 packet, so the 0x1234 of the first must be gone.
  EXPECT_EQ(0, pof.GetSecurity());
}

TEST_F(PofReader, UserFlashPacketsGoToTheirOwnArea) {
  Area area, flash;
  ASSERT_TRUE(area.Add(0, 4, 0));
  ASSERT_TRUE(flash.Add(0x10, 4, 0));
  CPof pof;
  pof.SetNotifyFun(&Calls::Record);
  // Passes a bare pointer to the area inside flash. The test keeps ownership, so flash has to
  // outlive the load.
  pof.SetUFMData(&*flash);
  // Three packets: user flash at 0x11, packed user flash at 0x10, and ordinary data at 1. The
  // second must leave the byte at 0x10 at 0.
  const std::string file = PofFile().Data(0x11, {7, 8}, 1, 24).Data(0x10, {5}, 0, 24).Data(1, {9}).End().str();
  ASSERT_EQ(1, pof.Load(*area, 0, Write("ufm.pof", file).string()));
  EXPECT_EQ((Bytes{0, 7, 8, 0}), flash.Read(0x10, 4));
  EXPECT_EQ((Bytes{0, 9, 0, 0}), area.Read(0, 4));
  // The total in the code 2 call is 4, the size of the main area alone; the four bytes of flash
  // are not counted. The piece report comes last, after the packets in that piece.
  EXPECT_EQ((std::vector<Call>{{1, 0, 0}, {2, 4, 1}, {0, file.size(), file.size()}}), Reported())
      << "packed user flash told; no data report for user flash";
}

class PofWriter : public HexloaderTest {};

TEST_F(PofWriter, WritesOnePacketPerBlockCutToTheFuseCount) {
  Area area;
  // Added with the higher address first, while the file must list the block at 0 first.
  ASSERT_TRUE(area.Add(0x20, 16, 0xA0));
  ASSERT_TRUE(area.Add(0x0, 16, 0xB0));
  CPof pof;
  pof.SetCreater("me");
  pof.SetName("chip");
  pof.SetSecurity(0x0102);
  // 64 fuses are 8 bytes, so only half of each 16-byte block is written.
  pof.SetFuses(64);
  const fs::path file = dir_ / "out.pof";
  ASSERT_EQ(1, pof.Save(*area, 0, file.string()));
  PofFile le;
  // The count of 6 is the packets that follow: maker, name, security, two data packets and the
  // terminator. Text lengths include the closing zero, hence 3 for "me".
  std::string expected = std::string("POF\0", 4) + le.U16(0) + le.U16(1) + le.U32(6);
  expected += le.U16(1) + le.U32(3) + std::string("me\0", 3) + le.U16(2) + le.U32(5) + std::string("chip\0", 5);
  expected += le.U16(5) + le.U32(2) + le.U16(0x0102);
  // The length 20 is the 12-byte sub-header plus 8 data bytes.
  expected += le.U16(17) + le.U32(20) + le.Sub(0x0, 64, 1) + std::string(8, '\xB0');
  expected += le.U16(17) + le.U32(20) + le.Sub(0x20, 64, 1) + std::string(8, '\xA0');
  expected += le.U16(8) + le.U32(2) + le.U16(0);
  EXPECT_EQ(expected, ReadText(file));

  // A block shorter than the fuse count gives what it has; what was written reads back.
  pof.SetFuses(8 * 20);
  ASSERT_EQ(1, pof.Save(*area, 0, file.string()));
  Area back;
  ASSERT_TRUE(back.Add(0x20, 16, 0));
  ASSERT_TRUE(back.Add(0x0, 16, 0));
  CPof reader;
  reader.SetNotifyFun(&Calls::Record);
  ASSERT_EQ(1, reader.Load(*back, 0, file.string()));
  EXPECT_EQ(area.Contents(), back.Contents());
  EXPECT_EQ(0x0102, reader.GetSecurity());
  char comment[16];
  reader.GetComment(comment, sizeof comment);
  EXPECT_STREQ("me\n\rchip", comment);
  // Each data report gives the area's 32 bytes and the packet's 16.
  EXPECT_EQ((std::vector<Call>{{2, 32, 16}, {2, 32, 16}, {0, ReadText(file).size(), ReadText(file).size()}}),
            Reported());
}

TEST_F(PofWriter, AnEmptyAreaGivesOneEmptyDataPacket) {
  Area area;
  CPof pof;
  // The fuse count must not produce data where there is no block: the expected data packet has 0
  // bits and is just its 12-byte sub-header. Names that were not set come out as a single zero
  // byte, and security as 0.
  pof.SetFuses(64);
  const fs::path file = dir_ / "empty.pof";
  ASSERT_EQ(1, pof.Save(*area, 0, file.string()));
  PofFile le;
  EXPECT_EQ(std::string("POF\0", 4) + le.U16(0) + le.U16(1) + le.U32(5) + le.U16(1) + le.U32(1) + std::string(1, '\0') +
                le.U16(2) + le.U32(1) + std::string(1, '\0') + le.U16(5) + le.U32(2) + le.U16(0) + le.U16(17) +
                le.U32(12) + le.Sub(0, 0, 1) + le.U16(8) + le.U32(2) + le.U16(0),
            ReadText(file));
}

}  // namespace
}  // namespace hexloader::testing
