// The read/blank/verify run on the simulated programmer, with catalogue chips: what lands in the
// buffer, the status lines, the failed light, the report of a run to the end, the chip ID check,
// cancelling, power-on failures and chips powered once.

#include <algorithm>
#include <cstdio>

#include "base/messages.h"
#include "fusebay/link/feedback.h"
#include "fusebay/operations/read_report.h"
#include "fusebay/operations/difference_text.h"
#include "fusebay/operations/read_run.h"
#include "fusebay/operations/staged_read.h"
#include "fusebay/operations/tests/engine_rig.h"

namespace fb {
namespace {

using testing::EngineRig;
using testing::Pattern;

constexpr int kLightRunning = 1;
constexpr int kLightFailed = 2;
constexpr int kLightEnded = 0;

std::string Hex(unsigned v, int digits) {
  char t[16];
  std::snprintf(t, sizeof t, "%0*X", digits, v);
  return t;
}

std::string Status(const std::string& text) { return CategoryLine(kCategoryStatus, " " + text); }
std::string Error(const std::string& text) { return CategoryLine(kCategoryError, " " + text); }

struct ReadRig {
  EngineRig e;
  std::vector<std::pair<ReadMode, std::vector<std::string>>> reports;
  std::unique_ptr<CReadRun> run;
  std::uint64_t reportOpenMs = 0;

  explicit ReadRig(const char* chip = "AT27C010", const char* maker = "ATMEL") {
    e.z.Select(chip, maker);
    // The pin test is the dialogs' (their tests seat the pins); here the chip is simply there.
    e.state().Settings.PinsCheck = false;
    run = std::make_unique<CReadRun>(ReadRunLinks{
        .app = e.rig().app.ctx,
        .comm = e.comm(),
        .buffer = e.z.buffer,
        .hintBar = e.status,
        .progressBar = &e.progress,
        .showReport = [this](ReadMode mode, const std::vector<std::string>& lines) {
          reports.emplace_back(mode, lines);
          // The user reads the report for a while.
          e.rig().clock().Advance(reportOpenMs);
          // The report is shown while the run waits; the chip is not powered meanwhile.
          EXPECT_FALSE(e.rig().unit().State().chipPowered);
        }});
    // The dialog's first line, which the run keeps.
    e.status.AddString("Operation |", clDefault);
  }

  // The code box over begin..end (hexadecimal edits), sound on.
  static ReadSettings Code(ReadMode mode, const std::string& begin, const std::string& end) {
    ReadSettings s;
    s.Mode = mode;
    s.Sound = true;
    s.CodeBox.Checked = true;
    s.BeginText = begin;
    s.EndText = end;
    return s;
  }

