// The zone operations end to end on the simulated programmer: a whole round through a chip of
// each protocol with the real data buffer, the protocol choice, and the chip-family exceptions.

#include "fusebay/link/hcs301_serial.h"
#include "fusebay/link/option_text.h"
#include "fusebay/link/tests/zone_rig.h"

namespace fb {
namespace {

using testing::AssignZonesFor;
using testing::BulkRig;
using testing::ChipRig;
using testing::Pattern;
using testing::SimpleChip;
using testing::ZoneRig;

struct CatalogueChip {
  const char* name;
  const char* maker;
};

class ZoneRoundTrip : public ::testing::TestWithParam<CatalogueChip> {};

TEST_P(ZoneRoundTrip, EraseBlankCheckProgramVerifyReadBackAndAChangedByte) {
  ZoneRig z;
  z.Select(GetParam().name, GetParam().maker);
  CBasicComm& comm = z.comm();
  const CBasicInfo& chip = z.info();
  testing::RecordingProgress progress;
  progress.SetMaxValue(0x7FFFFFFF);

  ASSERT_EQ(comm.PowerOnIfNeeded(), ec::Ok);
  ASSERT_EQ(comm.PowerOn(false, nullptr, 0), ec::Ok);
  z.rig().SetSocketByte(0, 3, 0x00);  // something for the erase to do
  ASSERT_EQ(comm.EraseChip(), ec::Ok);

  for (int k = 0; k < kZoneCount; ++k) {
    const tgZoneInfo& zone = chip.Zone[static_cast<std::size_t>(k)];
    if (!zone.Present) continue;
    SCOPED_TRACE("zone " + std::to_string(k));
    const int size = zone.Size;
    tgBlankResult blank;
    blank.BlankValue = zone.InitMaskValue;
    EXPECT_EQ(comm.BlankCheckZone(0, size, &blank, k, &progress, false, zone.Base), ec::Ok);

    auto data = Pattern(static_cast<std::size_t>(size), static_cast<unsigned>(k + 1));
    ASSERT_TRUE(z.buffer.StoreData(k, 0, static_cast<std::uint32_t>(size), data.data()));
    const auto source = z.Zone(k);
    ASSERT_EQ(comm.ProgramZone(0, static_cast<unsigned>(size), source.data(), k, &progress,
                               static_cast<unsigned>(zone.Base)),
              ec::Ok);
    EXPECT_EQ(z.Zone(k), source) << "the buffer is not written to";
    tgVerifyResult same;
    EXPECT_EQ(comm.VerifyZone(0, size, source.data(), &same, k, &progress, false, zone.Base), ec::Ok);
    EXPECT_EQ(same.Total, 0);
    tgBlankResult programmed;
    programmed.BlankValue = zone.InitMaskValue;
    EXPECT_EQ(comm.BlankCheckZone(0, size, &programmed, k, nullptr, true, zone.Base), ec::Blank);

    // Read into a second buffer of the same chip: it equals the first.
    CZoneBuffer second;
    AssignZonesFor(chip, second);
    std::vector<std::uint8_t> back(static_cast<std::size_t>(size));
    ASSERT_EQ(comm.ReadZone(0, size, back.data(), k, &progress, zone.Base), ec::Ok);
    ASSERT_TRUE(second.StoreData(k, 0, static_cast<std::uint32_t>(size), back.data()));
    EXPECT_TRUE(std::ranges::equal(second.ZoneBytes(k), z.buffer.ZoneBytes(k)));

    // One byte changed in the chip: verify names its address (both chips start at 0).
    const std::uint32_t changed = static_cast<std::uint32_t>(size) * 2 / 3 + 1;
    const std::uint8_t now = static_cast<std::uint8_t>(~source[changed]);
    z.rig().SetSocketByte(k, changed, now);
    tgVerifyResult diff;
    EXPECT_EQ(comm.VerifyZone(0, size, source.data(), &diff, k, &progress, false, zone.Base), ec::Verify);
    ASSERT_EQ(diff.Count, 1);
    EXPECT_EQ(diff.Address[0], static_cast<int>(changed));
    EXPECT_EQ(diff.Read[0], now);
    EXPECT_EQ(diff.Expected[0], source[changed]);
  }
  EXPECT_EQ(comm.PowerOff(false), ec::Ok);
  EXPECT_EQ(comm.PowerOffIfNeeded(), ec::Ok);
  EXPECT_FALSE(z.rig().unit().State().chipPowered);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ZoneRoundTrip,
                         ::testing::Values(CatalogueChip{"AT24C02", "ATMEL"}, CatalogueChip{"W25Q64JV", "WINBOND"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A chip whose zone 0 reads and programs with the opcodes given.
sim::Descriptor ChipWithZoneOpcodes(std::uint8_t read, std::uint8_t program) {
  sim::Descriptor d = SimpleChip(0x1000);
  for (auto& e : d.opcodes) {
    if (e.role == sim::Role::Read) e.opcode = read;
    if (e.role == sim::Role::Program) e.opcode = program;
  }
  return d;
}

TEST(ZoneOperations, TheProgramOpcodeChoosesForProgramTheReadOpcodeForTheRest) {
  struct Row {
    std::uint8_t read, program;
  } rows[] = {{0x3D, 0x40}, {0x41, 0x3F}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.read) + "/" + std::to_string(r.program));
    BulkRig b;
    b.rig.HoldAlgorithm(ChipWithZoneOpcodes(r.read, r.program), 256, 256);
    b.rig.link.Clear();
    auto data = Pattern(0x1000);
    ASSERT_EQ(b.rig.comm.ProgramZone(0, 0x1000, data.data(), 0, nullptr, 0), ec::Ok);
    if (r.program < 0x40) {
      EXPECT_EQ(b.rig.link.CountFrames(r.program), 16) << "block by block";
      EXPECT_EQ(b.rig.link.CountCommands(r.program), 0);
    } else {
      EXPECT_EQ(b.rig.link.CountCommands(r.program), 1) << "one bulk transfer";
      EXPECT_EQ(b.rig.link.CountFrames(r.program), 0);
    }
    std::vector<std::uint8_t> back(0x1000);
    b.rig.link.Clear();
    ASSERT_EQ(b.rig.comm.ReadZone(0, 0x1000, back.data(), 0, nullptr, 0), ec::Ok);
    EXPECT_EQ(back, data);
    tgVerifyResult same;
    EXPECT_EQ(b.rig.comm.VerifyZone(0, 0x1000, data.data(), &same, 0, nullptr, false, 0), ec::Ok);
    tgBlankResult blank;
    EXPECT_EQ(b.rig.comm.BlankCheckZone(0, 0x1000, &blank, 0, nullptr, true, 0), ec::Blank);
    EXPECT_EQ(b.rig.link.CountFrames(r.read) > 0, r.read < 0x40);
    EXPECT_EQ(b.rig.link.CountCommands(r.read), r.read < 0x40 ? 0 : 3);
    EXPECT_TRUE(b.ListenerBalanced());
  }
}

TEST(ZoneOperations, BlankValueOfTheZoneOption) {
  struct Row {
    const char* option;
    int result, value;
  } rows[] = {
      {"BLANK_VALUE", 0, -1},          {"BLANK_VALUE=", 0, -1},
      {"BLANK_VALUE=3FFF", 1, 0x3FFF}, {"MultipleOf4 BLANK_VALUE:00", 1, 0},
      {"BLANK_VALUE=zz", -1, -1},      {"NoVerify[1000_4]", 0, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.option);
    int value = -1;
    EXPECT_EQ(ParseBlankValue(r.option, &value), r.result);
    EXPECT_EQ(value, r.value);
  }

  // A chip erased to 0: without a value the blank value becomes 0 and the chip is blank.
  ChipRig rig;
  sim::Descriptor d = SimpleChip(0x400);
  d.zones[0].blank = 0;
  rig.HoldAlgorithm(d, 256, 256);
  for (const char* option : {"BLANK_VALUE", "BLANK_VALUE=0"}) {
    rig.info.Zone[0].Option = option;
    tgBlankResult blank;
    ASSERT_EQ(blank.BlankValue, 0xFF);
    EXPECT_EQ(rig.comm.BlankCheckZone(0, 0x400, &blank, 0, nullptr, false, 0), ec::Ok);
    EXPECT_EQ(blank.BlankValue, 0);
  }
  // Not a number: the record is wrong, and nothing is checked against a made-up value.
  rig.info.Zone[0].Option = "BLANK_VALUE=GG";
  rig.link.Clear();
  tgBlankResult blank;
  EXPECT_EQ(rig.comm.BlankCheckZone(0, 0x400, &blank, 0, nullptr, false, 0), ec::BadRequest);
  EXPECT_TRUE(rig.link.transfers.empty());
}

TEST(ZoneOperations, FamilyExceptionsThatSkipTheWork) {
  ChipRig rig;
  rig.HoldAlgorithm(SimpleChip(0x1000), 256, 256);
  rig.app.zones.DefineZone(3, 8);
  rig.link.Clear();
  std::vector<std::uint8_t> destination(16, 0x77);
  tgBlankResult blank;
  tgVerifyResult verify;
  auto readBlankVerify = [&](int zone) {
    EXPECT_EQ(rig.comm.ReadZone(0, 16, destination.data(), zone, nullptr, 0), ec::Ok);
    EXPECT_EQ(rig.comm.BlankCheckZone(0, 16, &blank, zone, nullptr, false, 0), ec::Ok);
    EXPECT_EQ(rig.comm.VerifyZone(0, 16, destination.data(), &verify, zone, nullptr, false, 0), ec::Ok);
  };
  // CYPSOC: zone 1 is left alone.
  rig.info.SpecialKey = "CYPSOC";
  rig.info.UpdateRules();
  readBlankVerify(1);
  EXPECT_EQ(destination, std::vector<std::uint8_t>(16, 0x77));
  EXPECT_EQ(blank.Count + verify.Count, 0);

  // HR6P67P4DL_CFG: configuration states 4 and 5 are not verified; others are.
  rig.info.SpecialKey = "HR6P67P4DL_CFG";
  rig.info.UpdateRules();
  for (std::uint8_t state : {0x04, 0xFD, 0x06}) {
    SCOPED_TRACE(int{state});
    ASSERT_TRUE(rig.app.zones.SetData(3, 1, 1, &state, false));
    rig.link.Clear();
    const bool skipped = state != 0x06;
    ErrorCode r = rig.comm.VerifyZone(0, 16, destination.data(), &verify, 3, nullptr, false, 0);
    EXPECT_EQ(r == ec::Ok, skipped);  // this chip has no zone 3 to verify
    EXPECT_EQ(rig.link.transfers.empty(), skipped);
  }

  // A zone the catalogue marks unused is not programmed.
  rig.info.SpecialKey = "NoSpecial";
  rig.info.UpdateRules();
  rig.info.Zone[0].Option = "MotoUnUsedZone";
  rig.link.Clear();
  EXPECT_EQ(rig.comm.ProgramZone(0, 16, destination.data(), 0, nullptr, 0), ec::Ok);
  EXPECT_TRUE(rig.link.transfers.empty());
}

// Zones 0 and 2 of a chip of our own, old protocol.
sim::Descriptor TwoZoneChip() {
  sim::Descriptor d = SimpleChip(0x1000);
  d.opcodes.push_back({0x16, sim::Role::Read, 2});
  d.opcodes.push_back({0x17, sim::Role::Program, 2});
  d.zones[2] = d.zones[0];
  d.zones[2].begin = 0x2000;
  d.zones[2].end = 0x20FF;
  return d;
}

TEST(ZoneOperations, ByteChangesOfTheFamiliesGoToTheChipNotToTheCallersData) {
  ChipRig rig;
  rig.HoldAlgorithm(TwoZoneChip(), 256, 256);
  const std::vector<std::uint8_t> source(0x1000, 0x11);
  auto data = source;

  // MB95F_SECRET: the security byte (zone 3's Begin) takes zone 3's InitMaskValue.
  rig.info.SpecialKey2 = "MB95F_SECRET";
  rig.info.UpdateRules();
  rig.info.Zone[3].Begin = 0x0FF0;
  rig.info.Zone[3].InitMaskValue = 0xA5;
  ASSERT_EQ(rig.comm.ProgramZone(0, 0x1000, data.data(), 0, nullptr, 0), ec::Ok);
  EXPECT_EQ(data, source);
  EXPECT_EQ(rig.SocketBytes(0, 0x0FEF, 3), (std::vector<std::uint8_t>{0x11, 0xA5, 0x11}));
  rig.info.SpecialKey2.clear();
  rig.info.UpdateRules();

  // M30626FHPGP: the second-last byte of zone 2 goes out as 0xFF.
  rig.info.SpecialKey = "M30626FHPGP";
  rig.info.UpdateRules();
  std::vector<std::uint8_t> zone2(0x100, 0x22);
  ASSERT_EQ(rig.comm.ProgramZone(0, 0x100, zone2.data(), 2, nullptr, 0x2000), ec::Ok);
  EXPECT_EQ(zone2, std::vector<std::uint8_t>(0x100, 0x22));
  EXPECT_EQ(rig.SocketBytes(2, 0xFD, 3), (std::vector<std::uint8_t>{0x22, 0xFF, 0x22}));
  // The offset counts from the start, without the base: a range after it leaves it alone.
  std::vector<std::uint8_t> head(0x10, 0x33);
  ASSERT_EQ(rig.comm.ProgramZone(0, 0x10, head.data(), 2, nullptr, 0x2000), ec::Ok);
  EXPECT_EQ(rig.SocketBytes(2, 0, 0x10), head);
}

TEST(Hcs301Serial, CountsInHexOrTrueDecimalDigits) {
  struct Row {
    std::uint32_t value;
    std::int32_t step;
    bool hex;
    std::uint32_t next;
  } rows[] = {
      {0x0009, 1, false, 0x0010},         {0x0099, 1, false, 0x0100},
      {0x9999, 1, false, 0x10000},        {0x0009, 7, false, 0x0016},   // carries at every step size
      {0x0095, 17, false, 0x0112},        {0x1234, 100, false, 0x1334},
      {0x99999999, 1, false, 0x00000000}, {0x0100, -1, false, 0x0099},
      {0x0009, 1, true, 0x000A},          {0xFFFFFFFF, 1, true, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.value) + " + " + std::to_string(r.step) + (r.hex ? " hex" : " dec"));
    EXPECT_EQ(NextHcs301Serial(r.value, r.step, r.hex), r.next);
  }
}

// A number the counter comes to lies at or past its own the way it counts, read digit by digit in
// decimal counting; a step of 0 comes to no other number.
TEST(Hcs301Serial, ANumberTheCounterComesToLiesTheWayItCounts) {
  struct Row {
    std::uint32_t from, number;
    std::int32_t step;
    bool hex, reaches;
  } rows[] = {
      {0x1235, 0x1235, 1, true, true},   {0x1235, 0x1300, 1, true, true},    {0x1235, 0x1234, 1, true, false},
      {0x1235, 0x1234, -1, true, true},  {0x1235, 0x1236, -1, true, false},  {0x0099, 0x0100, 1, false, true},
      {0x0100, 0x0098, 1, false, false}, {0x0100, 0x0099, -3, false, true},  {0x1235, 0x1300, 0, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.from) + " -> " + std::to_string(r.number) + " by " + std::to_string(r.step));
    EXPECT_EQ(Hcs301CountReaches(r.from, r.number, r.step, r.hex), r.reaches);
  }
}

// The counter's number goes in the zone's words, high byte first like every word of zone 3; the
// direction only says which word comes first.
TEST(Hcs301Serial, TheNumberGoesInWholeWordsHighByteFirst) {
  using Bytes = std::vector<std::uint8_t>;
  struct Row {
    std::uint32_t value;
    int words;
    bool lowWordFirst;
    Bytes bytes;
  } rows[] = {
      {0x00001234, 2, true, {0x12, 0x34, 0x00, 0x00}},
      {0x00001234, 2, false, {0x00, 0x00, 0x12, 0x34}},
      {0x00ABCDEF, 2, true, {0xCD, 0xEF, 0x00, 0xAB}},
      {0x00ABCDEF, 2, false, {0x00, 0xAB, 0xCD, 0xEF}},
      {0x12345678, 3, true, {0x56, 0x78, 0x12, 0x34, 0, 0}},
      {0x12345678, 3, false, {0, 0, 0x12, 0x34, 0x56, 0x78}},
      {0x0102, 1, true, {0x01, 0x02}},
      {0x0102, 1, false, {0x01, 0x02}},
      {5, 0, true, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.value) + " in " + std::to_string(r.words) + (r.lowWordFirst ? " low first" : " high first"));
    EXPECT_EQ(Hcs301SerialBytes(r.value, r.words, r.lowWordFirst), r.bytes);
  }
}

