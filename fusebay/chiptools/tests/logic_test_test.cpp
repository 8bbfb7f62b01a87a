// Logic-chip test: the library, placement, masks, levels and outputs, and whole runs on the
// simulated programmer.
#include "fusebay/chiptools/logic_test.h"

#include <gtest/gtest.h>

#include "base/messages.h"
#include "fusebay/link/feedback.h"
#include "fusebay/link/tests/chip_rig.h"
#include "tools/catalog_compiler/tests/default_sources.h"

namespace fb {
namespace {

using testing::ChipRig;

PinSet Pins(std::initializer_list<int> low) {
  PinSet s = kAllPinsHigh;
  for (int p : low) SetPinBit(s, p, false);
  return s;
}

struct Bench {
  testing::FakeApp app;
  linkvane::testing::NullLinkvane link;
  CBasicInfo chip;
  CBasicComm comm{app.ctx, link, &chip};
  CLogicTest test{app.ctx, comm, chip};

  void Section(std::string_view text, const char* name = "T") {
    CTtlLibrary lib;
    lib.LoadText(text);
    ASSERT_TRUE(test.LoadChipSection(lib, name));
  }
};

TEST(LogicLibrary, SectionsByNameAndPinCount) {
  CTtlLibrary lib;
  lib.LoadText("@ Gate \r\n14\r\nx\r\nV01   1\r\n@gate\n16\n@Wide\n49\n@Zero\n0\n@Word\nabc\n@Last\n 48 \n");
  EXPECT_EQ(lib.ChipNames(), (std::vector<std::string>{" Gate ", "gate", "Wide", "Zero", "Word", "Last"}));
  std::vector<std::string> section;
  // Either spelling tests the first section of that name.
  ASSERT_TRUE(lib.Section("GATE", section));
  EXPECT_EQ(section, (std::vector<std::string>{"14", "x", "V01   1"}));
  ASSERT_TRUE(lib.Section("gate", section));
  EXPECT_EQ(SectionPinCount(section), 14);
  EXPECT_FALSE(lib.Section("none", section));

  Bench b;
  for (const char* refused : {"Wide", "Zero", "Word", "none"}) EXPECT_FALSE(b.test.LoadChipSection(lib, refused)) << refused;
  EXPECT_TRUE(b.test.LoadChipSection(lib, "last"));
  EXPECT_EQ(b.test.ChipPins, 48);
}

TEST(LogicPlacement, ChipPinsSitInTheMiddleOfTheSocket) {
  EXPECT_EQ(LogicSocketPin(14, 0), 18);
  EXPECT_EQ(LogicSocketPin(14, 6), 24);
  EXPECT_EQ(LogicSocketPin(14, 13), 31);
  EXPECT_EQ(LogicSocketPin(16, 0), 17);
  EXPECT_EQ(LogicSocketPin(15, 0), 17);
  EXPECT_EQ(LogicSocketPin(48, 47), 48);

  Bench b;
  b.Section("@T\n14\n\nV01   11111100000000V\nV02   GGGGGGGGGGGGGG\n");
  b.test.SetPowerPins();
  // Characters past the chip's 14 pins name no pin: the "V" at position 15 is not a supply.
  EXPECT_EQ(b.chip.PowerPinCounts[kPowerPinsSupply], 0);
  EXPECT_EQ(b.chip.PowerPinCounts[kPowerPinsGround], 8);
  EXPECT_EQ(b.chip.PowerPins[kPowerPinsGround][0], 18);
  EXPECT_EQ(b.chip.PowerPins[kPowerPinsGround][7], 25);
  EXPECT_EQ(b.chip.PowerPinCounts[kPowerPinsKind1], 0);

  b.Section("@T\n14\n\nV01   000000G000000V\n");
  b.test.SetPowerPins();
  EXPECT_EQ(b.chip.PowerPins[kPowerPinsGround][0], 24);
  EXPECT_EQ(b.chip.PowerPins[kPowerPinsSupply][0], 31);
  EXPECT_EQ(b.chip.PowerPinCounts[kPowerPinsSupply], 1);
}

TEST(LogicVectors, DriveMaskLevelsAndClocks) {
  Bench b;
  b.Section("@T\n14\n\n");
  PinSet mask{};
  EXPECT_FALSE(b.test.BuildDriveMask("", mask));
  ASSERT_TRUE(b.test.BuildDriveMask("V01   11L", mask));
  EXPECT_EQ(mask, Pins({18, 19}));
  ASSERT_TRUE(b.test.BuildDriveMask("V01   0C1HLVGX0000000000000", mask));
  EXPECT_EQ(mask, Pins({18, 19, 20, 26, 27, 28, 29, 30, 31}));

  LevelSets sets{};
  EXPECT_EQ(b.test.BuildLevels("", sets), 0);
  EXPECT_EQ(b.test.BuildLevels("V01   10", sets), 1);
  EXPECT_EQ(sets[0], Pins({19}));
  // A clock pin that was high: high, high, low; the next clock starts low.
  EXPECT_EQ(b.test.BuildLevels("V02   C0", sets), 3);
  EXPECT_EQ(sets[0], Pins({19}));
  EXPECT_EQ(sets[1], Pins({19}));
  EXPECT_EQ(sets[2], Pins({18, 19}));
  EXPECT_EQ(b.test.BuildLevels("V03   C1", sets), 3);
  EXPECT_EQ(sets[0], Pins({18}));
  EXPECT_EQ(sets[1], kAllPinsHigh);
  EXPECT_EQ(sets[2], Pins({18}));
  // Pins outside the chip stay high in the third set too.
  EXPECT_TRUE(PinBit(sets[2], 1) && PinBit(sets[2], 48));

  EXPECT_TRUE(b.test.CheckOutputs(Pins({20}), "  V01   11L  "));
  EXPECT_FALSE(b.test.CheckOutputs(kAllPinsHigh, "V01   11L"));
  EXPECT_FALSE(b.test.CheckOutputs(Pins({18}), "V01   H"));
  EXPECT_TRUE(b.test.CheckOutputs(Pins({18}), "V01   X"));
}

TEST(LogicVectors, NoBitOutsideTheSixBytes) {
  PinSet s = kAllPinsHigh;
  SetPinBit(s, 0, false);
  SetPinBit(s, 49, false);
  SetPinBit(s, -3, false);
  EXPECT_EQ(s, kAllPinsHigh);
  EXPECT_FALSE(PinBit(s, 49));
}

class LogicOnSim : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.Open();
    rig.LoadChip("74HC00", "NXP");
    ASSERT_EQ(library.Load(rig.app.state.Folders.LibFolder), ec::Ok);
    rig.unit().UpdateState([](sim::UnitState& s) {
      s.socket = {};
      s.socket.inserted = true;
      s.socket.family = "logic";
      s.socket.name = "74HC00";
    });
    ASSERT_EQ(rig.comm.LoadAlgorithm(true, true, false, std::string(kLogicTestAlgorithm)), ec::Ok);
    rig.link.Clear();
  }
  ErrorCode Run(const std::string& chip) {
    EXPECT_TRUE(test.LoadChipSection(library, chip));
    rig.app.host.programmerStates.clear();
    return test.RunTest();
  }