  ReadOutcome Run(const ReadSettings& s) { return run->Run(s); }
  std::vector<std::string> Lines() const { return e.Lines(); }
  std::string Last() const { return e.status.Last(); }
  const std::vector<int>& Lights() const { return e.host.programmerStates; }
  int Buzzes() { return e.rig().unit().State().buzzCount; }
  void SocketWrite(int zone, std::uint32_t offset, const std::vector<std::uint8_t>& bytes) {
    e.rig().unit().UpdateState([&](sim::UnitState& s) { s.socket.zones[static_cast<std::size_t>(zone)].memory.Write(offset, bytes); });
  }
  // Changes the behaviour of the algorithm the programmer holds.
  void Behave(const std::function<void(sim::Descriptor&)>& change) {
    sim::Descriptor d = e.rig().Descriptor();
    change(d);
    const std::string code = sim::WriteDescriptor(d);
    e.rig().unit().UpdateState([&](sim::UnitState& s) { s.algorithmCode.assign(code.begin(), code.end()); });
  }
};

TEST(ReadRun, ReadsTheCodeRangeAndZoneOneIntoTheBuffer) {
  ReadRig r("PIC16F628A", "MICROCHIP");
  // Words of 14 bits in zone 0, bytes in zone 1.
  std::vector<std::uint8_t> code = Pattern(0x1000, 3);
  for (std::size_t i = 0; i < code.size(); i += 2) code[i] &= 0x3F;
  const auto data = Pattern(0x80, 5);
  r.SocketWrite(0, 0, code);
  r.SocketWrite(1, 0, data);
  ReadSettings s = ReadRig::Code(ReadMode::Read, "0", "7FF");
  s.ParameterBoxes[0] = {true, kTagZone1, "", ""};
  const int buzzes = r.Buzzes();

  const ReadOutcome out = r.Run(s);
  ASSERT_EQ(out.code, ec::Ok) << r.Last();
  EXPECT_FALSE(out.errorSound);
  EXPECT_EQ(r.e.z.Zone(0), code);
  EXPECT_EQ(r.e.z.Zone(1), data);
  ASSERT_EQ(r.Lines().size(), 3u);
  EXPECT_EQ(r.Lines()[0], "Operation |") << "the first line stays";
  EXPECT_EQ(r.Lines()[1], Status(Msg(S_ReadOK)));
  EXPECT_TRUE(r.Last().starts_with(CategoryLine(kCategorySuccess, Msg(S_Time)))) << r.Last();
  EXPECT_EQ(r.Lights(), (std::vector<int>{kLightRunning, kLightEnded}));
  EXPECT_EQ(r.Buzzes(), buzzes + 1) << "the success sound";
  EXPECT_EQ(r.e.progress.Progress(), r.e.progress.MaxValue());
  EXPECT_EQ(r.e.progress.MaxValue(), 0x1000 + 0x80 + 0x10) << "code range, zone 1 and zone 3";
  EXPECT_FALSE(r.e.rig().unit().State().chipPowered);
  EXPECT_FALSE(r.e.z.buffer.GetReadOnly()) << "the read leaves the buffer as it was";
}

TEST(ReadRun, AReadTheBufferCannotTakeFailsAndSaysNothingWasStored) {
  for (bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "locked" : "read-only");
    ReadRig r;
    r.SocketWrite(0, 0, Pattern(0x100));
    if (locked)
      r.e.z.buffer.SetLocked(true);
    else
      r.e.z.buffer.SetReadOnly(true);
    const ReadOutcome out = r.Run(ReadRig::Code(ReadMode::Read, "0", "FF"));
    EXPECT_EQ(out.code, ec::Read);
    EXPECT_TRUE(out.errorSound);
    EXPECT_EQ(r.Last(), Error(Txt(T_ReadNotStored)));
    EXPECT_EQ(r.e.status.lines.back().colour, clRed);
    EXPECT_EQ(r.Lights().back(), kLightFailed);
    EXPECT_EQ(r.e.z.Zone(0), std::vector<std::uint8_t>(0x20000, 0xFF));
  }
}

TEST(ReadRun, BlankCheckStopsAtTheFirstDifferenceOrRunsToTheReport) {
  ReadRig blank;
  ASSERT_EQ(blank.Run(ReadRig::Code(ReadMode::Blank, "0", "1FFFF")).code, ec::Ok);
  EXPECT_EQ(blank.Lines()[1], Status(Msg(S_BlankOver)));
  EXPECT_EQ(blank.Lights().back(), kLightEnded);

  for (bool toTheEnd : {false, true}) {
    SCOPED_TRACE(toTheEnd ? "to the end" : "stopping");
    ReadRig r;
    r.e.rig().SetSocketByte(0, 0x1234, 0x5A);
    r.e.rig().SetSocketByte(0, 0x1F000, 0x00);
    ReadSettings s = ReadRig::Code(ReadMode::Blank, "0", "1FFFF");
    s.OverResult = toTheEnd;
    const int buzzes = r.Buzzes();
    const ReadOutcome out = r.Run(s);
    // Found differences fail the run, report or not.
    EXPECT_EQ(out.code, ec::Blank);
    EXPECT_TRUE(out.errorSound);
    EXPECT_EQ(r.Last(), Error(Msg(S_NotBlank) + "代码区(0x00001234: 0x5A)"));
    EXPECT_EQ(r.e.status.lines.back().colour, clRed);
    EXPECT_EQ(r.Lights().back(), kLightFailed);
    EXPECT_EQ(r.Buzzes(), buzzes) << "no success sound";
    EXPECT_EQ(r.run->BlankList[0].Total, toTheEnd ? 2 : 1);
    ASSERT_EQ(r.reports.size(), toTheEnd ? 1u : 0u);
    if (toTheEnd) {
      EXPECT_EQ(r.reports[0].first, ReadMode::Blank);
      const auto& lines = r.reports[0].second;
      ASSERT_EQ(lines.size(), 6u);
      EXPECT_EQ(lines[3], "    00001234      5A");
      EXPECT_EQ(lines[4], "    0001F000      00");
    }
    EXPECT_FALSE(r.e.rig().unit().State().chipPowered);
  }
}

TEST(ReadRun, ABlankChipRunToTheEndSoundsSuccessBeforeItsReport) {
  ReadRig r;
  ReadSettings s = ReadRig::Code(ReadMode::Blank, "0", "FFF");
  s.OverResult = true;
  const int buzzes = r.Buzzes();
  ASSERT_EQ(r.Run(s).code, ec::Ok);
  ASSERT_EQ(r.reports.size(), 1u);
  EXPECT_EQ(r.reports[0].second,
            (std::vector<std::string>{" =============== 代码区 =============== ", "", "    " + Msg(S_BlankOK), ""}));
  EXPECT_EQ(r.Buzzes(), buzzes + 1) << "once, before the report";
  EXPECT_EQ(r.Lights().back(), kLightEnded);
}

TEST(ReadRun, VerifyNamesWordDifferencesByHighAndLowByte) {
  ReadRig r("PIC16F628A", "MICROCHIP");
  std::vector<std::uint8_t> code = Pattern(0x1000, 9);
  for (std::size_t i = 0; i < code.size(); i += 2) code[i] &= 0x3F;
  r.SocketWrite(0, 0, code);
  ASSERT_TRUE(r.e.z.buffer.StoreData(0, 0, 0x1000, code.data()));
  ASSERT_EQ(r.Run(ReadRig::Code(ReadMode::Verify, "0", "7FF")).code, ec::Ok) << r.Last();
  EXPECT_EQ(r.Lines()[1], Status(Msg(S_VerifyOK)));

  struct Row {
    std::uint32_t offset;
    const char* half;
  } rows[] = {{0x21, "L"}, {0x40, "H"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.half);
    ReadRig v("PIC16F628A", "MICROCHIP");
    v.SocketWrite(0, 0, code);
    std::vector<std::uint8_t> buffer = code;
    buffer[row.offset] ^= 0x01;
    ASSERT_TRUE(v.e.z.buffer.StoreData(0, 0, 0x1000, buffer.data()));
    const ReadOutcome out = v.Run(ReadRig::Code(ReadMode::Verify, "0", "7FF"));
    EXPECT_EQ(out.code, ec::Verify);
    EXPECT_EQ(v.Last(), Error(Msg(S_VerifyNotPass) + "代码区(0x" + Hex(row.offset / 2, 8) + row.half + ": 0x" +
                              Hex(code[row.offset], 2) + "/ 0x" + Hex(buffer[row.offset], 2) + ")"));
    EXPECT_EQ(v.Lights().back(), kLightFailed);
  }
}

TEST(ReadRun, AVerifyToTheEndReportsEveryDifferenceAndFails) {
  ReadRig r;
  const auto data = Pattern(0x100, 4);
  r.SocketWrite(0, 0, data);
  std::vector<std::uint8_t> buffer = data;
  buffer[0x10] ^= 0xFF;
  buffer[0x80] ^= 0x0F;
  ASSERT_TRUE(r.e.z.buffer.StoreData(0, 0, 0x100, buffer.data()));
  ReadSettings s = ReadRig::Code(ReadMode::Verify, "0", "FF");
  s.OverResult = true;
  const int buzzes = r.Buzzes();
  const ReadOutcome out = r.Run(s);
  EXPECT_EQ(out.code, ec::Verify);
  EXPECT_TRUE(out.errorSound);
  ASSERT_EQ(r.reports.size(), 1u);
  const auto& lines = r.reports[0].second;
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[3], "    00000010      " + Hex(data[0x10], 2) + "           " + Hex(buffer[0x10], 2));
  EXPECT_EQ(r.Last(), Error(Msg(S_VerifyNotPass) + "代码区(0x00000010: 0x" + Hex(data[0x10], 2) + "/ 0x" +
                            Hex(buffer[0x10], 2) + ")"));
  EXPECT_EQ(r.Lights().back(), kLightFailed);
  EXPECT_EQ(r.Buzzes(), buzzes);
}

