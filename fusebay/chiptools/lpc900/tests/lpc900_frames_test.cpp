// LPC900 frames on the simulated programmer: the bytes on the wire, the reply handling and the
// erases, against a chip whose CRCs the simulator computes on its own.
#include "fusebay/chiptools/lpc900/lpc900_frames.h"

#include <gtest/gtest.h>

#include "fusebay/chiptools/lpc900/lpc900_layout.h"
#include "base/ccrc.h"
#include "fusebay/link/tests/chip_rig.h"
#include "sim/chip/crc_signature.h"
#include "sim/chip/lpc900_chip.h"

namespace fb {
namespace {

using testing::ChipRig;
using Bytes = std::vector<std::uint8_t>;

class Lpc900OnSim : public ::testing::Test {
 protected:
  void SetUp() override { Load("P89LPC932A1"); }
  // A failed ASSERT_EQ returns from Load alone, but gtest then skips the test body because SetUp
  // had a fatal failure. The frame log is cleared last, so Frames() starts with the first frame
  // the test itself sends and not with power-on traffic.
  void Load(const std::string& chip) {
    rig.Open();
    rig.LoadChip(chip, "NXP");
    rig.InsertBlankChip();
    ASSERT_EQ(rig.comm.PowerOn(false, nullptr, 0), ec::Ok);
    rig.link.Clear();
  }
  std::vector<Bytes> Frames() { return rig.link.Frames(); }
  // One 8192-byte pattern is split over the two flash zones: bytes 0 to 7679 go to zone 0 and the
  // last 512 to zone 1. Flash address 0x1E00 is therefore offset 0 of zone 1.
  void FillFlash(unsigned seed) {
    const Bytes code = testing::Pattern(8192, seed);
    rig.unit().UpdateState([&](sim::UnitState& s) {
      s.socket.zones[0].memory.Write(0, std::span(code).first(7680));
      s.socket.zones[1].memory.Write(0, std::span(code).subspan(7680));
    });
  }
  // The defect holds a single opcode, so a second call replaces the first: after Refuse(0x37),
  // Refuse(0x38) lets 0x37 through again.
  void Refuse(int opcode) {
    rig.unit().UpdateState([&](sim::UnitState& s) { s.socket.defects.refusedFrame = opcode; });
  }

