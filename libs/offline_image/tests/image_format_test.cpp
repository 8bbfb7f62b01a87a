/*
 * Pins down byte layouts of the image format with known values: password blocks, padded text
 * fields, packed build times, encoded steps and section heads. Passwords and steps are also
 * converted back, so that both directions have to agree.
 */
#include <gtest/gtest.h>

#include <string>

#include "libs/offline_image/image_format.h"
#include "libs/offline_image/password_block.h"

namespace fb::offline {
namespace {

TEST(PasswordBlock, ScrambleGoldenValuesAndRoundTrip) {
  struct Case {
    const char* digits;
    PasswordBlock block;
  } cases[] = {
      {"123456", {0x01, 0x91, 0xA2, 0xB0}},
      {"000000", {0x01, 0x00, 0x00, 0x00}},
      // Bits 21..23 of 0x999999 come round to the low end.
      {"999999", {0x01, 0xCC, 0xCC, 0xCC}},
      {"800001", {0x01, 0x00, 0x00, 0x0C}},
  };
  for (const Case& c : cases) {
    auto block = MakePasswordBlock(c.digits);
    ASSERT_TRUE(block) << c.digits;
    EXPECT_EQ(*block, c.block) << c.digits;
    EXPECT_EQ(UnscrambleDigits(*block), c.digits);
    EXPECT_TRUE(PasswordMatches(*block, c.digits));
  }
  EXPECT_FALSE(PasswordMatches(*MakePasswordBlock("123456"), "123457"));
  // Fails on two counts: the empty text makes no block, and byte 0 says there is no password.
  EXPECT_FALSE(PasswordMatches(kNoPasswordBlock, ""));
  EXPECT_EQ(kNoPasswordBlock, (PasswordBlock{0x00, 0x5E, 0x6F, 0x7D}));
  EXPECT_FALSE(HasPassword(kNoPasswordBlock));
  // Three strings of the wrong length, then two of six characters with a non-digit inside.
  for (const char* bad : {"", "12345", "1234567", "12a456", "12 456"}) EXPECT_FALSE(MakePasswordBlock(bad)) << bad;
}

TEST(TextFields, CutAtCharacterBoundaryAndPad) {
  // "Blank Check PASS." keeps its first 16 bytes, unterminated.
  TextField f = MakeTextField("Blank Check PASS.");
  EXPECT_EQ(std::string(f.begin(), f.end()), "Blank Check PASS");
  // 15 ASCII bytes and a two-byte character: the character does not fit and is left out whole.
  std::string mixed = std::string(15, 'a') + "\xB2\xE9";
  EXPECT_EQ(CutGbk(mixed, 16), std::string(15, 'a'));
  EXPECT_EQ(FieldText(MakeTextField(mixed)), std::string(15, 'a'));
  // The second two-byte character would need bytes 3 and 4, so a limit of 3 keeps only the first.
  EXPECT_EQ(CutGbk("\xB2\xE9\xBF\xD5", 3), "\xB2\xE9");
  f = MakeTextField("Code");
  EXPECT_EQ(f[4], 0);
  EXPECT_EQ(FieldText(f), "Code");
}

TEST(BuildTime, BcdOfDigits) {
  auto bcd = BcdTime("20240517102030");
  ASSERT_TRUE(bcd);
  EXPECT_EQ(*bcd, (std::array<std::uint8_t, 7>{0x20, 0x24, 0x05, 0x17, 0x10, 0x20, 0x30}));
  // Thirteen digits, and then fourteen characters of which the last is no digit.
  EXPECT_FALSE(BcdTime("2024051710203"));
  EXPECT_FALSE(BcdTime("2024051710203x"));
}

TEST(Step, FieldsLandAtTheirBytes) {
  OperationStep s;
  // Multi-byte fields get a different value in each byte, so a wrong byte order or a shifted field
  // shows up.
  s.commandLength = 0x44;
  s.transport = 0x03;
  s.repeatCount = 0x01020304;
  s.advanceKind = 4;
  s.addressAdvance = 0x0506;
  s.zoneNumber = 7;
  s.sendOffset = 0x08090A0B;
  s.sendPosition = 0x0C;
  s.sendLength = 0x0D0E;
  s.checkStart = 0x0F;
  s.checkLength = 0x10;
  s.checkCount = 0x11;
  s.checkPosition = 0x12;
  s.compareOffset = 0x13141516;
  s.compareKind = 0x17;
  s.compareLength = 0x1819;
  s.flags = 0x9B;
  s.serialFlags = 1;
  s.command[0] = 0xAA;
  s.command[67] = 0xBB;
  // Left uninitialised, so the zeros expected at 17, 23, 35 and 36 have to be written by
  // EncodeStep.
  std::uint8_t raw[kStepSize];
  EncodeStep(s, raw);
  const std::pair<int, int> expected[] = {
      {0, 0x44}, {1, 0x03}, {2, 1}, {5, 4}, {6, 4}, {7, 5}, {8, 6}, {9, 7}, {10, 8}, {13, 0x0B},
      {14, 0x0C}, {15, 0x0D}, {16, 0x0E}, {17, 0}, {23, 0}, {24, 0x0F}, {25, 0x10}, {26, 0x11},
      {27, 0x12}, {28, 0x13}, {31, 0x16}, {32, 0x17}, {33, 0x18}, {34, 0x19}, {35, 0}, {36, 0},
      {37, 0x9B}, {38, 1}, {39, 0xAA}, {106, 0xBB}};
  for (auto [at, value] : expected) EXPECT_EQ(raw[at], value) << "byte " << at;
  EXPECT_EQ(DecodeStep(raw), s);
}

TEST(Section, EmptySectionIs53Bytes) {
  OperationSection s;
  s.doneText = MakeTextField("Blank Check PASS.");
  s.progress = 0x06400000;
  // Three 16-byte texts, 4 bytes of progress and the step count make 53.
  EXPECT_EQ(s.EncodedSize(), 53u);
  std::uint8_t head[kSectionHeadSize];
  EncodeSectionHead(s, head);
  // The done text fills bytes 32 to 47, and its sixteenth character is the S that closes PASS.
  EXPECT_EQ(head[47], 'S');
  EXPECT_EQ(Be32(head + 48), 0x06400000u);
  EXPECT_EQ(head[52], 0);
}

}  // namespace
}  // namespace fb::offline
