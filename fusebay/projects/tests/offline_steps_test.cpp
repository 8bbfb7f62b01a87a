/*
 * Turns small made-up chips into offline operation steps and checks the result field by field:
 * command bytes, repeat counts, address advance, and where data is sent, compared or checked. A
 * test changes the chip, items or serial zone held in Rig, then names a step method; Rig rebuilds
 * rules, buffer and geometry before calling it, so a run sees the latest change. Expected data
 * comes from the fake buffer as the last run shaped it, so it is read after that run. Refusals are
 * tested by calling the builder or MakeOfflineGeometry directly, since Run and RunZone expect
 * success.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "base/ccrc.h"
#include "fusebay/projects/offline_steps.h"
#include "fusebay/projects/tests/offline_chip.h"

namespace fb {
namespace {

using offline::OperationStep;
using Bytes = std::vector<std::uint8_t>;

// Cuts the command buffer to commandLength. Blank values and ID patterns stand behind that length,
// so they do not show here and the tests read them from s.command by index.
Bytes Command(const OperationStep& s) { return Bytes(s.command.begin(), s.command.begin() + s.commandLength); }

struct Rig {
  std::unique_ptr<CBasicInfo> chip = testing::OfflineChip();
  testing::FakeZoneData buffer;
  std::vector<ConfigItem> items;
  int serialZone = -1;

  // Takes the step method as a member pointer, so one helper serves the operations that need no
  // zone. A failed build is recorded but does not stop the test, and the list is returned as it
  // stands; tests that index the result without checking its size rely on the build having worked.
  StepList Run(OfflineBuildError (COfflineSteps::*fn)(StepList&) const) {
    StepList out;
    EXPECT_EQ((Make().*fn)(out), OfflineBuildError::None);
    return out;
  }
  StepList RunZone(OfflineBuildError (COfflineSteps::*fn)(int, StepList&) const, int zone) {
    StepList out;
    EXPECT_EQ((Make().*fn)(zone, out), OfflineBuildError::None);
    return out;
  }
  // The order matters: the rules are derived from the chip's current fields, the buffer is then
  // shaped to that chip's zones, and the geometry is computed last. Calling this again after a
  // change to the chip is what makes the change count.
  COfflineSteps Make() {
    chip->UpdateRules();
    testing::ShapeBuffer(buffer, *chip);
    EXPECT_EQ(MakeOfflineGeometry(*chip, geometry), OfflineBuildError::None);
    return COfflineSteps(*chip, geometry, buffer, items, serialZone);
  }
  // Filled by Make. As a member it still exists while a returned builder is in use, which the
  // power-on range test needs because it keeps one builder over two calls.
  OfflineGeometry geometry;
};

TEST(OfflineSteps, OldProgramBlocksAndRest) {
  Rig rig;
  rig.serialZone = 0;
  StepList steps = rig.RunZone(&COfflineSteps::Program, 0);
  ASSERT_EQ(steps.size(), 2u);
  const OperationStep& block = steps[0];
  // The word after the opcode is low byte first and counts the opcode, the address and the data to
  // follow: 1 + 2 + 1024 = 1027 = 0x0403. The address 0x1000 follows, also low byte first.
  EXPECT_EQ(Command(block), (Bytes{0x00, 0x23, 0x03, 0x04, 0x00, 0x10}));
  EXPECT_EQ(block.transport, 0xFF);
  // 2500 bytes hold two whole blocks of 1024, sent as one repeated step whose address moves by
  // 1024 each time; the remaining 452 need a step of their own.
  EXPECT_EQ(block.repeatCount, 2u);
  EXPECT_EQ(block.advanceKind, 4);
  EXPECT_EQ(block.addressAdvance, 1024);
  // Zone numbers in a step start at 1, so zone 0 is written as 1.
  EXPECT_EQ(block.zoneNumber, 1);
  EXPECT_EQ(block.sendOffset, 0u);
  EXPECT_EQ(block.sendPosition, 6);
  EXPECT_EQ(block.sendLength, 1024);
  // Bit 0 is set for the repeated step, whose address advances, and clear in the rest below, which
  // runs once.
  EXPECT_EQ(block.flags, 0x03);
  EXPECT_EQ(block.serialFlags, 1);
  const OperationStep& rest = steps[1];
  // 452 bytes at Base + 2048.
  EXPECT_EQ(Command(rest), (Bytes{0x00, 0x23, 0xC7, 0x01, 0x00, 0x18}));
  // 452 + 3 = 455 = 0x01C7 in the length word, and 0x1000 + 2048 = 0x1800 as the address.
  EXPECT_EQ(rest.repeatCount, 1u);
  EXPECT_EQ(rest.addressAdvance, 452);
  EXPECT_EQ(rest.sendOffset, 2048u);
  EXPECT_EQ(rest.sendLength, 452);
  EXPECT_EQ(rest.flags, 0x02);

  // A multiple of the block has no rest; an empty zone has no step.
  rig.chip = testing::OfflineChip(2048);
  EXPECT_EQ(rig.RunZone(&COfflineSteps::Program, 0).size(), 1u);
  rig.chip = testing::OfflineChip(0);
  EXPECT_TRUE(rig.RunZone(&COfflineSteps::Program, 0).empty());
}

TEST(OfflineSteps, ThreeByteAddressesWidenEveryOldCommand) {
  Rig rig;
  rig.chip->AddressWidth = 3;
  StepList program = rig.RunZone(&COfflineSteps::Program, 0);
  // The third address byte also counts in the length word, 1 + 3 + 1024 = 1028 = 0x0404, and
  // pushes the data from position 6 to 7.
  EXPECT_EQ(Command(program[0]), (Bytes{0x00, 0x23, 0x04, 0x04, 0x00, 0x10, 0x00}));
  EXPECT_EQ(program[0].sendPosition, 7);
  StepList verify = rig.RunZone(&COfflineSteps::Verify, 0);
  // 2500 in blocks of 512: four blocks and a rest of 452.
  ASSERT_EQ(verify.size(), 2u);
  // A read names its block size behind the address, and the length word counts the command alone:
  // opcode 1, address 3, size 2, so 6. The bytes to be read are not in it, unlike the data of a
  // program command.
  EXPECT_EQ(Command(verify[0]), (Bytes{0x03, 0x22, 0x06, 0x00, 0x00, 0x10, 0x00, 0x00, 0x02}));
  EXPECT_EQ(verify[0].repeatCount, 4u);
  EXPECT_EQ(verify[0].flags, 0x11);
  EXPECT_EQ(verify[0].compareKind, 4);
  EXPECT_EQ(verify[0].compareLength, 512);
  EXPECT_EQ(Command(verify[1]), (Bytes{0x03, 0x22, 0x06, 0x00, 0x00, 0x18, 0x00, 0xC4, 0x01}));
  EXPECT_EQ(verify[1].compareOffset, 2048u);
  EXPECT_EQ(verify[1].flags, 0x10);
  // The rest runs once, so it has no address advance; the repeated step has bit 0 set in its flags
  // and this one does not.
  EXPECT_EQ(verify[1].advanceKind, 0);
}

// The blank value lies behind the read command, four bytes further on for each zone index. Its
// width follows the zone: one byte 0xFF for a byte zone, two bytes 0x3FFF for a word zone.
TEST(OfflineSteps, BlankValueFollowsTheZoneWidth) {
  Rig rig;
  testing::AddZone(*rig.chip, 1, 512, 0x2100, true);
  rig.chip->Opcode[kOpRead1] = 0x24;
  StepList byteZone = rig.RunZone(&COfflineSteps::Blank, 0);
  ASSERT_EQ(byteZone.size(), 2u);
  EXPECT_EQ(byteZone[0].checkPosition, 8);  // the command's length, zone entry 1
  EXPECT_EQ(byteZone[0].checkLength, 1);
  EXPECT_EQ(byteZone[0].flags, 0x81);
  EXPECT_EQ(byteZone[0].command[8], 0xFF);
  EXPECT_EQ(byteZone[0].command[9], 0x00);
  EXPECT_EQ(byteZone[1].flags, 0x80);
  StepList wordZone = rig.RunZone(&COfflineSteps::Blank, 1);
  // 512 bytes are exactly one read block, so there is no rest step.
  ASSERT_EQ(wordZone.size(), 1u);
  EXPECT_EQ(wordZone[0].zoneNumber, 2);
  // The command is 8 bytes long and zone 1 takes the second four-byte entry, hence 12; the value
  // fills positions 12 and 13.
  EXPECT_EQ(wordZone[0].checkPosition, 8 + 4);
  EXPECT_EQ(wordZone[0].checkLength, 2);
  EXPECT_EQ(wordZone[0].command[12], 0x3F);  // high byte first
  EXPECT_EQ(wordZone[0].command[13], 0xFF);
}

// Opcodes from 0x40 up use the other command form: 0x68, the opcode, a phase, the transport and a
// parameter length. A zone is then four steps: phase 1 opens it, phase 2 moves the whole blocks,
// phase 2 again moves the rest, and phase 3 closes it.
TEST(OfflineSteps, NewCommandsInPhases) {
  Rig rig;
  rig.chip->Opcode[kOpProgram0] = 0x50;
  rig.chip->Opcode[kOpRead0] = 0x51;
  StepList program = rig.RunZone(&COfflineSteps::Program, 0);
  ASSERT_EQ(program.size(), 4u);
  // Phase 1 announces the whole zone in its 8 parameter bytes: the size 2500 = 0x09C4 and the
  // address 0x1000, each as four bytes, low byte first.
  EXPECT_EQ(Command(program[0]), (Bytes{0x00, 0x68, 0x50, 1, 3, 0, 8, 0, 0xC4, 0x09, 0, 0, 0x00, 0x10, 0, 0}));
  EXPECT_EQ(Command(program[1]), (Bytes{0x00, 0x68, 0x50, 2, 3, 0, 0, 0, 0x00, 0x04, 0, 0, 0x00, 0x10, 0, 0}));
  EXPECT_EQ(program[1].repeatCount, 2u);
  EXPECT_EQ(program[1].sendLength, 1024);
  // Although this step repeats, bit 0 is clear: the command keeps the zone's start address for
  // each repeat, and even the rest below still names 0x1000.
  EXPECT_EQ(program[1].flags, 0x02);
  EXPECT_EQ(Command(program[2]), (Bytes{0x00, 0x68, 0x50, 2, 3, 0, 0, 0, 0xC4, 0x01, 0, 0, 0x00, 0x10, 0, 0}));
  EXPECT_EQ(program[2].sendOffset, 2048u);
  EXPECT_EQ(Command(program[3]), (Bytes{0x00, 0x68, 0x50, 3, 3, 0, 0, 0}));
  for (const auto& s : program) EXPECT_EQ(s.transport, 3);

  StepList verify = rig.RunZone(&COfflineSteps::Verify, 0);
  ASSERT_EQ(verify.size(), 4u);
  EXPECT_EQ(Command(verify[1]), (Bytes{0x03, 0x68, 0x51, 2, 1, 0, 8, 0, 0x00, 0x02, 0, 0, 0x00, 0x10, 0, 0}));
  EXPECT_EQ(verify[1].compareKind, 0);
  // The rest names no address.
  EXPECT_EQ(Command(verify[2]), (Bytes{0x03, 0x68, 0x51, 2, 1, 0, 0, 0, 0xC4, 0x01, 0, 0}));
  EXPECT_EQ(verify[2].compareOffset, 2048u);
  for (const auto& s : verify) EXPECT_EQ(s.transport, 1);

  StepList blank = rig.RunZone(&COfflineSteps::Blank, 0);
  ASSERT_EQ(blank.size(), 4u);
  // The command is 16 bytes long, so zone 0's blank value starts right behind it.
  EXPECT_EQ(blank[1].checkPosition, 16);
  EXPECT_EQ(blank[1].command[16], 0xFF);
  EXPECT_EQ(blank[1].flags, 0x80);
}

// For this key a verify sends the buffer's data instead of comparing a reply, so it has the
// transport and flags of a program run. The block stays the read block: 4 x 512 = 2048 bytes, then
// 452 from offset 2048.
TEST(OfflineSteps, InCircuitXc8xxVerifySendsItsDataInReadBlocks) {
  Rig rig;
  rig.chip->SpecialKey = "INFINEON_MCU_XC8XX_ICP";
  rig.chip->Opcode[kOpRead0] = 0x51;
  StepList verify = rig.RunZone(&COfflineSteps::Verify, 0);
  ASSERT_EQ(verify.size(), 4u);
  EXPECT_EQ(verify[1].command[4], 3);
  EXPECT_EQ(verify[1].repeatCount, 4u);
  EXPECT_EQ(verify[1].sendLength, 512);  // the block the command announces
  EXPECT_EQ(verify[1].flags, 0x02);
  EXPECT_EQ(Command(verify[2]), (Bytes{0x03, 0x68, 0x51, 2, 3, 0, 0, 0, 0xC4, 0x01, 0, 0}));
  EXPECT_EQ(verify[2].sendOffset, 2048u);
  for (const auto& s : verify) EXPECT_EQ(s.transport, 3);
}

TEST(OfflineSteps, SingleCommands) {
  Rig rig;
  // 0x3F is the last opcode of the old command form; the tests use 0x40 and above for the new one.
  rig.chip->Opcode[kOpErase] = 0x40 - 1;
  EXPECT_EQ(Command(rig.Run(&COfflineSteps::Erase)[0]), (Bytes{0x00, 0x3F, 0x01, 0x00, 0x00}));
  // The first parameter is a count, here 2, and the bytes behind it are what goes out. The length
  // word becomes 1 + 2 = 3; the closing zero byte is not counted in it.
  rig.chip->EraseParam[0] = 2, rig.chip->EraseParam[1] = 0xAA, rig.chip->EraseParam[2] = 0xBB;
  EXPECT_EQ(Command(rig.Run(&COfflineSteps::Erase)[0]), (Bytes{0x00, 0x3F, 0x03, 0x00, 0xAA, 0xBB, 0x00}));
  rig.chip->Opcode[kOpErase] = 0x60;
  StepList erase = rig.Run(&COfflineSteps::Erase);
  // In the new form the same two bytes follow an 8-byte header that gives their number, and there
  // is no closing zero.
  EXPECT_EQ(Command(erase[0]), (Bytes{0x00, 0x68, 0x60, 0, 0, 0, 2, 0, 0xAA, 0xBB}));
  EXPECT_EQ(erase[0].transport, 0);
  EXPECT_EQ(Command(rig.Run(&COfflineSteps::PowerOn)[0]), (Bytes{0x00, 0x30, 0x01, 0x00, 0x00}));
  rig.chip->Opcode[kOpPowerOff] = 0x70;
  EXPECT_EQ(Command(rig.Run(&COfflineSteps::PowerOff)[0]), (Bytes{0x00, 0x68, 0x70, 0, 0, 0, 0, 0}));
  // The XC8xx protection carries zone 3's first byte.
  testing::AddZone(*rig.chip, 3, 4, 0x4000);
  rig.chip->SpecialKey = "INFINEON_MCU_XC8XX";
  rig.chip->Opcode[kOpProtect] = 0x61;
  // The final 3 is the first byte the fake buffer holds for zone 3, not a constant of the command.
  EXPECT_EQ(Command(rig.Run(&COfflineSteps::Protect)[0]), (Bytes{0x00, 0x68, 0x61, 0, 0, 0, 1, 0, 3}));
}

TEST(OfflineSteps, CheckIdPatternsWithWildcards) {
  Rig rig;
  rig.chip->Opcode[kOpReadId] = 0x2A;
  rig.chip->IdCount = 2;
  rig.chip->Ids[0].Bytes[1] = 0x51 | kIdLowWildcard;
  // Copied while the wildcard is still set; the next line overwrites that byte, so the second ID
  // is an exact one.
  rig.chip->Ids[1] = rig.chip->Ids[0];
  rig.chip->Ids[1].Bytes[1] = 0x52;
  StepList id = rig.Run(&COfflineSteps::CheckId);
  ASSERT_EQ(id.size(), 1u);
  EXPECT_EQ(Command(id[0]), (Bytes{0x01, 0x2A, 0x01, 0x00, 0x00}));
  EXPECT_EQ(id[0].checkStart, 4);
  // The patterns begin right behind the 5 command bytes, while checkStart counts positions in the
  // reply.
  EXPECT_EQ(id[0].checkPosition, 5);
  EXPECT_EQ(id[0].flags, 0x08);
  // The free digit stands for each of its sixteen values; the reply must equal one pattern whole.
  EXPECT_EQ(id[0].checkLength, 3);
  // Sixteen patterns from the wildcard and one from the exact ID make 17. The exact 0x52 is also
  // among the sixteen, and the duplicate is kept. At three bytes each they fill 51 bytes.
  EXPECT_EQ(id[0].checkCount, 17);
  Bytes patterns;
  for (int digit = 0; digit < 16; ++digit) patterns.insert(patterns.end(), {0x1E, static_cast<std::uint8_t>(0x50 | digit), 0x06});
  patterns.insert(patterns.end(), {0x1E, 0x52, 0x06});
  EXPECT_EQ(Bytes(id[0].command.begin() + 5, id[0].command.begin() + 5 + 51), patterns);
  // Patterns that would pass the command bytes are refused.
  rig.chip->IdCount = 32;
  // One wildcard ID and 31 exact ones make 16 + 31 = 47 patterns, 141 bytes behind the 5 command
  // bytes. The build must fail with an error rather than write past the space or drop patterns.
  std::fill(rig.chip->Ids.begin() + 2, rig.chip->Ids.end(), rig.chip->Ids[1]);
  StepList out;
  EXPECT_EQ(rig.Make().CheckId(out), OfflineBuildError::CommandTooLong);
}

TEST(OfflineSteps, Lpc900Family) {
  Rig rig;
  rig.chip->Family = "P89LPC9xx";
  testing::AddZone(*rig.chip, 1, 16, 0x8000);
  testing::AddZone(*rig.chip, 2, 1024, 0xA000);
  testing::AddZone(*rig.chip, 3, 16, 0xFFF0);
  rig.items = {{"UCFG1", 0, 1, 0, 1, true}};
  StepList id = rig.Run(&COfflineSteps::CheckId);
  EXPECT_EQ(Command(id[0]), (Bytes{0x01, 0x35, 0x05, 0x00, 0x00, 0x00, 0x13, 0x00, 0x00}));
  // This family's ID stands at position 20 of a longer reply, and the pattern follows the 9
  // command bytes.
  EXPECT_EQ(id[0].checkStart, 20);
  EXPECT_EQ(id[0].checkLength, 3);
  EXPECT_EQ(id[0].checkCount, 1);
  EXPECT_EQ(id[0].command[9], 0x1E);
  StepList erase = rig.Run(&COfflineSteps::Erase);
  ASSERT_EQ(erase.size(), 2u);
  EXPECT_EQ(Command(erase[1]), (Bytes{0x00, 0x3A, 0x01, 0x00, 0x00}));
  StepList v0 = rig.RunZone(&COfflineSteps::Verify, 0);
  ASSERT_EQ(v0.size(), 1u);
  // One signature covers zone 0 followed directly by zone 1, so both are joined in that order
  // before the check value is computed. It is stored low byte first from position 5.
  Bytes all = rig.buffer.Zone(0);
  all.insert(all.end(), rig.buffer.Zone(1).begin(), rig.buffer.Zone(1).end());
  const std::uint32_t crc = CCRC::Signature(all);
  EXPECT_EQ(Bytes(v0[0].command.begin() + 5, v0[0].command.begin() + 9),
            (Bytes{std::uint8_t(crc), std::uint8_t(crc >> 8), std::uint8_t(crc >> 16), std::uint8_t(crc >> 24)}));
  // Zone 0's signature has already covered zone 1, so a second step would repeat the check.
  EXPECT_TRUE(rig.RunZone(&COfflineSteps::Verify, 1).empty());
  StepList v2 = rig.RunZone(&COfflineSteps::Verify, 2);
  ASSERT_EQ(v2.size(), 1u);
  EXPECT_EQ(v2[0].command[1], 0x22);  // zone 0's read opcode
  EXPECT_EQ(v2[0].serialFlags, 0);
  EXPECT_EQ(v2[0].zoneNumber, 3);
  StepList config = rig.Run(&COfflineSteps::ConfigVerify);
  ASSERT_EQ(config.size(), 1u);
  EXPECT_EQ(Command(config[0]), (Bytes{0x03, 0x35, 0x05, 0x00, 0x00, 0x00, 0x13, 0x00, 0x00}));
  // Zones 0 to 3 are all present here, so zone 3 is number 4.
  EXPECT_EQ(config[0].zoneNumber, 4);
  EXPECT_EQ(config[0].compareLength, 4);
}

// The LPC900 security bytes lie at configuration address 8; an LPC954 keeps sectors 8-15 at 24,
// so its sixteen bytes go as two writes, where the program run writes them. Every step sends the
// item's own bytes of zone 3.
TEST(OfflineSteps, Lpc900SecurityBytesGoWhereTheChipKeepsThem) {
  // In each expected write the length word is the data plus 3: 4 + 3 = 7 and 8 + 3 = 0x0B. The
  // offset counts bytes in zone 3, while the command holds the chip's address, so offset 4 goes to
  // address 8 and offset 12 to 24.
  struct Case {
    const char* name;
    int securityBytes;
    std::vector<std::pair<Bytes, std::uint32_t>> writes;  // command, send offset
  } cases[] = {
      {"P89LPC932A1", 8, {{{0x00, 0x29, 0x07, 0x00, 0x00, 0x00}, 0}, {{0x00, 0x29, 0x0B, 0x00, 0x08, 0x00}, 4}}},
      {"P89LPC954", 16,
       {{{0x00, 0x29, 0x07, 0x00, 0x00, 0x00}, 0},
        {{0x00, 0x29, 0x0B, 0x00, 0x08, 0x00}, 4},
        {{0x00, 0x29, 0x0B, 0x00, 0x18, 0x00}, 12}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.chip->ChipName = c.name;
    rig.chip->Family = "P89LPC9xx";
    testing::AddZone(*rig.chip, 3, 4 + c.securityBytes, 0);
    rig.chip->Opcode[kOpProgram3] = 0x29;
    rig.items = {{"config", 0, 4, 2, 3, true}, {"security", 4, c.securityBytes, 1, 3, true}};
    const StepList encrypt = rig.Run(&COfflineSteps::Encrypt);
    ASSERT_EQ(encrypt.size(), c.writes.size());
    std::uint32_t sent = 0;
    for (std::size_t i = 0; i < encrypt.size(); ++i) {
      EXPECT_EQ(Command(encrypt[i]), c.writes[i].first) << i;
      EXPECT_EQ(encrypt[i].sendOffset, c.writes[i].second) << i;
      // Ties the announced length to the bytes really sent. The low byte of the length word is
      // enough because these writes stay far below 256 bytes.
      EXPECT_EQ(encrypt[i].sendLength + 3u, encrypt[i].command[2]) << i;
      sent += encrypt[i].sendLength;
    }
    EXPECT_EQ(sent, 4u + static_cast<std::uint32_t>(c.securityBytes));

    // Programmed inside the program operation, the item sends its own bytes too.
    rig.items = {{"security", 4, c.securityBytes, 0, 3, true}};
    const StepList program = rig.Run(&COfflineSteps::ConfigProgram);
    // Without the configuration item its one write is gone, and the first write left starts at
    // offset 4 of zone 3.
    ASSERT_EQ(program.size(), c.writes.size() - 1);
    EXPECT_EQ(program.front().sendOffset, 4u);
  }
}

// The data EEPROM's parts are the ones the chip signs, the last running to the zone's end when the
// size is not a multiple of three.
TEST(OfflineSteps, P89v5VerifiesBySignatures) {
  // Parts are size / 3 rounded down, and the last takes what is left: 302 / 3 gives 100, so the
  // parts are 100, 100 and 102.
  struct Row {
    int size;
    std::uint32_t starts[3], lengths[3];
  } rows[] = {
      {300, {0, 100, 200}, {100, 100, 100}},
      {301, {0, 100, 200}, {100, 100, 101}},
      {302, {0, 100, 200}, {100, 100, 102}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.size);
    Rig rig;
    rig.chip->Family = "P89V5xX2";
    testing::AddZone(*rig.chip, 1, r.size, 0);
    rig.chip->Opcode[kOpRead1] = 0x25;
    StepList v1 = rig.RunZone(&COfflineSteps::Verify, 1);
    ASSERT_EQ(v1.size(), 3u);
    const Bytes& data = rig.buffer.Zone(1);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(Command(v1[k]), (Bytes{0x12, 0x25, 0x04, 0x00, std::uint8_t(r.starts[k]), 0x00, 0x04, 0x00}));
      const std::uint32_t crc = CCRC::Signature(std::span(data).subspan(r.starts[k], r.lengths[k]));
      // The signature begins at position 9, one past the end of the 8-byte command, low byte
      // first.
      EXPECT_EQ(v1[k].command[9], std::uint8_t(crc));
      EXPECT_EQ(v1[k].command[12], std::uint8_t(crc >> 24));
      EXPECT_EQ(v1[k].checkPosition, 9);
    }
    // Asking for zone 2 succeeds and gives no step.
    EXPECT_TRUE(rig.RunZone(&COfflineSteps::Verify, 2).empty());
  }
}

TEST(OfflineSteps, ConfigurationItems) {
  Rig rig;
  testing::AddZone(*rig.chip, 3, 8, 0x2007, true);
  rig.chip->Opcode[kOpProgram3] = 0x29;
  rig.chip->Opcode[kOpRead3] = 0x28;
  // The items sort themselves by their fields: "a" goes to program and verify, "b" to encrypt, and
  // "c" to none of the three, which is why each run below yields one item's steps.
  rig.items = {{"a", 2, 2, 0, 1, true}, {"b", 4, 2, 2, 0, false}, {"c", 6, 2, 0, 2, false}};
  StepList program = rig.Run(&COfflineSteps::ConfigProgram);
  ASSERT_EQ(program.size(), 1u);
  // Zone 3 begins at word 0x2007, byte address 0x400E; the item 2 bytes further.
  EXPECT_EQ(Command(program[0]), (Bytes{0x00, 0x29, 0x05, 0x00, 0x10, 0x40}));
  // The number counts the zones the chip has. With zones 0 and 3 only, zone 3 is the second.
  EXPECT_EQ(program[0].zoneNumber, 2);
  EXPECT_EQ(program[0].sendOffset, 2u);
  EXPECT_EQ(program[0].sendLength, 2);
  EXPECT_EQ(program[0].flags, 0x02);
  StepList verify = rig.Run(&COfflineSteps::ConfigVerify);
  ASSERT_EQ(verify.size(), 1u);
  EXPECT_EQ(Command(verify[0]), (Bytes{0x03, 0x28, 0x05, 0x00, 0x10, 0x40, 0x02, 0x00}));
  rig.chip->Opcode[kOpProgram3] = 0x59;
  StepList encrypt = rig.Run(&COfflineSteps::Encrypt);
  ASSERT_EQ(encrypt.size(), 3u);
  // With a new-form opcode the single item gets its own opening and closing phases. Its address is
  // 0x400E + 4 = 0x4012, and its 2 bytes follow the 16-byte command.
  EXPECT_EQ(Command(encrypt[1]), (Bytes{0x00, 0x68, 0x59, 2, 3, 0, 8, 0, 2, 0, 0, 0, 0x12, 0x40, 0, 0}));
  EXPECT_EQ(encrypt[1].sendPosition, 16);
  EXPECT_EQ(encrypt[1].sendOffset, 4u);
  EXPECT_EQ(Command(encrypt[2]), (Bytes{0x00, 0x68, 0x59, 3, 3, 0, 0, 0}));
  // An item past zone 3 is refused.
  rig.items = {{"far", 7, 2, 0, 1, true}};
  StepList out;
  EXPECT_EQ(rig.Make().ConfigProgram(out), OfflineBuildError::DataOutsideZone);
}

TEST(OfflineSteps, R5fPowerOnCarriesIdCodeBytes) {
  Rig rig;
  rig.chip = testing::OfflineChip(0x10000, 0);
  rig.chip->SpecialKey = "R5F_POWERON_PARAMETER_X";
  StepList on = rig.Run(&COfflineSteps::PowerOn);
  ASSERT_EQ(on.size(), 1u);
  const Bytes& b = rig.buffer.Zone(0);
  // Seven bytes are picked from fixed addresses near the top of a 64 KB zone. The length word 9
  // counts the opcode, a leading zero and those seven; the last zero is outside it.
  EXPECT_EQ(Command(on[0]), (Bytes{0x00, 0x30, 0x09, 0x00, 0x00, b[0xFFDF], b[0xFFE3], b[0xFFEB], b[0xFFEF],
                                   b[0xFFF3], b[0xFFF7], b[0xFFFB], 0x00}));
  // A zone of 0x100 bytes does not reach those addresses, so the build is refused instead of
  // sending made-up values.
  rig.chip = testing::OfflineChip(0x100, 0);
  rig.chip->SpecialKey = "R5F_POWERON_PARAMETER";
  StepList out;
  EXPECT_EQ(rig.Make().PowerOn(out), OfflineBuildError::PowerOnByteMissing);
}

// A power-on that carries data: an XC8xx's boot mode and zone 3's two bytes as a command, a
// power-on range as a frame (the data and the check byte, as the window frames it); a buffer
// that lacks the bytes is refused.
TEST(OfflineSteps, PowerOnCarriesTheWindowsData) {
  Rig rig;
  rig.chip->SpecialKey = "INFINEON_MCU_XC8XX";
  rig.chip->Opcode[kOpPowerOn] = 0x40;
  testing::AddZone(*rig.chip, 3, 2, 0);
  StepList on = rig.Run(&COfflineSteps::PowerOn);
  ASSERT_EQ(on.size(), 1u);
  const Bytes& z3 = rig.buffer.Zone(3);
  EXPECT_EQ(Command(on[0]), (Bytes{0x00, 0x68, 0x40, 0, 0, 0, 0x04, 0, 0x02, z3[0], z3[1], 0x00}));
  EXPECT_EQ(on[0].transport, offline::kTransportNone);
  // Powered once for a whole run, the chip gets the power-on range only, as from the window.
  EXPECT_EQ(Command(rig.Run(&COfflineSteps::PowerOnForRun)[0]), (Bytes{0x00, 0x68, 0x40, 0, 0, 0, 0, 0}));

  rig.chip = testing::OfflineChip();
  // One builder is kept for both ranges, since Rig's Run would make a new one without the range
  // set here.
  COfflineSteps b = rig.Make();
  // Both ends are included: 0x1004 to 0x1006 with the zone at 0x1000 gives bytes 4, 5 and 6, and
  // the length word is 1 + 3.
  b.SetPowerOnRange({0, 0x1004, 0x1006, 0, 0});
  StepList frame;
  ASSERT_EQ(b.PowerOn(frame), OfflineBuildError::None);
  const Bytes& z0 = rig.buffer.Zone(0);
  EXPECT_EQ(Command(frame[0]), (Bytes{0x00, 0x30, 0x04, 0x00, z0[4], z0[5], z0[6], 0x00}));
  // The included end is offset 2500, one past the last byte of a 2500-byte zone.
  b.SetPowerOnRange({0, 0x1000, 0x1000 + 2500, 0, 0});
  StepList past;
  EXPECT_EQ(b.PowerOn(past), OfflineBuildError::PowerOnByteMissing);
}

TEST(OfflineSteps, ChipParametersBeforePowerOn) {
  Rig rig;
  rig.chip->SendChipParams = true;
  rig.chip->ChipParams[0] = 0x10;  // 0x410 bytes
  rig.chip->ChipParams[1] = 0x04;
  StepList on = rig.Run(&COfflineSteps::PowerOn);
  ASSERT_EQ(on.size(), 3u);
  // The first two parameter bytes give the size, low byte first: 0x0410 = 1040 bytes. They go as
  // 1024 and then 16, with length words 0x0403 and 0x13, and the power-on itself is the third
  // step.
  EXPECT_EQ(Command(on[0]), (Bytes{0x00, 0x3E, 0x03, 0x04, 0x00, 0x00}));
  // The chip has one zone, so the parameters take the number behind it.
  EXPECT_EQ(on[0].zoneNumber, 2);
  EXPECT_EQ(on[0].serialFlags, 0);
  EXPECT_EQ(Command(on[1]), (Bytes{0x00, 0x3E, 0x13, 0x00, 0x00, 0x04}));
  EXPECT_EQ(on[1].sendOffset, 0x400u);
}

// A GAL16V8: 2048 fuses in zone 0, the 146 behind them in zone 1, all as frames.
std::unique_ptr<CBasicInfo> Gal16v8() {
  auto chip = testing::OfflineChip(2048, 0);
  chip->ChipType = "PLD/GAL";
  chip->SpecialKey = "GAL16V8";
  testing::AddZone(*chip, 1, 146, 0);
  chip->Opcode[kOpProgram1] = 0x26;
  chip->Opcode[kOpRead1] = 0x27;
  // Needed here because the refusal test hands this chip straight to MakeOfflineGeometry, without
  // Rig's Make to derive the rules.
  chip->UpdateRules();
  return chip;
}

TEST(OfflineSteps, PldFuseColumns) {
  Rig rig;
  rig.chip = Gal16v8();
  StepList program = rig.RunZone(&COfflineSteps::Program, 0);
  ASSERT_EQ(program.size(), 2u);
  // 2048 fuses in 32 columns of 64 rows.
  EXPECT_EQ(Command(program[0]), (Bytes{0x00, 0x23, 0x43, 0x00, 0x00, 0x00}));
  // A repeat sends one column of 64 fuses and moves the address by 1, so 32 repeats cover 2048.
  // The 146 further fuses follow at address 32 = 0x20, with length word 146 + 3 = 0x95. Asking for
  // zone 0 gives both steps.
  EXPECT_EQ(program[0].repeatCount, 32u);
  EXPECT_EQ(program[0].addressAdvance, 1);
  EXPECT_EQ(program[0].sendLength, 64);
  EXPECT_EQ(Command(program[1]), (Bytes{0x00, 0x26, 0x95, 0x00, 0x20, 0x00}));
  EXPECT_EQ(program[1].zoneNumber, 2);
  EXPECT_EQ(program[1].sendLength, 146);
  StepList blank = rig.RunZone(&COfflineSteps::Blank, 0);
  ASSERT_EQ(blank.size(), 2u);
  // A blank fuse is 1: the value stands at the check position (and 4 bytes on, or back).
  EXPECT_EQ(blank[0].checkPosition, 8);
  EXPECT_EQ(blank[0].command[8], 1);
  EXPECT_EQ(blank[0].command[12], 1);
  EXPECT_EQ(blank[1].checkPosition, 8 + 4);
  EXPECT_EQ(blank[1].command[12], 1);
  EXPECT_EQ(blank[1].command[8], 1);
  rig.chip->SpecialKey = "GAL18V10";
  // The key decides the layout, so the rules are derived again before the geometry is asked for.
  rig.chip->UpdateRules();
  OfflineGeometry g;
  EXPECT_EQ(MakeOfflineGeometry(*rig.chip, g), OfflineBuildError::PldLayoutUnknown);
}

// A fuse map the programmer takes as commands has no offline steps: such a chip is refused
// rather than given a project that checks fuses it never wrote.
TEST(OfflineSteps, PldWhoseFusesGoAsCommandsIsRefused) {
  for (int index : {kOpProgram0, kOpRead0, kOpProgram1, kOpRead1}) {
    SCOPED_TRACE(index);
    auto chip = Gal16v8();
    OfflineGeometry g;
    // The unchanged chip must pass first; otherwise the refusal below could come from something
    // other than the one opcode replaced.
    ASSERT_EQ(MakeOfflineGeometry(*chip, g), OfflineBuildError::None);
    chip->Opcode[static_cast<std::size_t>(index)] = 0x73;
    EXPECT_EQ(MakeOfflineGeometry(*chip, g), OfflineBuildError::PldNewCommands);
  }
}

TEST(OfflineSteps, ZeroBlockIsRefused) {
  Rig rig;
  // Zones are divided into blocks of this size, so zero has no valid step count and must be
  // refused before steps are built.
  rig.chip->ReadBlockSize = 0;
  OfflineGeometry g;
  EXPECT_EQ(MakeOfflineGeometry(*rig.chip, g), OfflineBuildError::BadGeometry);
}

}  // namespace
}  // namespace fb