TEST(ReadRun, AChipWithAnotherIdStopsTheRunBeforeTheRead) {
  ReadRig r;
  // The ID is compared when it is read, not at power-on.
  r.Behave([](sim::Descriptor& d) { d.idCheckAtPowerOn = false; });
  r.e.rig().unit().UpdateState([](sim::UnitState& s) { s.socket.id = {0x1E, 0x77}; });
  ReadSettings s = ReadRig::Code(ReadMode::Read, "0", "FF");
  s.CheckId = true;
  const ReadOutcome out = r.Run(s);
  EXPECT_EQ(out.code, ec::ChipId);
  EXPECT_TRUE(out.errorSound);
  EXPECT_EQ(r.Last(), Error(Msg(S_elID) + "(1E 77 / 1E 05)."));
  EXPECT_EQ(r.Lights().back(), kLightFailed);
  EXPECT_EQ(r.e.z.Zone(0), std::vector<std::uint8_t>(0x20000, 0xFF)) << "nothing read";

  ReadRig ok;
  ASSERT_EQ(ok.Run(s).code, ec::Ok) << ok.Last();
  EXPECT_TRUE(ok.Lines()[1].starts_with(Status(Msg(S_ReadIDOK) + "("))) << ok.Lines()[1];
  EXPECT_EQ(ok.Lines()[2], Status(Msg(S_ReadOK)));
}

