/*
 * Checks how typed hexadecimal text becomes image bytes and reads back as edit text, with no
 * window involved. A small configuration text is parsed into a form, and the take functions write
 * into a copy of its defaults, so a stray write shows against the original.
 */
#include "platform/setform/item_text.h"

#include <gtest/gtest.h>

namespace fb::setform {
namespace {

using ImageBytes = std::vector<std::uint8_t>;

// The items cover three paths: eight bytes marked as a string at 0, a two-byte number at 8, and a
// two-byte item at 10 whose field is four bits wide from bit 4.
CfgForm OrderedForm(const std::string& order) {
  CfgForm f;
  std::string error;
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
  EXPECT_TRUE(ParseCfgForm("fbcfg 1\nimage 12\norder " + order +
                               "\ndefault 0 AA BB CC DD EE FF 11 22 33 44 55 66\n"
                               "item 0 8 8 Secret\nbytes\n"
                               "item 8 2 0 Counter\n"
                               "item 10 2 1 Fuse\nfield 4 4 Trim\n",
                           f, &error))
      << error;
  return f;
}

// A string of bytes is kept in the order typed whatever the form's byte order, and however its
// bytes are grouped; a number keeps to the form's order.
TEST(ItemText, ByteStringsKeepTheTypedOrderAndNumbersStayNumbers) {
  const ImageBytes secret = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  for (const char* order : {"little", "big"}) {
    const CfgForm f = OrderedForm(order);
    for (const char* typed : {"0102030405060708", "01 02 03 04 05 06 07 08", "1 2 3 4 5 6 7 8",
                              "0102 0304 05060708", "  01020304 05060708  "}) {
      ImageBytes image = f.defaults;
      ASSERT_TRUE(TakeItemText(f.items[0], typed, image)) << order << " " << typed;
      EXPECT_EQ(ImageBytes(image.begin(), image.begin() + 8), secret) << order << " " << typed;
      EXPECT_EQ(ItemEditText(f.items[0], image), "01 02 03 04 05 06 07 08");
      EXPECT_EQ(ImageBytes(image.begin() + 8, image.end()), ImageBytes(f.defaults.begin() + 8, f.defaults.end()));
    }
    ImageBytes image = f.defaults;
    ASSERT_TRUE(TakeItemText(f.items[1], "12 34", image));
    const bool big = std::string(order) == "big";
    // The text is the number 0x1234, so its high byte 0x12 lies first in a big-endian image and
    // second in a little-endian one.
    EXPECT_EQ(image[8], big ? 0x12 : 0x34) << order;
    EXPECT_EQ(image[9], big ? 0x34 : 0x12) << order;
    EXPECT_EQ(ItemEditText(f.items[1], image), "1234") << "a number reads most significant first";
  }
}

TEST(ItemText, TextsThatDoNotGiveTheValueAreRefusedAndChangeNothing) {
  const CfgForm f = OrderedForm("little");
  // The digit count is not enough: 010 203 040 506 070 8 has the right 16 digits, but its odd
  // groups cut bytes apart.
  struct Case {
    int item;
    const char* text;
  } cases[] = {
      {0, ""},
      {0, "01020304050607"},            // a byte short
      {0, "010203040506070809"},        // a byte over
      {0, "01 02 03 04 05 06 07"},      // seven bytes
      {0, "010 203 040 506 070 8"},     // bytes split between words
      {0, "0x0102030405060708"},        // not hexadecimal digits
      {0, "01 02 03 04 05 06 07 G8"},
      {0, "100 2 3 4 5 6 7 8"},
      {1, ""},
      {1, "12345"},                     // does not fit two bytes
      {1, "-1"},
      {1, "1 0000 0000 0000 0000"},     // more than 64 bits
  };
  for (const Case& c : cases) {
    ImageBytes image = f.defaults;
    EXPECT_FALSE(TakeItemText(f.items[static_cast<std::size_t>(c.item)], c.text, image)) << c.text;
    EXPECT_EQ(image, f.defaults) << c.text;
  }
  const CfgItem& fuse = f.items[2];
  ImageBytes image = f.defaults;
  // Four bits hold 0 to F, so 10, which is sixteen, is refused; a then replaces the high half of
  // 0x55, giving 0xA5.
  EXPECT_FALSE(TakeFieldText(fuse, fuse.fields[0], "10", image)) << "wider than the field";
  EXPECT_FALSE(TakeFieldText(fuse, fuse.fields[0], "", image));
  EXPECT_EQ(image, f.defaults);
  ASSERT_TRUE(TakeFieldText(fuse, fuse.fields[0], "a", image));
  EXPECT_EQ(image[10], 0xA5) << "the low four bits stay";
  EXPECT_EQ(FieldEditText(fuse, fuse.fields[0], image), "A");
}

}  // namespace
}  // namespace fb::setform
