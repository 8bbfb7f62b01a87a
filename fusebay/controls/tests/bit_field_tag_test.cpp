/*
 * Checks how three fields share one signed 32-bit tag, and how a pair of values is written and
 * read as hexadecimal text. The tag tests cover packing, unpacking, field limits and storing a
 * single field. The text tests cover the minimum width on writing and the split by length on
 * reading, including that refused input leaves the outputs untouched.
 */
#include "fusebay/controls/bit_field_tag.h"

#include <gtest/gtest.h>

namespace fb {
namespace {

TEST(BitFieldTag, PacksAndUnpacksTheThreeFields) {
  struct Case {
    BitFieldTag fields;
    std::uint32_t bits;
  };
  // The level sits in the top byte, the address in the middle 16 bits and the length in the low
  // byte, so the first row is 0x02013003.
  const Case cases[] = {
      {{2, 0x130, 3}, 2u * (1u << 24) + 0x130u * 256u + 3u},
      {{0, 0, 1}, 1u},
      {{0x7F, 0xFFFF, 0xFF}, 0x7FFFFFFFu},
      // A level of 128 and above sets the sign bit: the same bits, no overflow.
      {{0xFF, 0xFFFF, 0xFF}, 0xFFFFFFFFu},
      {{0x80, 0x0001, 0x02}, 0x80000102u},
  };
  for (const auto& c : cases) {
    const std::int32_t tag = PackBitFieldTag(c.fields);
    EXPECT_EQ(static_cast<std::uint32_t>(tag), c.bits) << c.fields.level;
    // A negative tag splits with truncating division into negative fields; they pack back to it.
    const BitFieldTag back = UnpackBitFieldTag(tag);
    if (tag >= 0) {
      EXPECT_EQ(back, c.fields);
    }
    EXPECT_EQ(PackBitFieldTag(back), tag);
  }
  // Division truncates toward zero, so -1 leaves nothing for the upper two fields and -1 for the
  // last. In the next check the top byte 0xC8 is 200, which reads as 200 - 256 = -56.
  EXPECT_EQ(UnpackBitFieldTag(-1), (BitFieldTag{0, 0, -1}));
  EXPECT_EQ(UnpackBitFieldTag(static_cast<std::int32_t>(0xC8000000u)), (BitFieldTag{-56, 0, 0}));
}

TEST(BitFieldTag, RangesOfTheFields) {
  EXPECT_TRUE(FitsBitField(0, kMaxBitFieldLen));
  EXPECT_TRUE(FitsBitField(255, kMaxBitFieldLen));
  EXPECT_FALSE(FitsBitField(256, kMaxBitFieldLen));
  EXPECT_FALSE(FitsBitField(-1, kMaxBitFieldBgnAdr));
  EXPECT_TRUE(FitsBitField(0xFFFF, kMaxBitFieldBgnAdr));
  EXPECT_FALSE(FitsBitField(0x10000, kMaxBitFieldBgnAdr));

  // A fresh tag has length 1, which is why the first stored result ends in 01. Each store builds
  // on the one before.
  BitFieldTag f;
  EXPECT_EQ(StoreBitField(f, &BitFieldTag::bgnAdr, 0xFFFF), 0xFFFF01);
  EXPECT_EQ(StoreBitField(f, &BitFieldTag::level, 0xFF), static_cast<std::int32_t>(0xFFFFFF01u));
  EXPECT_EQ(StoreBitField(f, &BitFieldTag::len, 0x100), std::nullopt);
  EXPECT_EQ(StoreBitField(f, &BitFieldTag::bgnAdr, 0x10000), std::nullopt);
  EXPECT_EQ(StoreBitField(f, &BitFieldTag::level, -1), std::nullopt);
  EXPECT_EQ(f, (BitFieldTag{0xFF, 0xFFFF, 1})) << "refused values change nothing";
}

TEST(BitFieldTag, ValuePairWrittenAsHex) {
  // Six digits are a minimum, not a limit: longer values keep their digits, and -1 appears as its
  // eight-digit bit pattern.
  EXPECT_EQ(ValuePairHint(0x12, 0xFFFFFF), "000012_FFFFFF");
  EXPECT_EQ(ValuePairHint(0, 0xFFFFFF), "000000_FFFFFF");
  EXPECT_EQ(ValuePairHint(0xABCDEF1, -1), "ABCDEF1_FFFFFFFF");
}

TEST(BitFieldTag, ValuePairReadByLength) {
  struct Case {
    const char* text;
    std::int32_t value, notValue;
  };
  // Each side takes (length - 1) / 2 characters. "12_34Z" has six, so two are read, one is skipped
  // and two are read. Nine digits pass as long as the value fits 32 bits.
  const Case good[] = {
      {"00_00", 0, 0},
      {"000012_FFFFFF", 0x12, 0xFFFFFF},
      // 13 characters: six, one skipped whatever it is, six.
      {"123456X654321", 0x123456, 0x654321},
      {"abcdef-0a0b0c", 0xABCDEF, 0x0A0B0C},
      {"1_2", 1, 2},
      // An even length leaves the last character unread.
      {"12_34Z", 0x12, 0x34},
      {"FFFFFFFF_80000000", -1, static_cast<std::int32_t>(0x80000000u)},
      {"000000001_000000002", 1, 2},
  };
  for (const auto& c : good) {
    std::int32_t v = 7, n = 7;
    EXPECT_TRUE(ParseValuePairHint(c.text, v, n)) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(n, c.notValue) << c.text;
  }
  // "0" and "0_" leave no digits for either side, signs and blanks are not digits, and 100000000
  // needs 33 bits.
  for (const char* bad : {"", "0", "0_", "zz_00", "00_0g", "12 _34", "+1_+1", "100000000_000000000", "00_-1"}) {
    std::int32_t v = 7, n = 8;
    EXPECT_FALSE(ParseValuePairHint(bad, v, n)) << bad;
    EXPECT_EQ(v, 7) << bad << ": nothing changes";
    EXPECT_EQ(n, 8) << bad;
  }
}

}  // namespace
}  // namespace fb