TEST(ReadRun, CancellingEndsTheRunQuietly) {
  ReadRig r;
  const int first = r.e.z.bulk.pumps;
  r.e.z.bulk.onPump = [&](int n) {
    if (n == first + 3) r.e.comm().Cancel();
  };
  const int buzzes = r.Buzzes();
  const ReadOutcome out = r.Run(ReadRig::Code(ReadMode::Read, "0", "1FFFF"));
  EXPECT_EQ(out.code, ec::UserCancel);
  EXPECT_FALSE(out.errorSound);
  EXPECT_EQ(r.Last(), Status(Msg(S_elUserCancel)));
  EXPECT_EQ(r.Lights().back(), kLightRunning) << "the light stays until the next operation";
  EXPECT_EQ(r.Buzzes(), buzzes);
  EXPECT_FALSE(r.e.rig().unit().State().chipPowered);
}

// PIC16F628A with its code, its data EEPROM and its configuration word ticked: the chip holds one
// thing, the buffer (the file) another.
struct SeveralZones {
  ReadRig r{"PIC16F628A", "MICROCHIP"};
  std::vector<std::uint8_t> chip[4], file[4];
  ReadSettings s = ReadRig::Code(ReadMode::Read, "0", "7FF");

  SeveralZones() {
    s.ParameterBoxes[0] = {true, kTagZone1, "", ""};
    s.ParameterBoxes[1] = {true, kTagConfigItem + (0xEu << 12) + 2u, "111", "Configuration word"};
    const std::uint32_t sizes[4] = {0x1000, 0x80, 0, 0x10};
    for (int k : {0, 1, 3}) {
      chip[k] = Pattern(sizes[k], 3 + k);
      file[k] = Pattern(sizes[k], 40 + k);
      // 14-bit words, high byte first.
      if (k != 1)
        for (std::size_t i = 0; i < chip[k].size(); i += 2) {
          chip[k][i] &= 0x3F;
          file[k][i] &= 0x3F;
        }
      r.SocketWrite(k, 0, chip[k]);
    }
    Restore();
  }
  void Restore() {
    for (int k : {0, 1, 3}) EXPECT_TRUE(r.e.z.buffer.StoreData(k, 0, static_cast<std::uint32_t>(file[k].size()), file[k].data()));
  }
  // What a whole read puts in the buffer: the chip's code and data, and its configuration word.
  bool HoldsChip() {
    std::vector<std::uint8_t> config = file[3];
    std::copy_n(chip[3].begin() + 0xE, 2, config.begin() + 0xE);
    EXPECT_EQ(r.e.z.Zone(0), chip[0]);
    EXPECT_EQ(r.e.z.Zone(1), chip[1]);
    EXPECT_EQ(r.e.z.Zone(3), config);
    return r.e.z.Zone(0) == chip[0] && r.e.z.Zone(1) == chip[1] && r.e.z.Zone(3) == config;
  }
  bool HoldsFile() { return r.e.z.Zone(0) == file[0] && r.e.z.Zone(1) == file[1] && r.e.z.Zone(3) == file[3]; }
  bool SaidReadOk() {
    const auto lines = r.Lines();
    return std::find(lines.begin(), lines.end(), Status(Msg(S_ReadOK))) != lines.end();
  }
};

