// Reading the update file's layout without the programmer: used lengths, versions, stamps.

#include <gtest/gtest.h>

#include <string>

#include "base/ccrc.h"
#include "fusebay/link/firmware_file.h"

namespace fb {
namespace {

// Built from the whole view, so a zero byte inside the text is kept and no terminator is added.
std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(FirmwareFile, LastUsedByte) {
  std::vector<std::uint8_t> data{0x00, 0xFF, 0x12, 0xFF, 0xFF};
  // The second argument is the last index to look at: with 1, byte 1 is 0xFF and the answer is 0.
  // An answer of -1 means that no used byte was found.
  EXPECT_EQ(LastUsedByte(data, 4), 2);
  EXPECT_EQ(LastUsedByte(data, 1), 0);
  EXPECT_EQ(LastUsedByte(data, 100), 2) << "no further than the data";
  EXPECT_EQ(LastUsedByte(std::vector<std::uint8_t>(8, 0xFF), 7), -1);
  EXPECT_EQ(LastUsedByte({}, 3), -1);
  EXPECT_EQ(LastUsedByte(data, -1), -1);
}

TEST(FirmwareFile, VersionsInTheBlockAndTheHeader) {
  int major = -1, minor = -1;
  using namespace std::literals;
  // The sv literal keeps the zero byte in the middle; a plain C string would end there and lose
  // the SV text.
  auto block = Bytes("xxBriskcut 3300U CV1.3\0Briskcut 3300U SV2-7"sv);
  EXPECT_TRUE(firmware::VersionInBlock(block, "Briskcut 3300U CV", major, minor));
  EXPECT_EQ(major * 10 + minor, 13);
  EXPECT_TRUE(firmware::VersionInBlock(block, "Briskcut 3300U SV", major, minor));
  EXPECT_EQ(major * 10 + minor, 27) << "any separator";
  // The digits must be there; a non-digit reads as 0.
  EXPECT_FALSE(firmware::VersionInBlock(Bytes("Briskcut 3300U CV1."), "Briskcut 3300U CV", major, minor));
  EXPECT_TRUE(firmware::VersionInBlock(Bytes("Briskcut 3300U CVx.4"), "Briskcut 3300U CV", major, minor));
  EXPECT_EQ(major * 10 + minor, 4);

  std::vector<std::uint8_t> header(firmware::kHeaderSize, 0);
  // Online digits are at 81 and 83, offline ones at 145 and 147; the z reads as 0. One byte less
  // than a full header is refused.
  header[81] = '1', header[83] = '5', header[145] = '0', header[147] = 'z';
  EXPECT_TRUE(firmware::FileVersion(header, true, major, minor));
  EXPECT_EQ(major * 10 + minor, 15);
  EXPECT_TRUE(firmware::FileVersion(header, false, major, minor));
  EXPECT_EQ(major * 10 + minor, 0);
  header.pop_back();
  EXPECT_FALSE(firmware::FileVersion(header, true, major, minor));
}

TEST(FirmwareFile, APartIsStampedOverItsUsedBytes) {
  // Starting the part at 0x100 shows that offsets count from the part and not from the file.
  std::vector<std::uint8_t> file(0x100 + firmware::kPartSize, 0xFF);
  const std::size_t at = 0x100;
  for (std::size_t i = 0; i < 128; ++i) file[at + i] = static_cast<std::uint8_t>(i);
  for (std::size_t i = 128; i < 1000; ++i) file[at + i] = static_cast<std::uint8_t>(i * 7);
  // Byte 999 is the last used one, so the part has 1000 bytes and the checksummed length is 872,
  // or 0x0368: 0x03 goes to 126 and 0x68 to 127.
  file[at + 999] = 0x01;
  std::vector<std::uint8_t> part(firmware::kPartSize);
  ASSERT_TRUE(firmware::PreparePart(file, at, part));
  std::uint32_t sum = CCRC::Signature(std::span(file).subspan(at + 128, 1000 - 128));
  EXPECT_EQ(part[118], sum >> 24);
  EXPECT_EQ(part[121], sum & 0xFF);
  EXPECT_EQ(part[126], (1000 - 128) >> 8);
  EXPECT_EQ(part[127], (1000 - 128) & 0xFF);
  EXPECT_EQ(part[122], 122) << "the file's own bytes stay";
  EXPECT_EQ(part[125], 125);
  EXPECT_EQ(part[999], 0x01);
  EXPECT_EQ(part[1000], 0xFF);

  // Nothing after the header; more than the flash place holds; a file that ends inside the part.
  std::vector<std::uint8_t> empty(file);
  std::fill(empty.begin() + at + 128, empty.end(), 0xFF);
  EXPECT_FALSE(firmware::PreparePart(empty, at, part));
  std::vector<std::uint8_t> big(file);
  // kPartFlashLength is the first index that no longer fits; a used byte one place lower is
  // accepted.
  big[at + firmware::kPartFlashLength] = 0;
  EXPECT_FALSE(firmware::PreparePart(big, at, part));
  big[at + firmware::kPartFlashLength] = 0xFF;
  big[at + firmware::kPartFlashLength - 1] = 0;
  EXPECT_TRUE(firmware::PreparePart(big, at, part));
  file.pop_back();
  EXPECT_FALSE(firmware::PreparePart(file, at, part));
}

}  // namespace
}  // namespace fb