  ChipRig rig;
  CTtlLibrary library;
  CLogicTest test{rig.app.ctx, rig.comm, rig.info};
};

TEST_F(LogicOnSim, AGateChipPasses) {
  ASSERT_EQ(Run(" 74hc00 "), ec::Ok);
  EXPECT_EQ(test.Info, " OK! " + Msg(S_TestSuccessful));
  EXPECT_EQ(rig.app.host.programmerStates, (std::vector<int>{1, 0}));
  // Four vectors driving the same pins: one mask group, four level sets and read-backs.
  EXPECT_EQ(rig.link.CountFrames(0x32), 1);
  EXPECT_EQ(rig.link.CountFrames(0x30), 1);
  EXPECT_EQ(rig.link.CountFrames(0x31), 2);
  EXPECT_EQ(rig.link.CountFrames(0x33), 4);
  EXPECT_EQ(rig.link.CountFrames(0x34), 4);
  EXPECT_FALSE(rig.unit().State().chipPowered);
  // The chip's supply and ground went out as the power/pin block.
  EXPECT_EQ(rig.unit().State().powerPinBlock, (std::vector<std::uint8_t>{0x01, 0x03, 0x00, 0x24, 0x02, 0x31, 0x03, 0x50}));
}

TEST_F(LogicOnSim, OtherChipsOfTheLibraryPass) {
  for (const char* chip : {"74HC04", "74HC74", "CD4049"}) {
    SCOPED_TRACE(chip);
    rig.unit().UpdateState([&](sim::UnitState& s) { s.socket.name = chip; });
    EXPECT_EQ(Run(chip), ec::Ok) << test.Info;
  }
  // The wrong chip in the socket fails.
  rig.unit().UpdateState([&](sim::UnitState& s) { s.socket.name = "74HC04"; });
  EXPECT_EQ(Run("74HC00"), ec::LogicTest);
}