// What a read brought goes into the buffer whole or not at all: a chunk the buffer refuses leaves
// the chunks before it unwritten too.
TEST(StagedRead, ABufferThatRefusesAPartGetsEveryEarlierPartBack) {
  ReadRig r("PIC16F628A", "MICROCHIP");
  const auto before0 = r.e.z.Zone(0), before1 = r.e.z.Zone(1);
  const auto read = Pattern(0x10, 9);
  CStagedRead staged;
  staged.Keep(0, 0, std::vector(read));
  staged.Keep(1, 0x78, std::vector(read));  // past zone 1's end (0x80 bytes)
  EXPECT_FALSE(staged.CommitTo(r.e.z.buffer, false));
  EXPECT_EQ(r.e.z.Zone(0), before0);
  EXPECT_EQ(r.e.z.Zone(1), before1);
  EXPECT_TRUE(staged.Empty());
  // A locked buffer takes no chunk unless forced.
  r.e.z.buffer.SetLocked(true);
  staged.Keep(0, 0, std::vector(read));
  staged.Keep(1, 0, std::vector(read));
  EXPECT_FALSE(staged.CommitTo(r.e.z.buffer, false));
  EXPECT_EQ(r.e.z.Zone(0), before0);
  EXPECT_EQ(r.e.z.Zone(1), before1);
  r.e.z.buffer.SetLocked(false);
  staged.Keep(1, 0x70, std::vector(read));
  EXPECT_TRUE(staged.CommitTo(r.e.z.buffer, false));
  const auto after1 = r.e.z.Zone(1);
  EXPECT_EQ(std::vector<std::uint8_t>(after1.begin() + 0x70, after1.end()), read);
}

// The pumps of one whole read, counted on a rig of its own.
int PumpsOfAWholeRead() {
  SeveralZones z;
  const int pumps = z.r.e.z.bulk.pumps;
  EXPECT_EQ(z.r.Run(z.s).code, ec::Ok) << z.r.Last();
  EXPECT_TRUE(z.HoldsChip());
  return z.r.e.z.bulk.pumps - pumps;
}

// A read cut off anywhere (the programmer pulled at any transfer, Exit at any block) leaves every
// zone as the file had it and says what stopped it; a read that got every zone holds all of them.
// Never a mixture of chip and file under the file's name.
TEST(ReadRun, AReadThatDoesNotFinishLeavesEveryZoneAsItWas) {
  const int pumps = PumpsOfAWholeRead();
  ASSERT_GT(pumps, 2);
  SeveralZones z;
  sim::Unit& unit = z.r.e.rig().unit();
  const std::string bare = Error(Msg(S_elHaveEro));
  // Pulled at each transfer in turn, until the read gets through before the fault fires.
  bool through = false;
  for (int n = 1; !through && n < 1000; ++n) {
    SCOPED_TRACE("programmer pulled at transfer " + std::to_string(n));
    unit.ArmFaults([n](sim::Faults& f) { f.unplugAtTransfer = n; });
    const ReadOutcome out = z.r.Run(z.s);
    EXPECT_TRUE(z.SaidReadOk() ? z.HoldsChip() : z.HoldsFile()) << z.r.Last();
    if (!z.SaidReadOk()) {
      EXPECT_NE(out.code, ec::Ok);
    }
    EXPECT_NE(z.r.Last(), bare) << "the line says what failed";
    EXPECT_NE(z.r.Last(), Error(""));
    through = unit.Plugged();
    unit.ArmFaults([](sim::Faults& f) { f.unplugAtTransfer = 0; });
    unit.Replug();
    z.Restore();
  }
  EXPECT_TRUE(through);
  for (int k = 1; k <= pumps; ++k) {
    SCOPED_TRACE("Exit pressed at pump " + std::to_string(k));
    const int first = z.r.e.z.bulk.pumps;
    z.r.e.z.bulk.onPump = [&](int at) {
      if (at == first + k) z.r.e.comm().Cancel();
    };
    const ReadOutcome out = z.r.Run(z.s);
    z.r.e.z.bulk.onPump = nullptr;
    EXPECT_TRUE(out.code == ec::Ok ? z.HoldsChip() : z.HoldsFile()) << z.r.Last();
    if (out.code == ec::UserCancel) {
      EXPECT_EQ(z.r.Last(), Status(Msg(S_elUserCancel)));
    }
    z.Restore();
  }
  // With nothing in the way the next read reads the chip whole.
  ASSERT_EQ(z.r.Run(z.s).code, ec::Ok) << z.r.Last();
  EXPECT_TRUE(z.HoldsChip());
}

