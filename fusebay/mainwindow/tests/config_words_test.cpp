/*
 * Checks how configuration item text becomes dialog items, how configuration bytes move between a
 * dialog and the zone buffer, and how a chip selects its image check and dialog. The text tests
 * follow the parse order: items are split out, each head yields a name, a byte range and an
 * attribute code, and the range is packed into a box tag if it fits. The callback tests share a
 * fixture with freshly filled zones, so a byte that differs from the fill was written by the test
 * itself. The remaining tests build a chip by hand and derive results from its zones, rules and
 * names.
 */
#include "fusebay/mainwindow/config_words.h"

#include <gtest/gtest.h>

#include "fusebay/buffer/zone_buffer.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/operations/parameter_box.h"

namespace fb {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A head reads as text(address-length)<code>, both numbers in hex. The four parsers each take the
// whole head and fail separately: "Bad(1G-2)<1>" loses its address but keeps length 2. The second
// number is a length, not an end, so 1000-FFF is valid.
TEST(ConfigWords, HeadParsers) {
  struct Row {
    const char* head;
    const char* text;
    int address, length;
    const char* code;
  } rows[] = {
      {"Fuse(10-2)<101>", "Fuse", 0x10, 2, "101"},
      {"", "0", -1, -1, "0"},                       // an item without ":"
      {"Lock(0-1)", "Lock", 0, 1, "0"},             // no "<"
      {"Lock(0-1)<>", "Lock", 0, 1, ""},            // an empty code counts as 0
      {"Lock(0-1)<8", "Lock", 0, 1, ""},            // the last character goes whatever it is
      {"Word(0-", "Word", -1, -1, "0"},             // no ")": the number is not read
      {"Word(0)<1>", "Word", -1, -1, "1"},          // no "-"
      {"Word-1(2)<1>", "Word-1", -1, -1, "1"},      // the "-" must follow the "("
      {"Bad(1G-2)<1>", "Bad", -1, 2, "1"},          // a malformed number is -1, not an error
      {"Bad(-)<1>", "Bad", -1, -1, "1"},
      {"Bad( 1-2)<1>", "Bad", -1, 2, "1"},
      {"Big(FFFFFFFF-1)<1>", "Big", -1, 1, "1"},    // past int
      {"Big(1000-FFF)<1>", "Big", 0x1000, 0xFFF, "1"},
      {"A(B)(1-2)<3<4>", "A", -1, 2, "3<4"},        // first "(" and first "<"
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.head);
    EXPECT_EQ(GetParameterText(r.head), r.text);
    EXPECT_EQ(GetParameterAddress(r.head), r.address);
    EXPECT_EQ(GetParameterLength(r.head), r.length);
    EXPECT_EQ(GetParameterCode(r.head), r.code);
  }
}

// The digits count from the right: visibility, access, phase. In "230" the 0 shows nothing, 3 is
// the access and 2 the phase. A last digit of 8 hides the values, and 9 both shows the item and
// hides them. Access 4 and phase 3 in "340" are out of range and read as 0; a fourth digit is
// ignored, as in "1101".
TEST(ConfigWords, AttributeCode) {
  struct Row {
    const char* code;
    bool shown, hidden;
    int access, phase;
  } rows[] = {
      {"101", true, false, 0, 1}, {"8", false, true, 0, 0},  {"0", false, false, 0, 0},
      {"", false, false, 0, 0},   {"9", true, true, 0, 0},   {"10", false, false, 1, 0},
      {"22", true, false, 2, 0},  {"230", false, false, 3, 2}, {"340", false, false, 0, 0},
      {"F07", true, false, 0, 0}, {"1101", true, false, 0, 1}, {"zz", false, false, 0, 0},
      {"123456789", false, false, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    EXPECT_EQ(IsParameterShown(r.code), r.shown);
    EXPECT_EQ(AreParameterValuesHidden(r.code), r.hidden);
    EXPECT_EQ(GetParameterAccess(r.code), r.access);
    EXPECT_EQ(GetParameterPhase(r.code), r.phase);
  }
  // The length fills the low 12 bits and the address sits above it: 0x10 and 2 give 0x3010002.
  EXPECT_EQ(ConfigItemTag(0x10, 2), 0x3000000u + 0x10 * 4096 + 2);
}

TEST(ConfigWords, ItemWalk) {
  EXPECT_TRUE(WalkConfigText("").empty());
  EXPECT_TRUE(WalkConfigText("Fuse(0-1)<1>:a;").empty()) << "text after the last || is ignored";
  // Only a value closed by ";" counts, so "tail" is dropped. "NoColon" still makes an item, with
  // neither head nor values, so the positions of later items hold.
  const auto items = WalkConfigText("Fuse(10-2)<101>:Osc=XT;WDT=On;tail||NoColon||:x;||rest");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].head, "Fuse(10-2)<101>");
  EXPECT_EQ(items[0].values, (std::vector<std::string>{"Osc=XT", "WDT=On"}));
  EXPECT_EQ(items[1].head, "");
  EXPECT_TRUE(items[1].values.empty());
  EXPECT_EQ(items[2].head, "");
  EXPECT_EQ(items[2].values, std::vector<std::string>{"x"});

  CBasicInfo chip;
  // The list starts filled to show that the call empties it. The result is 0 with and without
  // items, so the count has to come from the list.
  std::vector<std::string> list{"stale"};
  EXPECT_EQ(GetConfigParameterList(chip, "A(0-1)<1>:;||", list), 0);
  EXPECT_TRUE(list.empty()) << "no configuration file: no items";
  chip.HasConfigFile = true;
  EXPECT_EQ(GetConfigParameterList(chip, "A(0-1)<1>:;||B(1-1)<0>:;||", list), 0);
  EXPECT_EQ(list, (std::vector<std::string>{"A(0-1)<1>", "B(1-1)<0>"}));
}