  ChipRig rig;
};

TEST_F(Lpc900OnSim, GoldenFrames) {
  std::array<std::uint8_t, kLpc900CrcReply> crc{};
  std::array<std::uint8_t, kLpc900ConfigReply> config{};
  ASSERT_EQ(Lpc900ReadGlobalCRC(rig.comm, crc), ec::Ok);
  ASSERT_EQ(Lpc900ReadSectorCRC(rig.comm, 1, crc), ec::Ok);
  ASSERT_EQ(Lpc900ReadConfig(rig.comm, config), ec::Ok);
  ASSERT_EQ(Lpc900EraseSector(rig.comm, 1), ec::Ok);
  ASSERT_EQ(Lpc900ErasePage(rig.comm, 7, 1), ec::Ok);
  ASSERT_EQ(Lpc900EraseAll(rig.comm), ec::Ok);
  ASSERT_EQ(Lpc900ReadSectorCRC(rig.comm, 0, crc), ec::Ok);
  // The third byte counts the bytes between itself and the last one, and the last byte is the XOR
  // of all before it: 12^33^03^00^00^04 = 26. Addresses go low byte first, so page 1 of sector 7,
  // 7 * 1024 + 64 = 0x1C40, is sent as 40 1C. The whole-chip erase is the one call here that sends
  // two frames, 0x37 and then 0x3A; the sector and page erases send no 0x3A.
  const std::vector<Bytes> want{
      {0x12, 0x32, 0x01, 0x00, 0x21},
      {0x12, 0x33, 0x03, 0x00, 0x00, 0x04, 0x26},
      {0x12, 0x35, 0x05, 0x00, 0x00, 0x00, 0x13, 0x00, 0x31},
      {0x12, 0x38, 0x03, 0x00, 0x00, 0x04, 0x2D},
      {0x12, 0x39, 0x03, 0x00, 0x40, 0x1C, 0x74},
      {0x12, 0x37, 0x01, 0x00, 0x24},
      {0x12, 0x3A, 0x01, 0x00, 0x29},
      {0x12, 0x33, 0x03, 0x00, 0x00, 0x00, 0x22},
  };
  EXPECT_EQ(Frames(), want);
}

TEST_F(Lpc900OnSim, CrcsComeMostSignificantByteFirstAndMatchTheBuffers) {
  FillFlash(3);
  // The expected CRCs are computed from the chip's own contents, cut at 7680 as the zones are, so
  // both sides cover the same 8192 bytes. Sector 7 crosses the cut: 0x1C00 to 0x1DFF lies in zone
  // 0 and the rest in zone 1.
  const Bytes flash = sim::Lpc900Flash(rig.unit().State().socket);
  const Lpc900BufferCrcs buffer =
      BufferCrcs(Lpc900Geometry::Of(rig.info), std::span(flash).first(7680), std::span(flash).subspan(7680));
  std::array<std::uint8_t, kLpc900CrcReply> reply{};
  ASSERT_EQ(Lpc900ReadGlobalCRC(rig.comm, reply), ec::Ok);
  EXPECT_TRUE(std::equal(buffer.global.begin(), buffer.global.end(), reply.begin()));
  for (int s = 0; s < 8; ++s) {
    ASSERT_EQ(Lpc900ReadSectorCRC(rig.comm, s, reply), ec::Ok);
    EXPECT_TRUE(std::equal(buffer.sectors[static_cast<std::size_t>(s)].begin(), buffer.sectors[static_cast<std::size_t>(s)].end(), reply.begin())) << s;
  }
  // The simulator's bitwise register against the program's table-driven one.
  EXPECT_EQ(sim::ChipSignature(flash), CCRC::Signature(flash));
  // The wire carries the signature least significant byte first; the buffer holds it reversed.
  const std::uint32_t v = sim::ChipSignature(flash);
  ASSERT_EQ(Lpc900ReadGlobalCRC(rig.comm, reply), ec::Ok);
  EXPECT_EQ(reply[0], v >> 24);
  EXPECT_EQ(reply[3], v & 0xFF);
}

TEST_F(Lpc900OnSim, ConfigurationFormsAndTheId) {
  rig.unit().UpdateState([&](sim::UnitState& s) {
    // Twelve bytes: four configuration bytes, then one security byte for each of the eight
    // sectors. In the reply the first four keep their places, the security bytes start at 8 and
    // the three ID bytes at 16. Zone byte 4 (value 1) is thus reply byte 8, and zone byte 10
    // (value 7) is reply byte 14.
    const Bytes zone3{0x63, 0x5A, 0x12, 0x01, 1, 2, 3, 4, 5, 6, 7, 0};
    s.socket.zones[3].memory.Write(0, zone3);
  });
  std::array<std::uint8_t, kLpc900ConfigReply> config{};
  ASSERT_EQ(Lpc900ReadConfig(rig.comm, config), ec::Ok);
  EXPECT_EQ(config[0], 0x63);
  EXPECT_EQ(config[3], 0x01);
  EXPECT_EQ(config[8], 1);
  EXPECT_EQ(config[14], 7);
  EXPECT_EQ(Bytes(config.begin() + 16, config.begin() + 19), (Bytes{0x15, 0xDD, 0x4B}));
  // The old text shows that a successful read replaces the string and does not append to it. Each
  // byte is two upper-case digits and a space, the last one included.
  std::string id = "old";
  EXPECT_EQ(Lpc900ReadID(rig.comm, id), ec::Ok);
  EXPECT_EQ(id, "15 DD 4B ");

  // A wrong catalogue ID still shows what was read.
  rig.info.Ids[0].Bytes[2] = 0x4C;
  EXPECT_EQ(Lpc900ReadID(rig.comm, id), ec::ChipId);
  EXPECT_EQ(id, "15 DD 4B ");
  // Wild cards: 0x40 with the low-nibble flag takes 0x4B; both flags take anything.
  rig.info.Ids[0].Bytes[2] = 0x40 | kIdLowWildcard;
  EXPECT_EQ(Lpc900ReadID(rig.comm, id), ec::Ok);
  // The low-nibble flag frees just that nibble: the high nibble 5 is still compared with the 4 of
  // 0x4B, and the match fails.
  rig.info.Ids[0].Bytes[2] = 0x50 | kIdLowWildcard;
  EXPECT_EQ(Lpc900ReadID(rig.comm, id), ec::ChipId);
  rig.info.Ids[0].Bytes[1] = 0x00 | kIdLowWildcard | kIdHighWildcard;
  // Byte 2 is exact again, so the pass below depends on byte 1 alone, where both flags together
  // accept 0xDD.
  rig.info.Ids[0].Bytes[2] = 0x4B;
  EXPECT_EQ(Lpc900ReadID(rig.comm, id), ec::Ok);

  // A refused frame leaves the text alone.
  Refuse(0x35);
  id = "kept";
  EXPECT_EQ(Lpc900ReadID(rig.comm, id), ec::FrameRefused);
  EXPECT_EQ(id, "kept");
}

TEST_F(Lpc900OnSim, RepliesAreBoundedByTheCallersBuffer) {
  // A buffer too small for the 19-byte reply fails, and nothing is written past it.
  std::array<std::uint8_t, 16> guarded{};
  // The call gets the first 12 bytes only; the four behind them keep 0xEE unless the reply
  // overruns the span.
  guarded.fill(0xEE);
  EXPECT_NE(Lpc900ReadConfig(rig.comm, std::span(guarded).first(12)), ec::Ok);
  EXPECT_TRUE(std::all_of(guarded.begin() + 12, guarded.end(), [](std::uint8_t b) { return b == 0xEE; }));
  // A lost reply is a failure, and the buffer is not rearranged.
  rig.unit().ArmFaults([](sim::Faults& f) { f.lostStatus = {0x32, 0, 1}; });
  std::array<std::uint8_t, kLpc900CrcReply> crc{};
  EXPECT_NE(Lpc900ReadGlobalCRC(rig.comm, crc), ec::Ok);
}

TEST_F(Lpc900OnSim, EraseAllButIspKeepsTheIspCodeAndAFailureStopsTheRun) {
  FillFlash(5);
  ASSERT_EQ(Lpc900EraseAllButIsp(rig.comm), ec::Ok);
  // Sectors 0 to 6 go whole, 7 frames. Sector 7 has 512 bytes below the ISP code, which at 64
  // bytes a page makes 8 page frames. A single 0x3A closes the run.
  EXPECT_EQ(rig.link.CountFrames(0x38), 7);
  EXPECT_EQ(rig.link.CountFrames(0x39), 8);
  EXPECT_EQ(rig.link.CountFrames(0x3A), 1);
  // 0x1DFF is the last byte of zone 0, so the erase reaches right up to the ISP code; zone 1 must
  // still hold the tail of the pattern made from the same seed.
  EXPECT_EQ(rig.SocketBytes(0, 0x1DFF, 1), Bytes{0xFF});
  const Bytes code = testing::Pattern(8192, 5);
  EXPECT_EQ(rig.SocketBytes(1, 0, 512), Bytes(code.begin() + 7680, code.end()));

  rig.link.Clear();
  Refuse(0x37);
  EXPECT_EQ(Lpc900EraseAll(rig.comm), ec::FrameRefused);
  // The closing 0x3A is not sent once the erase frame has been refused.
  EXPECT_EQ(rig.link.CountFrames(0x3A), 0);
  Refuse(0x38);
  rig.link.Clear();
  EXPECT_EQ(Lpc900EraseAllButIsp(rig.comm), ec::FrameRefused);
  // The very first sector erase is refused, and neither the other sectors, the pages nor the
  // closing frame follow it.
  EXPECT_EQ(Frames().size(), 1u);
}

TEST_F(Lpc900OnSim, AddressesBeyondSixteenBitsAreRefusedUnsent) {
  // Sector 2 of 0x8000 bytes starts at 0x10000, the first address that no longer fits the two
  // address bytes of a frame.
  rig.info.ReadBlockSize = 0x8000;
  EXPECT_EQ(Lpc900EraseSector(rig.comm, 2), ec::BadRequest);
  EXPECT_EQ(Lpc900ErasePage(rig.comm, 2, 0), ec::BadRequest);
  std::array<std::uint8_t, kLpc900CrcReply> crc{};
  EXPECT_EQ(Lpc900ReadSectorCRC(rig.comm, 2, crc), ec::BadRequest);
  // The sector size is valid again, so the next two refusals come from the page size of 0 alone.
  rig.info.ReadBlockSize = 1024;
  rig.info.WriteBlockSize = 0;
  EXPECT_EQ(Lpc900ErasePage(rig.comm, 0, 0), ec::BadRequest);
  EXPECT_EQ(Lpc900EraseAllButIsp(rig.comm), ec::BadRequest);
  // This covers all five refused calls above, and has to stand before the whole-chip erase, which
  // does send frames.
  EXPECT_TRUE(Frames().empty());
  // The whole-chip erase needs no sizes.
  rig.info.ReadBlockSize = 0;
  EXPECT_EQ(Lpc900EraseAll(rig.comm), ec::Ok);
  EXPECT_EQ(rig.link.CountFrames(0x37), 1);
  EXPECT_EQ(rig.link.CountFrames(0x3A), 1);
  rig.info.ReadBlockSize = 1024;
  rig.link.Clear();
  // Sector 15 of 1024 bytes: 00 3C.
  EXPECT_EQ(Lpc900EraseSector(rig.comm, 15), ec::FrameRefused);  // past this chip's flash
  // 15 * 1024 = 0x3C00 fits 16 bits, so the frame goes out and it is the chip that refuses it.
  // Frame bytes 4 and 5 are the low and high address bytes.
  EXPECT_EQ(Frames().back()[4], 0x00);
  EXPECT_EQ(Frames().back()[5], 0x3C);
}

TEST_F(Lpc900OnSim, EepromReadsZoneTwo) {
  const Bytes eeprom = testing::Pattern(512, 9);
  rig.unit().UpdateState([&](sim::UnitState& s) { s.socket.zones[2].memory.Write(0, eeprom); });
  Bytes out(512);
  ASSERT_EQ(Lpc900ReadEEPROM(rig.comm, out, nullptr), ec::Ok);
  EXPECT_EQ(out, eeprom);
  // A buffer shorter than the 512 bytes of the zone is turned down as a whole, not filled as far
  // as it goes.
  Bytes tooSmall(100);
  EXPECT_EQ(Lpc900ReadEEPROM(rig.comm, tooSmall, nullptr), ec::BadRequest);
}

TEST(Lpc900On954, ConfigurationTakesTheLongFormButTheIdTheShortOne) {
  ChipRig rig;
  rig.Open();
  rig.LoadChip("P89LPC954", "NXP");
  rig.InsertBlankChip();
  ASSERT_EQ(rig.comm.PowerOn(false, nullptr, 0), ec::Ok);
  rig.link.Clear();
  std::array<std::uint8_t, kLpc954ConfigReply> config{};
  ASSERT_EQ(Lpc900ReadConfig(rig.comm, config), ec::Ok);
  std::string id;
  EXPECT_EQ(Lpc900ReadID(rig.comm, id), ec::Ok);
  const auto frames = rig.link.Frames();
  ASSERT_EQ(frames.size(), 2u);
  // Byte 6 is the reply length asked for: 0x20 is the 32-byte long form. The ID read on the same
  // chip asks for 0x13, 19 bytes, since the ID lies within the short form.
  EXPECT_EQ(frames[0], (Bytes{0x12, 0x35, 0x05, 0x00, 0x00, 0x00, 0x20, 0x00, 0x02}));
  EXPECT_EQ(frames[1][6], 0x13);
}

TEST(Lpc900Bind, HooksReachTheFrames) {
  ChipRig rig;
  rig.Open();
  rig.LoadChip("P89LPC932A1", "NXP");
  rig.InsertBlankChip();
  ASSERT_EQ(rig.comm.PowerOn(false, nullptr, 0), ec::Ok);
  const Lpc900Frames hooks = BindLpc900Frames(rig.comm);
  std::array<std::uint8_t, 4> crc{};
  EXPECT_EQ(hooks.ReadGlobalCrc(crc), ec::Ok);
  // A blank chip reads 0xFF throughout, so the expected CRC needs nothing from the simulator. It
  // runs over 8192 bytes, both flash zones together.
  const Bytes blank(8192, 0xFF);
  Lpc900Crc want{};
  CCRC().Calculate(blank.data(), blank.size(), want.data());
  EXPECT_EQ(crc, want);
  EXPECT_EQ(hooks.ReadSectorCrc(7, crc), ec::Ok);
  std::string id;
  EXPECT_EQ(hooks.ReadId(id), ec::Ok);
}

}  // namespace
}  // namespace fb
