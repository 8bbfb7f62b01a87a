// The socket geometry and the judgement of contact patterns, on chip records made by hand.

#include <gtest/gtest.h>

#include "fusebay/link/pin_contact.h"

namespace fb {
namespace {

// Levels are 1 for open and 0 for contact. The index is a position from 0 to 47, one less than the
// socket pin number.
PinLevels AllOpen() {
  PinLevels l;
  l.fill(1);
  return l;
}

// Rows first..last of both columns in contact.
PinLevels Rows(int first, int last) {
  // Row r pairs position r with 47 - r, and row 23 is the last, with positions 23 and 24. Rows(4,
  // 23) thus touches positions 4 to 43, which is 40 pins.
  PinLevels l = AllOpen();
  for (int r = first; r <= last; ++r) {
    l[static_cast<std::size_t>(r)] = 0;
    l[static_cast<std::size_t>(47 - r)] = 0;
  }
  return l;
}

// Works on its own copy, so a pattern can be built in nested calls. The list holds positions, not
// socket pins: {8} means socket pin 9.
PinLevels With(PinLevels l, std::initializer_list<int> positions, std::uint8_t state) {
  for (int p : positions) l[static_cast<std::size_t>(p)] = state;
  return l;
}

CBasicInfo Chip(int pins, int offset = 0, bool sideSwap = true) {
  CBasicInfo c;
  c.PinCount = pins;
  c.PinOffset = offset;
  c.PinSideSwap = sideSwap;
  return c;
}

// Appends chip pin numbers behind those already listed and counts them in ExemptPinCount. There is
// no bounds check, so the list must fit the array.
CBasicInfo Listed(CBasicInfo c, std::initializer_list<int> chipPins) {
  for (int e : chipPins) c.ExemptPins[static_cast<std::size_t>(c.ExemptPinCount++)] = e;
  return c;
}

// Fits only a PoorContact result, where result[0] counts the pins that follow. With other codes it
// can be a chip's pin count or a number of rows, and the entries after it mean nothing here.
std::vector<int> Pins(const PinList& result) {
  return std::vector<int>(result.begin() + 1, result.begin() + 1 + result[0]);
}

TEST(PinGeometry, ChipPinsOfSocketPinsAndTheChipsRows) {
  // 40 pins take 20 rows ending at socket pin 24, so pin 1 lies at 24 - 20 + 1 = 5 and pin 40 at
  // 44. Socket pins outside these rows give -1.
  CBasicInfo c = Chip(40);
  struct Row {
    int socket, chip;
  } rows[] = {{4, -1}, {5, 1}, {24, 20}, {25, 21}, {44, 40}, {45, -1}, {1, -1}, {48, -1}};
  for (const Row& r : rows) EXPECT_EQ(pins::SocketToChipPin(c, r.socket), r.chip) << r.socket;
  // An offset moves the rows up: pin 1 at socket pin 3, pin 40 at socket pin 46.
  c.PinOffset = 2;
  EXPECT_EQ(pins::SocketToChipPin(c, 3), 1);
  EXPECT_EQ(pins::SocketToChipPin(c, 22), 20);
  EXPECT_EQ(pins::SocketToChipPin(c, 27), 21);
  EXPECT_EQ(pins::SocketToChipPin(c, 46), 40);
  // Raising the chip two rows frees the last two rows, socket pins 23 to 26, between its columns.
  EXPECT_TRUE(pins::IsOutsideChip(c, 23));
  EXPECT_TRUE(pins::IsOutsideChip(c, 26));
  EXPECT_FALSE(pins::IsOutsideChip(c, 3));
  EXPECT_FALSE(pins::IsOutsideChip(c, 46));
  EXPECT_TRUE(pins::IsOutsideChip(c, 47));
}

TEST(PinGeometry, ListedPinsFollowTheSideSwapAndTheHeaderListStandsInForTheCatalogue) {
  // 8 pins, c = 4: side swap set places pin 1 at socket pin 21 and pin 5 at 25; clear, the chip
  // is turned: pin 1 at 25, pin 5 at 21.
  CBasicInfo swapped = Listed(Chip(8, 0, true), {1, 5});
  CBasicInfo turned = Listed(Chip(8, 0, false), {1, 5});
  for (int k = 1; k <= 48; ++k) {
    EXPECT_EQ(pins::IsExemptPin(swapped, k), k == 21 || k == 25) << k;
    EXPECT_EQ(pins::IsExemptPin(turned, k), k == 25 || k == 21) << k;
  }
  // A single listed pin shows the turn: unturned, pin 2 with offset 1 would lie at socket pin 21.
  CBasicInfo one = Listed(Chip(8, 1, false), {2});
  EXPECT_TRUE(pins::IsExemptPin(one, 27));  // 2 + 24 + 1
  CBasicInfo header = Chip(8);
  // This list holds socket pins, so 22 is used as it stands, without offset or side swap. The
  // catalogue's list holds chip pins; its pin 8 lies at socket pin 28, which leaves 22 not exempt.
  header.ExemptSocketPins[0] = 22;
  header.ExemptSocketPinCount = 1;
  EXPECT_TRUE(pins::IsExemptPin(header, 22));
  EXPECT_FALSE(pins::IsExemptPin(Listed(header, {8}), 22)) << "the catalogue's list wins";
}

TEST(PinGeometry, MeasurementMaskAndEpromCount) {
  EXPECT_EQ(pins::MeasureChipPins(AllOpen()), 0);
  EXPECT_EQ(pins::MeasureChipPins(Rows(4, 23)), 40);
  EXPECT_EQ(pins::MeasureChipPins(Rows(0, 23)), 48);
  EXPECT_EQ(pins::MeasureChipPins(Rows(2, 21)), -1) << "not in the last rows";
  EXPECT_EQ(pins::MeasureChipPins(With(Rows(4, 23), {10}, 1)), -1);
  // Rows 10 to 23 are 14 rows. Positions 44 and 45 lie in rows 3 and 2, touched on one side only,
  // and bring the count to 16.
  EXPECT_EQ(pins::CountEpromPins(With(Rows(10, 23), {44, 45}, 0)), 2 * 16);

  // Bits run from the lowest up, eight positions to a byte, and are clear where the chip has a
  // pin. Eight pins take positions 20 to 27: the high half of byte 2 and the low half of byte 3.
  EXPECT_EQ(pins::BuildPinMask(Chip(8), false), (PinStates{0xFF, 0xFF, 0x0F, 0xF0, 0xFF, 0xFF}));
  // With the flag set, a listed pin is masked as open: pin 1 is position 20, bit 4 of byte 2, so
  // 0x0F becomes 0x1F.
  EXPECT_EQ(pins::BuildPinMask(Listed(Chip(8), {1}), true), (PinStates{0xFF, 0xFF, 0x1F, 0xF0, 0xFF, 0xFF}));
  EXPECT_EQ(pins::BuildPinMask(Listed(Chip(8), {1}), false), (PinStates{0xFF, 0xFF, 0x0F, 0xF0, 0xFF, 0xFF}));
  // With an offset the mask covers the rows the chip really takes (positions 18..21, 26..29).
  EXPECT_EQ(pins::BuildPinMask(Chip(8, 2), false), (PinStates{0xFF, 0xFF, 0xC3, 0xC3, 0xFF, 0xFF}));
  EXPECT_EQ(UnpackPinStates(PackPinStates(With(AllOpen(), {0, 9, 47}, 0))), With(AllOpen(), {0, 9, 47}, 0));
}

TEST(PinJudgement, PatternsAgainstTheChip) {
  struct Row {
    const char* what;
    CBasicInfo chip;
    PinLevels levels;
    ErrorCode code;
    // Lifted pins are told as chip pins: position 8 is socket pin 9, which is pin 5 of a 40-pin
    // chip. Turning the chip moves the exemption of pin 5 to socket pin 29 but not this numbering,
    // so the open position 8 is then reported as pin 5.
    std::vector<int> pins;  // for 0x91014; else result[0] alone
  } rows[] = {
      {"empty socket", Chip(40), AllOpen(), ec::NoChip, {0}},
      {"40 pins seated", Chip(40), Rows(4, 23), ec::Ok, {}},
      {"40 pins and a contact in an empty row", Chip(40), With(Rows(4, 23), {0}, 0), ec::PinCountUnknown, {0}},
      {"32 pins for 28", Chip(28), Rows(8, 23), ec::MorePins, {32}},
      {"24 pins for 28", Chip(28), Rows(12, 23), ec::FewerPins, {24}},
      {"one pin lifted", Chip(40), With(Rows(4, 23), {8}, 1), ec::PoorContact, {5}},
      {"two pins lifted", Chip(40), With(Rows(4, 23), {8, 37}, 1), ec::PoorContact, {5, 34}},
      {"a listed pin open", Listed(Chip(40), {5}), With(Rows(4, 23), {8}, 1), ec::Ok, {}},
      {"listed, chip turned", Listed(Chip(40, 0, false), {5}), With(Rows(4, 23), {8}, 1), ec::PoorContact, {5}},
      {"raised two rows", Chip(40), Rows(2, 21), ec::ChipTooHigh, {2}},
      {"offset chip in its rows", Chip(32, 2), Rows(6, 21), ec::Ok, {}},
      {"offset chip at the bottom", Chip(32, 2), Rows(8, 23), ec::ChipTooLow, {2}},
      {"offset chip too high", Chip(32, 2), Rows(3, 18), ec::ChipTooHigh, {3}},
      {"offset chip, pin lifted", Chip(32, 2), With(Rows(6, 21), {47 - 21}, 1), ec::PoorContact, {17}},
  };
  for (Row& r : rows) {
    SCOPED_TRACE(r.what);
    PinList result{};
    // A value no row expects, so that an entry the judgement leaves unwritten cannot pass for an
    // expected 0.
    result.fill(-7);
    EXPECT_EQ(pins::JudgeContact(r.chip, r.levels, result), r.code);
    if (r.code == ec::PoorContact) {
      EXPECT_EQ(Pins(result), r.pins);
    } else if (r.code != ec::Ok) {
      EXPECT_EQ(result[0], r.pins[0]);
    }
  }
}

TEST(PinJudgement, AdapterContactsOnListedPinsAreNotAChip) {
  CBasicInfo c = Listed(Chip(8), {1, 8});
  c.SpecialKey2 = "ADAPTER_POWER_SN";
  c.UpdateRules();
  // Only the adapter's two contacts (pins 1 and 8 sit at socket pins 21 and 28).
  PinLevels levels = With(AllOpen(), {20, 27}, 0);
  PinList result{};
  EXPECT_EQ(pins::JudgeContact(c, levels, result), ec::NoChip);
  EXPECT_TRUE(pins::AllPinsOpen(levels)) << "the states were rewritten";
  // Without the key the same pattern is a chip with six open pins.
  c.SpecialKey2.clear();
  c.UpdateRules();
  // Built anew because the first judgement set both contacts to open; judged again as they were,
  // the levels would give NoChip.
  levels = With(AllOpen(), {20, 27}, 0);
  EXPECT_EQ(pins::JudgeContact(c, levels, result), ec::PoorContact);
  // Both contacts lie in row 20, the top row of a seated 8-pin chip, so the pattern has the right
  // height and only the six pins between them are missing.
  EXPECT_EQ(Pins(result), (std::vector<int>{2, 3, 4, 5, 6, 7}));
}

}  // namespace
}  // namespace fb