TEST_F(LogicOnSim, FailuresSayWhatWentWrong) {
  struct Case {
    const char* name;
    std::function<void(sim::UnitState&)> chip;
    std::function<void(sim::Faults&)> arm;
    ErrorCode code;
    std::string info;
  } cases[] = {
      {"dead gate", [](sim::UnitState& s) { s.socket.defects.deadGate = 1; }, {}, ec::LogicTest,
       " ERROR!" + Msg(S_TestSRAMEro) + " \n\rV02   11L11LGL11L11V"},
      {"stuck output", [](sim::UnitState& s) { s.socket.defects.stuckPin = 20; s.socket.defects.stuckLevel = 1; }, {},
       ec::LogicTest, " ERROR!" + Msg(S_TestSRAMEro) + " \n\rV02   11L11LGL11L11V"},
      // The programmer's refusal, not the chip's failure.
      {"refused frame", [](sim::UnitState& s) { s.socket.defects.refusedFrame = 0x33; }, {}, ec::FrameRefused,
       ErrorCodeText(rig.app.ctx, ec::FrameRefused)},
      {"lost reply", {}, [](sim::Faults& f) { f.lostStatus = {0x34, 1, 1}; }, ec::Communication,
       Msg(S_Communication_Ero)},
      // The chip stays in the socket, out of the programmer's reach.
      {"no chip seen", {}, [](sim::Faults& f) { f.noChip = true; }, ec::LogicTest,
       " ERROR!" + Msg(S_TestSRAMEro) + " \n\rV02   11L11LGL11L11V"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig.unit().UpdateState([](sim::UnitState& s) { s.socket.defects = {}; });
    if (c.chip) rig.unit().UpdateState(c.chip);
    if (c.arm) rig.unit().ArmFaults(c.arm);
    EXPECT_EQ(Run("74HC00"), c.code);
    EXPECT_EQ(test.Info, c.info);
    EXPECT_EQ(rig.app.host.programmerStates.back(), 2);
  }
}

// A test that met the programmer unplugged is followed by one that finds it plugged in again,
// without its test program: the run downloads it again and tests the chip.
TEST_F(LogicOnSim, AProgrammerPluggedInAgainGetsTheTestProgramAgain) {
  rig.unit().Unplug();
  EXPECT_EQ(Run("74HC00"), ec::Communication);
  EXPECT_EQ(test.Info, Msg(S_Communication_Ero));
  rig.unit().Replug();
  ASSERT_FALSE(rig.unit().State().algorithmPresent);
  for (int again = 0; again < 2; ++again) {
    SCOPED_TRACE(again);
    EXPECT_EQ(Run("74HC00"), ec::Ok) << test.Info;
    EXPECT_EQ(test.Info, " OK! " + Msg(S_TestSuccessful));
  }
}

TEST_F(LogicOnSim, ABlankVectorLineEndsTheRunWithSuccess) {
  CTtlLibrary lib;
  lib.LoadText("@74HC00\n14\n\nV01   11L11LGL11L11V\n\nV02   11H11HGH11H11V\n");
  ASSERT_TRUE(test.LoadChipSection(lib, "74HC00"));
  EXPECT_EQ(test.RunTest(), ec::Ok);
  EXPECT_EQ(rig.link.CountFrames(0x34), 1);
}

// Whatever chip is selected, a good gate passes and says only that: the test program powers off
// the way it knows, and the chip's own header and program come back afterwards.
TEST(LogicTestProgram, AGoodGatePassesWhateverChipIsSelectedAndTheChipGetsItsOwnProgramBack) {
  // Every chip of the models that offer the logic test.
  const std::vector<catalog::ChipSource> chips = catalog::testing::DefaultCatalogChips("B3K");
  ASSERT_GT(chips.size(), 20u);
  for (const catalog::ChipSource& c : chips) {
    SCOPED_TRACE(c.name);
    ChipRig rig;
    rig.Open();
    rig.LoadChip(c.name, c.maker);
    ASSERT_EQ(rig.comm.LoadAlgorithm(true, true, true, std::string()), ec::Ok);
    const tgOvInfor own = rig.info;
    std::array<std::uint8_t, kPowerPinBlockSize> block{};
    const int length = rig.comm.BuildPowerPinBlock(0, block);
    const std::vector<std::uint8_t> ownCode = rig.unit().State().algorithmCode;
    rig.unit().UpdateState([](sim::UnitState& s) {
      s.socket = {};
      s.socket.inserted = true;
      s.socket.family = "logic";
      s.socket.name = "74HC00";
    });
    CTtlLibrary library;
    ASSERT_EQ(library.Load(rig.app.state.Folders.LibFolder), ec::Ok);

    CLogicTestProgram program(rig.comm, rig.info);
    ASSERT_EQ(program.Load(), ec::Ok);
    CLogicTest test{rig.app.ctx, rig.comm, rig.info};
    ASSERT_TRUE(test.LoadChipSection(library, "74HC00"));
    // Twice, as the user presses Test again.
    for (int run = 0; run < 2; ++run) {
      rig.app.host.programmerStates.clear();
      EXPECT_EQ(test.RunTest(), ec::Ok);
      EXPECT_EQ(test.Info, " OK! " + Msg(S_TestSuccessful));
      EXPECT_EQ(rig.app.host.programmerStates, (std::vector<int>{1, 0}));
    }
    EXPECT_FALSE(rig.unit().State().chipPowered);

    ASSERT_EQ(program.Restore(), ec::Ok);
    EXPECT_TRUE(static_cast<const tgOvInfor&>(rig.info) == own);
    EXPECT_EQ(rig.unit().State().algorithmCode, ownCode);
    EXPECT_EQ(rig.unit().State().powerPinBlock, std::vector<std::uint8_t>(block.begin(), block.begin() + length));
  }
}

// The vectors' result is the test's; a power-off that fails after them adds its own line.
TEST_F(LogicOnSim, AFailedPowerOffIsSaidBesideTheVectorsResult) {
  for (const bool good : {true, false}) {
    SCOPED_TRACE(good ? "good gate" : "dead gate");
    rig.unit().UpdateState([&](sim::UnitState& s) {
      s.socket.defects = {};
      if (!good) s.socket.defects.deadGate = 1;
    });
    rig.unit().ArmFaults([](sim::Faults& f) { f.override = {0x37, 0xE1, 1}; });
    const ErrorCode r = Run("74HC00");
    EXPECT_EQ(r, good ? ec::Ok : ec::LogicTest);
    const std::string vectors = good ? " OK! " + Msg(S_TestSuccessful) : " ERROR!" + Msg(S_TestSRAMEro) + " \n\rV02   11L11LGL11L11V";
    EXPECT_EQ(test.Info, vectors + "\n" + ErrorCodeText(rig.app.ctx, ec::PowerOff));
    EXPECT_EQ(rig.app.host.programmerStates.back(), 2);
  }
}

}  // namespace
}  // namespace fb
