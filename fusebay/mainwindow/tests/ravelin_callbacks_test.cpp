// The Ravelin dialogs' chip read and verify on the simulated programmer, with a chip of the
// family whose algorithm reports CRC signatures.

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "base/ccrc.h"
#include "base/messages.h"
#include "fusebay/common/testing/fakes.h"
#include "fusebay/link/feedback.h"
#include "fusebay/link/tests/zone_rig.h"
#include "fusebay/mainwindow/ravelin_callbacks.h"
#include "sim/chip/crc_signature.h"

namespace fb {
namespace {

using testing::Pattern;

// The reference value for the tests: since the chip's answers are compared with it, the simulated
// signature and CCRC have to agree byte for byte.
std::array<std::uint8_t, 4> Crc(const std::vector<std::uint8_t>& bytes) {
  std::array<std::uint8_t, 4> out{};
  CCRC().Calculate(bytes.data(), bytes.size(), out.data());
  return out;
}

// Copies a record field into an std::array, because == on two C arrays would compare their
// addresses. The parameter takes only arrays of exactly four bytes.
std::array<std::uint8_t, 4> Field(const std::uint8_t (&f)[4]) { return {f[0], f[1], f[2], f[3]}; }

// The simulated chip and the buffer are two separate stores. SetUp fills only the chip, so a test
// that wants the buffer to agree has to call SetData itself; otherwise the buffer's code and
// EEPROM read as 0xFF.
class RavelinCallbacks : public ::testing::Test {
 protected:
  // Also called by hand at the start of table rows, so it has to put back the settings and chip
  // contents that a row may have changed. It does not rewind the bar's progress.
  void SetUp() override {
    z.Select("P89V51RD2", "NXP");
    // The pin test is the pin-check rows' business.
    app().state->Settings.PinsCheck = false;
    app().state->ChipOptions.NoPowerOnInProcedure = false;
    code = Pattern(0x10000, 3);
    eeprom = Pattern(4096, 5);
    // Sixteen bytes, of which the dialogs take the first five. The values differ from each other,
    // so a shifted or overlong copy is noticed.
    config = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xF0, 0x0F};
    Fill(0, code);
    Fill(1, eeprom);
    Fill(3, config);
    record.ProgressBar = &bar;
    bar.SetMaxValue(kRavelinBarMax);
  }
  const AppContext& app() { return z.rig().app.ctx; }
  testing::ListenerHost& host() { return z.bulk.host; }
  // Writes straight into the simulated socket, past the link and the callbacks, so it needs no
  // power on the chip and leaves the buffer as it was.
  void Fill(int zone, const std::vector<std::uint8_t>& bytes) {
    z.rig().unit().UpdateState([&](sim::UnitState& s) {
      s.socket.zones[static_cast<std::size_t>(zone)].memory.Write(0, bytes);
    });
  }
  // Asks the simulated unit itself, so a power-off that never reached the programmer would be
  // seen.
  bool Powered() { return z.rig().unit().State().chipPowered; }
  // 4096 bytes: two thirds of 1365, the last runs to the end.
  std::vector<std::uint8_t> Third(int k) {
    // The thirds start at 0, 1365 and 2730. The first two hold 1365 bytes and the last 4096 - 2730
    // = 1366, which is why k == 2 ends at the vector's end and not at 3 x 1365 = 4095.
    return {eeprom.begin() + k * 1365, k == 2 ? eeprom.end() : eeprom.begin() + (k + 1) * 1365};
  }

