// The operation engine end to end on the simulated programmer: whole operation lists of a chip of
// each protocol, the failure of each step, cancelling, chips powered for the whole run, reading
// into the read-only buffer and the serial number that follows a programmed chip.

#include <algorithm>
#include <cstdio>

#include "base/messages.h"
#include "fusebay/link/feedback.h"
#include "fusebay/link/option_text.h"
#include "fusebay/mainwindow/chip_defaults.h"
#include "fusebay/link/hcs301_serial.h"
#include "fusebay/operations/guide_run.h"
#include "fusebay/operations/serial_numbers.h"
#include "fusebay/operations/tests/engine_rig.h"

namespace fb {
namespace {

using testing::EngineRig;
using testing::Pattern;
using testing::SimpleChip;

std::string Hex(unsigned v, int digits) {
  char t[16];
  std::snprintf(t, sizeof t, "%0*X", digits, v);
  return t;
}

std::string Status(const std::string& text) { return CategoryLine(kCategoryStatus, text); }
std::string Error(const std::string& text) { return CategoryLine(kCategoryError, text); }

// The end line each step leaves on the status line.
std::string EndLine(std::uint32_t code, const std::string& id) {
  switch (code) {
    case opReadId: return Status(Msg(S_ReadIDOK) + "(" + id + ").");
    case opErase: return Status(Msg(S_EraseSuccess));
    case opRead: return Status(Msg(S_ReadOK));
    case opBlank: return Status(Msg(S_BlankOver) + Msg(S_BlankOK));
    case opProgram: return Status(Msg(S_ProgramOK));
    case opVerify: return Status(Msg(S_VerifyOver) + Msg(S_VerifyOK));
    case opUnProtect: return Status(Msg(S_OffProtectOK));
    case opProtect: return Status(Msg(S_ProtectOK));
    default: return {};
  }
}

struct CatalogueChip {
  const char* name;
  const char* maker;
  std::uint32_t rangeEnd;  // last byte of the code range run
};

class DefaultList : public ::testing::TestWithParam<CatalogueChip> {};

TEST_P(DefaultList, RunsToSuccessWithItsStepLinesAndProgress) {
  EngineRig e;
  e.z.Select(GetParam().name, GetParam().maker);
  const std::uint32_t length = GetParam().rangeEnd + 1;
  const auto data = e.FillZone(0, length);
  CProgramModule& engine = e.Build();
  ProgramSettings s = EngineRig::CodeRange("0", Hex(GetParam().rangeEnd, 1), {});
  s.Operations = DefaultOperationList(e.info(), false);
  engine.SetSettings(s);

  ASSERT_EQ(engine.RunOperations(1), ec::Ok) << e.status.Last();

  std::vector<std::string> expected;
  int steps = 0;
  for (std::uint32_t code : s.Operations) {
    if (code == kOperationListEnd) break;
    expected.push_back(EndLine(code, engine.IdText));
    ++steps;
  }
  EXPECT_GE(steps, 2);
  EXPECT_EQ(e.Lines(), expected) << "each end line replaces its step's start line";
  EXPECT_EQ(e.rig().SocketBytes(0, 0, length), data);
  EXPECT_TRUE(e.z.buffer.GetReadOnly()) << "the buffer stays read-only after a run";
  EXPECT_FALSE(e.rig().unit().State().chipPowered);
  EXPECT_TRUE(e.z.bulk.ListenerBalanced());
  // The bar spans the code range (the chip has no zone 3); program and verify each fill it.
  EXPECT_EQ(e.progress.MaxValue(), static_cast<std::int32_t>(length));
  EXPECT_EQ(*std::ranges::max_element(e.progress.values), static_cast<std::int32_t>(length));
  EXPECT_GE(std::ranges::count(e.progress.values, static_cast<std::int32_t>(length)), 2);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, DefaultList,
                         ::testing::Values(CatalogueChip{"AT24C02", "ATMEL", 0xFF},
                                           CatalogueChip{"W25Q64JV", "WINBOND", 0x1FFFF}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Engine, WithALogEveryStepAddsItsStartEndAndTimeLines) {
  EngineRig e;
  e.Hold(SimpleChip(0x400));
  e.FillZone(0, 0x400);
  CProgramModule& engine = e.Build(true);
  engine.SetSettings(EngineRig::CodeRange("0", "3FF", {opErase, opProgram, opVerify}));
  ASSERT_EQ(engine.RunOperations(1), ec::Ok);

  const std::string time(TrimBlanks(Msg(S_Time)));
  const std::vector<std::string> ends = {Msg(S_EraseSuccess), Msg(S_ProgramOK), Msg(S_VerifyOver) + Msg(S_VerifyOK)};
  const std::vector<std::string> starts = {Msg(S_Erasing), Msg(S_Programming), Msg(S_Verifying)};
  ASSERT_EQ(e.log.lines.size(), 9u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(e.log.lines[3 * i].text, starts[i]);
    EXPECT_TRUE(e.log.lines[3 * i].flash);
    EXPECT_EQ(e.log.lines[3 * i + 1].text, ends[i]);
    EXPECT_EQ(e.log.lines[3 * i + 1].colour, kResultColour);
    const std::string& t = e.log.lines[3 * i + 2].text;
    EXPECT_EQ(t.rfind(time, 0), 0u) << t;
    EXPECT_EQ(t.back(), 's');
  }
  // The erase waited for its worker in 500 ms looks on virtual time.
  const std::string erase = e.log.lines[2].text;
  ASSERT_GE(erase.size(), 5u);
  EXPECT_TRUE(erase.ends_with("00s") && (erase[erase.size() - 4] == '0' || erase[erase.size() - 4] == '5'))
      << erase;
  EXPECT_TRUE(e.status.lines.empty());
}

// --- each step's failure ---------------------------------------------------------------------

struct FailureCase {
  const char* name;
  std::vector<std::uint32_t> operations;
  std::function<void(sim::Descriptor&)> chip;   // before the algorithm is held
  std::function<void(EngineRig&)> arm;          // after
  ErrorCode code;
  bool programRan;  // the chip was programmed before the failure
};

TEST(Engine, EachStepsFailureStopsTheRunWithItsCode) {
  const std::vector<FailureCase> cases = {
      {"power-on refused", {opProgram, opVerify},
       [](sim::Descriptor& d) { d.replies.push_back({sim::Role::PowerOn, 0xE1, {}}); }, nullptr, ec::PowerOn, false},
      {"unknown ID", {opReadId, opProgram},
       nullptr, [](EngineRig& e) { e.rig().unit().UpdateState([](sim::UnitState& s) { s.socket.id = {0x99, 0x98}; }); },
       ec::ChipId, false},
      {"erase refused", {opErase, opProgram},
       [](sim::Descriptor& d) { d.erase.style = sim::EraseStyle::None; }, nullptr, ec::Erase, false},
      {"erase worker failed", {opErase, opProgram}, nullptr, [](EngineRig& e) { e.host.eraseResult = false; }, ec::Erase, false},
      {"not blank", {opBlank, opProgram}, nullptr, [](EngineRig& e) { e.rig().SetSocketByte(0, 3, 0x00); }, ec::Blank, false},
      {"unprotect refused", {opUnProtect, opProgram},
       [](sim::Descriptor& d) { d.protect.supported = false; }, nullptr, ec::Unprotect, false},
      {"program block fails", {opProgram, opVerify}, nullptr,
       [](EngineRig& e) { e.rig().unit().ArmFaults([](sim::Faults& f) { f.blockFailure = {1, -1, 0x13}; }); },
       ec::Program, false},
      {"verify difference", {opVerify, opProgram}, nullptr, nullptr, ec::Verify, false},
      {"protect refused", {opProgram, opProtect, opVerify},
       [](sim::Descriptor& d) { d.protect.supported = false; }, nullptr, ec::Protect, true},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRig e;
    sim::Descriptor d = SimpleChip(0x400);
    if (c.chip) c.chip(d);
    e.Hold(d);
    const auto data = e.FillZone(0, 0x400);
    if (c.arm) c.arm(e);
    CProgramModule& engine = e.Build();
    ProgramSettings s = EngineRig::CodeRange("0", "3FF", {});
    std::copy(c.operations.begin(), c.operations.end(), s.Operations.begin());
    engine.SetSettings(s);
    const std::size_t linesBefore = e.status.lines.size();
    EXPECT_EQ(engine.RunOperations(1), c.code);
    EXPECT_EQ(e.rig().SocketBytes(0, 0, 0x400) == data, c.programRan) << "later steps do not run";
    EXPECT_GT(e.status.lines.size(), linesBefore);
    if (c.code == ec::ChipId) {
      EXPECT_EQ(engine.IdText, "99 98 ");
    }
  }
}

TEST(Engine, BlankAndVerifyFailuresNameTheFirstDifference) {
  EngineRig e;
  e.Hold(SimpleChip(0x400));
  const auto data = e.FillZone(0, 0x400);
  CProgramModule& engine = e.Build();
  engine.SetSettings(EngineRig::CodeRange("0", "3FF", {opVerify}));
  ASSERT_EQ(engine.RunOperations(1), ec::Verify);
  EXPECT_EQ(e.status.Last(), Error(Msg(S_VerifyNotPass) + "Code(0x00000000: 0xFF/ 0x" + Hex(data[0], 2) + ")"));
  EXPECT_EQ(e.status.lines.back().colour, clRed);

  e.rig().SetSocketByte(0, 0x123, 0x5A);
  engine.SetSettings(EngineRig::CodeRange("100", "3FF", {opBlank}));
  ASSERT_EQ(engine.RunOperations(1), ec::Blank);
  EXPECT_EQ(e.status.Last(), Error(Msg(S_NotBlank) + "Code(0x00000123: 0x5A)"));
  EXPECT_FALSE(e.rig().unit().State().chipPowered) << "a failed run, too, ends with the chip off";
}

// --- the end of a run: power and honest results ----------------------------------------------

// Faults on the simulated programmer at the points where a run could end in a false success or
// leave the chip powered: the final power-off, and old-protocol replies whose status is lost.
TEST(Engine, EveryRunEndsWithTheChipOffOrSaysWhy) {
  struct Row {
    const char* name;
    bool newProtocol;
    std::vector<std::uint32_t> operations;
    std::function<void(EngineRig&, int powerOff)> arm;
    ErrorCode code;
    bool programmed;  // the chip holds the data afterwards
    bool powered;     // the chip is still powered afterwards
  };
  auto lost = [](int code, int skip, int count) {
    return [=](EngineRig& e, int) {
      e.rig().unit().ArmFaults([=](sim::Faults& f) { f.lostStatus = {code, skip, count}; });
    };
  };
  const std::vector<Row> rows = {
      // The chip's algorithm refuses every power-off (see below).
      {"old: final power-off refused", false, {opProgram}, [](EngineRig&, int) {}, ec::PowerOff, true, true},
      // A status that never came is the link's failure, said as one (the programmer may be gone).
      {"old: final power-off status lost", false, {opProgram}, [&](EngineRig& e, int off) { lost(off, 0, 1)(e, off); },
       ec::Communication, true, false},
      {"new: final power-off refused", true, {opProgram},
       [](EngineRig& e, int off) {
         // Both the step's power-off and the run's last try are refused.
         e.rig().unit().ArmFaults([=](sim::Faults& f) { f.override = {off, 0xA5, 2}; });
       },
       ec::PowerOff, true, true},
      {"new: final power-off status lost", true, {opProgram}, [&](EngineRig& e, int off) { lost(off, 0, 1)(e, off); },
       ec::Communication, true, false},
      // A block's status lost once: its retry reads the block again, in step.
      {"old: a verify block's status lost once", false, {opProgram, opVerify}, lost(0x12, 3, 1), ec::Ok, true, false},
      {"old: a verify block's status lost twice", false, {opProgram, opVerify}, lost(0x12, 3, 2),
       ec::Communication, true, false},
      {"old: a read block's status lost twice", false, {opRead}, lost(0x12, 2, 2), ec::Communication, false, false},
      {"old: a program block's status lost twice", false, {opProgram, opVerify}, lost(0x13, 2, 2),
       ec::Communication, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EngineRig e;
    std::uint32_t size = 0x400;
    if (r.newProtocol) {
      e.z.Select("W25Q64JV", "WINBOND");
      size = 0x1000;
    } else {
      sim::Descriptor d = SimpleChip(size);
      if (std::string_view(r.name).find("refused") != std::string_view::npos)
        d.replies.push_back({sim::Role::PowerOff, 0xE1, {}});
      e.Hold(d);
    }
    const auto data = e.FillZone(0, size);
    CProgramModule& engine = e.Build();
    ProgramSettings s = EngineRig::CodeRange("0", Hex(size - 1, 1), {});
    std::copy(r.operations.begin(), r.operations.end(), s.Operations.begin());
    engine.SetSettings(s);
    r.arm(e, e.info().Opcode[kOpPowerOff]);

    EXPECT_EQ(engine.RunOperations(1), r.code) << e.status.Last();
    EXPECT_EQ(e.rig().SocketBytes(0, 0, size) == data, r.programmed);
    EXPECT_EQ(e.rig().unit().State().chipPowered, r.powered);
    // The link is in step again for the next chip.
    e.rig().unit().ArmFaults([](sim::Faults& f) { f = {}; });
    EXPECT_EQ(e.comm().Resync(), ec::Ok);
  }
}

// --- cancel ----------------------------------------------------------------------------------

TEST(Engine, CancelDuringProgramStopsTheRun) {
  EngineRig e;
  e.Hold(SimpleChip(0x1000));
  const auto data = e.FillZone(0, 0x1000);
  CProgramModule& engine = e.Build();
  engine.SetSettings(EngineRig::CodeRange("0", "FFF", {opProgram, opVerify}));
  ASSERT_EQ(e.comm().Resync(), ec::Ok);
  const int first = e.z.bulk.pumps;
  e.z.bulk.onPump = [&](int n) {
    if (n == first + 4) e.comm().Cancel();
  };
  EXPECT_EQ(engine.RunOperations(1), ec::UserCancel);
  EXPECT_NE(e.rig().SocketBytes(0, 0, 0x1000), data);
  EXPECT_EQ(e.Lines().back(), Status(Msg(S_Programming))) << "the verify never started";
}

// Cancel taken while the erase runs on the worker ends the run once it is done, and its line stays
// before the stop's; one taken at the erase step's first line comes before the erase is sent.
TEST(Engine, CancelDuringTheEraseEndsTheRunWhenTheEraseIsDone) {
  for (const bool beforeTheErase : {false, true}) {
    SCOPED_TRACE(beforeTheErase ? "at the erase's first line" : "while the worker erases");
    EngineRig e;
    e.Hold(SimpleChip(0x400));
    e.rig().SetSocketByte(0, 7, 0x00);
    e.FillZone(0, 0x400);
    CProgramModule& engine = e.Build();
    engine.SetSettings(EngineRig::CodeRange("0", "3FF", {opErase, opProgram}));
    e.comm().Cancel();
    e.comm().StartRun();  // an older cancel is forgotten when the run starts, not at its erase
    if (beforeTheErase)
      e.z.bulk.onPump = [&](int) {
        if (e.status.Last() == Status(Msg(S_Erasing))) e.comm().Cancel();
      };
    else
      e.host.onErased = [&] { e.comm().Cancel(); };
    EXPECT_EQ(engine.RunOperations(1), ec::UserCancel);
    const auto lines = e.Lines();
    const bool eraseLine = std::find(lines.begin(), lines.end(), Status(Msg(S_EraseSuccess))) != lines.end();
    EXPECT_EQ(eraseLine, !beforeTheErase);
    EXPECT_EQ(std::find(lines.begin(), lines.end(), Status(Msg(S_Programming))), lines.end());
    EXPECT_EQ(e.host.erases.size(), beforeTheErase ? 0u : 1u);
    std::vector<std::uint8_t> chip(0x400, 0xFF);
    if (beforeTheErase) chip[7] = 0x00;
    EXPECT_EQ(e.rig().SocketBytes(0, 0, 0x400), chip) << "erased or not as the lines say, never programmed";
  }
}

// --- chips powered for the whole run ---------------------------------------------------------

TEST(Engine, ChipsPoweredOncePerStepOrForTheWholeRun) {
  struct Row {
    const char* name;
    bool oneTime, wholeRun;
    std::vector<std::uint32_t> operations;
    int powerOns, powerOffs;
  } rows[] = {
      // Each step powers on and off itself, the erase with a forced power-off.
      {"every step", false, false, {opReadId, opErase, opBlank, opProgram, opVerify}, 5, 5},
      // Forced power steps around read ID, blank, program and verify; the steps' own are skipped.
      {"PowerOnlyOneTime", true, false, {opReadId, opBlank, opProgram, opVerify}, 4, 4},
      // The dialog powers the chip for the run; the engine sends no power step at all.
      {"NoPowerOnInProcedure", false, true, {opReadId, opErase, opBlank, opProgram, opVerify}, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EngineRig e;
    e.Hold(SimpleChip(0x400));
    const auto data = e.FillZone(0, 0x400);
    e.state().ChipOptions.PowerOnlyOneTime = r.oneTime;
    e.state().ChipOptions.NoPowerOnInProcedure = r.wholeRun;
    CProgramModule& engine = e.Build();
    ProgramSettings s = EngineRig::CodeRange("0", "3FF", {});
    std::copy(r.operations.begin(), r.operations.end(), s.Operations.begin());
    engine.SetSettings(s);
    ASSERT_EQ(engine.RunOperations(1), ec::Ok) << e.status.Last();
    EXPECT_EQ(e.rig().link.CountFrames(0x10), r.powerOns);
    EXPECT_EQ(e.rig().link.CountFrames(0x11), r.powerOffs);
    EXPECT_EQ(e.rig().SocketBytes(0, 0, 0x400), data);
    if (r.oneTime) {
      // The program step's power-on carries one 0xFF byte for the (empty) MCU power-on range.
      int seen = 0;
      for (const auto& f : e.rig().link.Frames())
        if (f[1] == 0x10 && ++seen == 3) {
          EXPECT_EQ(f[4], 0xFF);
        }
    }
  }
}

// --- the frame of a run -----------------------------------------------------------------------

// What the dialogs ask of the engine around a run: the power held for the whole run or for a
// chip powered once, taken back whatever the run's end, also after a refused power-on.
TEST(Engine, TheRunsFrameHoldsAndReleasesThePowerTheChipAsksFor) {
  struct Row {
    const char* name;
    bool oneTime, wholeRun, refuse;
    ErrorCode code;  // of the power-on (PowerOnForRun, then BeginRun)
    int ons, offs;
  } rows[] = {
      {"every step", false, false, false, ec::Ok, 0, 0},
      {"PowerOnlyOneTime", true, false, false, ec::Ok, 1, 1},
      {"NoPowerOnInProcedure", false, true, false, ec::Ok, 1, 1},
      {"PowerOnlyOneTime, power-on refused", true, false, true, ec::PowerOn, 1, 1},
      {"NoPowerOnInProcedure, power-on refused", false, true, true, ec::PowerOn, 1, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EngineRig e;
    sim::Descriptor d = SimpleChip(0x400);
    if (r.refuse) d.replies.push_back({sim::Role::PowerOn, 0xE1, {}});
    e.Hold(d);
    e.state().ChipOptions.PowerOnlyOneTime = r.oneTime;
    e.state().ChipOptions.NoPowerOnInProcedure = r.wholeRun;
    e.state().Settings.PinsCheck = false;  // this chip of our own has no pins to check
    // The parameter block comes back from a file after the pin check: any of the catalogue's.
    e.info().AlgorithmFile = "EP27C010.ALG";
    CProgramModule& engine = e.Build();
    ErrorCode code = engine.PowerOnForRun();
    if (!code) code = engine.BeginRun();
    EXPECT_EQ(code, r.code);
    EXPECT_EQ(e.rig().link.CountFrames(0x10), r.ons);
    if (!code) {
      EXPECT_EQ(engine.EndRun(), ec::Ok);
    }
    EXPECT_EQ(e.rig().link.CountFrames(0x11), r.offs);
    if (r.offs) {
      EXPECT_FALSE(e.rig().unit().State().chipPowered);
    }
  }
}

TEST(Engine, APollOfTheSocketLeavesItUnpowered) {
  for (bool known : {true, false}) {
    SCOPED_TRACE(known ? "the chip of the record" : "another chip");
    EngineRig e;
    e.Hold(SimpleChip(0x400));
    if (!known) e.rig().unit().UpdateState([](sim::UnitState& s) { s.socket.id = {0x56, 0x78}; });
    CProgramModule& engine = e.Build();
    EXPECT_EQ(engine.PollSocket(), known ? ec::Ok : ec::ChipId);
    EXPECT_EQ(e.rig().link.CountFrames(0x1A), 1);
    EXPECT_FALSE(e.rig().unit().State().chipPowered);
  }
}

// --- reading and chips that cannot be read ---------------------------------------------------

TEST(Engine, ReadStoresTheChipInTheReadOnlyBuffer) {
  EngineRig e;
  e.Hold(SimpleChip(0x400));
  const auto chip = Pattern(0x400, 3);
  for (std::uint32_t i = 0; i < 0x400; ++i) e.rig().SetSocketByte(0, i, chip[i]);
  e.z.buffer.SetReadOnly(true);
  CProgramModule& engine = e.Build();
  engine.SetSettings(EngineRig::CodeRange("0", "3FF", {opRead}));
  ASSERT_EQ(engine.RunOperations(1), ec::Ok);
  auto zone = e.z.Zone(0);
  EXPECT_EQ(zone, chip);
  EXPECT_EQ(e.Lines(), std::vector<std::string>{Status(Msg(S_ReadOK))});

  // A chip that cannot be read fails the read loudly and skips a verify it cannot do.
  e.info().SpecialKey = "NO_READ";
  e.info().UpdateRules();
  engine.SetSettings(EngineRig::CodeRange("0", "3FF", {opRead}));
  EXPECT_EQ(engine.RunOperations(1), ec::Read);
  e.FillZone(0, 0x400, 9);
  e.rig().link.Clear();
  engine.SetSettings(EngineRig::CodeRange("0", "3FF", {opVerify}));
  EXPECT_EQ(engine.RunOperations(1), ec::Ok);
  EXPECT_FALSE(engine.VerifyRan());
  EXPECT_EQ(e.rig().link.CountFrames(0x12), 0) << "nothing read";
}

// The Read step of a run cut off anywhere (the programmer pulled at any transfer) leaves every zone
// of the buffer as it was; one that finished holds the chip's code, data and configuration word.
TEST(Engine, AReadStepCutOffLeavesTheBufferAsItWas) {
  EngineRig e;
  e.z.Select("PIC16F628A", "MICROCHIP");
  std::vector<std::uint8_t> chip[4], file[4];
  const std::uint32_t sizes[4] = {0x1000, 0x80, 0, 0x10};
  for (int k : {0, 1, 3}) {
    chip[k] = Pattern(sizes[k], 3 + k);
    file[k] = Pattern(sizes[k], 40 + k);
    // 14-bit words, high byte first.
    for (std::size_t i = 0; k != 1 && i < chip[k].size(); i += 2) {
      chip[k][i] &= 0x3F;
      file[k][i] &= 0x3F;
    }
    e.rig().unit().UpdateState([&](sim::UnitState& s) { s.socket.zones[static_cast<std::size_t>(k)].memory.Write(0, chip[k]); });
  }
  std::vector<std::uint8_t> read3 = file[3];
  std::copy_n(chip[3].begin() + 0xE, 2, read3.begin() + 0xE);
  auto restore = [&] {
    for (int k : {0, 1, 3}) ASSERT_TRUE(e.z.buffer.StoreData(k, 0, sizes[k], file[k].data()));
  };
  auto holds = [&](const std::vector<std::uint8_t>& z0, const std::vector<std::uint8_t>& z1,
                   const std::vector<std::uint8_t>& z3) { return e.z.Zone(0) == z0 && e.z.Zone(1) == z1 && e.z.Zone(3) == z3; };
  ProgramSettings s = EngineRig::CodeRange("0", "7FF", {opRead});
  s.ParameterBoxes[0] = {true, kTagZone1, "", ""};
  s.ParameterBoxes[1] = {true, kTagConfigItem + (0xEu << 12) + 2u, "111", "Configuration word"};
  CProgramModule& engine = e.Build();
  restore();
  engine.SetSettings(s);
  ASSERT_EQ(engine.RunOperations(1), ec::Ok);
  ASSERT_TRUE(holds(chip[0], chip[1], read3));
  // Pulled at each transfer in turn, until the step gets through before the fault fires.
  bool through = false;
  for (int n = 1; !through && n < 1000; ++n) {
    SCOPED_TRACE("programmer pulled at transfer " + std::to_string(n));
    e.status.lines.clear();
    restore();
    e.rig().unit().ArmFaults([n](sim::Faults& f) { f.unplugAtTransfer = n; });
    engine.SetSettings(s);
    const ErrorCode r = engine.RunOperations(1);
    const auto lines = e.Lines();
    const bool readOk = std::find(lines.begin(), lines.end(), Status(Msg(S_ReadOK))) != lines.end();
    EXPECT_TRUE(readOk ? holds(chip[0], chip[1], read3) : holds(file[0], file[1], file[3]));
    if (!readOk) {
      EXPECT_NE(r, ec::Ok);
    }
    through = e.rig().unit().Plugged();
    e.rig().unit().ArmFaults([](sim::Faults& f) { f.unplugAtTransfer = 0; });
    e.rig().unit().Replug();
    static_cast<void>(e.comm().Resync());
  }
  EXPECT_TRUE(through);
}

// --- serial numbers --------------------------------------------------------------------------

class SerialNumbers : public ::testing::Test {
 protected:
  void SetUp() override {
    e.Hold(SimpleChip(0x400));
    e.FillZone(0, 0x400);
    // Four ASCII decimal digits at 0x10..0x13, starting at "0041".
    const std::uint8_t digits[] = {'0', '0', '4', '1'};
    ASSERT_TRUE(e.z.buffer.StoreData(0, 0x10, 4, digits));
    tgINCStruct inc{};
    inc.BgnAdr = 0x10;
    inc.EndAdr = 0x13;
    inc.Zone = 0;
    inc.IsNumber = 0;
    inc.IsHex = 0;
    inc.Step = 1;
    inc.FromHigh = 1;
    ASSERT_TRUE(e.z.buffer.SetINCStruct(&inc));
    ProgramSettings settings = EngineRig::CodeRange("0", "3FF", {opProgram, opVerify});
    settings.IncBox.Checked = true;
    e.Build().SetSettings(settings);
  }
  std::string Number() {
    auto z = e.z.Zone(0);
    return std::string(z.begin() + 0x10, z.begin() + 0x14);
  }
  std::string ChipNumberText() {
    auto c = e.rig().SocketBytes(0, 0x10, 4);
    return std::string(c.begin(), c.end());
  }
  EngineRig e;
};

// The number after a chip's is kept (on disk, by the hooks) before the chip is written: a chip
// that then fails keeps its number to itself, the next chip gets the next one.
TEST_F(SerialNumbers, TheNextNumberIsKeptBeforeTheChipIsWrittenAndAFailedChipsIsSkipped) {
  CProgramModule& engine = *e.engine;
  std::string message = "x";
  ASSERT_EQ(engine.RunOperations(1), ec::Ok);
  EXPECT_EQ(e.sn.reserves, 1);
  EXPECT_EQ(engine.WriteSNAfterProgram(message), ec::Ok);
  EXPECT_EQ(message, "");
  EXPECT_EQ(ChipNumberText(), "0041");
  EXPECT_EQ(Number(), "0042");
  EXPECT_EQ(e.sn.saves, 1);
  // A second call for the same chip hands out nothing.
  EXPECT_EQ(engine.WriteSNAfterProgram(message), ec::Ok);
  EXPECT_EQ(Number(), "0042");

  // A chip that fails once its number was kept: the number is skipped, never given again.
  e.rig().unit().ArmFaults([](sim::Faults& f) { f.blockFailure = {1, -1, 0x13}; });
  EXPECT_EQ(engine.RunOperations(2), ec::Program);
  EXPECT_EQ(e.sn.reserves, 2);
  EXPECT_EQ(Number(), "0043");
  EXPECT_EQ(engine.WriteSNAfterProgram(message), ec::Ok);
  EXPECT_EQ(Number(), "0043");
  e.rig().unit().ArmFaults([](sim::Faults& f) { f.blockFailure = {}; });
  // Runs that never reach a Program step keep no number and skip none.
  engine.Operations = EngineRig::CodeRange("0", "3FF", {opBlank}).Operations;
  EXPECT_EQ(engine.RunOperations(3), ec::Blank);
  engine.Operations = EngineRig::CodeRange("0", "3FF", {opUnProtect}).Operations;
  EXPECT_EQ(engine.RunOperations(3), ec::Ok);
  EXPECT_EQ(engine.WriteSNAfterProgram(message), ec::Ok);
  EXPECT_EQ(Number(), "0043");
  EXPECT_EQ(e.sn.reserves, 2);
  EXPECT_EQ(e.sn.saves, 1);

  // A number that cannot be kept stops the chip before it is written, and the run says why.
  e.sn.reserveResult = ec::SnBeforeProgram;
  engine.Operations = EngineRig::CodeRange("0", "3FF", {opProgram}).Operations;
  const std::string chipBefore = ChipNumberText();
  EXPECT_EQ(engine.RunOperations(4), ec::SnBeforeProgram);
  EXPECT_EQ(engine.FailureDetail(ec::SnBeforeProgram), "reserve refused");
  EXPECT_EQ(ChipNumberText(), chipBefore) << "the chip is not written";
  EXPECT_EQ(Number(), "0043");
}

// The number is kept before the first step that changes the chip: a file that cannot take it
// leaves the chip as it was, not erased. A run that stops before its Program step hands its number
// back for the next chip, or skips it when the file has moved on since.
TEST_F(SerialNumbers, TheNumberIsKeptBeforeTheChipChangesAndGivenBackWhenNoChipGotIt) {
  CProgramModule& engine = *e.engine;
  e.rig().SetSocketByte(0, 3, 0x00);
  e.sn.reserveResult = ec::SnBeforeProgram;
  engine.Operations = EngineRig::CodeRange("0", "3FF", {opErase, opProgram}).Operations;
  EXPECT_EQ(engine.RunOperations(1), ec::SnBeforeProgram);
  EXPECT_EQ(e.rig().SocketBytes(0, 3, 1), (std::vector<std::uint8_t>{0x00})) << "the chip was erased";
  EXPECT_EQ(e.sn.givenBack, 0) << "nothing was kept";

  e.sn.reserveResult = ec::Ok;
  engine.Operations = EngineRig::CodeRange("0", "3FF", {opBlank, opProgram}).Operations;
  e.sn.giveBack = true;
  EXPECT_EQ(engine.RunOperations(2), ec::Blank);
  EXPECT_EQ(e.sn.givenBack, 1);
  EXPECT_EQ(Number(), "0041") << "the next chip gets the number given back";
  e.sn.giveBack = false;
  EXPECT_EQ(engine.RunOperations(3), ec::Blank);
  EXPECT_EQ(e.sn.givenBack, 2);
  EXPECT_EQ(Number(), "0042") << "a number that cannot go back is skipped";
  EXPECT_EQ(e.sn.reserves, 3);
}

TEST_F(SerialNumbers, AFailedSaveOfTheNumberIsTheRunsFailure) {
  CProgramModule& engine = *e.engine;
  e.sn.saveResult = ec::SnAfterProgram;
  std::string message;
  ASSERT_EQ(engine.RunOperations(1), ec::Ok);
  EXPECT_EQ(engine.WriteSNAfterProgram(message), ec::SnAfterProgram);
  EXPECT_EQ(engine.FailureDetail(ec::SnAfterProgram), "save refused");
  EXPECT_EQ(e.sn.saves, 1);
}

TEST_F(SerialNumbers, APlugInIsAskedBeforeAndToldAfter) {
  CProgramModule& engine = *e.engine;
  e.sn.plugin = true;
  e.sn.pluginMessage = "SN 7 done";
  engine.ChipNumber = 7;
  EXPECT_EQ(engine.CheckSNBeforeProgram(), ec::Ok);
  ASSERT_EQ(engine.RunOperations(7), ec::Ok);
  std::string message;
  EXPECT_EQ(engine.WriteSNAfterProgram(message), ec::Ok);
  EXPECT_EQ(message, "SN 7 done");
  EXPECT_EQ(e.sn.before, std::vector<int>{7});
  EXPECT_EQ(e.sn.after, std::vector<int>{7});
  EXPECT_EQ(Number(), "0041") << "the plug-in keeps its own numbers";
  EXPECT_EQ(e.sn.saves, 0);

  e.sn.beforeOk = false;
  e.sn.afterOk = false;
  EXPECT_EQ(engine.CheckSNBeforeProgram(), ec::SnBeforeProgram);
  ASSERT_EQ(engine.RunOperations(8), ec::Ok);
  EXPECT_EQ(engine.WriteSNAfterProgram(message), ec::SnAfterProgram);
}

// The batch wizard says a serial-number step succeeded only when it did something: after a chip
// the list programmed, for a plug-in as for the built-in increment.
TEST_F(SerialNumbers, TheBatchTellsOfTheStepOnlyWhenTheChipWasProgrammed) {
  struct Case {
    bool plugin;
    std::uint32_t operation;
    const char* told;  // nullptr: nothing said
  };
  const std::string pluginLine = Msg(S_SN_OKAfterPro), builtInLine = Msg(S_SN_OKINCDefaultAlgo);
  const Case cases[] = {
      {true, opProgram, pluginLine.c_str()},
      {true, opUnProtect, nullptr},
      {false, opProgram, builtInLine.c_str()},
      {false, opUnProtect, nullptr},
  };
  MainState& state = e.state();
  state.SnSettings.Exist = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.plugin ? "plug-in " : "built-in ") + (c.operation == opProgram ? "program" : "unprotect"));
    state.SnSettings.UseUserDll = c.plugin;
    e.sn.plugin = c.plugin;
    e.sn.after.clear();
    testing::RecordingLog log;
    CGuideMemoryEngine batch(e.rig().app.ctx, *e.engine, log);
    ProgramSettings settings = EngineRig::CodeRange("0", "3FF", {c.operation});
    settings.IncBox.Checked = true;
    batch.SetSettings(settings);
    std::string detail;
    ASSERT_EQ(batch.RunChip(1, detail), ec::Ok);
    bool told = false, said = false;
    for (const auto& l : log.lines) {
      if (c.told && l.text.find(c.told) != std::string::npos) told = true;
      if (l.text.find(pluginLine) != std::string::npos || l.text.find(builtInLine) != std::string::npos) said = true;
    }
    EXPECT_EQ(c.told != nullptr, said);
    if (c.told) {
      EXPECT_TRUE(told);
    }
    EXPECT_EQ(c.plugin && c.told ? 1u : 0u, e.sn.after.size());
  }
}

// Built-in numbers over HCS301's counter words stop a run that would program a number, and only
// such a run: a list that programs nothing gives no number, so nothing clashes.
TEST(Engine, NumberingsThatMeetStopOnlyARunThatPrograms) {
  EngineRig e;
  e.z.Select("HCS301", "MICROCHIP");
  Hcs301SettingsGroup& counter = e.state().Hcs301Settings;
  counter = {.Hcs301On = true, .Hcs301Up = false, .Hcs301Hex = true, .Hcs301Step = 1, .Hcs301Data = 0x1234, .Hcs301Len = 2};
  ASSERT_TRUE(PutHcs301Serial(e.z.buffer, 0x1234, counter));
  const TZoneOption zone3 = e.z.buffer.GetZoneOption(3);
  const std::uint32_t unit = zone3.Style == HEX_WORD_Style ? 2 : 1;
  tgINCStruct inc{};
  inc.Zone = 3;
  inc.BgnAdr = zone3.InitAdr + kHcs301SerialOffset / unit;
  inc.EndAdr = inc.BgnAdr + 4 / unit - 1;
  inc.IsNumber = 1;
  inc.IsHex = 1;
  inc.Step = 1;
  ASSERT_TRUE(e.z.buffer.SetINCStruct(&inc));
  const std::optional<SnAreaBytes> area = SnAreaBytesOf(e.z.buffer, inc);
  ASSERT_TRUE(area && area->zone == 3 && area->offset == kHcs301SerialOffset);
  CProgramModule& engine = e.Build();
  for (const bool programs : {true, false}) {
    SCOPED_TRACE(programs ? "Program" : "Verify alone");
    ProgramSettings settings = EngineRig::CodeRange("0", "0", {programs ? opProgram : opVerify});
    settings.CodeBox.Checked = false;
    settings.IncBox.Checked = true;
    engine.SetSettings(settings);
    const ErrorCode result = engine.RunOperations(1);
    EXPECT_EQ(result == ec::Hcs301NumberingClash, programs) << Hex(result, 5);
  }
  EXPECT_EQ(counter.Hcs301Data, 0x1234);
  EXPECT_EQ(e.sn.reserves, 0);
}

}  // namespace
}  // namespace fb