TEST(Hcs301Serial, AdvancesIntoTheBufferAfterEachProgramOfZone3) {
  using Bytes = std::vector<std::uint8_t>;
  ZoneRig z;
  z.Select("HCS301", "MICROCHIP");
  ASSERT_EQ(z.comm().PowerOn(true, nullptr, 0), ec::Ok);
  Hcs301SettingsGroup& s = z.rig().app.state.Hcs301Settings;
  s.Hcs301On = true;
  s.Hcs301Hex = false;
  s.Hcs301Step = 1;
  s.Hcs301Data = 0x0099;
  s.Hcs301Len = 2;
  s.Hcs301Up = true;
  auto serial = [](const Bytes& zone) { return Bytes(zone.begin() + 12, zone.begin() + 16); };
  // The buffer takes it while locked against the user, and stays locked.
  z.buffer.SetReadOnly(true);
  ASSERT_TRUE(PutHcs301Serial(z.buffer, 0x0099, s));
  auto source = z.Zone(3);
  ASSERT_EQ(z.comm().ProgramZone(0, 24, source.data(), 3, nullptr, 0), ec::Ok);
  EXPECT_EQ(s.Hcs301Data, 0x0100);
  auto zone3 = z.Zone(3);
  EXPECT_EQ(serial(zone3), (Bytes{0x01, 0x00, 0, 0}));
  EXPECT_TRUE(z.buffer.GetReadOnly());
  EXPECT_EQ(z.rig().SocketBytes(3, 0, 24), source) << "the chip got the number it was programmed with";

  s.Hcs301Up = false;
  s.Hcs301Hex = true;
  ASSERT_TRUE(PutHcs301Serial(z.buffer, 0x0100, s));
  zone3 = z.Zone(3);
  ASSERT_EQ(z.comm().ProgramZone(0, 24, zone3.data(), 3, nullptr, 0), ec::Ok);
  EXPECT_EQ(s.Hcs301Data, 0x0101);
  zone3 = z.Zone(3);
  EXPECT_EQ(serial(zone3), (Bytes{0, 0, 0x01, 0x01}));

  // A failed program keeps its number (the chip may hold it): the next chip skips it.
  z.rig().unit().ArmFaults([](sim::Faults& f) { f.blockFailure = {1, -1, -1, 0xE1, 0}; });
  EXPECT_EQ(z.comm().ProgramZone(0, 24, zone3.data(), 3, nullptr, 0), ec::Program);
  EXPECT_EQ(s.Hcs301Data, 0x0102);
  EXPECT_EQ(serial(z.Zone(3)), (Bytes{0, 0, 0x01, 0x02}));
  z.rig().unit().ArmFaults([](sim::Faults& f) { f.blockFailure = {}; });

  // A zone 3 without the counter's number (another chip's, a file's, one past the zone's end)
  // neither reaches the chip nor is counted.
  const Bytes chip = z.rig().SocketBytes(3, 0, 24);
  Bytes other = zone3;
  other[15] = 0x00;
  ASSERT_TRUE(z.buffer.StoreData(3, 0, 24, other.data()));
  EXPECT_EQ(z.comm().ProgramZone(0, 24, other.data(), 3, nullptr, 0), ec::Hcs301SerialMissing);
  s.Hcs301Len = 7;
  EXPECT_EQ(z.comm().ProgramZone(0, 24, zone3.data(), 3, nullptr, 0), ec::Hcs301SerialMissing);
  EXPECT_EQ(s.Hcs301Data, 0x0102);
  EXPECT_EQ(z.rig().SocketBytes(3, 0, 24), chip);
  // The setting off: no number, whatever zone 3 holds.
  s.Hcs301Len = 2;
  s.Hcs301On = false;
  EXPECT_EQ(z.comm().ProgramZone(0, 24, other.data(), 3, nullptr, 0), ec::Ok);
  EXPECT_EQ(s.Hcs301Data, 0x0102);
  EXPECT_EQ(z.rig().SocketBytes(3, 0, 24), other);
}

