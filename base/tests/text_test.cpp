/*
 * Covers the text helpers: conversion between GBK and UTF-8, UTF-8 validation, ASCII case
 * handling, hex output and trimming. The converters return success and hand the text back through
 * an output argument.
 */
#include <gtest/gtest.h>

#include "base/text.h"

namespace fb {
namespace {

TEST(Text, GbkRoundTrip) {
  std::string gbk, utf8;
  ASSERT_TRUE(Utf8ToGbk("芯片 AT29C010", gbk));
  EXPECT_EQ(gbk, std::string("\xD0\xBE\xC6\xAC AT29C010"));
  ASSERT_TRUE(GbkToUtf8(gbk, utf8));
  EXPECT_EQ(utf8, "芯片 AT29C010");
  ASSERT_TRUE(GbkToUtf8("", utf8));
  EXPECT_EQ(utf8, "");
}

TEST(Text, BytesThatDoNotConvertFail) {
  // The old content shows that a failed conversion empties its output, so a caller never sees text
  // left from before.
  std::string out = "stale";
  EXPECT_FALSE(GbkToUtf8(std::string("\xD0", 1), out));     // lead byte without trail
  EXPECT_EQ(out, "");
  EXPECT_FALSE(GbkToUtf8(std::string("\x81\x20", 2), out)); // bad trail byte
  EXPECT_FALSE(Utf8ToGbk("\xF0\x9F\x98\x80", out));          // no GBK form
  EXPECT_FALSE(Utf8ToGbk("\xC3", out));                      // truncated UTF-8
}

TEST(Text, Utf8Validation) {
  EXPECT_TRUE(IsValidUtf8("plain"));
  EXPECT_TRUE(IsValidUtf8("中文\xF0\x9F\x98\x80"));
  // These two bytes would spell "/" in a longer form than needed, which UTF-8 forbids.
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));      // overlong
  EXPECT_FALSE(IsValidUtf8("\xE4\xB8"));      // truncated
  EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // above U+10FFFF
}

TEST(Text, CaseFolding) {
  EXPECT_TRUE(EqualsNoCase("Lib", "LIB"));
  EXPECT_FALSE(EqualsNoCase("Lib", "Lib2"));
  EXPECT_EQ(ToUpperAscii("index.dvx"), "INDEX.DVX");
}

// The width is a minimum: 0 is padded to eight digits, while 0xABC at width 2 keeps all three.
TEST(Text, HexAndTrim) {
  EXPECT_EQ(HexUpper(0, 8), "00000000");
  EXPECT_EQ(HexUpper(0xABC, 2), "ABC");  // never cut
  EXPECT_EQ(HexUpper(0x1234567890ull, 8), "1234567890");
  EXPECT_EQ(HexUpper(0xFFFFFFFFu, 8), "FFFFFFFF");
  EXPECT_EQ(TrimBlanks(" \t 12 3\r\n"), "12 3");
  EXPECT_EQ(TrimBlanks(" \t\r\n"), "");
  EXPECT_EQ(TrimBlanks(""), "");
}

}  // namespace
}  // namespace fb