// Items whose range a box's tag would misname, or that leave the zone, are not offered.
TEST(ConfigWords, OfferedItems) {
  // Long ends exactly at the zone's end but needs 13 bits: its tag would be 0x3001000, the same as
  // address 1 with length 0. Past ends at 0xFFF + 2 = 0x1001, one byte too far, while Edge ends at
  // 0xFFF and stays. A hidden item is still returned, marked as not shown.
  const auto items = ConfigWordItems(
      "Fuse(10-2)<101>:v;||Hidden(0-1)<8>:;||NoHead||Zero(0-0)<1>:;||Far(1000-1)<1>:;||"
      "Long(0-1000)<1>:;||Past(FFF-2)<1>:;||Bad(1G-1)<1>:;||Edge(FFE-1)<1>:;||",
      0x1000);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].text, "Fuse");
  EXPECT_EQ(items[0].Tag(), 0x3010002u);
  EXPECT_TRUE(items[0].shown);
  EXPECT_EQ(items[1].text, "Hidden");
  EXPECT_FALSE(items[1].shown);
  EXPECT_EQ(items[2].text, "Edge");
  // 0x10 + 2 is 18, one more than the zone holds.
  EXPECT_EQ(ConfigWordItems("Fuse(10-2)<101>:v;||", 0x11).size(), 0u) << "past a 17-byte zone";
}

class CallbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int z = 0; z < kZoneCount; ++z) {
      TZoneOption o;
      o.Size = 16;
      o.InitValue = 0xFF;
      // Zone 2 has a size like the others, so a transfer refused there is refused for being
      // disabled, not for its range.
      o.ZoneEnable = z != 2;
      o.Style = HEX_BYTE_Style;
      o.InitBits = 8;
      buffer.AssignZone(z, &o);
    }
  }
  Bytes Zone(int z) {
    auto s = buffer.ZoneBytes(z);
    return Bytes(s.begin(), s.end());
  }
  CZoneBuffer buffer;
};

// The code 0x102 carries version 1 in its high byte and a count of 2 ranges in its low byte. Index
// 1 picks zone 1, offset 2, length 3, so bytes 2 to 4 change and the fourth data byte is not used.
TEST_F(CallbackTest, TransfersTheIndexedRangeOnly) {
  const setform::CfgZoneRange ranges[] = {{3, 0, 4}, {1, 2, 3}};
  Bytes data = {1, 2, 3, 4};
  EXPECT_EQ(SetBufferCallback(buffer, 0x102, ranges, 1, data.data()), 1);
  EXPECT_EQ(Zone(1)[2], 1);
  EXPECT_EQ(Zone(1)[4], 3);
  EXPECT_EQ(Zone(1)[5], 0xFF);
  EXPECT_EQ(Zone(3), Bytes(16, 0xFF));
  Bytes back(4, 0);
  EXPECT_EQ(GetBufferCallback(buffer, 0x102, ranges, 1, back.data()), 1);
  EXPECT_EQ(back, (Bytes{1, 2, 3, 0}));
}

