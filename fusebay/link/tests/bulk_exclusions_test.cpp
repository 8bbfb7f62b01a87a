// The chip-family exclusions inside the bulk verify and blank check: a byte the chip record says
// not to compare passes, the byte beside it does not.

#include "fusebay/link/tests/bulk_rig.h"

namespace fb {
namespace {

// Four zones on the new protocol; zone 3 starts at device address 0x50, where the chips with a
// security byte keep it.
sim::Descriptor FourZoneChip() {
  sim::Descriptor d;
  d.addressWidth = 3;
  d.opcodes = {{0x40, sim::Role::PowerOn, -1}, {0x41, sim::Role::PowerOff, -1}};
  const std::uint32_t ends[4] = {0x1FFF, 0xFF, 0xFF, 0x6F};
  for (int k = 0; k < 4; ++k) {
    d.opcodes.push_back({static_cast<std::uint8_t>(0x42 + 2 * k), sim::Role::Read, k});
    d.opcodes.push_back({static_cast<std::uint8_t>(0x43 + 2 * k), sim::Role::Program, k});
    d.zones[static_cast<std::size_t>(k)].present = true;
    d.zones[static_cast<std::size_t>(k)].end = ends[k];
  }
  d.zones[3].begin = 0x50;
  d.zones[3].blank = 0x3C;
  return d;
}

TEST(BulkExclusions, ExcusedBytesPassAndTheirNeighboursDoNot) {
  struct Case {
    const char* name;
    std::string key, noVerifyText;
    int zone;
    std::uint32_t offset;  // the byte spoilt on the chip, from the zone's start
    std::uint8_t flip;
    ErrorCode expected;
    int recorded = -1;  // the address the difference list shows
  } cases[] = {
      {"no-verify address", "SS_NO_VERIFY", "1005, zz ,7", 0, 0x1005, 0xFF, ec::Ok},
      {"no-verify, other address", "SS_NO_VERIFY", "1005", 0, 0x1006, 0xFF, ec::Verify, 0x1006},
      {"one-time bit", "A25L016_OTP", "", 1, 63, 0x01, ec::Ok},
      {"beside the one-time bit", "A25L016_OTP", "", 1, 63, 0x02, ec::Verify, 63},
      {"security byte", "MB95F_SECRET", "", 0, 0x50, 0xFF, ec::Ok},
      {"security byte, zone 2", "MB95F_SECRET", "", 2, 0x50, 0xFF, ec::Verify, 0x50},
      {"M30626 byte", "M30626FHPGP", "", 2, 0xFE, 0xFF, ec::Ok},
      {"MAC bytes", "DS28E01_MAC", "", 3, 9, 0xFF, ec::Ok},
      {"after the MAC bytes", "DS28E01_MAC", "", 3, 17, 0xFF, ec::Verify, 136 + 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::BulkRig r;
    r.rig.HoldAlgorithm(FourZoneChip(), 32768, 32768);
    r.rig.info.SpecialKey = c.key;
    r.rig.info.UpdateRules();
    r.rig.info.NoVerifyText = c.noVerifyText;
    const tgZoneInfo& zone = r.rig.info.Zone[static_cast<std::size_t>(c.zone)];
    std::uint8_t blank = static_cast<std::uint8_t>(zone.InitMaskValue);
    r.rig.SetSocketByte(c.zone, c.offset, static_cast<std::uint8_t>(blank ^ c.flip));
    std::vector<std::uint8_t> expected(static_cast<std::size_t>(zone.Size), blank);
    tgVerifyResult list;
    EXPECT_EQ(r.rig.comm.BulkVerify(c.zone, 0, zone.Size, expected.data(), nullptr, &list, false, nullptr,
                                    zone.Base),
              c.expected);
    if (c.recorded >= 0) {
      ASSERT_EQ(list.Count, 1);
      EXPECT_EQ(list.Address[0], c.recorded);
    }
  }
}

TEST(BulkExclusions, ALockedOffSecurityByteIsBlankInZoneOne) {
  testing::BulkRig r;
  r.rig.HoldAlgorithm(FourZoneChip(), 32768, 32768);
  r.rig.info.SpecialKey2 = "NoSpecial&MB95F_SECRET";
  r.rig.info.UpdateRules();
  // The security byte reads as zone 3's blank value: blank for zone 1, not for zone 0.
  for (int k : {0, 1}) r.rig.SetSocketByte(k, 0x50, 0x3C);
  tgBlankResult zone1, zone0;
  EXPECT_EQ(r.rig.comm.BulkBlankCheck(1, 0, 0x100, nullptr, &zone1, false, nullptr, 0), ec::Ok);
  EXPECT_EQ(r.rig.comm.BulkBlankCheck(0, 0, 0x2000, nullptr, &zone0, false, nullptr, 0), ec::Blank);
  ASSERT_EQ(zone0.Count, 1);
  EXPECT_EQ(zone0.Address[0], 0x50);
}

}  // namespace
}  // namespace fb