  // Must stay ahead of callbacks: members are built in the order they are declared, and callbacks
  // takes its context and link from z.
  testing::ZoneRig z;
  CRavelinCallbacks callbacks{z.rig().app.ctx, z.comm()};
  testing::RecordingProgress bar;
  ChipReadRecord record{};
  std::vector<std::uint8_t> code, eeprom, config;
};

TEST_F(RavelinCallbacks, AFullReadFillsTheRecordAndPowersTheChipOff) {
  // The chip's last EEPROM byte (4096 = 3 x 1365 + 1) is in the last third.
  eeprom.back() ^= 0xFF;
  // The vector is only the test's copy, so the flipped byte has to be written to the chip again. A
  // last third cut off at 1365 bytes would now give another CRC.
  Fill(1, eeprom);
  record.Sound = 1;
  callbacks.RavelinReadActive = true;
  callbacks.ReadCrcCallback(record);

  // Two digits and a blank for each ID byte, the last one included. IdDigits counts on this
  // spacing.
  EXPECT_STREQ(record.IdText, "15 DD 05 ");
  EXPECT_EQ(record.IdMatched, 1);
  EXPECT_EQ(Field(record.CodeCrc), Crc(code));
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Field(record.EepromCrc[k]), Crc(Third(k))) << k;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(record.Config[i], config[static_cast<std::size_t>(i)]) << i;
  EXPECT_EQ(record.Success, 1);
  EXPECT_EQ(bar.Progress(), kRavelinBarMax);  // seven steps and the link's own, clamped
  EXPECT_FALSE(Powered());
  // State 1 comes while the chip is worked on and 0 after a success; the failing reads further
  // down end in 2 instead.
  EXPECT_EQ(host().programmerStates, (std::vector<int>{1, 0}));
  EXPECT_FALSE(app().state->ChipOptions.NoPowerOnInProcedure);
  // The success sound: the programmer's buzzer (the host's speaker only on the small model).
  EXPECT_TRUE(host().beeps.empty() || z.comm().ModelCode() == kModelTinyvar);
  // Zone 3 got the five configuration bytes while the read dialog is open.
  std::uint8_t zone3[6] = {};
  // One byte more than the read may store: the sixth must still be 0xFF and not 0x66, the sixth
  // configuration byte.
  ASSERT_TRUE(z.buffer.GetData(3, 0, 6, zone3));
  EXPECT_EQ(std::vector<std::uint8_t>(zone3, zone3 + 6), (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0x44, 0x55, 0xFF}));
}

TEST_F(RavelinCallbacks, AChipCrcSentLeastSignificantFirstMatchesTheBuffersCrc) {
  // The chip answers its signature least significant byte first; the record holds it most
  // significant first, as CCRC writes the buffer's.
  const std::uint32_t crc = sim::ChipSignature(code);
  std::vector<std::uint8_t> reply(4);
  // ReadZone is called directly here, so the test has to power the chip itself. The four bytes
  // answered for zone 0 are the signature, not the first four code bytes.
  ASSERT_EQ(z.comm().PowerOn(false, nullptr, 0), ec::Ok);
  ASSERT_EQ(z.comm().ReadZone(0, 4, reply.data(), 0, nullptr, 0), ec::Ok);
  // Takes one byte of the signature by its shift. With a signature of 0x12345678 the reply would
  // be 78 56 34 12 and the record's field 12 34 56 78.
  auto byte = [&](int shift) { return static_cast<std::uint8_t>(crc >> shift); };
  EXPECT_EQ(reply, (std::vector<std::uint8_t>{byte(0), byte(8), byte(16), byte(24)}));

  // The buffer gets the same bytes as the chip, so a difference between the CRCs below can come
  // only from byte order or from the range that is signed.
  ASSERT_TRUE(z.buffer.SetData(0, 0, static_cast<std::uint32_t>(code.size()), code.data(), true));
  ASSERT_TRUE(z.buffer.SetData(1, 0, static_cast<std::uint32_t>(eeprom.size()), eeprom.data(), true));
  ChipVerifyRecord v{};
  v.Device.ProgressBar = &bar;
  callbacks.VerifyCrcCallback(v);
  EXPECT_EQ(Field(v.Device.CodeCrc), (std::array<std::uint8_t, 4>{byte(24), byte(16), byte(8), byte(0)}));
  EXPECT_EQ(Field(v.BufferCodeCrc), Field(v.Device.CodeCrc));
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Field(v.BufferEepromCrc[k]), Field(v.Device.EepromCrc[k])) << k;
  EXPECT_EQ(v.Device.Success, 1);
}

