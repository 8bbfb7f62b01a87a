// The POF packet reader on its own: what it tells a handler of encoded packets, in any pieces,
// where a file may end, and that a handler's "stop" stops it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/pof_codec/pof_packets.h"

namespace fb::pof {
namespace {

// Every event as a line of text.
class Log : public IPacketHandler {
 public:
  bool FileHeader(std::uint16_t order, std::uint32_t packets) override {
    return Add("file " + std::to_string(order) + " " + std::to_string(packets));
  }
  bool Text(std::uint16_t tag, std::uint32_t offset, const std::uint8_t* bytes, std::size_t n) override {
    // Pieces of one text are joined, so that any cut reads alike.
    const std::string s(reinterpret_cast<const char*>(bytes), n);
    // A later piece is added to the line its first piece made, so "ma" then "ker" leaves one line.
    // That relies on no other event coming between two pieces of a text, and this path returns
    // true without looking at stopAt.
    if (offset > 0 && !lines.empty()) return lines.back() += s, true;
    return Add("text " + std::to_string(tag) + " " + s);
  }
  bool Security(std::uint16_t word) override { return Add("security " + std::to_string(word)); }
  bool DataBegin(const DataHeader& h) override {
    // A "?" after the flags marks a header that carries none, which tells tag 6 apart from a
    // packet whose flags are really 0.
    return Add("data " + std::to_string(h.tag) + " start " + std::to_string(h.start) + " bits " + std::to_string(h.bits) +
               " flags " + std::to_string(h.flags) + (h.hasFlags ? "" : "?") + " bytes " + std::to_string(h.dataBytes));
  }
  bool Data(std::uint32_t offset, const std::uint8_t* bytes, std::size_t n) override {
    // One offset:byte pair for each byte, kept out of lines: the result does not depend on the
    // cut, yet a wrong offset would show.
    for (std::size_t i = 0; i < n; ++i) data += std::to_string(offset + i) + ":" + std::to_string(bytes[i]) + " ";
    return true;
  }
  bool Terminator(std::uint16_t check) override { return Add("end " + std::to_string(check)); }
  bool OtherPacket(std::uint16_t tag, std::uint32_t length) override {
    return Add("other " + std::to_string(tag) + " " + std::to_string(length));
  }
  bool ShortPacket(std::uint16_t tag, std::uint32_t length) override {
    return Add("short " + std::to_string(tag) + " " + std::to_string(length));
  }
  bool Add(const std::string& line) {
    lines.push_back(line);
    // The line is stored before the comparison, so the event that stops the reading is itself in
    // the log.
    return line != stopAt;
  }

