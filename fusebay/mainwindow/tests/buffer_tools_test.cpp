#include <gtest/gtest.h>

#include "fusebay/mainwindow/buffer_tools.h"

namespace fb {
namespace {

TEST(BufferTools, FieldsReadAsUnsignedHexadecimal) {
  EXPECT_EQ(0x80000000u, ReadHexField("80000000"));
  EXPECT_EQ(0xFFFFFFFFu, ReadHexField(" ffffffff "));
  EXPECT_EQ(0x1Au, ReadHexField("1a"));
  for (const char* bad : {"", "  ", "123456789", "12G", "-1", "0x10"}) EXPECT_FALSE(ReadHexField(bad)) << bad;
}

TEST(BufferTools, FillRangeIsOrderedAndLimitedToTheZone) {
  struct Row {
    std::uint32_t a, b, begin, end;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> expect;
  } rows[] = {
      {0x20, 0x10, 0, 0xFF, std::pair{0x10u, 0x20u}},              // ends in either order
      {0x10, 0x500, 0, 0xFF, std::pair{0x10u, 0xFFu}},             // past the End
      {0, 0x30, 0x20, 0xFF, std::pair{0x20u, 0x30u}},              // before the Begin
      {0x80000000, 0x80000010, 0, 0xFFFFFFFF, std::pair{0x80000000u, 0x80000010u}},  // not signed
      {0x80000000, 0x90000000, 0, 0xFFFF, std::nullopt},           // wholly past the zone
      {0x0, 0x10, 0x100, 0x1FF, std::nullopt},                     // wholly before it
  };
  for (const Row& r : rows) {
    const std::optional<FillRange> got = ClampFillRange(r.a, r.b, r.begin, r.end);
    ASSERT_EQ(r.expect.has_value(), got.has_value()) << r.a << " " << r.b;
    if (got) {
      EXPECT_EQ(*r.expect, std::pair(got->low, got->high));
    }
  }
}

TEST(BufferTools, GoToAddressIsInTheZoneAndDoubledInAWordZone) {
  using enum RangeFit;
  struct Row {
    std::uint32_t address, begin, end;
    bool word;
    RangeFit fit;
    std::uint64_t byteAddress;
  } rows[] = {
      {0x100, 0x100, 0x1FF, false, Inside, 0x100},  // the first byte
      {0x1FF, 0x100, 0x1FF, false, Inside, 0x1FF},  // the last byte itself
      // Before the Begin or past the End is no place in the zone, never its first or last byte;
      // addresses are large, not negative.
      {0x10, 0x100, 0x1FF, false, BeforeBegin, 0},
      {0xFF, 0x100, 0x1FF, false, BeforeBegin, 0},
      {0x80000000, 0x100, 0x1FF, false, PastEnd, 0},
      {0x200, 0x100, 0x1FF, false, PastEnd, 0},
      {0x100, 0, 0xFFFF, true, Inside, 0x200},
      {0x7F, 0x80, 0xFFFF, true, BeforeBegin, 0},
      {0xFFFFFFFF, 0, 0xFFFFFFFF, true, Inside, 0x1FFFFFFFE},
  };
  for (const Row& r : rows) {
    const LocatePlace place = LocateByteAddress(r.address, r.begin, r.end, r.word);
    EXPECT_EQ(place.fit, r.fit) << r.address;
    EXPECT_EQ(place.byteAddress, r.byteAddress) << r.address;
  }
}

TEST(BufferTools, HexAndTextFieldsMirrorEachOther) {
  EXPECT_EQ("AB", AscFieldBytes("41 42"));
  EXPECT_EQ("A B", AscFieldBytes("41 00 42 "));
  EXPECT_EQ("41 42 ", HexFieldText("AB"));
  EXPECT_EQ("B0 ", HexFieldText("\xB0"));  // two digits, never a sign-extended number
  EXPECT_EQ((std::vector<std::uint8_t>{0x41, 0x0F, 0x00}), HexFieldBytes("41 F  00"));
  EXPECT_EQ((std::vector<std::uint8_t>{0x41, 0x42}), HexFieldBytes("41 42 "));
  EXPECT_FALSE(HexFieldBytes("4X 42"));
  // A pasted text longer than the pattern holds is cut to it.
  std::string longText;
  for (int i = 0; i < 3000; ++i) longText += "7E ";
  const auto bytes = HexFieldBytes(longText);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(kFindPatternBytes, bytes->size());
}

TEST(BufferTools, FindNextReportsThePatternAndTheZone) {
  FindState state;
  EXPECT_EQ("x'' [Code]", NotFoundText("x", state, "Code"));  // before any search: empty, zone 0
  EXPECT_EQ(0, state.FindZone);
  state.Set({0x12, 0xAB}, 2);
  EXPECT_EQ("x'12 AB ' [Data]", NotFoundText("x", state, "Data"));
  state.Set(std::vector<std::uint8_t>(5000, 1), 1);
  EXPECT_EQ(int{kFindPatternBytes}, state.FindLength);
}

}  // namespace
}  // namespace fb