// The counter's number is taken on disk before the chip is written: the chip gets the number the
// keeper gave (another copy may have counted on), and one the keeper could not keep stops the chip.
TEST(Hcs301Serial, TheChipGetsTheNumberKeptBeforeIt) {
  using Bytes = std::vector<std::uint8_t>;
  ZoneRig z;
  z.Select("HCS301", "MICROCHIP");
  ASSERT_EQ(z.comm().PowerOn(true, nullptr, 0), ec::Ok);
  Hcs301SettingsGroup& s = z.rig().app.state.Hcs301Settings;
  s = {.Hcs301On = true, .Hcs301Up = false, .Hcs301Hex = true, .Hcs301Step = 1, .Hcs301Data = 0x1255, .Hcs301Len = 2};
  ASSERT_TRUE(PutHcs301Serial(z.buffer, 0x1255, s));
  const Bytes before = z.rig().SocketBytes(3, 0, 24);
  bool chipUntouched = false;
  std::string refuse;
  int asked = 0;
  z.comm().SetHcs301Keeper([&](const Hcs301SettingsGroup& counter, std::uint32_t& number,
                                const CBasicComm::Hcs301After&, std::string* why) {
    ++asked;
    chipUntouched = z.rig().SocketBytes(3, 0, 24) == before;
    EXPECT_EQ(number, static_cast<std::uint32_t>(counter.Hcs301Data));
    if (!refuse.empty()) {
      *why = refuse;
      return false;
    }
    number = 0x1256;  // another copy gave 1255
    return true;
  });
  const Bytes source = z.Zone(3);
  ASSERT_EQ(z.comm().ProgramZone(0, 24, source.data(), 3, nullptr, 0), ec::Ok);
  EXPECT_TRUE(chipUntouched) << "kept before the chip is written";
  EXPECT_EQ(z.rig().SocketBytes(3, 12, 4), (Bytes{0, 0, 0x12, 0x56}));
  EXPECT_EQ(s.Hcs301Data, 0x1257);
  EXPECT_EQ(z.Zone(3)[15], 0x57);

  refuse = "/settings/Option.ini: another copy of the program (process 7) holds /settings";
  const Bytes chip = z.rig().SocketBytes(3, 0, 24);
  const Bytes next = z.Zone(3);
  EXPECT_EQ(z.comm().ProgramZone(0, 24, next.data(), 3, nullptr, 0), ec::Hcs301CounterNotKept);
  EXPECT_EQ(z.rig().SocketBytes(3, 0, 24), chip) << "nothing written";
  EXPECT_EQ(s.Hcs301Data, 0x1257) << "nothing counted";
  EXPECT_EQ(z.rig().app.state.Hcs301NotKept, refuse);

  // A write of zone 3 that passes the counter's words by takes no number.
  refuse.clear();
  const int before16 = asked;
  EXPECT_EQ(z.comm().ProgramZone(16, 8, next.data() + 16, 3, nullptr, 0), ec::Ok);
  EXPECT_EQ(asked, before16) << "no number asked for";
  EXPECT_EQ(s.Hcs301Data, 0x1257);
  EXPECT_EQ(z.rig().SocketBytes(3, 16, 8), Bytes(next.begin() + 16, next.end()));
  // A refusal without a reason of its own says none of the one before.
  z.comm().SetHcs301Keeper(
      [](const Hcs301SettingsGroup&, std::uint32_t&, const CBasicComm::Hcs301After&, std::string*) { return false; });
  EXPECT_EQ(z.comm().ProgramZone(0, 24, next.data(), 3, nullptr, 0), ec::Hcs301CounterNotKept);
  EXPECT_EQ(z.rig().app.state.Hcs301NotKept, "");
}

}  // namespace
}  // namespace fb