// An address the record leaves unverified gets the buffer's byte as any other does (only a verify
// that compares bytes leaves it out): the buffer is signed as the chip holds it, in the code and in
// every third of the data EEPROM.
TEST_F(RavelinCallbacks, VerifySignsTheBytesTheProgramGaveTheChip) {
  z.info().SpecialKey = "SS_NO_VERIFY";
  z.info().NoVerifyText = "10";
  // Has to follow the two assignments, or the rules would still be those of a chip without
  // unverified addresses and the test would prove nothing.
  z.info().UpdateRules();
  ASSERT_TRUE(z.buffer.SetData(0, 0, static_cast<std::uint32_t>(code.size()), code.data(), true));
  ASSERT_TRUE(z.buffer.SetData(1, 0, static_cast<std::uint32_t>(eeprom.size()), eeprom.data(), true));
  // Were the byte at 0x10 already 0xFF, a buffer signed with 0xFF in its place would give the same
  // CRC and the mistake would go unnoticed. The EEPROM check below guards the first third
  // likewise.
  ASSERT_NE(code[0x10], 0xFF);
  ASSERT_NE(eeprom[0x10], 0xFF);
  Fill(0, code);
  Fill(1, eeprom);
  ChipVerifyRecord v{};
  v.Device.ProgressBar = &bar;
  callbacks.VerifyCrcCallback(v);
  EXPECT_EQ(Field(v.BufferCodeCrc), Field(v.Device.CodeCrc));
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Field(v.BufferEepromCrc[k]), Field(v.Device.EepromCrc[k])) << k;
  EXPECT_EQ(v.Device.Success, 1);
}

TEST_F(RavelinCallbacks, VerifyComparesTheBufferAndNeverWritesZoneThree) {
  std::vector<std::uint8_t> zone3 = {1, 2, 3, 4, 5};
  ASSERT_TRUE(z.buffer.SetData(3, 0, 5, zone3.data(), true));
  callbacks.RavelinReadActive = false;  // the verify dialog's state
  ChipVerifyRecord v{};
  v.Device.ProgressBar = &bar;
  callbacks.VerifyCrcCallback(v);
  // Zones 0 and 1 of the buffer were never set here, so the expected CRCs run over plain 0xFF
  // bytes: 65536 for the code and 1366 for the last third.
  EXPECT_EQ(Field(v.BufferCodeCrc), Crc(std::vector<std::uint8_t>(0x10000, 0xFF)));
  EXPECT_EQ(Field(v.BufferEepromCrc[2]), Crc(std::vector<std::uint8_t>(1366, 0xFF)));
  EXPECT_EQ(std::vector<int>(v.BufferConfig, v.BufferConfig + 5), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Field(v.Device.CodeCrc), Crc(code));
  // Success speaks of reading the chip, not of the comparison: it is 1 although the buffer's CRCs
  // differ from the chip's.
  EXPECT_EQ(v.Device.Success, 1);
  std::uint8_t after[5] = {};
  ASSERT_TRUE(z.buffer.GetData(3, 0, 5, after));
  EXPECT_EQ(std::vector<std::uint8_t>(after, after + 5), zone3);
}

