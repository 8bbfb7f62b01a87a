/*
 * Checks ReadOfflineImage against images that EncodeImage makes from the sample, and against one
 * laid out by hand. The usual path is to encode, change bytes at computed positions, call Reseal
 * so that the checksum matches again, then read and compare the ImageFault. RecordAt finds a
 * record by walking the list, while Reseal takes the info block to be the last kInfoBlockSize
 * bytes, so it must run before any padding is added. BitwiseChecksum supplies the expected
 * checksum without using the program's own routine.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "libs/offline_image/image_reader.h"
#include "libs/offline_image/image_writer.h"
#include "libs/offline_image/tests/sample_image.h"

namespace fb::offline {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The checksum as the format describes it, one register step per byte, written apart from the
// program's table-driven one.
std::uint32_t BitwiseChecksum(const std::uint8_t* p, std::size_t n) {
  // Input bit k is XORed into register bit kTarget[k]: from a zero register the byte 0x03 sets
  // bits 0 and 3, which gives 0x09.
  static const int kTarget[8] = {0, 3, 5, 8, 10, 13, 16, 18};
  std::uint32_t r = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // The top bit must be saved before the shift drops it; it decides whether the feedback
    // constant is XORed in at the end of the step.
    const bool out = (r >> 31) != 0;
    r <<= 1;
    for (int bit = 0; bit < 8; ++bit)
      if (p[i] & (1 << bit)) r ^= 1u << kTarget[bit];
    if (out) r ^= 0x00400007u;
  }
  return r;
}

// Copies the bytes out of the local buffer, so that a test owns an image it can edit and resize.
Bytes Encoded(const OfflineImage& img) {
  ImageBuffer b = EncodeImage(img);
  return Bytes(b.bytes().begin(), b.bytes().end());
}

// The position of the first record of a type in an encoded image.
std::size_t RecordAt(const Bytes& img, std::uint8_t type) {
  // A record is a type byte, a big-endian 16-bit length and that many bytes, so the quantity
  // record with its 2 bytes is a step of 5. The walk ends on a match only: the type must be in the
  // list, with no long-length record before it.
  std::size_t pos = 0;
  while (img[pos] != type) pos += 3 + Be16(&img[pos + 1]);
  return pos;
}

// Stores a new checksum of the bytes before the info block at offset 4 of the block. The block
// must be the last thing in img, and img at least kInfoBlockSize long, or the subtraction wraps.
void Reseal(Bytes& img) {
  const std::size_t info = img.size() - kInfoBlockSize;
  PutBe32(&img[info + 4], BitwiseChecksum(img.data(), info));
}

TEST(ImageReader, EncodedImageReadsBackEqualWithBitwiseChecksum) {
  const OfflineImage sample = testing::SampleImage();
  Bytes img = Encoded(sample);
  const std::size_t info = img.size() - kInfoBlockSize;
  EXPECT_EQ(Be32(&img[info]), img.size());
  EXPECT_EQ(Be32(&img[info + 4]), BitwiseChecksum(img.data(), info));
  OfflineImage back;
  ASSERT_EQ(ReadOfflineImage(img, back), ImageFault::None);
  OfflineImage expected = sample;
  // The sample leaves the length and checksum unset because both depend on the encoded bytes, so
  // they are filled in before the whole images are compared.
  expected.info.length = static_cast<std::uint32_t>(img.size());
  PutBe32(expected.info.checksum.data(), BitwiseChecksum(img.data(), info));
  EXPECT_EQ(back, expected);
  // The quantity is the one number stored low byte first.
  const std::size_t q = RecordAt(img, kRecQuantity);
  // 300 is 0x012C, and the value starts after the 3-byte record head.
  EXPECT_EQ(img[q + 3], 0x2C);
  EXPECT_EQ(img[q + 4], 0x01);
}

// The checksum covers the bytes up to the info block, so the block itself can change without
// Reseal. The edits stay clear of its first 8 bytes, which hold the length and the checksum.
TEST(ImageReader, EditingTheBlockKeepsTheChecksumValid) {
  Bytes img = Encoded(testing::SampleImage());
  const std::size_t info = img.size() - kInfoBlockSize;
  img[info + 8] = 0x19;   // time
  img[info + 40] = 'x';   // memo
  OfflineImage back;
  EXPECT_EQ(ReadOfflineImage(img, back), ImageFault::None);
}

TEST(ImageReader, VaultdeskFormsAreAccepted) {
  Bytes img = Encoded(testing::SampleImage());
  // Taken before the padding is added; after that, img.size() no longer leads to the block.
  const std::size_t info = img.size() - kInfoBlockSize;
  OfflineImage back;
  // Length without the block.
  PutBe32(&img[info], static_cast<std::uint32_t>(info));
  EXPECT_EQ(ReadOfflineImage(img, back), ImageFault::None);
  // Padding after the block only when asked for.
  img.resize(img.size() + 100, 0);
  EXPECT_EQ(ReadOfflineImage(img, back), ImageFault::TrailingBytes);
  EXPECT_EQ(ReadOfflineImage(img, back, {.allowPadding = true}), ImageFault::None);
}

TEST(ImageReader, SectorOffsets) {
  // One zone whose data starts on a sector, the block on the next.
  Bytes img;
  // Type 7 and length 29, then count 1, offset 1, length 8 and a name that starts with Z. The
  // resize below fills the rest of the 29 bytes with zeros.
  const std::uint8_t zones[] = {7, 0, 29, 1, 0, 0, 0, 1, 0, 0, 0, 8, 'Z'};
  img.insert(img.end(), std::begin(zones), std::end(zones));
  img.resize(3 + 29, 0);
  // Type 255 and length 6, beginning with offset 2; the last 0 ends the record list. In units of
  // 512 the zone data is at 1 * 512 = 512 and the block at 2 * 512 = 1024.
  const std::uint8_t info[] = {255, 0, 6, 0, 0, 0, 2, 2, 0, 0};
  img.insert(img.end(), std::begin(info), std::end(info));
  img.resize(512, 0);
  for (int i = 0; i < 8; ++i) img.push_back(static_cast<std::uint8_t>(0x30 + i));
  img.resize(1024, 0);
  img.resize(1024 + kInfoBlockSize, 0);
  PutBe32(&img[1024], 1024 + kInfoBlockSize);
  Reseal(img);
  OfflineImage back;
  ASSERT_EQ(ReadOfflineImage(img, back, {.offsetUnit = 512}), ImageFault::None);
  ASSERT_TRUE(back.zones);
  EXPECT_EQ((*back.zones)[0].data, (Bytes{0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37}));
  // The offsets 1 and 2 are right only as sector numbers, so the read without the unit must fail.
  EXPECT_NE(ReadOfflineImage(img, back), ImageFault::None);
}

TEST(ImageReader, RefusesMalformedImages) {
  // Positions are looked up in this unchanged image. The cases that use them edit bytes in place,
  // so they also hold in the copies, even once a record's type byte is overwritten.
  const Bytes good = Encoded(testing::SampleImage());
  auto at = [&](std::uint8_t type) { return RecordAt(good, type); };
  const std::size_t menu = at(kRecMenu);
  const std::size_t zones = at(kRecZones);
  // First section of the run entry: its step 0.
  const std::size_t runSection = Be32(&good[menu + 3 + 1 + 22]);
  const std::size_t step0 = runSection + kSectionHeadSize;
  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;
    ImageFault fault;
    // Resealing lets the reader get past the checksum to the fault under test. The checksum case
    // turns it off to keep its mismatch.
    bool reseal = true;
  } cases[] = {
      {"empty", [](Bytes& b) { b.clear(); }, ImageFault::Empty},
      {"end mark first", [](Bytes& b) { b[0] = 0; }, ImageFault::Empty},
      {"truncated list", [](Bytes& b) { b.resize(10); }, ImageFault::RecordTruncated, false},
      {"name not terminated", [&](Bytes& b) { b[at(kRecName) + 3 + 5] = 'x'; }, ImageFault::BadText},
      {"password twice", [&](Bytes& b) { b[at(kRecPassword)] = kRecPowerOff; }, ImageFault::DuplicateRecord},
      {"info record length", [&](Bytes& b) { b[at(kRecInfo) + 2] = 5; }, ImageFault::BadRecordLength},
      {"no info record", [&](Bytes& b) { b[at(kRecInfo)] = 11; }, ImageFault::NoInfoBlock},
      {"info length", [](Bytes& b) { b[b.size() - kInfoBlockSize + 3] ^= 1; }, ImageFault::InfoLengthMismatch},
      {"checksum", [](Bytes& b) { b[b.size() - kInfoBlockSize - 1] ^= 1; }, ImageFault::ChecksumMismatch, false},
      {"algorithm past block", [&](Bytes& b) { PutBe32(&b[at(kRecAlgorithm) + 3], static_cast<std::uint32_t>(b.size())); },
       ImageFault::SectionOutside},
      {"algorithm in list", [&](Bytes& b) { PutBe32(&b[at(kRecAlgorithm) + 3], 2); }, ImageFault::SectionOutside},
      {"parameters short", [&](Bytes& b) { PutBe16(&b[at(kRecParameters) + 7], 100); }, ImageFault::BadRecordLength},
      {"six zones", [&](Bytes& b) { b[zones + 3] = 6; }, ImageFault::TooManyZones},
      {"zone count", [&](Bytes& b) { b[zones + 3] = 1; }, ImageFault::BadRecordLength},
      {"zone data past block", [&](Bytes& b) { PutBe32(&b[zones + 4 + 4], 0x7FFFFFFF); }, ImageFault::SectionOutside},
      {"menu count", [&](Bytes& b) { b[menu + 3] = 3; }, ImageFault::BadMenu},
      {"help offset 0", [&](Bytes& b) { PutBe32(&b[menu + 4 + 17], 0); }, ImageFault::BadMenu},
      {"section past block", [&](Bytes& b) { PutBe32(&b[menu + 4 + 22], static_cast<std::uint32_t>(b.size() - 520)); },
       ImageFault::SectionOutside},
      {"steps past block", [&](Bytes& b) { b[runSection + 52] = 255; }, ImageFault::SectionOutside},
      {"command too long", [&](Bytes& b) { b[step0] = 69; }, ImageFault::BadStep},
      {"zone number", [&](Bytes& b) { b[step0 + 9] = 3; }, ImageFault::BadStep},
      {"send slice", [&](Bytes& b) { PutBe32(&b[step0 + 2], 5); }, ImageFault::BadStep},
      {"repeat 0", [&](Bytes& b) { PutBe32(&b[step0 + 2], 0); }, ImageFault::BadStep},
      // A blank check's blank value is the byte at checkPosition: the 68th is past the command.
      {"blank value past the command",
       [&](Bytes& b) {
         // The command's bytes are at positions 0 to 67, so a one-byte value at 68 is the first to
         // fall outside.
         b[step0 + 37] = kStepBlank;
         b[step0 + 25] = 0;
         b[step0 + 27] = 68;
       },
       ImageFault::BadStep},
      {"word blank value past the command",
       [&](Bytes& b) {
         // A word at 67 takes bytes 67 and 68, and the second is outside.
         b[step0 + 37] = kStepBlank;
         b[step0 + 25] = 2;
         b[step0 + 27] = 67;
       },
       ImageFault::BadStep},
      // Steps that send or compare no zone data repeat no more than their zone has bytes.
      {"endless command", [&](Bytes& b) { b[step0 + 37] = kStepRepeat, PutBe32(&b[step0 + 2], 0xFFFFFFFF); },
       ImageFault::BadStep},
      {"command past its zone", [&](Bytes& b) { b[step0 + 37] = 0, PutBe32(&b[step0 + 2], 257); }, ImageFault::BadStep},
      {"blank reads past its zone",
       [&](Bytes& b) {
         // 5 reads of 64 bytes are 320, more than the 256 bytes of zone 1.
         b[step0 + 37] = kStepRepeat | kStepBlank;
         PutBe16(&b[step0 + 33], 64);
         PutBe32(&b[step0 + 2], 5);
       },
       ImageFault::BadStep},
      {"zoneless command repeated", [&](Bytes& b) { b[step0 + 9] = 0, b[step0 + 37] = 0, PutBe32(&b[step0 + 2], 300); },
       ImageFault::BadStep},
      // What fits stays readable.
      {"command once a byte of its zone", [&](Bytes& b) { b[step0 + 37] = 0, PutBe32(&b[step0 + 2], 256); },
       ImageFault::None},
      {"blank reads its zone",
       [&](Bytes& b) {
         // The largest values that fit: a word at 66 takes bytes 66 and 67, and 4 reads of 64 are
         // exactly the zone's 256 bytes.
         b[step0 + 37] = kStepRepeat | kStepBlank;
         b[step0 + 27] = 66, b[step0 + 25] = 2;
         PutBe16(&b[step0 + 33], 64);
         PutBe32(&b[step0 + 2], 4);
       },
       ImageFault::None},
      {"power pins", [&](Bytes& b) { b[at(kRecPowerPins) + 3] = 2; }, ImageFault::BadPowerPins},
  };
  for (const Case& c : cases) {
    // A fresh copy per case keeps one change from showing up in the next.
    Bytes img = good;
    c.change(img);
    // The size test keeps Reseal's subtraction from wrapping on the emptied image.
    if (c.reseal && img.size() > kInfoBlockSize) Reseal(img);
    OfflineImage back;
    ReadReport report;
    EXPECT_EQ(ReadOfflineImage(img, back, {}, &report), c.fault) << c.what << ": " << FaultName(report.fault);
  }
}

TEST(ImageReader, UnknownRecordsAndLongLengthsAreSkipped) {
  Bytes img = Encoded(testing::SampleImage());
  // The 5-byte quantity record becomes an unknown type 11 in the long-length form.
  const std::size_t q = RecordAt(img, kRecQuantity);
  // The replacement is also 5 bytes long, so no later byte moves and the offsets stored in the
  // image stay right.
  const std::uint8_t unknown[] = {11, 0xFF, 0xFF, 1, 0xAB};
  std::copy(std::begin(unknown), std::end(unknown), img.begin() + static_cast<std::ptrdiff_t>(q));
  Reseal(img);
  OfflineImage back;
  ASSERT_EQ(ReadOfflineImage(img, back), ImageFault::None);
  // The quantity is absent because its record was replaced, while the menu is still read.
  EXPECT_FALSE(back.quantity);
  EXPECT_TRUE(back.menu);
}

}  // namespace
}  // namespace fb::offline
