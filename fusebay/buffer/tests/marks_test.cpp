/*
 * Checks two kinds of marks that a zone buffer keeps on its bytes: the serial-number area and the
 * solid sections that leave bytes out of the checksum. The tests define small zones, set marks by
 * device address and look at the effect by zone offset or by sum, so the conversion between the
 * two is exercised on the way. After refused calls they look at the earlier state, which must not
 * have changed. Where sums are compared, the zones not under test are disabled, since their bytes
 * would count too.
 */
#include <gtest/gtest.h>

#include "fusebay/buffer/tests/buffer_fixture.h"

namespace fb {
namespace {

using namespace testing;  // fb::testing, the buffer test helpers

// Both ends are device addresses and both belong to the area, so 0x106 to 0x107 is two bytes in a
// byte zone but two words, four bytes, in a word zone.
tgINCStruct Area(std::uint32_t zone, std::uint32_t bgn, std::uint32_t end, bool ignoreHigh = false) {
  tgINCStruct inc;
  inc.Zone = zone;
  inc.BgnAdr = bgn;
  inc.EndAdr = end;
  inc.IgnoreHighByte = ignoreHigh ? 1 : 0;
  return inc;
}

// Asks about each offset from 0 to Size - 1, so the result is in ascending order and can be
// compared with a plain list.
std::vector<std::uint32_t> SnOffsets(const CZoneBuffer& buf, int zone) {
  std::vector<std::uint32_t> offsets;
  for (std::uint32_t o = 0; o < buf.GetZoneOption(zone).Size; ++o)
    if (buf.IfSNByte(zone, o)) offsets.push_back(o);
  return offsets;
}

TEST(SerialNumberArea, CoversTheBytesOfItsDeviceAddresses) {
  struct Row {
    const char* name;
    eDisplayStyle style;
    std::uint32_t base, bgn, end;
    bool ignoreHigh;
    std::vector<std::uint32_t> offsets;
  };
  const Row rows[] = {
      {"byte zone", HEX_BYTE_Style, 0x100, 0x102, 0x104, false, {2, 3, 4}},
      {"byte zone ignores IgnoreHighByte", HEX_BYTE_Style, 0, 5, 6, true, {5, 6}},
      // Word 0x81 of a zone based at byte 0x100 sits at offsets 2 and 3.
      {"word zone", HEX_WORD_Style, 0x100, 0x81, 0x82, false, {2, 3, 4, 5}},
      {"word zone, low bytes only", HEX_WORD_Style, 0x100, 0x81, 0x82, true, {3, 5}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CZoneBuffer buf;
    Define(buf, 2, {.size = 8, .base = r.base, .style = r.style});
    EXPECT_TRUE(SnOffsets(buf, 2).empty());  // off
    tgINCStruct inc = Area(2, r.bgn, r.end, r.ignoreHigh);
    ASSERT_TRUE(buf.SetINCStruct(&inc));
    EXPECT_TRUE(buf.IfINCOn());
    EXPECT_EQ(r.offsets, SnOffsets(buf, 2));
    // The area belongs to one zone; the same offset in another zone is not part of it.
    EXPECT_FALSE(buf.IfSNByte(1, r.offsets.front()));
    buf.ClearINCStruct();
    EXPECT_TRUE(SnOffsets(buf, 2).empty());
  }
}

TEST(SerialNumberArea, RefusesAnAreaOutsideItsZone) {
  CZoneBuffer buf;
  Define(buf, 1, {.size = 8, .base = 0x100});
  // Eight bytes from byte address 0x100 are the device words 0x80 to 0x83 in this zone.
  Define(buf, 3, {.size = 8, .base = 0x100, .style = HEX_WORD_Style});
  tgINCStruct good = Area(1, 0x106, 0x107);
  ASSERT_TRUE(buf.SetINCStruct(&good));
  // The last row sits at the top of the 32-bit range, where an end address plus one would wrap to
  // 0.
  const tgINCStruct bad[] = {
      Area(1, 0xFF, 0x101),   // starts below the zone
      Area(1, 0x106, 0x108),  // runs past its end
      Area(1, 0x105, 0x104),  // ends before it begins
      Area(4, 0, 0),          // no such zone
      Area(3, 0x83, 0x84),    // word 0x84 lies at offsets 8 and 9
      Area(1, 0xFFFFFFFF, 0xFFFFFFFF),
  };
  for (const tgINCStruct& inc : bad) {
    EXPECT_FALSE(buf.SetINCStruct(&inc)) << inc.BgnAdr;
  }
  EXPECT_FALSE(buf.SetINCStruct(nullptr));
  // The earlier area stays as it was.
  EXPECT_EQ((std::vector<std::uint32_t>{6, 7}), SnOffsets(buf, 1));
}

TEST(SolidSection, LeavesItsBytesOutOfTheChecksum) {
  CZoneBuffer buf;
  Define(buf, 0, {.size = 16, .base = 0x10, .init = 0x01});
  Define(buf, 1, {.size = 8, .base = 0x100, .style = HEX_WORD_Style, .init = 0x02});
  // A new buffer has its zones enabled and full of 0xFF, so the unused ones would add to the sums.
  Define(buf, 2, {.enable = false});
  Define(buf, 3, {.enable = false});
  const std::uint32_t all = 16 * 1 + 4 * 0x02 + 4 * 0x02;
  EXPECT_EQ(all, buf.CheckSum(kAllIncluded, false));

  ASSERT_TRUE(buf.AppendSolidSection(0, 0x12, 0x15, clSilver, clPurple));
  // Device words 0x81..0x82 are bytes 0x102..0x105: offsets 2 to 5.
  ASSERT_TRUE(buf.AppendSolidSection(1, 0x81, 0x82, clSilver, clPurple));
  // Properties are read by offset: 0x12 - 0x10 = 2 is the first marked byte. 0x04 is the bit that
  // keeps a byte out of the checksum.
  EXPECT_EQ(0x04, buf.GetBuff_Property_atAdr(0, 2));
  EXPECT_EQ(0x00, buf.GetBuff_Property_atAdr(0, 6));
  EXPECT_EQ(0x04, buf.GetBuff_Property_atAdr(1, 5));
  EXPECT_EQ(0x00, buf.GetBuff_Property_atAdr(1, 6));
  // Four bytes of 0x01 and four of 0x02 drop out: 32 - 4 - 8 = 20. Passing true counts the marked
  // bytes again, which gives 32.
  EXPECT_EQ(all - 4 - 8, buf.CheckSum(kAllIncluded, false));
  EXPECT_EQ(all, buf.CheckSum(kAllIncluded, true));

  auto sections = buf.GetSolidSections();
  ASSERT_EQ(2u, sections.size());
  // The list holds byte addresses, even for a section that was given in words.
  EXPECT_EQ(0x102u, sections[1].firstAdr);
  EXPECT_EQ(0x105u, sections[1].lastAdr);
  EXPECT_EQ(clPurple, sections[1].frameColour);

  // Clearing has to reset the property bytes as well as empty the list, because the checksum
  // depends on those bits.
  buf.ClearSolidSection();
  EXPECT_TRUE(buf.GetSolidSections().empty());
  EXPECT_EQ(0x00, buf.GetBuff_Property_atAdr(0, 2));
  EXPECT_EQ(all, buf.CheckSum(kAllIncluded, false));
}

TEST(SolidSection, BytesBetweenSectionsStillCount) {
  CZoneBuffer buf;
  Define(buf, 0, {.size = 64, .init = 0x00});
  for (int z = 1; z < 4; ++z) Define(buf, z, {.enable = false});
  ByteVec ramp(64);
  for (int i = 0; i < 64; ++i) ramp[i] = static_cast<std::uint8_t>(i);
  buf.SetData(0, 0, 64, ramp.data(), false);
  const std::uint32_t all = 63 * 64 / 2;
  // The higher section goes in first, so the result may not depend on address order. Bytes 4 to 39
  // lie between the two and still count: 2016 - 84 = 1932.
  ASSERT_TRUE(buf.AppendSolidSection(0, 40, 41, clSilver, clPurple));
  ASSERT_TRUE(buf.AppendSolidSection(0, 3, 3, clSilver, clPurple));
  EXPECT_EQ(all - 40 - 41 - 3, buf.CheckSum(kAllIncluded, false));
  // Redefining the zone clears its property bytes though the sections stay listed.
  Define(buf, 0, {.size = 64, .init = 0x01});
  EXPECT_EQ(64u, buf.CheckSum(kAllIncluded, false));
  EXPECT_EQ(2u, buf.GetSolidSections().size());
  // Marks just its own byte; the sections listed before the zone was redefined do not get their
  // bits back, so 64 - 1 = 63 remain.
  ASSERT_TRUE(buf.AppendSolidSection(0, 63, 63, clSilver, clPurple));
  EXPECT_EQ(63u, buf.CheckSum(kAllIncluded, false));
}

TEST(SolidSection, MarksTheSerialNumberAreaForTheChecksum) {
  // As the main window does: the serial-number bytes framed, and left out on request.
  CZoneBuffer buf;
  Define(buf, 0, {.size = 32, .init = 0x10});
  for (int z = 1; z < 4; ++z) Define(buf, z, {.enable = false});
  tgINCStruct inc = Area(0, 8, 11);
  ASSERT_TRUE(buf.SetINCStruct(&inc));
  ASSERT_TRUE(buf.AppendSolidSection(0, inc.BgnAdr, inc.EndAdr, clSilver, clPurple));
  // The 28 unmarked bytes of 0x10 make 448. Increase adds 1 to the marked ones, so the full sum
  // becomes 448 + 64 + 1 = 513.
  const std::uint32_t before = buf.CheckSum(kAllIncluded, false);
  ASSERT_TRUE(buf.Increase());
  EXPECT_EQ(before, buf.CheckSum(kAllIncluded, false));
  EXPECT_EQ(before + 4 * 0x10 + 1, buf.CheckSum(kAllIncluded, true));
}

TEST(SolidSection, RefusesRangesOutsideTheZoneAndAFullTable) {
  CZoneBuffer buf;
  Define(buf, 2, {.size = 32, .base = 0x40});
  // The zone covers 0x40 to 0x5F, so these ranges start one byte early, end one byte late, run
  // backwards or name a missing zone.
  EXPECT_FALSE(buf.AppendSolidSection(2, 0x3F, 0x41, clSilver, clPurple));
  EXPECT_FALSE(buf.AppendSolidSection(2, 0x50, 0x60, clSilver, clPurple));
  EXPECT_FALSE(buf.AppendSolidSection(2, 0x45, 0x44, clSilver, clPurple));
  EXPECT_FALSE(buf.AppendSolidSection(5, 0x40, 0x40, clSilver, clPurple));
  // Filling the whole table also shows that the four refusals above took no place in it.
  for (int i = 0; i < kMaxSolidSections; ++i)
    EXPECT_TRUE(buf.AppendSolidSection(2, 0x40 + i, 0x40 + i, clSilver, clPurple));
  // The loop must not have reached 0x5F, or its property would already be set: this needs
  // kMaxSolidSections to stay below 32.
  EXPECT_FALSE(buf.AppendSolidSection(2, 0x5F, 0x5F, clSilver, clPurple));
  EXPECT_EQ(0x00, buf.GetBuff_Property_atAdr(2, 0x1F));
  EXPECT_EQ(static_cast<std::size_t>(kMaxSolidSections), buf.GetSolidSections().size());
}

}  // namespace
}  // namespace fb
