// SRAM test: the range rule, the reply layouts, and the bus and space tests on the simulated
// programmer.
#include "fusebay/chiptools/sram_test.h"

#include <gtest/gtest.h>

#include "base/messages.h"
#include "fusebay/link/feedback.h"
#include "fusebay/link/tests/chip_rig.h"

namespace fb {
namespace {

using testing::ChipRig;

tgZoneInfo Zone(int end, int size, bool word = false) {
  tgZoneInfo z;
  z.Present = true;
  z.End = end;
  z.Size = size;
  z.WordMode = word;
  return z;
}

TEST(SramRange, FieldsAreCutToTheZoneAndOrdered) {
  const tgZoneInfo bytes = Zone(0x7FFF, 0x8000);
  using enum RangeFit;
  struct Case {
    const char *begin, *end;
    tgZoneInfo zone;
    std::uint32_t first, length;
    RangeFit fit;
  } cases[] = {
      {"FFFF", "0100", bytes, 0x0100, 0x7F00, Cut},
      {"0", "7FFF", bytes, 0, 0x8000, Inside},
      {"", "", bytes, 0, 1, Inside},
      {"FFFFFFFF", "0", bytes, 0, 0x8000, Cut},  // unsigned: the top address, cut to the end
      {"80000000", "7FF0", bytes, 0x7FF0, 0x10, Cut},
      {"123456789", "0", bytes, 0, 0x8000, Cut},
      {"0", "0FFF", Zone(0x0FFF, 0x2000, true), 0, 0x2000, Inside},
      {"10", "20", Zone(0x0FFF, 0x2000, true), 0x20, 0x22, Inside},
      // No byte of the chip in the range: no test at all, rather than three passes on its last byte.
      {"8000", "8FFF", bytes, 0x8000, 0, PastEnd},
      {"FFFFFFFF", "80000000", bytes, 0x8000, 0, PastEnd},
  };
  for (const Case& c : cases) {
    const SramRange r = SramTestRange(c.zone, c.begin, c.end);
    EXPECT_EQ(r.length, c.length) << c.begin << " " << c.end;
    EXPECT_EQ(r.refusal, c.fit == PastEnd ? ec::RangePastEnd : ec::Ok) << c.begin << " " << c.end;
    if (c.fit != PastEnd) {
      EXPECT_EQ(r.begin, c.first) << c.begin << " " << c.end;
    }
    EXPECT_EQ(r.cutLine.empty(), c.fit != Cut) << r.cutLine;
  }
}

TEST(SramRange, ProgressStepsAndFailingAddresses) {
  EXPECT_EQ(SramProgressSteps(2500, 1024), 3);
  EXPECT_EQ(SramProgressSteps(2048, 1024), 2);
  EXPECT_EQ(SramProgressSteps(5, 1), 5);
  EXPECT_EQ(SramProgressSteps(100, 0), 0);

  const std::uint8_t four[] = {0x12, 0xE1, 0x05, 0x00, 0x00, 0x10, 0x00, 0x00};
  EXPECT_EQ(SramFailingAddress(four, sizeof four), 0x1000u);
  const std::uint8_t two[] = {0x12, 0xE1, 0x03, 0x00, 0x34, 0x12, 0xAA, 0xBB};
  EXPECT_EQ(SramFailingAddress(two, sizeof two), 0x1234u);
  const std::uint8_t none[] = {0x12, 0xE1, 0x00, 0x00, 0x34};
  EXPECT_EQ(SramFailingAddress(none, sizeof none), 0u);
  const std::uint8_t cut[] = {0x12, 0xE1, 0xFF, 0xFF, 0x01, 0x02};
  EXPECT_EQ(SramFailingAddress(cut, sizeof cut), 0x0201u);
}

class SramOnSim : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.Open();
    rig.LoadChip("HM62256", "HITACHI");
    rig.InsertBlankChip();
    // The pin-contact check is the link's own business; here the socket is taken as seated.
    rig.app.state.ModelFlags.CanBatch = false;
    rig.link.Clear();
  }
  ErrorCode Run(bool quick, std::function<void(sim::ChipDefects&)> defect = {}) {
    if (defect) rig.unit().UpdateState([&](sim::UnitState& s) { defect(s.socket.defects); });
    return test.Run(SramTestRange(rig.info.Zone[0], "0", "7FFF"), quick);
  }