// A wrong version returns its distance from version 1 times 0x100, so 0xF01 gives 0xE00; other
// refusals return 0. In the range rows, 13 + 4 = 17 passes the 16-byte end, and the last row's
// offset plus length would overflow a 32-bit int, so the bounds check must not rely on that sum.
TEST_F(CallbackTest, BadVersionsAndRangesTransferNothing) {
  const setform::CfgZoneRange good{1, 0, 4};
  struct Row {
    int code;
    setform::CfgZoneRange range;
    int index;
    int result;
  } rows[] = {
      {0x001, good, 0, -0x100},   // version 0
      {0x201, good, 0, 0x100},    // version 2
      {0xF01, good, 0, 0xE00},
      {0x100, good, 0, 0},        // no ranges
      {0x101, good, 1, 0},        // index past the count
      {0x101, good, -1, 0},
      {0x101, {4, 0, 4}, 0, 0},   // no such zone
      {0x101, {-1, 0, 4}, 0, 0},
      {0x101, {2, 0, 4}, 0, 0},   // a disabled zone
      {0x101, {1, 13, 4}, 0, 0},  // past the zone's end
      {0x101, {1, -1, 4}, 0, 0},
      {0x101, {1, 0, 0}, 0, 0},   // no bytes
      {0x101, {1, 0, -4}, 0, 0},
      {0x101, {1, 0x7FFFFFFF, 0x7FFFFFFF}, 0, 0},
  };
  Bytes data(8, 0x11);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    EXPECT_EQ(SetBufferCallback(buffer, r.code, &r.range, r.index, data.data()), r.result);
    Bytes out(8, 0x22);
    EXPECT_EQ(GetBufferCallback(buffer, r.code, &r.range, r.index, out.data()), r.result);
    // A refused read must leave the caller's bytes as they were.
    EXPECT_EQ(out, Bytes(8, 0x22));
  }
  for (int z : {0, 1, 3}) EXPECT_EQ(Zone(z), Bytes(16, 0xFF)) << z;
  EXPECT_EQ(SetBufferCallback(buffer, 0x101, &good, 0, nullptr), 0);
  EXPECT_EQ(SetBufferCallback(buffer, 0x101, nullptr, 0, data.data()), 0);
  // A read-only buffer refuses the write (not forced); reading still works.
  buffer.SetReadOnly(true);
  EXPECT_EQ(SetBufferCallback(buffer, 0x101, &good, 0, data.data()), 0);
  // The same range can be read, so the write above was refused for the read-only state alone.
  EXPECT_EQ(GetBufferCallback(buffer, 0x101, &good, 0, data.data()), 1);
}

TEST(ConfigWords, ImageLengthAndCalibration) {
  CBasicInfo chip;
  EXPECT_EQ(ConfigImageLength(chip), 0);
  chip.Zone[3].Present = true;
  chip.Zone[3].WordMode = true;
  chip.Zone[3].Begin = 0;
  chip.Zone[3].End = 7;
  chip.Zone[3].Size = 16;
  // Words 0 to 7 are 8 words of 2 bytes each.
  EXPECT_EQ(ConfigImageLength(chip), 16);

  Bytes image(16, 0);
  // The results fit a check of the fifth byte from the end: index 11 of 16 here, index 0 of the
  // 5-byte image below. There 3 passes, while 4 and 9 fail.
  image[11] = 4;
  EXPECT_TRUE(CalibrationImageValid(chip, image)) << "no calibration key";
  chip.Rules.Set(ChipRule::Calibration);
  EXPECT_FALSE(CalibrationImageValid(chip, image));
  image[11] = 3;
  EXPECT_TRUE(CalibrationImageValid(chip, image));
  EXPECT_TRUE(CalibrationImageValid(chip, Bytes(4, 9))) << "shorter than 5 bytes";
  EXPECT_FALSE(CalibrationImageValid(chip, Bytes(5, 9)));
}

// The family number alone does not settle the dialog: 952 and 901 are both family 0 and differ by
// name, while families 2 and 7 share one dialog.
TEST(ConfigWords, Lpc900Dialogs) {
  struct Row {
    const char* name;
    int family;
    Lpc900ConfigDialog dialog;
  } rows[] = {
      {"P89LPC983", 5, Lpc900ConfigDialog::Lpc98x},    {"P89LPC952", 0, Lpc900ConfigDialog::Lpc952},
      {"P89LPC954", 0, Lpc900ConfigDialog::Lpc952},    {"P89LPC9351", 2, Lpc900ConfigDialog::Lpc9151},
      {"P89LPC9171", 7, Lpc900ConfigDialog::Lpc9151},  {"P89LPC9103", 6, Lpc900ConfigDialog::Lpc9102},
      {"P89LPC938", 4, Lpc900ConfigDialog::Config900}, {"P89LPC901", 0, Lpc900ConfigDialog::Config900},
      {"P89LPC952 983", 5, Lpc900ConfigDialog::Lpc98x},  // 5 is tried before the 952 names
  };
  for (const Row& r : rows) {
    CBasicInfo chip;
    chip.ChipName = r.name;
    chip.Family = "P89LPC9xx";
    // The rules are derived from the chip's texts, so this follows setting them.
    chip.UpdateRules();
    EXPECT_EQ(GetLpcFamily(chip), r.family) << r.name;
    EXPECT_EQ(Lpc900DialogFor(chip), r.dialog) << r.name;
  }
}

}  // namespace
}  // namespace fb
