// New-protocol single operations (one command packet each) and the NAND spare area of the bulk
// program, on the simulated programmer.

#include "fusebay/link/tests/bulk_rig.h"

namespace fb {
namespace {

using testing::BulkRig;
using testing::ChipRig;

// A chip of our own on the new protocol: one byte zone of size bytes, 4 KiB sectors.
sim::Descriptor SectorChip(std::uint32_t size) {
  sim::Descriptor d;
  d.family = sim::Family::Flash;
  d.addressWidth = 3;
  d.id = {0xEF, 0x40, 0x17};
  // Each row pairs an opcode with its role and a zone. Read and Program name zone 0, the only zone
  // this chip has, and the other roles carry -1.
  d.opcodes = {{0x40, sim::Role::PowerOn, -1}, {0x41, sim::Role::PowerOff, -1},
               {0x42, sim::Role::Read, 0},     {0x43, sim::Role::Program, 0},
               {0x4A, sim::Role::ReadId, -1},  {0x4B, sim::Role::Erase, -1},
               {0x4C, sim::Role::Protect, -1}, {0x4D, sim::Role::Unprotect, -1}};
  d.zones[0].present = true;
  // The end is inclusive, so a size of 0x10800 gives a last address of 0x107FF.
  d.zones[0].end = size - 1;
  d.erase.style = sim::EraseStyle::Sector;
  d.erase.sectorSize = 0x1000;
  d.protect.supported = true;
  return d;
}

// The W25Q64JV of the default catalogue, powered.
class Commands : public ::testing::Test {
 protected:
  // Brings the link to the state that the single commands start from: the algorithm is loaded and
  // the chip is powered. ASSERT is used for both steps because every later expectation depends on
  // them.
  void SetUp() override {
    rig.Open();
    rig.LoadChip("W25Q64JV", "WINBOND");
    rig.InsertBlankChip();
    ASSERT_EQ(rig.comm.EnsureAlgorithm(), ec::Ok);
    ASSERT_EQ(rig.comm.PowerOnNew(true, nullptr, 0), ec::Ok);
    // Drops the set-up traffic from the record, so a test that counts commands or expects none
    // sees only its own.
    rig.link.Clear();
  }
  // The last command packet sent, and the time-out of the status read that answered it.
  std::vector<std::uint8_t> LastCommand() const { return rig.link.Commands().back(); }
  // Walks the recorded transfers from the newest back to the first one on pipe 0. The result is -1
  // if there was none, which no expected time-out equals.
  int LastStatusTimeout() const {
    for (auto it = rig.link.transfers.rbegin(); it != rig.link.transfers.rend(); ++it)
      if (it->pipe == 0) return it->timeoutMs;
    return -1;
  }