// The time a blank check or verify took is its own: not the time its report stayed open.
TEST(ReadRun, TheTimeLeavesOutTheReportsTime) {
  for (ReadMode mode : {ReadMode::Blank, ReadMode::Verify}) {
    std::string times[2];
    for (int open : {0, 1}) {
      ReadRig r;
      r.reportOpenMs = open ? 6000 : 0;
      ReadSettings s = ReadRig::Code(mode, "0", "1FFFF");
      s.OverResult = true;
      ASSERT_EQ(r.Run(s).code, ec::Ok) << r.Last();
      ASSERT_EQ(r.reports.size(), 1u);
      times[open] = r.Last();
    }
    EXPECT_EQ(times[1], times[0]);
    EXPECT_TRUE(times[0].starts_with(CategoryLine(kCategorySuccess, Msg(S_Time)))) << times[0];
  }
}

// AT27C010 ends at 1FFFF. A range past it is refused with its reason before the chip is asked
// anything, in every mode; one that ends past it reads up to the chip's end and says so.
TEST(ReadRun, ARangePastTheChipsEndIsRefusedAndOneEndingPastItIsCut) {
  for (ReadMode mode : {ReadMode::Read, ReadMode::Blank, ReadMode::Verify}) {
    ReadRig r;
    r.SocketWrite(0, 0, Pattern(0x1000));
    const auto file = r.e.z.Zone(0);
    const ReadOutcome out = r.Run(ReadRig::Code(mode, "00030000", "0003FFFF"));
    EXPECT_EQ(out.code, ec::RangePastEnd);
    EXPECT_TRUE(out.errorSound);
    EXPECT_EQ(r.Last(), Error(Txt(T_RangePastEnd)));
    EXPECT_EQ(r.Lights().back(), kLightFailed);
    EXPECT_TRUE(r.e.rig().unit().ChipWorkDone().empty()) << "the chip was asked";
    EXPECT_EQ(r.e.z.Zone(0), file);
  }
  ReadRig r;
  const auto chip = Pattern(0x20, 5);
  r.SocketWrite(0, 0x1FFE0, chip);
  ASSERT_EQ(r.Run(ReadRig::Code(ReadMode::Read, "1FFF0", "3FFFF")).code, ec::Ok) << r.Last();
  const auto zone = r.e.z.Zone(0);
  EXPECT_EQ(std::vector<std::uint8_t>(zone.begin() + 0x1FFF0, zone.end()), std::vector<std::uint8_t>(chip.begin() + 0x10, chip.end()));
  EXPECT_EQ(zone[0x1FFEF], 0xFF) << "nothing before the range";
  EXPECT_EQ(r.Lines()[1], Status(Txt(T_RangeCut, {"0001FFF0", "0001FFFF"})));
}

TEST(ReadRun, PowerOnFailuresAreShownForEveryChip) {
  for (bool oneTime : {false, true}) {
    SCOPED_TRACE(oneTime ? "powered once" : "powered per step");
    ReadRig r;
    r.e.state().ChipOptions.PowerOnlyOneTime = oneTime;
    r.Behave([](sim::Descriptor& d) { d.replies.push_back({sim::Role::PowerOn, 0xE1, {}}); });
    const ReadOutcome out = r.Run(ReadRig::Code(ReadMode::Read, "0", "FF"));
    EXPECT_EQ(out.code, ec::PowerOn);
    EXPECT_TRUE(out.errorSound);
    EXPECT_EQ(r.Last(), Error(Msg(S_elPowerOn)));
    EXPECT_EQ(r.Lights().back(), kLightFailed);
  }
}