  ChipRig rig;
  testing::RecordingStatusLine bar;
  testing::RecordingProgress progress;
  CSramTest test{rig.app.ctx, rig.comm, rig.info, bar, progress};
};

TEST_F(SramOnSim, AGoodChipPassesBothTests) {
  ASSERT_EQ(Run(true), ec::Ok);
  EXPECT_EQ(test.Adr.text, "Pass!");
  EXPECT_EQ(test.Data.text, "Pass!");
  EXPECT_EQ(test.Space.text, "Pass!");
  // 32 blocks of 1024 bytes with the quick test's opcode.
  EXPECT_EQ(rig.link.CountFrames(0x2F), 32);
  EXPECT_EQ(rig.link.CountFrames(0x2C), 0);
  EXPECT_EQ(progress.Progress(), 32);
  EXPECT_TRUE(test.TimeText.starts_with(Msg(S_Time)));
  EXPECT_TRUE(test.TimeText.ends_with("s"));
  EXPECT_EQ(rig.app.host.programmerStates, (std::vector<int>{1, 0}));
  EXPECT_FALSE(rig.unit().State().chipPowered);
}

// HM62256 ends at 7FFF: a range past it tests nothing and says so before the chip is touched; one
// that ends past it tests up to 7FFF and says where it stopped.
TEST_F(SramOnSim, ARangePastTheChipsEndIsRefusedAndOneEndingPastItIsCut) {
  EXPECT_EQ(test.Run(SramTestRange(rig.info.Zone[0], "8000", "8FFF"), true), ec::RangePastEnd);
  EXPECT_EQ(test.Space.text, "");
  EXPECT_EQ(test.Adr.text, "") << "no bus test either";
  EXPECT_EQ(rig.link.CountFrames(0x2F), 0);
  ASSERT_FALSE(bar.lines.empty());
  EXPECT_EQ(bar.lines.back().text, CategoryLine(kCategoryError, " " + Txt(T_RangePastEnd)));
  EXPECT_EQ(rig.app.host.programmerStates.back(), 2);

  ASSERT_EQ(test.Run(SramTestRange(rig.info.Zone[0], "7000", "FFFF"), true), ec::Ok);
  EXPECT_EQ(test.Space.text, "Pass!");
  EXPECT_EQ(rig.link.CountFrames(0x2F), 4) << "7000-7FFF: four blocks of 1024 bytes";
  const auto cut = std::ranges::find_if(bar.lines, [](const auto& l) {
    return l.text == CategoryLine(kCategoryStatus, " " + Txt(T_RangeCut, {"00007000", "00007FFF"}));
  });
  EXPECT_NE(cut, bar.lines.end());
}

// A test that met the programmer unplugged is followed by one that finds it plugged in again:
// the run opens it again before it asks it anything.
TEST_F(SramOnSim, AProgrammerPluggedInAgainIsTestedByTheNextRun) {
  // Opened again, the programmer's model brings its pin check back: the chip is seated.
  rig.unit().UpdateState([&](sim::UnitState& s) { s.pins.chipPins = rig.info.PinCount; });
  rig.unit().Unplug();
  EXPECT_EQ(Run(true), ec::Communication);
  rig.unit().Replug();
  for (int again = 0; again < 2; ++again) {
    SCOPED_TRACE(again);
    EXPECT_EQ(Run(true), ec::Ok);
    EXPECT_EQ(test.Space.text, "Pass!");
  }
}

