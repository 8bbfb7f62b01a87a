// EPROM detection: the ID table, the candidate text, and the probe loop on the simulated
// programmer.
#include "fusebay/chiptools/eprom_detect.h"

#include <gtest/gtest.h>

#include "fusebay/link/tests/chip_rig.h"

namespace fb {
namespace {

using testing::ChipRig;

TEST(EpromIdTable, MatchesTheIdOrTheIdWithOneMoreZeroByte) {
  // Rows read as algorithm number, ID, name. A number that does not parse, or a row without a name
  // field, yields no match, while a blank after the number is tolerated ("0 " still counts as 0).
  // Names come back untrimmed and in list order.
  const std::vector<std::string> ids = {"0,1E8C,ATMEL AT27C256", "0,1E8C,ATMEL  AT27C256B ", "1,1E05,ATMEL AT27C010",
                                        "x,1E8C,NOT A NUMBER",   "0,1E,SHORT ID",             "0 ,1E8C,BLANK AFTER NUMBER",
                                        "no commas",             "0,1E8C"};
  // One extra 00 byte is forgiven, not two: 1E8C00 finds the 1E8C rows, 1E8C0000 finds nothing,
  // and 1E00 finds the row for 1E. An empty ID matches no row.
  struct Case {
    int algorithm;
    const char* id;
    std::vector<std::string> expected;
  } cases[] = {
      {0, "1E8C", {"ATMEL AT27C256", "ATMEL  AT27C256B ", "BLANK AFTER NUMBER"}},
      {0, "1E8C00", {"ATMEL AT27C256", "ATMEL  AT27C256B ", "BLANK AFTER NUMBER"}},
      {0, "1E8C0000", {}},
      {0, "1E00", {"SHORT ID"}},
      {1, "1E8C", {}},
      {1, "1E05", {"ATMEL AT27C010"}},
      {2, "1E05", {}},
      {0, "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchIdList(ids, c.algorithm, c.id), c.expected) << c.algorithm << " " << c.id;
}

TEST(EpromIdTable, CandidateTextsAndAlgorithmNames) {
  std::string maker, chip;
  // Only the first run of blanks separates maker from chip. Outer blanks are dropped, but the one
  // inside "AT27C256 B" belongs to the chip name.
  ASSERT_TRUE(SplitCandidate("  ATMEL    AT27C256 B  ", maker, chip));
  EXPECT_EQ(maker, "ATMEL");
  EXPECT_EQ(chip, "AT27C256 B");
  EXPECT_FALSE(SplitCandidate("ATMEL", maker, chip));
  EXPECT_FALSE(SplitCandidate("   ", maker, chip));

  EXPECT_EQ(EpromAlgorithmFile("EPID28A"), "EPID28A.bl");
  // Anything that could lead out of the algorithm folder, such as a separator, a parent step or a
  // drive colon, gives an empty file name.
  for (const char* bad : {"", "../EPID28A", "sub/EPID28A", "/abs", "sub\\x", "C:x"})
    EXPECT_EQ(EpromAlgorithmFile(bad), "") << bad;
}

class EpromProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.Open();
    // A 28-pin EPROM of read method A in the socket; the user came with the 27C010.
    rig.LoadChip("AT27C010", "ATMEL");
    rig.unit().UpdateState([](sim::UnitState& s) {
      s.socket = {};
      s.socket.inserted = true;
      s.socket.family = "eprom";
      s.socket.id = {0x1E, 0x8C};
      s.socket.readMethod = "28a";
    });
    rig.app.state.ChipRequest = {"ATMEL", "AT27C010", 0};
    rig.app.state.ModelFlags.CanBatch = true;
    // The number that starts an IdList row is an index into AlgorithmList, so only rows starting
    // with 1 belong to EPID28A, the method this socket answers.
    detect.AlgorithmList = {"EPID32", "EPID28A", "EPID28B"};
    detect.IdList = {"0,1E8C,FIRST NEVER", "1,1E8C,ATMEL AT27C256", "1,1E8C,ATMEL  AT27C256", "2,1E8C,OTHER METHOD"};
    // Forget the traffic of opening and loading, so the counts below cover the probes alone.
    rig.link.Clear();
  }
  bool Powered() { return rig.unit().State().chipPowered; }

  ChipRig rig;
  // Built from rig's members, so rig has to be declared before it.
  CEpromDetect detect{rig.app.ctx, rig.info, rig.comm};
  testing::RecordingProgress bar;
};

TEST_F(EpromProbe, OnlyTheAlgorithmsOfThePinCountAreProbed) {
  // Copies just the header part of the record, still that of the AT27C010, to compare with after
  // the probes overwrite it.
  const tgOvInfor own = rig.info;
  std::vector<std::string> found;
  bar.SetMaxValue(3);
  ASSERT_EQ(detect.ProbeAlgorithms(28, &bar, found), ec::Ok);
  // The other method reads FF bytes; line 0 (32 pins) is never downloaded.
  EXPECT_EQ(found, (std::vector<std::string>{"ATMEL AT27C256", "ATMEL  AT27C256"}));
  // One step for each algorithm probed: two of the three listed have 28 pins.
  EXPECT_EQ(bar.Progress(), 2);
  EXPECT_EQ(rig.link.CountCommands(sim::kCmdAlgorithmCode), 2);
  EXPECT_FALSE(Powered());
  EXPECT_TRUE(rig.app.state.ModelFlags.CanBatch);
  // The record holds the last header read.
  EXPECT_EQ(rig.info.PinCount, 28);

  ASSERT_TRUE(detect.SelectCandidate(found[1]));
  ASSERT_EQ(rig.app.host.selections.size(), 1u);
  EXPECT_EQ(rig.app.host.selections[0], std::make_pair(std::string("ATMEL"), std::string("AT27C256")));
  // Selecting a candidate leaves the user's request alone; ReselectRequestedChip below relies on
  // it.
  EXPECT_EQ(rig.app.state.ChipRequest.ChipName, "AT27C010");
  // The host is asked for the chip with the record's own header back, as it was before the probes.
  EXPECT_TRUE(static_cast<const tgOvInfor&>(rig.info) == own);
  // Probe again so that the record holds a 28-pin header once more and the reselection has
  // something to put back.
  ASSERT_EQ(detect.ProbeAlgorithms(28, &bar, found), ec::Ok);
  EXPECT_EQ(rig.info.PinCount, 28);
  detect.ReselectRequestedChip();
  EXPECT_EQ(rig.app.host.selections.back(), std::make_pair(std::string("ATMEL"), std::string("AT27C010")));
  EXPECT_TRUE(static_cast<const tgOvInfor&>(rig.info) == own);
  EXPECT_EQ(rig.info.PinCount, 32);
}

TEST_F(EpromProbe, TheOfferedPinCountsAreDistinctAndInsideTheSocket) {
  // Both 28-pin algorithms give one entry, counts keep the order of first appearance, and an
  // unusable name does not stop the scan before EPID24.
  detect.AlgorithmList = {"EPID32", "EPID28A", "EPID28B", "MISSING", "../EPID24", "EPID24"};
  EXPECT_EQ(detect.OfferedPinCounts(), (std::vector<int>{32, 28, 24}));
}

TEST_F(EpromProbe, AFailedProbeStillPowersTheChipOff) {
  const std::uint8_t powerOff = static_cast<std::uint8_t>(0x11);
  struct Case {
    const char* name;
    std::function<void(sim::UnitState&)> chip;
    std::function<void(sim::Faults&)> arm;
  } cases[] = {
      {"power-on refused", [](sim::UnitState& s) { s.socket.defects.refusedFrame = 0x10; }, [](sim::Faults&) {}},
      {"ID reply lost", [](sim::UnitState& s) { s.socket.defects.refusedFrame = -1; },
       [](sim::Faults& f) { f.lostStatus = {0x1A, 0, 1}; }},
  };
  // The cases share one rig, so the second sets refusedFrame back to -1 to lift the refusal left
  // by the first.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig.link.Clear();
    rig.unit().UpdateState(c.chip);
    rig.unit().ArmFaults(c.arm);
    rig.app.state.ModelFlags.CanBatch = true;
    std::vector<std::string> found;
    EXPECT_NE(detect.ProbeAlgorithms(28, &bar, found), ec::Ok);
    EXPECT_TRUE(found.empty());
    EXPECT_GE(rig.link.CountFrames(powerOff), 1);
    // The first failure ends the probing: EPID28B has 28 pins too, but is not downloaded.
    EXPECT_EQ(rig.link.CountCommands(sim::kCmdAlgorithmCode), 1);
    EXPECT_TRUE(rig.app.state.ModelFlags.CanBatch);
  }
}

}  // namespace
}  // namespace fb
