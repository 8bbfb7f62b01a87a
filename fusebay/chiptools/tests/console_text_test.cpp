// The engineering console's field texts and log lines, and the command sequence's step table.
#include "fusebay/chiptools/console_text.h"

#include <gtest/gtest.h>

#include "fusebay/chiptools/command_sequence.h"

namespace fb {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One bad element voids the whole list: "12,3G" gives no bytes although 12 is valid. Spaces are
// accepted around the list but not inside it.
TEST(ConsoleText, ByteLists) {
  struct Case {
    const char* text;
    Bytes bytes;
    bool bad;
  } cases[] = {
      {"12,35,05,00,00,00,13,00", {0x12, 0x35, 5, 0, 0, 0, 0x13, 0}, false},
      {"12,35,", {0x12, 0x35}, false},  // a comma at the very end adds nothing
      {"  12,35  ", {0x12, 0x35}, false},
      {"1ff,100,abc", {0xFF, 0x00, 0xBC}, false},  // low bytes
      {"", {}, false},
      {"   ", {}, false},
      {"12,,35", {}, true},
      {"12, 35", {}, true},
      {",12", {}, true},
      {",", {}, true},
      {"12,3G", {}, true},
      {"$12", {}, true},
      {"123456789", {}, true},  // past 32 bits
  };
  for (const Case& c : cases) {
    console::ByteList list = console::ParseByteList(c.text, console::kCommandBufferSize);
    EXPECT_EQ(list.bytes, c.bytes) << c.text;
    EXPECT_EQ(list.badNumber, c.bad) << c.text;
    EXPECT_FALSE(list.tooLong) << c.text;
  }

  std::string three = "1,2,3";
  EXPECT_EQ(console::ParseByteList(three, 3).bytes, (Bytes{1, 2, 3}));
  // Three elements against a limit of two: the list is dropped whole, not cut to the first two.
  // The line above shows that exactly the limit still fits.
  console::ByteList over = console::ParseByteList(three + ",", 2);
  EXPECT_TRUE(over.tooLong);
  EXPECT_TRUE(over.bytes.empty());
  std::string big;
  // The <= makes one element more than the buffer holds.
  for (std::size_t i = 0; i <= console::kCommandBufferSize; ++i) big += "AA,";
  EXPECT_TRUE(console::ParseByteList(big, console::kCommandBufferSize).tooLong);
}

TEST(ConsoleText, NumbersAndLogLines) {
  // The second argument stands in for an empty field; text that is there is parsed or refused,
  // never replaced by it.
  EXPECT_EQ(console::ParseHex("", 0xFF), 0xFFu);
  EXPECT_EQ(console::ParseHex("fF"), 0xFFu);
  EXPECT_EQ(console::ParseHex("FFFFFFFF"), 0xFFFFFFFFu);
  EXPECT_FALSE(console::ParseHex("100000000"));
  EXPECT_FALSE(console::ParseHex(" 1"));
  EXPECT_EQ(console::ParseDecimal("", 7), 7u);
  EXPECT_EQ(console::ParseDecimal("1024"), 1024u);
  EXPECT_FALSE(console::ParseDecimal("1A"));
  EXPECT_EQ(console::ConversionError("12,,35"), "'12,,35' is not a valid integer value");

  // Two spaces, then two digits and a space for each byte, so n bytes make a line of 2 + 3n
  // characters.
  EXPECT_EQ(console::Dump(Bytes{0x12, 0xAB, 0x00}), (std::vector<std::string>{"返回信息:", "  12 AB 00 "}));
  EXPECT_EQ(console::Dump(Bytes{}), (std::vector<std::string>{"返回信息:", "  "}));
  EXPECT_EQ(console::kSeparator.size(), 29u);
  EXPECT_EQ(console::DelayMarker(500),
            (std::vector<std::string>{"", "  ==Delay 500ms==", "", "****************************", ""}));
}

// A Chinese character counts as two bytes here: "上电" is 4, five spaces and "(Delay " with 7 make
// 16; "读取一" is 6 and takes three spaces. A changed name needs its padding changed with it.
TEST(CommandSequence, LinePrefixesAreSixteenCodePageBytes) {
  const char* expected[] = {"上电     (Delay ", "读ID     (Delay ", "读取一   (Delay ", "读取二   (Delay ",
                            "擦除     (Delay ", "编程一   (Delay ", "编程二   (Delay ", "供电字   (Delay ",
                            "定制     (Delay ", "下电     (Delay "};
  for (std::uint32_t code = 0; code < kSequenceStepKinds; ++code)
    EXPECT_EQ(StepLinePrefix(code), expected[code]) << code;
  EXPECT_EQ(StepLine(0, "500"), "上电     (Delay 500ms)");
  EXPECT_EQ(StepName(7), "供电字");
  EXPECT_FALSE(StepRunsAction(3));
  EXPECT_FALSE(StepRunsAction(6));
  EXPECT_TRUE(StepRunsAction(7));
}

TEST(CommandSequence, TableHoldsAHundredStepsInOrder) {
  CCommandSequence s;
  EXPECT_FALSE(s.Add(10, 0)) << "no such step";
  // i % 10 keeps each code valid, so the refusal of the next Add can come from the full table
  // alone.
  for (std::uint32_t i = 0; i < CCommandSequence::kMaxSteps; ++i) ASSERT_TRUE(s.Add(i % 10, i));
  EXPECT_FALSE(s.Add(0, 1)) << "the 101st";
  EXPECT_EQ(s.Count(), 100u);

  s.Clear();
  s.Add(0, 500);
  s.Add(3, 10);
  s.Add(9, 0);
  EXPECT_TRUE(s.SetDelay(1, 1000));
  EXPECT_FALSE(s.SetDelay(3, 1));
  // Later steps move down: codes 3 and 9 are now at 0 and 1, which is why index 2 no longer exists
  // for the next Remove.
  EXPECT_TRUE(s.Remove(0));
  EXPECT_FALSE(s.Remove(2));
  ASSERT_EQ(s.Count(), 2u);
  EXPECT_EQ(s.At(0).code, 3u);
  EXPECT_EQ(s.At(0).delayMs, 1000u);
  EXPECT_EQ(s.At(1).code, 9u);
}

}  // namespace
}  // namespace fb