  ChipRig rig;
};

TEST_F(Commands, PowerOnCarriesItsDataAndDecodesTheAnswer) {
  const std::uint8_t data[] = {1, 2, 3};
  ASSERT_EQ(rig.comm.PowerOnCommand(data, 3), ec::Ok);
  auto packet = LastCommand();
  EXPECT_EQ(packet[2], 0x40);
  EXPECT_EQ(packet[6], 4) << "n + 1";
  // The three data bytes start at byte 8 and a zero follows them. That zero is the extra one in
  // the length of 4, yet the unit keeps only the three real bytes.
  EXPECT_EQ(std::vector<std::uint8_t>(packet.begin() + 8, packet.begin() + 12), (std::vector<std::uint8_t>{1, 2, 3, 0}));
  EXPECT_EQ(rig.unit().State().powerOnData, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(LastStatusTimeout(), rig.comm.PowerOnTimeout());

  // From the buffer's power-on range; too long for one packet is refused, not cut.
  rig.app.state.PowerOnParameter = {0, 0x10, 0x13, 0, 0};
  // Both ends of the range count: 0x10 to 0x13 is four bytes, matching this array.
  const std::uint8_t range[] = {9, 8, 7, 6};
  ASSERT_TRUE(rig.app.zones.SetData(0, 0x10, 4, range, true));
  ASSERT_EQ(rig.comm.PowerOnCommand(nullptr, 0), ec::Ok);
  EXPECT_EQ(rig.unit().State().powerOnData, (std::vector<std::uint8_t>{9, 8, 7, 6}));
  // 0x10 to 0x48 inclusive is 57 bytes. The request must fail before anything is sent, hence the
  // cleared record and the check that it stays empty.
  rig.app.state.PowerOnParameter = {0, 0x10, 0x10 + 56, 0, 0};
  rig.link.Clear();
  EXPECT_EQ(rig.comm.PowerOnCommand(nullptr, 0), ec::BadRequest);
  EXPECT_TRUE(rig.link.transfers.empty());
  // With the range still set, a call with null data would take its bytes from the buffer again,
  // and the next check expects a length of 0.
  rig.app.state.PowerOnParameter = {};

  // Without data the length is 0; the skip rules of the power options.
  ASSERT_EQ(rig.comm.PowerOnCommand(nullptr, 0), ec::Ok);
  EXPECT_EQ(LastCommand()[6], 0);
  // With this option set, PowerOnNew sends nothing when its first argument is false, while true
  // still sends one command.
  rig.app.state.ChipOptions.PowerOnlyOneTime = true;
  rig.link.Clear();
  EXPECT_EQ(rig.comm.PowerOnNew(false, nullptr, 0), ec::Ok);
  EXPECT_TRUE(rig.link.Commands().empty());
  EXPECT_EQ(rig.comm.PowerOnNew(true, nullptr, 0), ec::Ok);
  EXPECT_EQ(rig.link.Commands().size(), 1u);

  // The chip in the socket is not the one expected.
  rig.unit().UpdateState([](sim::UnitState& s) { s.socket.id = {0xC2, 0x20, 0x17}; });
  EXPECT_EQ(rig.comm.PowerOnCommand(nullptr, 0), ec::ChipId);
}

TEST_F(Commands, PowerOnStatusTable) {
  // For status 0xA1 the sub code decides: 0xC1 and 0xC2 have their own errors and 0x33 falls back
  // to PowerOn. For 0xE1 the sub code does not count, so 0xE1 with 0xC1 is PowerOn and not ChipId.
  struct Case {
    std::uint8_t status, sub;
    ErrorCode expected;
  } cases[] = {
      {0xA0, 0x00, ec::Ok},          {0xA1, 0xC1, ec::ChipId}, {0xA1, 0xC2, ec::ChipProtected},
      {0xA1, 0x33, ec::PowerOn},     {0xC1, 0x00, ec::ChipId}, {0xC2, 0x00, ec::ChipProtected},
      {0xE1, 0xC1, ec::PowerOn},     {0xAA, 0x00, ec::PowerOn},
  };
  Case current{};
  // The handler is installed once and holds current by reference, so assigning the next row
  // changes what the unit answers.
  rig.unit().SetCommandHandler(0x40, [&](sim::Exchange& ex) { ex.Answer(current.status, {}, current.sub); });
  for (const Case& c : cases) {
    current = c;
    EXPECT_EQ(rig.comm.PowerOnCommand(nullptr, 0), c.expected) << std::hex << int(c.status) << " " << int(c.sub);
  }
}

TEST_F(Commands, SimpleCommandReadIdStatusBlockAndOwnPackets) {
  std::array<std::uint8_t, 64> reply{};
  EXPECT_EQ(rig.comm.SimpleCommandPacket(0x4A, 10000, reply), ec::Ok);
  EXPECT_EQ(LastStatusTimeout(), 2000) << "the caller's time-out does not count";
  EXPECT_EQ(reply[2], 0xA0);
  EXPECT_EQ(reply[6], 3);

  // The ID text is appended to what the string already holds, so the prefix survives. This is also
  // why the string is cleared before each later read.
  std::string id = "ID: ";
  EXPECT_EQ(rig.comm.ReadIdCommand(&id), ec::Ok);
  EXPECT_EQ(id, "ID: EF 40 17 ");
  EXPECT_EQ(LastStatusTimeout(), rig.info.Timeout[kOpReadId]);
  rig.unit().UpdateState([](sim::UnitState& s) { s.socket.id = {0xEF, 0x40, 0x18}; });
  id.clear();
  EXPECT_EQ(rig.comm.ReadIdCommand(&id), ec::ChipId);
  // The ID that was read is handed out even when it does not match, so a caller can show what is
  // in the socket.
  EXPECT_EQ(id, "EF 40 18 ");
  // A count past the packet is cut to what the packet holds.
  rig.unit().SetCommandHandler(0x4A, [](sim::Exchange& ex) {
    sim::Packet p = ex.BuildStatus(0xA0, std::vector<std::uint8_t>{0xEF, 0x40, 0x17}, 0);
    p[6] = 200;
    ex.AnswerPacket(p);
  });
  id.clear();
  EXPECT_EQ(rig.comm.ReadIdCommand(&id), ec::Ok);
  // The 64-byte answer has room for 56 bytes after its first 8, and each prints as two digits and
  // a space: 168 characters. The result is still Ok because the leading bytes are the expected ID.
  EXPECT_EQ(id.size(), 56u * 3);

  // The status block goes out as the power-on opcode, which fails with ChipId on a foreign chip,
  // so the expected ID has to be back in the socket first.
  rig.unit().UpdateState([](sim::UnitState& s) { s.socket.id = {0xEF, 0x40, 0x17}; });
  std::array<std::uint8_t, 64> block{};
  EXPECT_EQ(rig.comm.StatusBlockCommand(block), ec::Ok);
  EXPECT_EQ(LastCommand()[2], 0x40);
  EXPECT_EQ(LastCommand()[6], 0) << "the power-on opcode without data";
  EXPECT_EQ(LastStatusTimeout(), rig.info.Timeout[kOpReadId]);
  EXPECT_EQ(block[2], 0xA0);

  // Byte 0 is left at zero on purpose: SendPacket writes the sequence number into the caller's
  // packet, and the answer repeats it. Opcode 0x4C is this chip's protect command, so the socket's
  // protect flag shows that the packet was carried out.
  tgCommandPacket own{};
  own[1] = 0x68;
  own[2] = 0x4C;
  tgStatusPacket status{};
  EXPECT_EQ(rig.comm.SendPacket(own, status, 1234), ec::Ok);
  EXPECT_EQ(own[0], rig.comm.Sequence()) << "numbered like every command";
  EXPECT_EQ(status[0], own[0]);
  EXPECT_EQ(LastStatusTimeout(), 1234);
  EXPECT_TRUE(rig.unit().State().socket.protect);
}

TEST_F(Commands, ProtectUnprotectAndEraseOnce) {
  ASSERT_EQ(rig.comm.ProtectCommand(), ec::Ok);
  EXPECT_TRUE(rig.unit().State().socket.protect);
  EXPECT_EQ(LastCommand()[6], 0);
  ASSERT_EQ(rig.comm.UnprotectCommand(), ec::Ok);
  EXPECT_FALSE(rig.unit().State().socket.protect);

  // These MCUs take their lock byte from buffer zone 3.
  rig.info.SpecialKey = "INFINEON_MCU_XC8XX_ICP";
  // UpdateRules follows each change of SpecialKey, here and when the key is cleared again below.
  rig.info.UpdateRules();
  const std::uint8_t lockByte = 0x5C;
  ASSERT_TRUE(rig.app.zones.SetData(3, 0, 1, &lockByte, true));
  ASSERT_EQ(rig.comm.ProtectCommand(), ec::Ok);
  // The length is the exact count here, 1 for one lock byte, unlike power-on data with its n + 1.
  EXPECT_EQ(LastCommand()[6], 1);
  EXPECT_EQ(LastCommand()[8], 0x5C);
  rig.info.SpecialKey.clear();
  rig.info.UpdateRules();

  // A byte of 0x00 makes the erase visible, since a blank chip would read 0xFF either way.
  rig.SetSocketByte(0, 0x1234, 0x00);
  ASSERT_EQ(rig.comm.EraseCommand(), ec::Ok);
  EXPECT_EQ(rig.SocketBytes(0, 0x1234, 1)[0], 0xFF);
  EXPECT_EQ(LastCommand()[2], 0x4B);

  // A chip that refuses: each operation's own code.
  rig.unit().ArmFaults([](sim::Faults& f) { f.override = {-1, 0xE1, 3}; });
  EXPECT_EQ(rig.comm.EraseCommand(), ec::Erase);
  EXPECT_EQ(rig.comm.ProtectCommand(), ec::Protect);
  EXPECT_EQ(rig.comm.UnprotectCommand(), ec::Unprotect);
}

TEST(SectorErase, OneCommandPerSectorCoveringTheWholeZone) {
  ChipRig rig;
  // A zone that ends inside its last sector: that sector is erased too.
  const std::uint32_t size = 0x10800;
  rig.HoldAlgorithm(SectorChip(size), 32768, 32768);
  rig.info.EraseParamText = "00,00,10,00,00";
  rig.info.EraseParam[0] = 0;
  // The 0x10 at index 2 yields the step of 0x1000 between the addresses checked below.
  rig.info.EraseParam[2] = 0x10;
  rig.info.Zone[0].Base = 0;
  // 0x10400 lies in the last, half-covered sector, which starts at 0x10000. Together with address
  // 0 it checks both ends of the zone.
  rig.SetSocketByte(0, 0x10400, 0x00);
  rig.SetSocketByte(0, 0x0, 0x00);
  rig.link.Clear();

  ASSERT_EQ(rig.comm.EraseCommand(), ec::Ok);
  auto commands = rig.link.Commands();
  // 0x10800 / 0x1000 is 16.5, rounded up to 17 commands. The last one carries address 0x10000.
  ASSERT_EQ(commands.size(), 17u);
  for (std::size_t i = 0; i < commands.size(); ++i) {
    EXPECT_EQ(commands[i][6], 8);
    // The sector address is in bytes 12 to 14, lowest byte first.
    std::uint32_t address = commands[i][12] | commands[i][13] << 8 | commands[i][14] << 16;
    EXPECT_EQ(address, 0x1000 * i);
  }
  EXPECT_EQ(rig.SocketBytes(0, 0x10400, 1)[0], 0xFF);
  EXPECT_EQ(rig.SocketBytes(0, 0, 1)[0], 0xFF);

  // A sector size of 0 would divide by zero.
  rig.info.EraseParam[2] = 0;
  rig.link.Clear();
  EXPECT_EQ(rig.comm.EraseCommand(), ec::BadRequest);
  EXPECT_TRUE(rig.link.transfers.empty());
  // A sector refused: the erase fails.
  rig.info.EraseParam[2] = 0x10;
  rig.unit().ArmFaults([](sim::Faults& f) { f.override = {0x4B, 0xE1, 1}; });
  EXPECT_EQ(rig.comm.EraseCommand(), ec::Erase);
  // A missing programmer must be told apart from a chip that refuses: Communication here, Erase
  // above.
  rig.unit().Unplug();
  EXPECT_EQ(rig.comm.EraseCommand(), ec::Communication);
}

// The NAND chip of the default catalogue in a 1 MiB window: the spare bytes of every 32 KiB chunk
// (16 pages of 64) follow it on the wire and land in the chip's spare area.
class NandChip : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window is set before the chip is loaded, and the assertions below check the sizes that
    // result from it.
    r.rig.app.state.NandRange = {0, 0xFFFFF};
    r.rig.Open();
    r.rig.LoadChip("K9F1G08U0D", "SAMSUNG");
    ASSERT_TRUE(r.rig.app.state.ChipOptions.NANDFLASH);
    ASSERT_EQ(r.rig.info.Zone[1].End, kSpare - 1);
    ASSERT_EQ(r.rig.comm.WriteBlockSize(), kChunk);
    r.rig.InsertBlankChip();
    ASSERT_EQ(r.rig.comm.EnsureAlgorithm(), ec::Ok);
    ASSERT_EQ(r.rig.comm.PowerOnNew(true, nullptr, 0), ec::Ok);
    for (int k = 0; k < 2; ++k) r.rig.comm.SetZoneRange(k, MakeZoneRange(r.rig.info, k, 0, r.rig.info.Zone[k].Size));
    data.resize(kData);
    spare.resize(kSpare);
    // The page number is added because 2048 is a multiple of 256: with i alone every page would be
    // identical, and a page written to the wrong place could go unnoticed. Page 0 starts with 0
    // and page 1 with 1.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i / 2048 + i);
    // All 64 spare bytes of a page share one value, 0x80 for page 0 and 0x81 for page 1, repeating
    // after 128 pages.
    for (std::size_t i = 0; i < spare.size(); ++i) spare[i] = static_cast<std::uint8_t>(0x80 | i / 64);
    r.rig.app.zones.DefineZone(1, kSpare);
    // The main data is passed to the bulk calls by pointer, but the spare bytes are taken from
    // buffer zone 1, so they must be there before programming.
    ASSERT_TRUE(r.rig.app.zones.SetData(1, 0, kSpare, spare.data(), true));
    r.rig.link.Clear();
  }
  // The sizes depend on each other: 0x100000 / 0x8000 is 32 chunks, and 32 pieces of 0x400 fill
  // the spare area of 0x8000 exactly.
  static constexpr int kData = 0x100000, kSpare = 0x8000, kChunk = 0x8000, kPiece = 0x400;
  BulkRig r;
  std::vector<std::uint8_t> data, spare;
};

TEST_F(NandChip, SpareAreaFollowsEachChunk) {
  testing::RecordingProgress progress;
  progress.SetMaxValue(kData);
  ASSERT_EQ(r.rig.comm.BulkProgram(0, 0, kData, data.data(), &progress, 0), ec::Ok);
  auto setup = r.rig.link.Commands().back();
  // The announced total includes the spare bytes, 0x100000 + 0x8000 = 0x108000, although the
  // caller passes only kData.
  std::uint32_t announced = setup[8] | setup[9] << 8 | setup[10] << 16;
  EXPECT_EQ(announced, static_cast<std::uint32_t>(kData + kSpare));
  std::vector<int> expected;
  for (int i = 0; i < kData / kChunk; ++i) {
    expected.push_back(kChunk);
    expected.push_back(kPiece);
  }
  EXPECT_EQ(r.DataTransfers(3), expected);
  EXPECT_EQ(progress.Progress(), kData) << "the spare bytes add no progress";
  EXPECT_EQ(r.rig.SocketBytes(0, 0, kData), data);
  EXPECT_EQ(r.rig.SocketBytes(1, 0, kSpare), spare);

  std::vector<std::uint8_t> back(kSpare);
  ASSERT_EQ(r.rig.comm.BulkRead(1, 0, kSpare, back.data(), r.rig.info.Zone[1].Base), ec::Ok);
  EXPECT_EQ(back, spare);

  // The plain write pauses before each spare piece.
  r.rig.InsertBlankChip();
  const auto slept = r.rig.clock().SleptMs();
  ASSERT_EQ(r.rig.comm.BulkWrite(0, 0, kData, data.data(), 0), ec::Ok);
  // 32 chunks with at least 500 ms each make 16000 ms, read as a difference because the set-up may
  // have slept too.
  EXPECT_GE(r.rig.clock().SleptMs() - slept, 32u * 500);
  EXPECT_EQ(r.rig.SocketBytes(1, 0, kSpare), spare);
}

TEST_F(NandChip, SpareDataTheBufferCannotGiveIsRefused) {
  struct Case {
    const char* name;
    std::function<void()> spoil;
  } cases[] = {
      {"piece size not hexadecimal", [&] { r.rig.info.Zone[1].Option = "spare"; }},
      {"no piece size", [&] { r.rig.info.Zone[1].Option.clear(); }},
      {"pieces past the spare area", [&] { r.rig.info.Zone[1].Option = "401"; }},
      {"buffer without the spare zone", [&] { r.rig.app.zones.DisableZone(1); }},
  };
  for (const auto& c : cases) {
    c.spoil();
    EXPECT_EQ(r.rig.comm.BulkProgram(0, 0, kData, data.data(), nullptr, 0), ec::BadRequest) << c.name;
    // The record is never cleared in this loop, so it also proves that no earlier case sent
    // anything.
    EXPECT_TRUE(r.rig.link.transfers.empty()) << c.name;
    // Both the option and the zone are restored after every case, so each one fails for its own
    // reason only.
    r.rig.info.Zone[1].Option = "400";
    r.rig.app.zones.DefineZone(1, kSpare);
  }
}

}  // namespace
}  // namespace fb
