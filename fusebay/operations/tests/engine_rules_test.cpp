// The engine's rules: the code range from the address edits, the texts it writes, the parameter
// boxes by Tag and phase, the chip families compared by CRC, and the calibration bytes.

#include "base/messages.h"
#include "base/ccrc.h"
#include "fusebay/link/feedback.h"
#include "fusebay/operations/difference_text.h"
#include "fusebay/operations/tests/engine_rig.h"
#include "base/text.h"
#include "protocol/eeprom_thirds.h"

namespace fb {
namespace {

using testing::EngineRig;
using testing::Pattern;
using testing::SimpleChip;

std::string ErrorLine(const std::string& text) { return CategoryLine(kCategoryError, text); }

TEST(EngineTexts, TimeAndFirstDifference) {
  struct Row {
    std::uint32_t ms;
    const char* text;
  } rows[] = {{1050, "1.050s"}, {2345, "2.345s"}, {2005, "2.005s"}, {0, "0.000s"}, {61001, "61.001s"}};
  for (const Row& r : rows) EXPECT_EQ(TimeTextOf(r.ms), Msg(S_Time) + r.text);

  tgVerifyResult v;
  v.Address[0] = 0x11;
  v.Read[0] = 0x3C;
  v.Expected[0] = 0x0A;
  EXPECT_EQ(VerifyDifferenceText(v, true, "W"), Msg(S_VerifyNotPass) + "W(0x00000008L: 0x3C/ 0x0A)");
  v.Address[0] = 0x10;
  EXPECT_EQ(VerifyDifferenceText(v, true, "W"), Msg(S_VerifyNotPass) + "W(0x00000008H: 0x3C/ 0x0A)");
  EXPECT_EQ(VerifyDifferenceText(v, false, "B"), Msg(S_VerifyNotPass) + "B(0x00000010: 0x3C/ 0x0A)");
  tgBlankResult b;
  b.WordMode = true;
  b.Address[0] = 0x2001;
  b.Read[0] = 0;
  EXPECT_EQ(BlankDifferenceText(b, "Z"), Msg(S_NotBlank) + "Z(0x00001000L: 0x00)");
}

TEST(EngineRange, TheCodeRangeFromTheAddressEdits) {
  struct Row {
    const char* name;
    std::uint32_t begin;  // zone 0 begin
    bool word;
    const char *from, *to;
    ErrorCode result;
    std::uint32_t start, length;
  } rows[] = {
      {"plain", 0, false, "0", "FF", ec::Ok, 0, 0x100},
      {"swapped", 0, false, "100", "0", ec::Ok, 0, 0x101},
      {"both beyond the end: no byte of the chip", 0, false, "5000", "6000", ec::Ok, 0x400, 0},
      {"ending beyond the end: cut there", 0, false, "3F0", "6000", ec::Ok, 0x3F0, 0x10},
      {"empty edits", 0, false, "", "", ec::Ok, 0, 1},
      {"prefixed", 0, false, "0x10", "1f", ec::Ok, 0x10, 0x10},
      {"below the zone", 0x100, false, "0", "200", ec::Ok, 0, 0x101},
      {"word zone beyond the end", 0, true, "5000", "6000", ec::Ok, 0x800, 0},
      {"word zone", 0, true, "10", "1F", ec::Ok, 0x20, 0x20},
      {"no address", 0, false, "zz", "1", ec::BadRequest, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EngineRig e;
    sim::Descriptor d = SimpleChip(0x400);
    d.zones[0].begin = r.begin;
    d.zones[0].end = r.begin + 0x3FF;
    d.zones[0].wordMode = r.word;
    e.Hold(d);
    CProgramModule& engine = e.Build();
    engine.SetSettings(EngineRig::CodeRange(r.from, r.to, {}));
    ASSERT_EQ(engine.RunOperations(1), r.result);
    if (r.result) continue;
    EXPECT_EQ(engine.StartOffset(), r.start);
    EXPECT_EQ(engine.Length(), r.length);
    EXPECT_EQ(e.progress.MaxValue(), static_cast<std::int32_t>(r.length));
    EXPECT_EQ(e.comm().ZoneRange(0).Begin, static_cast<int>(r.start));
    EXPECT_EQ(e.comm().ZoneRange(0).End, static_cast<int>(r.start + r.length));
  }
}

// A typed range with no byte of the chip (past its end, or before a zone that starts at 100) is
// refused before the chip is asked anything, the erase before it included, for every step that
// takes the range; one that ends past it runs up to the chip's end, says so, and writes or judges
// no byte outside the range typed.
TEST(EngineRange, ARangeWithNoByteOfTheChipIsRefusedAndOneEndingPastItIsCut) {
  struct Side {
    std::uint32_t begin;
    const char *from, *to;
    ErrorCode refusal;
  } sides[] = {{0, "30000", "3FFFF", ec::RangePastEnd}, {0x100, "0", "FF", ec::RangeBeforeBegin}};
  for (const Side& side : sides) {
    for (std::uint32_t op : {opRead, opBlank, opProgram, opVerify}) {
      SCOPED_TRACE(std::string(side.from) + " op " + std::to_string(op));
      EngineRig e;
      sim::Descriptor d = SimpleChip(0x400);
      d.zones[0].begin = side.begin;
      d.zones[0].end = side.begin + 0x3FF;
      e.Hold(d);
      const auto file = e.FillZone(0, 0x400);
      CProgramModule& engine = e.Build();
      engine.SetSettings(EngineRig::CodeRange(side.from, side.to, {opErase, opReadId, op}));
      EXPECT_EQ(engine.RunRefusal(), side.refusal);
      EXPECT_EQ(engine.RunOperations(1), side.refusal);
      EXPECT_EQ(e.rig().link.CountFrames(0x1A), 0) << "not even the ID read";
      EXPECT_EQ(e.rig().link.CountFrames(0x1B), 0) << "nor the erase";
      EXPECT_TRUE(e.rig().unit().ChipWorkDone().empty());
      EXPECT_EQ(e.z.Zone(0), file);
    }
  }
  // Programmed from 3F0 to past the end: 3F0..3FF and nothing else, and the line says where it
  // ended; the verify then judges those bytes only.
  EngineRig e;
  e.Hold(SimpleChip(0x400));
  const auto file = e.FillZone(0, 0x400);
  CProgramModule& engine = e.Build();
  engine.SetSettings(EngineRig::CodeRange("3F0", "1FFFF", {opProgram, opVerify}));
  ASSERT_EQ(engine.RunOperations(1), ec::Ok);
  EXPECT_EQ(e.rig().SocketBytes(0, 0x3F0, 0x10), std::vector<std::uint8_t>(file.begin() + 0x3F0, file.end()));
  EXPECT_EQ(e.rig().SocketBytes(0, 0, 0x3F0), std::vector<std::uint8_t>(0x3F0, 0xFF)) << "nothing before the range";
  const auto lines = e.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      CategoryLine(kCategoryStatus, Txt(T_RangeCut, {"000003F0", "000003FF"}))),
            lines.end());
  // The same at the start of a zone from 100: F0 to 10F programs 100..10F.
  EngineRig low;
  sim::Descriptor d = SimpleChip(0x400);
  d.zones[0].begin = 0x100;
  d.zones[0].end = 0x4FF;
  low.Hold(d);
  const auto lowFile = low.FillZone(0, 0x400);
  low.Build().SetSettings(EngineRig::CodeRange("F0", "10F", {opProgram, opVerify}));
  ASSERT_EQ(low.engine->RunOperations(1), ec::Ok);
  EXPECT_EQ(low.rig().SocketBytes(0, 0, 0x10), std::vector<std::uint8_t>(lowFile.begin(), lowFile.begin() + 0x10));
  EXPECT_EQ(low.rig().SocketBytes(0, 0x10, 0x3F0), std::vector<std::uint8_t>(0x3F0, 0xFF)) << "nothing after the range";
  const auto lowLines = low.Lines();
  EXPECT_NE(std::find(lowLines.begin(), lowLines.end(),
                      CategoryLine(kCategoryStatus, Txt(T_RangeCut, {"00000100", "0000010F"}))),
            lowLines.end());
}

TEST(EngineList, EmptyListsAndUnknownCodesTouchNothing) {
  EngineRig e;
  e.Hold(SimpleChip(0x400));
  CProgramModule& engine = e.Build();
  const std::vector<std::vector<std::uint32_t>> lists = {{}, {9, 200, 8}};
  for (const auto& ops : lists) {
    e.rig().link.Clear();
    ProgramSettings s = EngineRig::CodeRange("0", "3FF", {});
    std::copy(ops.begin(), ops.end(), s.Operations.begin());
    engine.SetSettings(s);
    EXPECT_EQ(engine.RunOperations(1), ec::Ok);
    EXPECT_TRUE(e.rig().link.Frames().empty());
    EXPECT_TRUE(e.status.lines.empty());
    EXPECT_TRUE(e.z.buffer.GetReadOnly());
  }
}

// A chip with a data zone 1 and a configuration zone 3 of 16 bytes.
sim::Descriptor ChipWithParameterZones() {
  sim::Descriptor d = SimpleChip(0x400);
  d.opcodes.push_back({0x14, sim::Role::Read, 1});
  d.opcodes.push_back({0x15, sim::Role::Program, 1});
  d.opcodes.push_back({0x18, sim::Role::Read, 3});
  d.opcodes.push_back({0x19, sim::Role::Program, 3});
  d.zones[1].present = true;
  d.zones[1].end = 0xFF;
  d.zones[3].present = true;
  d.zones[3].end = 0x0F;
  return d;
}

TContentBox Box(std::uint32_t tag, const char* hint = "") { return {true, tag, hint, ""}; }
std::uint32_t ItemTag(std::uint32_t address, std::uint32_t length) { return kTagConfigItem + address * 4096 + length; }

TEST(EngineParameters, ZonesAndConfigurationItemsByTheirPhase) {
  EngineRig e;
  e.Hold(ChipWithParameterZones());
  e.info().Zone[3].Name = "Config";
  e.FillZone(0, 0x400, 1);
  const auto zone1 = e.FillZone(1, 0x100, 2);
  const auto zone3 = e.FillZone(3, 0x10, 3);
  CProgramModule& engine = e.Build();
  ProgramSettings s = EngineRig::CodeRange("0", "3FF", {opProgram, opVerify});
  s.ParameterBoxes = {Box(kTagZone1),
                      Box(ItemTag(2, 3), "10"),    // phase 0, read and verify
                      Box(ItemTag(8, 2), "230"),   // phase 2, verify only
                      Box(ItemTag(12, 2), "120")}; // phase 1, read only
  engine.SetSettings(s);
  ASSERT_EQ(engine.RunOperations(1), ec::Ok) << e.status.Last();
  EXPECT_EQ(e.rig().SocketBytes(1, 0, 0x100), zone1);
  auto config = e.rig().SocketBytes(3, 0, 0x10);
  for (std::uint32_t i : {2u, 3u, 4u, 8u, 9u, 12u, 13u}) EXPECT_EQ(config[i], zone3[i]) << i;
  EXPECT_EQ(config[0], 0xFF) << "bytes of no item stay as they were";
  EXPECT_EQ(e.progress.MaxValue(), 0x400 + 0x100 + 0x10);

  // After the list, the phase-2 item (verify only) is compared; the read-only one is not.
  e.rig().SetSocketByte(3, 13, static_cast<std::uint8_t>(~zone3[13]));
  engine.Operations = EngineRig::CodeRange("0", "3FF", {opVerify}).Operations;
  EXPECT_EQ(engine.RunOperations(2), ec::Ok);
  e.rig().SetSocketByte(3, 9, static_cast<std::uint8_t>(~zone3[9]));
  EXPECT_EQ(engine.RunOperations(3), ec::Verify);
  EXPECT_EQ(e.status.Last(), ErrorLine(VerifyDifferenceText(engine.VerifyDiffs(3), false, "Config")));
  EXPECT_EQ(engine.VerifyDiffs(3).Address[0], 9);

  // Without a Program step the after-list phase programs nothing.
  e.rig().unit().UpdateState([](sim::UnitState& st) { st.socket = sim::BlankChipFor(ChipWithParameterZones()); });
  e.rig().link.Clear();
  s.Operations = EngineRig::CodeRange("0", "3FF", {opBlank}).Operations;
  s.ParameterBoxes[0].Checked = false;
  engine.SetSettings(s);
  EXPECT_EQ(engine.RunOperations(4), ec::Ok);
  EXPECT_EQ(e.rig().link.CountFrames(0x19), 0);
}

TEST(EngineParameters, ABlankZoneOneDifferenceIsNamedAndTheChipPoweredOff) {
  EngineRig e;
  e.Hold(ChipWithParameterZones());
  e.info().Zone[1].Name = "Data";
  e.rig().SetSocketByte(1, 0x42, 0x00);
  CProgramModule& engine = e.Build();
  ProgramSettings s = EngineRig::CodeRange("0", "3FF", {opBlank});
  s.ParameterBoxes[0] = Box(kTagZone1);
  engine.SetSettings(s);
  EXPECT_EQ(engine.RunOperations(1), ec::Blank);
  EXPECT_EQ(e.status.Last(), ErrorLine(Msg(S_NotBlank) + "Data(0x00000042: 0x00)"));
  EXPECT_FALSE(e.rig().unit().State().chipPowered);
}

// The DS2460's secret is confirmed by its MAC after the verify step: a MAC frame the link could
// not deliver is the link's failure, and only an answer that does not match is a verify failure.
TEST(EngineParameters, TheDs2460CheckReportsTheLinksOwnFailure) {
  constexpr std::uint8_t kMacFrame = 0x3C;
  struct Row {
    const char* name;
    bool linkFails;
    bool wrongSecret;
    ErrorCode code;
  } rows[] = {
      {"the secret confirmed", false, false, ec::Ok},
      {"another secret", false, true, ec::Verify},
      {"the MAC frame lost on the wire", true, false, ec::Communication},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EngineRig e;
    e.z.Select("DS2460", "MAXIM");
    // Three secrets from zone 3 offset 8, the second chosen: on the chip and in the buffer.
    for (std::uint8_t i = 0; i < 24; ++i) {
      const std::uint8_t b = static_cast<std::uint8_t>(0x30 + 7 * i);
      ASSERT_TRUE(e.z.buffer.StoreData(3, 8 + i, 1, &b));
    }
    const std::uint8_t selector = 2;
    ASSERT_TRUE(e.z.buffer.StoreData(3, 32, 1, &selector));
    const auto zone3 = e.z.Zone(3);
    ASSERT_EQ(e.comm().PowerOn(true, nullptr, 0), ec::Ok);
    ASSERT_EQ(e.comm().ProgramZone(0, 24, zone3.data() + 8, 3, nullptr, 8), ec::Ok);
    if (r.wrongSecret) {
      const std::uint8_t other = static_cast<std::uint8_t>(zone3[16] ^ 0xFF);
      ASSERT_TRUE(e.z.buffer.StoreData(3, 16, 1, &other));
    }
    CProgramModule& engine = e.Build();
    ProgramSettings s;  // no code range: only the check that follows a verify
    s.Operations[0] = opVerify;
    engine.SetSettings(s);
    if (r.linkFails)
      e.rig().link.failWrite = [](int pipe, std::span<const std::uint8_t> bytes) {
        return pipe == link::kPipeBulkOut && bytes.size() > 1 && bytes[1] == kMacFrame;
      };
    EXPECT_EQ(engine.RunOperations(1), r.code);
    if (r.code == ec::Verify) {
      // What failed is named, the error line's detail with it: the MAC of the secret in use, by
      // its number, none of its bytes.
      EXPECT_EQ(e.status.Last(), ErrorLine(Msg(S_VerifyNotPass) + Ds2460MacArea(e.info().Zone[3].Name, selector)));
      EXPECT_EQ(engine.FailureDetail(ec::Verify), Ds2460MacArea(e.info().Zone[3].Name, selector));
      EXPECT_NE(Ds2460MacArea(e.info().Zone[3].Name, selector).find(" 2 "), std::string::npos) << Ds2460MacArea(e.info().Zone[3].Name, selector);
    }
    EXPECT_EQ(e.rig().link.CountFrames(kMacFrame) > 0, !r.linkFails) << "MAC frames that reached the programmer";
    e.rig().link.failWrite = nullptr;
    EXPECT_FALSE(e.rig().unit().State().chipPowered);
  }
}

// --- chip families compared by CRC -----------------------------------------------------------

std::array<std::uint8_t, 4> CrcOf(const std::vector<std::uint8_t>& bytes) {
  std::array<std::uint8_t, 4> out{};
  CCRC().Calculate(bytes.data(), bytes.size(), out.data());
  return out;
}

TEST(EngineCrc, Lpc900ComparesTheWholeChipOrEverySectorButTheLast) {
  struct Row {
    const char* name;
    bool zone1, box1;
    int wrongSector;  // -1: all equal; 99: the global CRC differs
    ErrorCode result;
    int sectorReads, globalReads;
  } rows[] = {
      {"no zone 1: whole chip", false, false, -1, ec::Ok, 0, 1},
      {"box 1 ticked: whole chip", true, true, 99, ec::Verify, 0, 1},
      {"sectors", true, false, -1, ec::Ok, 3, 0},
      {"second sector differs", true, false, 1, ec::Verify, 2, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EngineRig e;
    sim::Descriptor d = ChipWithParameterZones();
    d.zones[1].present = r.zone1;
    e.Hold(d);
    e.info().Family = "P89LPC9xx";
    e.info().UpdateRules();
    e.info().ReadBlockSize = 0x100;
    const auto code = e.FillZone(0, 0x400, 4);
    std::vector<std::uint8_t> whole = code;
    if (r.zone1) {
      auto data = e.FillZone(1, 0x100, 5);
      whole.insert(whole.end(), data.begin(), data.end());
    }
    int sectorReads = 0, globalReads = 0;
    e.lpc900.ReadGlobalCrc = [&](std::array<std::uint8_t, 4>& crc) {
      ++globalReads;
      crc = CrcOf(whole);
      if (r.wrongSector == 99) crc[0] ^= 1;
      return ec::Ok;
    };
    e.lpc900.ReadSectorCrc = [&](int sector, std::array<std::uint8_t, 4>& crc) {
      ++sectorReads;
      crc = CrcOf({code.begin() + sector * 0x100, code.begin() + (sector + 1) * 0x100});
      if (sector == r.wrongSector) crc[3] ^= 0x80;
      return ec::Ok;
    };
    CProgramModule& engine = e.Build();
    ProgramSettings s = EngineRig::CodeRange("0", "3FF", {opVerify});
    s.ParameterBoxes[0] = Box(kTagZone1);
    s.ParameterBoxes[0].Checked = r.box1;
    engine.SetSettings(s);
    EXPECT_EQ(engine.RunOperations(1), r.result);
    EXPECT_EQ(sectorReads, r.sectorReads);
    EXPECT_EQ(globalReads, r.globalReads);
    if (r.result) {
      EXPECT_EQ(e.status.Last(), ErrorLine(Msg(S_VerifyNotPass)));
    }
    EXPECT_EQ(e.rig().link.CountFrames(0x14), 0) << "zone 1 is part of the CRC";
  }
}

// The chip signs the flash the program gave it: an address the record leaves unverified gets the
// buffer's byte as any other, and the whole-chip and sector CRCs are those of what it holds.
TEST(EngineCrc, Lpc900SignsTheBytesTheProgramGaveTheChip) {
  for (const bool sectors : {false, true}) {
    SCOPED_TRACE(sectors ? "sectors" : "whole chip");
    EngineRig e;
    sim::Descriptor d = ChipWithParameterZones();
    d.zones[1].present = sectors;
    e.Hold(d);
    e.info().Family = "P89LPC9xx";
    e.info().SpecialKey = "SS_NO_VERIFY";
    e.info().NoVerifyText = "10";
    e.info().UpdateRules();
    e.info().ReadBlockSize = 0x100;
    const std::uint8_t listed = e.FillZone(0, 0x400, 4).at(0x10);
    ASSERT_NE(listed, 0xFF);
    if (sectors) e.FillZone(1, 0x100, 5);
    auto held = [&](int zone, std::uint32_t from, std::uint32_t n) { return e.rig().SocketBytes(zone, from, n); };
    e.lpc900.ReadGlobalCrc = [&](std::array<std::uint8_t, 4>& crc) {
      crc = CrcOf(held(0, 0, 0x400));
      return ec::Ok;
    };
    e.lpc900.ReadSectorCrc = [&](int sector, std::array<std::uint8_t, 4>& crc) {
      crc = CrcOf(held(0, static_cast<std::uint32_t>(sector) * 0x100, 0x100));
      return ec::Ok;
    };
    CProgramModule& engine = e.Build();
    ProgramSettings s = EngineRig::CodeRange("0", "3FF", {opProgram, opVerify});
    engine.SetSettings(s);
    EXPECT_EQ(engine.RunOperations(1), ec::Ok) << e.status.Last();
    EXPECT_EQ(held(0, 0x10, 1), std::vector<std::uint8_t>{listed});
  }
}

TEST(EngineCrc, Lpc900ReadsItsIdThroughItsOwnFrame) {
  EngineRig e;
  e.Hold(SimpleChip(0x400));
  e.info().Family = "P89LPC9xx";
  e.info().UpdateRules();
  e.lpc900.ReadId = [](std::string& text) {
    text = "00 DD 1A ";
    return ec::Ok;
  };
  CProgramModule& engine = e.Build();
  engine.SetSettings(EngineRig::CodeRange("0", "3FF", {opReadId}));
  EXPECT_EQ(engine.RunOperations(1), ec::Ok);
  EXPECT_EQ(engine.IdText, "00 DD 1A ");
  EXPECT_EQ(e.rig().link.CountFrames(0x1A), 0);

  // Without the LPC900 frames bound, the step fails rather than pass unchecked.
  e.lpc900 = {};
  CProgramModule& unbound = e.Build();
  unbound.SetSettings(EngineRig::CodeRange("0", "3FF", {opReadId}));
  EXPECT_EQ(unbound.RunOperations(1), ec::BadRequest);
}

TEST(EngineCrc, P89V5ChecksTheChipsCrcAfterProgrammingWhenVerifyFollows) {
  struct Row {
    std::vector<std::uint32_t> ops;
    ErrorCode result;
  } rows[] = {
      {{opProgram, opVerify}, ec::Verify},  // the chip reports its data, not the zone's CRC
      {{opVerify, opProgram}, ec::Ok},      // Verify at position 0: no check, and the step skipped
      {{opProgram}, ec::Ok},
  };
  for (const Row& r : rows) {
    EngineRig e;
    e.Hold(SimpleChip(0x400));
    e.info().Family = "P89V5xX2";
    e.info().UpdateRules();
    e.FillZone(0, 0x400);
    CProgramModule& engine = e.Build();
    ProgramSettings s = EngineRig::CodeRange("0", "3FF", {});
    std::copy(r.ops.begin(), r.ops.end(), s.Operations.begin());
    engine.SetSettings(s);
    EXPECT_EQ(engine.RunOperations(1), r.result);
    EXPECT_FALSE(engine.VerifyRan());
    EXPECT_EQ(e.state().ChipOptions.NoPowerOnInProcedure, r.result == ec::Verify)
        << "the check keeps the chip powered to the end of the run";
    if (r.result) {
      EXPECT_EQ(e.status.Last(), ErrorLine(" " + Msg(S_VerifyNotPass) + "Code"));
    }
  }
}

// Right after programming, the data EEPROM is checked part by part against the signatures the chip
// makes of it, whatever the zone's size: the parts are the chip's own, so a run passes, and a chip
// whose last byte differs fails with a line that names the part holding it.
TEST(EngineCrc, P89V5ChecksEveryPartOfItsDataEepromWhateverItsSize) {
  for (const std::uint32_t size : {300u, 301u, 302u, 4096u}) {
    SCOPED_TRACE(size);
    EngineRig e;
    sim::Descriptor d = SimpleChip(0x400);
    d.family = sim::Family::CrcMcu;
    d.opcodes.push_back({0x14, sim::Role::Read, 1});
    d.opcodes.push_back({0x15, sim::Role::Program, 1});
    d.zones[1] = {.present = true, .begin = 0, .end = size - 1, .program = sim::ProgramStyle::And};
    e.Hold(d);
    e.info().Family = "P89V5xX2";
    e.info().Zone[1].Name = "Data";
    e.info().UpdateRules();
    e.FillZone(0, 0x400);
    const auto eeprom = e.FillZone(1, size, 9);
    CProgramModule& engine = e.Build();
    ProgramSettings s = EngineRig::CodeRange("0", "3FF", {opProgram, opVerify});
    s.ParameterBoxes[0] = Box(kTagZone1);
    engine.SetSettings(s);
    ASSERT_EQ(engine.RunOperations(1), ec::Ok) << e.status.Last();
    EXPECT_EQ(e.rig().SocketBytes(1, 0, size), eeprom);

    // A chip whose last byte has cells cleared cannot take it (its cells only clear): the check
    // names the last part.
    ASSERT_NE(eeprom[size - 1], 0);
    const EepromPart last = EepromThirds(size)[2];
    e.rig().SetSocketByte(1, size - 1, 0x00);
    EXPECT_EQ(engine.RunOperations(2), ec::Verify);
    const std::string area = "Data(0x" + HexUpper(last.offset, 8) + ")";
    EXPECT_EQ(e.status.Last(), ErrorLine(" " + Msg(S_VerifyNotPass) + area));
    EXPECT_EQ(engine.FailureDetail(ec::Verify), area) << "the failure names the part, not the chip";
  }
}

// An address the record leaves unverified gets the buffer's byte as any other: the check after
// programming signs what the chip got there, in the code and in the data EEPROM.
TEST(EngineCrc, P89V5SignsTheBytesTheProgramGaveTheChip) {
  EngineRig e;
  sim::Descriptor d = SimpleChip(0x400);
  d.family = sim::Family::CrcMcu;
  d.opcodes.push_back({0x14, sim::Role::Read, 1});
  d.opcodes.push_back({0x15, sim::Role::Program, 1});
  d.zones[1] = {.present = true, .begin = 0, .end = 0x2FF, .program = sim::ProgramStyle::And};
  e.Hold(d);
  e.info().Family = "P89V5xX2";
  e.info().SpecialKey = "SS_NO_VERIFY";
  e.info().NoVerifyText = "10";
  e.info().UpdateRules();
  const auto code = e.FillZone(0, 0x400), eeprom = e.FillZone(1, 0x300, 9);
  ASSERT_NE(code[0x10], 0xFF);
  ASSERT_NE(eeprom[0x10], 0xFF);
  CProgramModule& engine = e.Build();
  ProgramSettings s = EngineRig::CodeRange("0", "3FF", {opProgram, opVerify});
  s.ParameterBoxes[0] = Box(kTagZone1);
  engine.SetSettings(s);
  EXPECT_EQ(engine.RunOperations(1), ec::Ok) << e.status.Last();
  EXPECT_EQ(e.rig().SocketBytes(0, 0x10, 1), std::vector<std::uint8_t>{code[0x10]});
  EXPECT_EQ(e.rig().SocketBytes(1, 0x10, 1), std::vector<std::uint8_t>{eeprom[0x10]});
}

// --- calibration bytes -----------------------------------------------------------------------

TEST(EngineCalibration, TheAvrCalibrationByteIsReadIntoTheBufferAndProgrammedBack) {
  struct Row {
    const char* name;
    std::uint8_t flags, a2, a1, a0;
    int expectedAt;  // zone 0 offset of the byte; -1 nowhere
  } rows[] = {
      {"into zone 0", 1, 0x00, 0x00, 0x20, 0x20},
      {"flag clear", 0, 0x00, 0x00, 0x20, -1},
      {"address in no zone", 1, 0x01, 0x00, 0x00, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EngineRig e;
    e.Hold(ChipWithParameterZones());
    e.info().SpecialKey = "AVRCalibration";
    e.info().UpdateRules();
    e.FillZone(0, 0x400, 6);
    // Descriptor in the last five bytes of zone 3: count 1, flags, target address.
    const std::uint8_t descriptor[] = {1, r.flags, r.a2, r.a1, r.a0};
    ASSERT_TRUE(e.z.buffer.StoreData(3, 11, 5, descriptor));
    e.rig().SetSocketByte(3, 11, 0x5C);  // the chip's calibration value
    const auto before = e.z.Zone(0);
    CProgramModule& engine = e.Build();
    engine.SetSettings(EngineRig::CodeRange("0", "3FF", {opProgram}));
    ASSERT_EQ(engine.RunOperations(1), ec::Ok);
    auto expected = before;
    if (r.expectedAt >= 0) expected[static_cast<std::size_t>(r.expectedAt)] = 0x5C;
    EXPECT_EQ(e.z.Zone(0), expected) << "written although the run keeps the buffer read-only";
    EXPECT_EQ(e.rig().SocketBytes(0, 0, 0x400), expected);
  }
}

TEST(EngineCalibration, ThePicCalibrationWordGoesToTheEndOfZoneZero) {
  EngineRig e;
  sim::Descriptor d = ChipWithParameterZones();
  d.opcodes.push_back({0x1C, sim::Role::ExtraB, -1});
  d.replies.push_back({sim::Role::ExtraB, 0xA0, {0x34, 0x12}});
  e.Hold(d);
  e.info().SpecialKey = "PICCalibration";
  e.info().UpdateRules();
  e.FillZone(0, 0x400, 8);
  const std::uint8_t read = 0;  // bit 0 clear: read the chip's word
  ASSERT_TRUE(e.z.buffer.StoreData(3, 3, 1, &read));
  CProgramModule& engine = e.Build();
  engine.SetSettings(EngineRig::CodeRange("0", "3FF", {}));
  ASSERT_EQ(engine.RunOperations(1), ec::Ok);
  auto zone = e.z.Zone(0);
  std::array<std::uint8_t, 64> reply{};
  ASSERT_EQ(e.comm().SendSimpleCommand(0x1C, 1000, reply), ec::Ok);
  EXPECT_EQ(zone[0x3FE], reply[4]);
  EXPECT_EQ(zone[0x3FF], reply[5]);

  // A set bit 0 of zone 3 byte 3 keeps the buffer's own word.
  const std::uint8_t keep = 1;
  ASSERT_TRUE(e.z.buffer.SetData(3, 3, 1, &keep, true));
  const std::uint8_t mine[] = {0xAA, 0xBB};
  ASSERT_TRUE(e.z.buffer.SetData(0, 0x3FE, 2, mine, true));
  ASSERT_EQ(engine.RunOperations(2), ec::Ok);
  EXPECT_EQ(e.z.Zone(0)[0x3FE], 0xAA);
}

}  // namespace
}  // namespace fb