TEST(ReadRun, AChipPoweredOnceIsPoweredOnlyAroundTheOperation) {
  ReadRig r;
  r.e.state().ChipOptions.PowerOnlyOneTime = true;
  const std::uint8_t on = static_cast<std::uint8_t>(r.e.info().Opcode[kOpPowerOn]);
  const auto data = Pattern(0x800, 2);
  r.SocketWrite(0, 0, data);
  ReadSettings s = ReadRig::Code(ReadMode::Read, "0", "7FF");
  ASSERT_EQ(r.Run(s).code, ec::Ok) << r.Last();
  EXPECT_EQ(r.e.rig().link.CountFrames(on), 1) << "one forced power-on; the read's own is skipped";
  std::vector<std::uint8_t> read = r.e.z.Zone(0);
  read.resize(0x800);
  EXPECT_EQ(read, data);
  EXPECT_FALSE(r.e.rig().unit().State().chipPowered);
}

// A flash programmed in circuit as those microcontrollers are: its power-on takes two option
// bytes from zone 3.
void AsInCircuitMcu(ReadRig& r) {
  CBasicInfo& chip = r.e.info();
  chip.SpecialKey = "INFINEON_MCU_XC8XX_ICP";
  chip.UpdateRules();
  chip.Zone[3].Present = true;
  chip.Zone[3].Name = "Config";
  chip.Zone[3].End = 1;
  chip.Zone[3].Size = 2;
  testing::AssignZonesFor(chip, r.e.z.buffer);
}

TEST(ReadRun, TheProgrammersOwnVerifyFailsAsAVerifyFailure) {
  ReadRig r("W25Q64JV", "WINBOND");
  AsInCircuitMcu(r);
  // Nothing ticked to download: nothing confirmed, and the chip is not asked.
  ReadSettings s;
  s.Mode = ReadMode::Verify;
  s.OverResult = true;
  s.CodeBox.Checked = false;
  ReadOutcome out = r.Run(s);
  EXPECT_EQ(out.code, ec::NothingToVerify);
  EXPECT_TRUE(out.errorSound);
  EXPECT_EQ(r.Last(), Error(Txt(T_NothingToVerify)));
  EXPECT_TRUE(r.reports.empty());
  EXPECT_TRUE(r.e.rig().unit().ChipWorkDone().empty()) << "the chip was powered";

  // A code zone the chip does not hold: the programmer finds no match.
  const std::uint8_t other = 0x00;
  ASSERT_TRUE(r.e.z.buffer.StoreData(0, 0x10, 1, &other));
  s.CodeBox.Checked = true;
  out = r.Run(s);
  EXPECT_EQ(out.code, ec::Verify);
  EXPECT_TRUE(out.errorSound);
  EXPECT_FALSE(r.run->CodeVerifyPassed);
  EXPECT_EQ(r.Last(), Error(Msg(S_VerifyNotPass)));
  EXPECT_EQ(r.Lights().back(), kLightFailed);
  ASSERT_EQ(r.reports.size(), 1u) << "the report of a run to the end";
  const std::vector<std::string>& report = r.reports[0].second;
  EXPECT_NE(std::find(report.begin(), report.end(), "    " + Msg(S_VerifyNotPass)), report.end());

  // The whole zone confirmed.
  ReadRig same("W25Q64JV", "WINBOND");
  AsInCircuitMcu(same);
  s.CodeBox.Checked = true;
  s.OverResult = false;
  ASSERT_EQ(same.Run(s).code, ec::Ok) << same.Last();
  EXPECT_TRUE(same.run->CodeVerifyPassed);
  EXPECT_EQ(same.Lines()[1], Status(Msg(S_VerifyOK)));
}

