/*
 * Checks the writing and reading of POF files against bytes spelled out by hand. One small file,
 * kEpm3032aFile, is both the expected output of a write and the base from which damaged variants
 * are made by overwriting single fields. Buffers start with filler values, so a byte that was
 * wrongly written or wrongly skipped shows up.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "base/testing/test_folder.h"
#include "platform/pof/pof_file.h"

namespace fb::pof {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes FileBytes(const std::filesystem::path& p) {
  // Binary mode keeps line-end bytes as they are; a file that cannot be opened reads as empty.
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void PutFile(const std::filesystem::path& p, const Bytes& b) {
  // The temporary stream is closed at the end of the statement, so the file is complete before a
  // test reads it.
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Packet by packet, as the layout table has it (little-endian).
const Bytes kEpm3032aFile = {
    'P', 'O', 'F', 0, 0, 0, 1, 0, 4, 0, 0, 0,                         // header: 4 packets + 0 blocks
    1, 0, 8, 0, 0, 0, 'F', 'u', 's', 'e', 'b', 'a', 'y', 0,           // creator
    2, 0, 9, 0, 0, 0, 'E', 'P', 'M', '3', '0', '3', '2', 'A', 0,      // device name
    5, 0, 2, 0, 0, 0, 0, 0,                                           // security word
    17, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0, 1, 0,          // logic data: start 0, 32 bits
    0xDE, 0xAD, 0xBE, 0xEF,
    8, 0, 2, 0, 0, 0, 0, 0};                                          // terminator

TEST(PofFile, WritesTheLayoutByteForByteAndReadsItBack) {
  const auto dir = testing::FreshTestFolder("pof");
  const Bytes logic = {0xDE, 0xAD, 0xBE, 0xEF};
  ASSERT_EQ(ec::Ok, WritePof(dir / "a.pof", "EPM3032A", logic, 32));
  EXPECT_EQ(kEpm3032aFile, FileBytes(dir / "a.pof"));

  // Two bytes more than the file holds: the last two must keep 0x55. b starts at 0x77 so that the
  // 0 from the security word is seen to be written.
  Bytes zones(6, 0x55);
  std::string message;
  std::uint8_t b = 0x77;
  ASSERT_EQ(ec::Ok, ReadPof(dir / "a.pof", zones, "epm3032a", message, b));
  EXPECT_EQ((Bytes{0xDE, 0xAD, 0xBE, 0xEF, 0x55, 0x55}), zones);
  EXPECT_EQ(0, b);
  EXPECT_NE(std::string::npos, message.find("EPM3032A"));
  EXPECT_LT(message.size(), kMessageBytes);

  // A bit count below the data writes only the bytes it covers.
  ASSERT_EQ(ec::Ok, WritePof(dir / "b.pof", "EPM3032A", logic, 12));
  // 12 bits round up to 2 bytes, so only 0xDE and 0xAD are in the file and the last two zeros
  // stay.
  zones.assign(4, 0);
  ASSERT_EQ(ec::Ok, ReadPof(dir / "b.pof", zones, "EPM3032A", message, b));
  EXPECT_EQ((Bytes{0xDE, 0xAD, 0, 0}), zones);
}

TEST(PofFile, MaxIiRoundTripKeepsLogicAndUserFlashApart) {
  const auto dir = testing::FreshTestFolder("pof");
  Bytes z0(300), z1(40), z2(24);
  for (std::size_t i = 0; i < z0.size(); ++i) z0[i] = static_cast<std::uint8_t>(i * 7);
  // Zone 1 runs from 0x80 to 0xA7 and zone 2 from 0x20 to 0x37, so bytes of one zone found in the
  // other cannot go unnoticed.
  for (std::size_t i = 0; i < z1.size(); ++i) z1[i] = static_cast<std::uint8_t>(0x80 + i);
  for (std::size_t i = 0; i < z2.size(); ++i) z2[i] = static_cast<std::uint8_t>(0x20 + i);
  const auto file = dir / "m.pof";
  ASSERT_EQ(ec::Ok, WritePof(file, "MAXII_EPM570", z0, z1, z2, 8 * z0.size()));

  // The zone layout as the load dialog lays it: zone 0, then the present zones.
  Bytes layout(z0.size() + z1.size() + z2.size() + 8, 0xFF);
  Bytes flash1(z1.size(), 0), flash2(z2.size(), 0);
  ASSERT_EQ(ec::Ok, ReadPofUserFlash(file, 0, flash1));
  // The two zones share one 64-byte packet; zone 2 begins after the 40 bytes of zone 1.
  ASSERT_EQ(ec::Ok, ReadPofUserFlash(file, static_cast<std::uint32_t>(z1.size()), flash2));
  EXPECT_EQ(z1, flash1);
  EXPECT_EQ(z2, flash2);
  std::string message;
  std::uint8_t b = 9;
  ASSERT_EQ(ec::Ok, ReadPof(file, layout, "MAXII_EPM570", message, b));
  EXPECT_TRUE(std::equal(z0.begin(), z0.end(), layout.begin()));
  EXPECT_EQ(0xFF, layout[z0.size()]);  // the user flash is not logic data
  EXPECT_EQ(0, b);
}

TEST(PofFile, BadFilesAreRefusedAndLeaveTheBytesAlone) {
  const auto dir = testing::FreshTestFolder("pof");
  auto with = [](std::size_t at, std::initializer_list<std::uint8_t> v) {
    Bytes b = kEpm3032aFile;
    std::copy(v.begin(), v.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  // File header 12, creator 6 + 8, device name 6 + 9, security word 6 + 2: the packet starts at
  // byte 49. Its start field is 6 bytes further on and its flags 10 bytes after that.
  const std::size_t logicHeader = 12 + 14 + 15 + 8;  // the tag-17 packet
  struct Row {
    const char* name;
    Bytes file;
    std::size_t zoneBytes;
    ErrorCode expect;
  } rows[] = {
      {"empty", {}, 8, ec::FileInvalidChar},
      {"ends inside a packet", Bytes(kEpm3032aFile.begin(), kEpm3032aFile.end() - 3), 8, ec::FileInvalidChar},
      {"another device", with(12 + 14 + 6, {'X'}), 8, ec::FileWrongDevice},
      {"data past the buffer", kEpm3032aFile, 3, ec::FileOutOfZone},
      {"start past the buffer", with(logicHeader + 6, {0xF0, 0xFF, 0xFF, 0xFF}), 8, ec::FileOutOfZone},
      {"bit-packed data", with(logicHeader + 6 + 10, {0}), 8, ec::FileInvalidChar},
      {"no logic data", with(logicHeader, {3}), 8, ec::FileInvalidChar},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PutFile(dir / "x.pof", row.file);
    Bytes zones(row.zoneBytes, 0x5A);
    std::string message;
    std::uint8_t b = 0x77;
    EXPECT_EQ(row.expect, ReadPof(dir / "x.pof", zones, "EPM3032A", message, b));
    // Neither the bytes nor b may change on failure, not even when the damage comes after good
    // logic data, as in the row cut short inside its terminator.
    EXPECT_EQ(Bytes(row.zoneBytes, 0x5A), zones);
    EXPECT_EQ(0x77, b);
    EXPECT_FALSE(message.empty());
  }
  Bytes zones(4);
  std::string message;
  std::uint8_t b = 0;
  EXPECT_EQ(ec::FileMissing, ReadPof(dir / "none.pof", zones, "EPM3032A", message, b));
  EXPECT_EQ(ec::FileMissing, ReadPofUserFlash(dir / "none.pof", 0, zones));
  // The folder does not exist, so the write itself fails.
  EXPECT_EQ(ec::FileWrite, WritePof(dir / "no-folder" / "a.pof", "EPM3032A", zones, 32));
}

TEST(PofFile, ReadsABigEndianFileAndTheSecurityWord) {
  const auto dir = testing::FreshTestFolder("pof");
  const Bytes file = {
      'P', 'O', 'F', 0, 0, 1, 0, 1, 0, 0, 0, 3,
      0, 5, 0, 0, 0, 2, 0x12, 0x34,                                 // security 0x1234
      0, 17, 0, 0, 0, 14, 0, 0, 0, 1, 0, 0, 0, 0, 0, 16, 0, 1, 0xAB, 0xCD,  // start 1
      0, 8, 0, 0, 0, 2, 0, 0};
  PutFile(dir / "be.pof", file);
  Bytes zones(4, 0);
  std::string message;
  std::uint8_t b = 0;
  ASSERT_EQ(ec::Ok, ReadPof(dir / "be.pof", zones, "ANY", message, b));  // no name: taken
  // Start 1 leaves zones[0] alone, and two data bytes leave zones[3].
  EXPECT_EQ((Bytes{0, 0xAB, 0xCD, 0}), zones);
  EXPECT_EQ(0x34, b);
}

}  // namespace
}  // namespace fb::pof