// The buffer holds what the chip holds but for one byte: that row alone differs, and the verify
// ends as a failure (failed light, error sound); with nothing different, as a success.
TEST_F(RavelinCallbacks, AnyDifferingRowEndsTheVerifyAsAFailure) {
  ASSERT_NE(z.comm().ModelCode(), kModelTinyvar) << "the success sound is the programmer's";
  struct Row {
    const char* what;
    int zone;
    std::size_t at;
    // Row 0 is the code and rows 1 to 3 the EEPROM thirds: 0xFFF is 4095, beyond 2 x 1365 = 2730,
    // so it falls in the last third, row 3. Byte 4 of zone 3 has row 4.
    int row;  // the verify row that differs; -1: none
  } rows[] = {
      {"nothing", -1, 0, -1},
      {"a code byte", 0, 0x1234, 0},
      {"the EEPROM's last byte", 1, 0xFFF, 3},
      {"DP2SEC", 3, 4, 4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    SetUp();
    host().programmerStates.clear();
    // Indexed by zone number. Zone 2 is only a placeholder, and the loop that fills the buffer
    // skips it.
    std::vector<std::uint8_t> buffer[4] = {code, eeprom, {}, config};
    // Flipping one bit changes the byte whatever its value was, which storing a fixed value would
    // not guarantee.
    if (r.zone >= 0) buffer[r.zone][r.at] ^= 0x01;
    for (int k : {0, 1, 3})
      ASSERT_TRUE(z.buffer.SetData(k, 0, static_cast<std::uint32_t>(buffer[k].size()), buffer[k].data(), true));
    // Taken anew in each row, since only the increase by one during this verify matters.
    const int buzzes = z.rig().unit().State().buzzCount;
    ChipVerifyRecord v{};
    v.Device.ProgressBar = &bar;
    v.Device.Sound = 1;
    callbacks.VerifyCrcCallback(v);
    EXPECT_EQ(v.Device.Success, 1) << "the chip read itself went well";
    const auto agree = RavelinRowsAgree(v);
    // With row -1 the comparison i != r.row holds for every i, so the first case demands that all
    // rows agree.
    for (int i = 0; i < kRavelinVerifyRows; ++i) EXPECT_EQ(agree[static_cast<std::size_t>(i)], i != r.row) << i;
    EXPECT_EQ(RavelinVerifyPassed(v), r.row < 0);
    EXPECT_EQ(host().programmerStates, (std::vector<int>{1, r.row < 0 ? 0 : 2}));
    EXPECT_EQ(z.rig().unit().State().buzzCount, buzzes + 1);
    EXPECT_EQ(z.rig().unit().State().lastBuzz, (r.row < 0 ? std::array<int, 2>{100, 50} : std::array<int, 2>{50, 100}));
  }
}

// The limits come from what is read: a zone 1 of two bytes would give thirds of 2 / 3 = 0 bytes,
// and a zone 3 of four bytes is one short of the five configuration bytes.
TEST_F(RavelinCallbacks, VerifyRefusesZonesTheReadsWouldRunPast) {
  struct Row {
    const char* what;
    std::function<void(CBasicInfo&)> change;
  } rows[] = {
      {"no zone 1", [](CBasicInfo& c) { c.Zone[1].Present = false, c.Zone[1].Size = 0; }},
      {"zone 1 below three bytes", [](CBasicInfo& c) { c.Zone[1].Size = 2; }},
      {"no zone 3", [](CBasicInfo& c) { c.Zone[3].Present = false, c.Zone[3].Size = 0; }},
      {"zone 3 of four bytes", [](CBasicInfo& c) { c.Zone[3].Size = 4; }},
  };
  // A copy, because change edits the rig's own chip description; each row ends by putting it back,
  // so the defects do not add up.
  const CBasicInfo saved = z.info();
  for (Row& r : rows) {
    SCOPED_TRACE(r.what);
    r.change(z.info());
    // Forgets earlier traffic, so the empty list checked below shows that this call sent nothing
    // to the programmer.
    z.rig().link.Clear();
    ChipVerifyRecord v{};
    callbacks.VerifyCrcCallback(v);
    ChipVerifyRecord zero{};
    EXPECT_EQ(std::memcmp(&v, &zero, sizeof v), 0);
    EXPECT_TRUE(z.rig().link.transfers.empty());
    z.info() = saved;
  }
}

TEST_F(RavelinCallbacks, AReadThatCannotStartLeavesTheRecordZeroed) {
  struct Row {
    const char* what;
    std::function<void()> arm;
    // Whether the chip got power before the read stopped. Checking the ID needs power, so that row
    // alone leaves the bar at 1; the others stop at 0.
    bool powerCycled;
    // What the dialog's line says: only a stop that nothing else told the user of.
    std::string said;
  } rows[] = {
      {"no chip seated, the check's question answered Abort",
       [&] {
         app().state->Settings.PinsCheck = true;
         app().state->ModelFlags.CanBatch = true;
         z.rig().unit().UpdateState([](sim::UnitState& s) { s.pins.chipPins = 0; });
         z.rig().app.prompt.answers = {PromptAnswer::Abort};
       },
       false, ""},
      {"the pin test refused by the programmer",
       [&] {
         app().state->Settings.PinsCheck = true;
         app().state->ModelFlags.CanBatch = true;
         z.rig().unit().ArmFaults([](sim::Faults& f) { f.override = {0x28, 0xA5, 1}; });
       },
       false, CategoryLine(kCategoryError, " " + Msg(S_elHaveEro))},
      {"another chip's ID",
       [&] { z.rig().unit().UpdateState([](sim::UnitState& s) { s.socket.id = {0x1E, 0x52, 0x06}; }); }, true, ""},
      {"the programmer unplugged", [&] { z.rig().unit().Unplug(); }, false,
       CategoryLine(kCategoryError, " " + Msg(S_elCommunication))},
  };
  for (Row& r : rows) {
    SCOPED_TRACE(r.what);
    SetUp();
    host().programmerStates.clear();
    // Has to come after SetUp, which would switch PinsCheck off again and refill the chip.
    r.arm();
    testing::RecordingStatusLine line;
    ChipReadRecord fresh{};
    fresh.ProgressBar = &bar;
    // The bar is shared by the rows, and SetUp leaves its progress alone.
    bar.SetProgress(0);
    callbacks.ReadCrcCallback(fresh, &line);
    EXPECT_STREQ(fresh.IdText, "");
    EXPECT_EQ(fresh.Success, 0);
    EXPECT_EQ(Field(fresh.CodeCrc), (std::array<std::uint8_t, 4>{}));
    EXPECT_FALSE(Powered());
    EXPECT_FALSE(app().state->ChipOptions.NoPowerOnInProcedure);
    EXPECT_EQ(bar.Progress(), r.powerCycled ? 1 : 0);
    EXPECT_EQ(line.Last(), r.said);
    // Without a line of text the light stays untouched as well. With one, state 2 comes alone: no
    // row gets far enough for state 1.
    if (r.said.empty()) {
      EXPECT_TRUE(host().programmerStates.empty());
    } else {
      ASSERT_FALSE(line.lines.empty());
      EXPECT_EQ(line.lines.back().colour, clRed);
      EXPECT_EQ(host().programmerStates, std::vector<int>{2});
    }
    // Undoes the last row's Unplug. The link has to answer again before the next row can use the
    // programmer.
    z.rig().unit().Replug();
    ASSERT_EQ(z.comm().Resync(), ec::Ok);
  }
}

TEST_F(RavelinCallbacks, AFailedCrcReadPowersOffMarksTheLightAndRestoresTheOption) {
  struct Row {
    const char* what;
    int opcode;
    // Tried with both values: a callback that simply set the option to false at the end would fail
    // the second row.
    bool optionBefore;
  } rows[] = {
      {"code CRC", 0x22, false},
      {"second EEPROM third", 0x24, true},
      {"configuration", 0x28, false},
  };
  for (Row& r : rows) {
    SCOPED_TRACE(r.what);
    SetUp();
    app().state->ChipOptions.NoPowerOnInProcedure = r.optionBefore;
    host().programmerStates.clear();
    // The EEPROM thirds are read with the same opcode, so the failure is placed at 2 to let the
    // first third pass. The other two rows fail at 1.
    const int at = r.opcode == 0x24 ? 2 : 1;
    z.rig().unit().ArmFaults([&](sim::Faults& f) { f.blockFailure = {at, -1, r.opcode}; });
    ChipReadRecord fresh{};
    callbacks.ReadCrcCallback(fresh);
    EXPECT_STREQ(fresh.IdText, "15 DD 05 ");
    EXPECT_EQ(fresh.Success, 0);
    // In the second row the first third had already been read, yet its CRC must still be zero: the
    // record gets no results from an unfinished read. The ID text stays, as it was complete
    // before.
    EXPECT_EQ(Field(fresh.EepromCrc[0]), (std::array<std::uint8_t, 4>{}));
    EXPECT_EQ(fresh.Config[0], 0);
    EXPECT_FALSE(Powered());
    EXPECT_EQ(host().programmerStates, (std::vector<int>{1, 2}));
    EXPECT_EQ(app().state->ChipOptions.NoPowerOnInProcedure, r.optionBefore);
    // Disarmed here so that it cannot strike the reads of the next row.
    z.rig().unit().ArmFaults([](sim::Faults& f) { f.blockFailure = {}; });
  }
}

// Characters 3, 6 and 9 go, so nine characters become six. A text shorter than three comes back
// whole.
TEST(RavelinIdDigits, DropsEveryThirdCharacter) {
  EXPECT_EQ(IdDigits("15 DD 05 "), "15DD05");
  EXPECT_EQ(IdDigits(""), "");
  EXPECT_EQ(IdDigits("AB"), "AB");
}

}  // namespace
}  // namespace fb