TEST_F(SramOnSim, FaultsNameTheLineOrTheCell) {
  struct Case {
    const char* name;
    std::function<void(sim::ChipDefects&)> defect;
    ErrorCode code;
    std::string adr, data, space;
  } cases[] = {
      {"data line 5", [](sim::ChipDefects& d) { d.stuckDataLine = 5; }, ec::StatusBlock, "Pass!", "Failed! <D5>", ""},
      {"address line 13", [](sim::ChipDefects& d) { d.openAddressLine = 13; }, ec::StatusBlock, "Failed! <A13>", "Pass!", ""},
      {"bad cell", [](sim::ChipDefects& d) { d.badCell = 0x1000; }, ec::Read, "Pass!", "Pass!",
       "Failed! Error of address: 0x00001000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig.app.host.programmerStates.clear();
    rig.unit().UpdateState([](sim::UnitState& s) { s.socket.defects = {}; });
    EXPECT_EQ(Run(false, c.defect), c.code);
    EXPECT_EQ(test.Adr.text, c.adr);
    EXPECT_EQ(test.Data.text, c.data);
    EXPECT_EQ(test.Space.text, c.space);
    EXPECT_EQ(bar.lines.back().text, CategoryLine(kCategoryError, Msg(S_TestSRAMEro)));
    EXPECT_EQ(rig.app.host.programmerStates.back(), 2);
    EXPECT_FALSE(rig.unit().State().chipPowered);
  }
}

// The programmer tests what the socket holds: no chip, a chip it cannot reach or a chip that is
// no SRAM fails as that chip would, the pin check answered Ignore notwithstanding.
TEST_F(SramOnSim, WhatIsNotThatSramFails) {
  CBasicInfo eeprom{rig.app.ctx};
  ASSERT_TRUE(eeprom.LoadChip("AT24C02", "ATMEL"));
  const sim::SocketState at24c02 = sim::BlankChipFor(testing::DescriptorOf(rig.app.ctx, eeprom.AlgorithmFile));
  struct Case {
    const char* name;
    std::function<void(sim::UnitState&)> socket;
    bool hidden;  // the "no chip" fault
    ErrorCode code;
    std::string adr, data, space;
  } cases[] = {
      {"empty socket", [](sim::UnitState& s) { s.socket = {}; }, false, ec::StatusBlock, "Pass!", "Failed! <D0>", ""},
      {"no chip seen", {}, true, ec::StatusBlock, "Pass!", "Failed! <D0>", ""},
      {"AT24C02", [&](sim::UnitState& s) { s.socket = at24c02; }, false, ec::StatusBlock, "Pass!", "Failed! <D0>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig.unit().UpdateState([&](sim::UnitState& s) { s.socket = sim::BlankChipFor(rig.Descriptor()); });
    if (c.socket) rig.unit().UpdateState(c.socket);
    rig.unit().ArmFaults([&](sim::Faults& f) { f.noChip = c.hidden; });
    EXPECT_EQ(Run(true), c.code);
    EXPECT_EQ(test.Adr.text, c.adr);
    EXPECT_EQ(test.Data.text, c.data);
    EXPECT_EQ(test.Space.text, c.space);
    EXPECT_EQ(bar.lines.back().text, CategoryLine(kCategoryError, Msg(S_TestSRAMEro)));
    EXPECT_FALSE(rig.unit().State().chipPowered);
  }
}

TEST_F(SramOnSim, CancelStopsADeepTestAfterItsBlock) {
  rig.app.ctx.pump = [&] {
    if (rig.link.CountFrames(0x2C) == 2) rig.comm.Cancel();
  };
  EXPECT_EQ(Run(false), ec::UserCancel);
  EXPECT_EQ(rig.link.CountFrames(0x2C), 2);
  EXPECT_EQ(test.Space.text, "");
  EXPECT_EQ(rig.app.host.programmerStates.back(), 0);
  EXPECT_FALSE(rig.unit().State().chipPowered);
}

}  // namespace
}  // namespace fb