  std::vector<std::string> lines;
  std::string data;
  std::string stopAt;
};

// Copies by iterators, so zero bytes inside an encoded header survive.
std::string Bytes(const auto& a) { return std::string(a.begin(), a.end()); }

// The length field is taken from body, so for a data tag body must include the sub-header as well
// as the data.
std::string Packet(std::uint16_t tag, const std::string& body) {
  return Bytes(EncodePacketHeader(tag, static_cast<std::uint32_t>(body.size()))) + body;
}

TEST(PofPackets, EncodedPacketsReadBackInAnyPieces) {
  // The file is 100 bytes. Its header announces 9 packets while 7 follow, and the count is
  // expected in the log as written. The explicit length 6 keeps the zero after "maker"; the "xx"
  // behind the security word must pass unreported; four bytes under tag 17 are fewer than its
  // 12-byte sub-header and count as short.
  const std::string file = Bytes(EncodeFileHeader(9)) + Packet(kCreator, std::string("maker\0", 6)) +
                           Packet(kSecurity, Bytes(EncodeU16(0x1234)) + "xx") + Packet(13, "abc") + Packet(kLogicData, "1234") +
                           Packet(kLogicData, Bytes(EncodeDataHeader(0x89ABCDEF, 24, kBytePerByte)) + "\x01\x02\x03") +
                           Packet(kUserFlashData, Bytes(EncodeDataHeader(5, 8, 0))) + Packet(kTerminator, Bytes(EncodeU16(7)));
  const std::vector<std::string> expected = {
      "file 0 9", std::string("text 1 maker\0", 13), "security 4660", "other 13 3", "short 17 4",
      "data 17 start 2309737967 bits 24 flags 1 bytes 3", "data 24 start 5 bits 8 flags 0 bytes 0", "end 7"};
  // Besides the whole file at once, the pieces of 1 and 5 bytes are smaller than a 6-byte packet
  // header, so every header arrives split. Pieces of 7 drift against the packet boundaries and
  // leave a last piece of 2 bytes.
  for (std::size_t piece : {file.size(), std::size_t{1}, std::size_t{5}, std::size_t{7}}) {
    SCOPED_TRACE(piece);
    Log log;
    CPacketReader reader(log);
    reader.Reset();
    for (std::size_t at = 0; at < file.size(); at += piece) {
      ASSERT_TRUE(reader.Feed(reinterpret_cast<const std::uint8_t*>(file.data()) + at, std::min(piece, file.size() - at)));
    }
    EXPECT_EQ(expected, log.lines);
    // Only the second tag 17 packet has data bytes; the tag 24 packet is announced with 0 bytes
    // and adds nothing here.
    EXPECT_EQ("0:1 1:2 2:3 ", log.data);
    EXPECT_TRUE(reader.AtEnd()) << "after the terminator";
  }
}

// The bytes are spelled out because the encoders write little-endian only. Explicit lengths keep
// the embedded zeros, and the packet length 0x0e is the 12-byte sub-header plus two data bytes.
TEST(PofPackets, BigEndianFilesAndTheWordDataStart) {
  // Byte-order word 1: every value high byte first.
  const std::string file = std::string("POF\0\0\1\0\1\0\0\0\2", 12) + std::string("\0\7\0\0\0\x0e", 6) +
                           std::string("\0\x10\0\x03\0\x05\0\0\0\0\0\1", 12) + "\xAA\xBB" +
                           std::string("\0\6\0\0\0\x08", 6) + std::string("\x12\x34\0\0\0\0\0\0", 8);
  Log log;
  CPacketReader reader(log);
  ASSERT_TRUE(reader.Feed(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
  // The words 16, 3 and 5 give start 16 + 3 * 5 = 31, and the sixth word gives flags 1.
  EXPECT_EQ((std::vector<std::string>{"file 1 2", "data 7 start 31 bits 0 flags 1 bytes 2",
                                      "data 6 start 4660 bits 0 flags 0? bytes 0"}),
            log.lines);
  EXPECT_TRUE(reader.AtEnd()) << "between packets";
  // A single zero byte already begins the next packet header, so the file may no longer end here.
  ASSERT_TRUE(reader.Feed(reinterpret_cast<const std::uint8_t*>("\0"), 1));
  EXPECT_FALSE(reader.AtEnd()) << "inside a packet header";
}

TEST(PofPackets, AHandlerStopsTheReading) {
  const std::string file = Bytes(EncodeFileHeader(3)) + Packet(99, "") + Packet(kDeviceName, "x");
  Log log;
  log.stopAt = "other 99 0";
  CPacketReader reader(log);
  EXPECT_FALSE(reader.Feed(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
  // The second call must add no event, not even another file header, although its bytes begin a
  // valid file.
  EXPECT_FALSE(reader.Feed(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
  EXPECT_EQ((std::vector<std::string>{"file 0 3", "other 99 0"}), log.lines);
  // Reset lifts the stop and expects a file header again, so the same bytes can be fed from their
  // start. The log keeps its earlier lines, which is why only the last one is compared.
  reader.Reset();
  log.stopAt.clear();
  EXPECT_TRUE(reader.Feed(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
  EXPECT_EQ("text 2 x", log.lines.back());
}

}  // namespace
}  // namespace fb::pof