TEST(ReadRun, ADs2460IsVerifiedByTheMacOfItsSelectedSecret) {
  ReadRig r("DS2460", "MAXIM");
  // Three secrets and the selector 2 from zone 3 offset 8, programmed into the chip.
  for (std::uint32_t i = 0; i < 24; ++i) {
    const std::uint8_t b = static_cast<std::uint8_t>(0x30 + 7 * i);
    ASSERT_TRUE(r.e.z.buffer.StoreData(3, 8 + i, 1, &b));
  }
  const std::uint8_t selector = 2;
  ASSERT_TRUE(r.e.z.buffer.StoreData(3, 32, 1, &selector));
  std::vector<std::uint8_t> zone3 = r.e.z.Zone(3);
  ASSERT_EQ(r.e.comm().PowerOn(true, nullptr, 0), ec::Ok);
  ASSERT_EQ(r.e.comm().ProgramZone(0, 24, zone3.data() + 8, 3, nullptr, 8), ec::Ok);
  ASSERT_EQ(r.e.comm().PowerOff(true), ec::Ok);

  ReadSettings s;
  s.Mode = ReadMode::Verify;
  s.ParameterBoxes[0] = {true, kTagConfigItem + (8u << 12) + 24u, "10", "secrets"};
  ASSERT_EQ(r.Run(s).code, ec::Ok) << r.Last();
  EXPECT_TRUE(r.run->ConfigVerifyPassed);
  EXPECT_EQ(r.Lines()[1], Status(Msg(S_VerifyOK)));

  // A secret in the buffer the chip does not hold: the MAC does not match.
  const std::uint8_t other = static_cast<std::uint8_t>(zone3[16] ^ 0xFF);
  ASSERT_TRUE(r.e.z.buffer.StoreData(3, 16, 1, &other));
  s.OverResult = true;
  const ReadOutcome out = r.Run(s);
  EXPECT_EQ(out.code, ec::Verify);
  EXPECT_FALSE(r.run->ConfigVerifyPassed);
  // What failed is named: the MAC of the secret in use, by its number, none of its bytes.
  EXPECT_EQ(r.Last(), Error(Msg(S_VerifyNotPass) + Ds2460MacArea("配置区", selector)));
  EXPECT_NE(r.Last().find(" 2 "), std::string::npos) << r.Last();
  EXPECT_EQ(r.Lights().back(), kLightFailed);
  ASSERT_EQ(r.reports.size(), 1u);
  const std::vector<std::string>& report = r.reports[0].second;
  // The results window names the secret as the line does.
  EXPECT_NE(std::find(report.begin(), report.end(), "    " + Msg(S_VerifyNotPass) + Ds2460MacArea("配置区", selector)),
            report.end());
  EXPECT_FALSE(r.e.rig().unit().State().chipPowered);
}

TEST(ReadRun, TheMaskedComparisonOfThatChipsFirstBoxNeverOutlivesIt) {
  // The first box of that chip is compared through masks; whatever the box's end, the next
  // comparison is plain again.
  ReadRig r;
  CBasicInfo& chip = r.e.info();
  chip.SpecialKey2 = "PIC16F716";
  chip.UpdateRules();
  chip.Zone[1].Present = true;
  chip.Zone[1].Name = "Data";
  chip.Zone[1].End = 0xFF;
  chip.Zone[1].Size = 0x100;
  testing::AssignZonesFor(chip, r.e.z.buffer);
  ReadSettings s;
  s.Mode = ReadMode::Verify;
  s.ParameterBoxes[0] = {true, kTagZone1, "", "Data"};
  for (bool failPowerOn : {false, true}) {
    SCOPED_TRACE(failPowerOn ? "power-on fails" : "compared");
    if (failPowerOn) r.Behave([](sim::Descriptor& d) { d.replies.push_back({sim::Role::PowerOn, 0xE1, {}}); });
    static_cast<void>(r.Run(s));
    EXPECT_FALSE(r.e.comm().MaskedVerify());
  }
}

TEST(ReadRun, AnAddressThatIsNoNumberRunsNothing) {
  ReadRig r;
  const ReadOutcome out = r.Run(ReadRig::Code(ReadMode::Read, "0", "12G"));
  EXPECT_TRUE(out.refused);
  ASSERT_EQ(r.e.rig().app.prompt.asked.size(), 1u);
  EXPECT_EQ(r.e.rig().app.prompt.asked[0].text, "'12G' is not a valid integer value");
  EXPECT_TRUE(r.Lights().empty());
  EXPECT_TRUE(r.e.rig().link.transfers.empty());
}

}  // namespace
}  // namespace fb
