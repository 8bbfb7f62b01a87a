// LPC900 layout: sector slicing of the buffer CRCs, the configuration zone image, erase plans and
// the dialogs' texts.
#include "fusebay/chiptools/lpc900/lpc900_layout.h"

#include <gtest/gtest.h>

#include <numeric>

#include "base/messages.h"
#include "base/ccrc.h"

namespace fb {
namespace {

// Sector size, page size, zone 0 size and zone 1 size. 7680 + 512 = 8192 bytes make 8 sectors of
// 16 pages, and zone 1 takes the upper half of the last sector.
constexpr Lpc900Geometry kStd{1024, 64, 7680, 512};

// The reference value: one pass over a contiguous run of bytes, with none of the zone slicing that
// BufferCrcs has to get right.
Lpc900Crc Crc(std::span<const std::uint8_t> bytes) {
  Lpc900Crc c{};
  CCRC().Calculate(bytes.data(), bytes.size(), c.data());
  return c;
}

TEST(Lpc900Layout, GeometryCountsSectorsOfTheWholeFlash) {
  EXPECT_EQ(kStd.SectorCount(), 8);
  EXPECT_EQ(kStd.PagesPerSector(), 16);
  // A size of 0 gives a count of 0 instead of a division by zero.
  EXPECT_EQ((Lpc900Geometry{0, 64, 7680, 512}).SectorCount(), 0);
  EXPECT_EQ((Lpc900Geometry{1024, 0, 7680, 512}).PagesPerSector(), 0);
}

TEST(Lpc900Layout, LastSectorIsTheRestOfZoneZeroAndAllOfZoneOne) {
  std::vector<std::uint8_t> z0(7680), z1(512);
  std::iota(z0.begin(), z0.end(), 0);
  std::iota(z1.begin(), z1.end(), 7);
  const Lpc900BufferCrcs crcs = BufferCrcs(kStd, z0, z1);
  ASSERT_EQ(crcs.sectors.size(), 8u);
  std::vector<std::uint8_t> flash = z0;
  flash.insert(flash.end(), z1.begin(), z1.end());
  EXPECT_EQ(crcs.global, Crc(flash));
  EXPECT_EQ(crcs.sectors[0], Crc(std::span(flash).first(1024)));
  EXPECT_EQ(crcs.sectors[3], Crc(std::span(flash).subspan(3072, 1024)));
  // 0x1C00 is 7168, so 512 bytes are left of zone 0; with the 512 of zone 1 they make one full
  // sector of 1024.
  std::vector<std::uint8_t> last(z0.begin() + 0x1C00, z0.end());
  last.insert(last.end(), z1.begin(), z1.end());
  EXPECT_EQ(crcs.sectors[7], Crc(last));
  // Without zone 1 the global CRC covers zone 0 alone.
  EXPECT_EQ(BufferCrcs({1024, 64, 7680, 0}, z0, {}).global, Crc(z0));
}

TEST(Lpc900Layout, ConfigImageTakesOneSecurityByteASector) {
  // Payload byte n holds 0x40 + n, so each expected value below names the offset it was copied
  // from.
  std::vector<std::uint8_t> payload(32);
  std::iota(payload.begin(), payload.end(), 0x40);
  const std::vector<std::uint8_t> eight = ConfigZoneImage(std::span(payload).first(19), 8, false);
  ASSERT_EQ(eight.size(), 12u);
  EXPECT_EQ(eight[0], 0x40);
  EXPECT_EQ(eight[3], 0x43);
  EXPECT_EQ(eight[4], 0x48);   // payload byte 8
  EXPECT_EQ(eight[11], 0x4F);  // payload byte 15
  // 4 configuration bytes and 16 security bytes make 20. The security bytes come from two runs,
  // payload 8 to 15 and 24 to 31; bytes 16 to 23 between them are skipped, so image byte 12 is
  // 0x58 and not 0x50.
  const std::vector<std::uint8_t> lpc954 = ConfigZoneImage(payload, 16, true);
  ASSERT_EQ(lpc954.size(), 20u);
  EXPECT_EQ(lpc954[11], 0x4F);
  EXPECT_EQ(lpc954[12], 0x58);  // payload byte 24
  EXPECT_EQ(lpc954[19], 0x5F);
  EXPECT_EQ(ConfigZoneImage(payload, 3, false).size(), 7u);
  // More sectors than the reply has security bytes for, or a short reply: nothing.
  EXPECT_TRUE(ConfigZoneImage(payload, 9, false).empty());
  // Eight sectors need payload bytes up to 15 and only 10 are there; below, sixteen sectors need
  // bytes up to 31 and 19 are there. Either way the image is empty, never a partial one.
  EXPECT_TRUE(ConfigZoneImage(std::span(payload).first(10), 8, false).empty());
  EXPECT_TRUE(ConfigZoneImage(std::span(payload).first(19), 16, true).empty());
}

// The default step gives neighbouring pages. A step of one sector gives the same page in sector
// after sector: Pages(3 * 64, 8, 1024) is 0x00C0, 0x04C0 and so on up to 0x1CC0.
std::vector<Lpc900EraseStep> Pages(int from, int count, int step = 64) {
  std::vector<Lpc900EraseStep> v;
  for (int i = 0; i < count; ++i) v.push_back({kLpc900ErasePage, static_cast<std::uint16_t>(from + i * step)});
  return v;
}

TEST(Lpc900Layout, EraseAllButIspStopsBelowTheIspCode) {
  std::vector<Lpc900EraseStep> want;
  for (int s = 0; s < 7; ++s) want.push_back({kLpc900EraseSector, static_cast<std::uint16_t>(s * 1024)});
  for (auto p : Pages(0x1C00, 8)) want.push_back(p);
  want.push_back({kLpc900CloseErase, 0});
  EXPECT_EQ(PlanLpc900Erase(kStd, Lpc900EraseChoice::AllButIsp), want);
  // Entries 0 to 6 are sectors and 7 to 14 pages, so this is the eighth page: 0x1C00 + 7 * 64 =
  // 0x1DC0. It ends at 0x1E00, exactly where zone 1 begins.
  EXPECT_EQ(want[14].address, 0x1DC0);

  // A 1024-byte ISP zone: zone 0 is seven whole sectors, and no page of sector 7 is erased.
  const auto big = PlanLpc900Erase({1024, 64, 7168, 1024}, Lpc900EraseChoice::AllButIsp);
  ASSERT_EQ(big.size(), 8u);
  EXPECT_EQ(big[6], (Lpc900EraseStep{kLpc900EraseSector, 0x1800}));
  EXPECT_EQ(big[7].opcode, kLpc900CloseErase);
  // Here zone 0 ends inside a page. Six sectors reach 6144 and thirteen pages reach 6976; a
  // fourteenth would end at 7040, past 7000 and into the ISP code.
  for (const auto& step : PlanLpc900Erase({1024, 64, 7000, 1192}, Lpc900EraseChoice::AllButIsp))
    if (step.opcode == kLpc900ErasePage) {
      EXPECT_LE(step.address + 64, 7000);
    }
}

TEST(Lpc900Layout, ErasePlansOfTheSelectors) {
  const std::vector<Lpc900EraseStep> whole{{kLpc900EraseChip, 0}, {kLpc900CloseErase, 0}};
  // Sector 8 and page 16, one past the last real index, stand for "All Sectors" and "All Pages".
  // Both together give the whole-chip plan, one of them alone gives a page in each sector or a
  // whole sector.
  struct Case {
    Lpc900EraseChoice choice;
    int sector, page;
    std::vector<Lpc900EraseStep> want;
  } cases[] = {
      {Lpc900EraseChoice::All, 0, 0, whole},
      {Lpc900EraseChoice::Appoint, 8, 16, whole},
      {Lpc900EraseChoice::Appoint, 8, 3, Pages(3 * 64, 8, 1024)},
      {Lpc900EraseChoice::Appoint, 7, 16, {{kLpc900EraseSector, 0x1C00}}},
      {Lpc900EraseChoice::Appoint, 7, 1, {{kLpc900ErasePage, 0x1C40}}},
      {Lpc900EraseChoice::Appoint, 9, 0, {}},   // beyond "All Sectors"
      {Lpc900EraseChoice::Appoint, 0, 17, {}},  // beyond "All Pages"
      {Lpc900EraseChoice::Appoint, -1, 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(PlanLpc900Erase(kStd, c.choice, c.sector, c.page), c.want) << c.sector << "/" << c.page;
  // Sector or page size 0, or an address above 16 bits: nothing is planned at all, but for the
  // whole-chip erase, which names no address.
  EXPECT_TRUE(PlanLpc900Erase({0, 64, 7680, 512}, Lpc900EraseChoice::AllButIsp).empty());
  EXPECT_EQ(PlanLpc900Erase({1024, 0, 7680, 512}, Lpc900EraseChoice::All), whole);
  EXPECT_EQ(PlanLpc900Erase({0, 0, 0, 0}, Lpc900EraseChoice::All), whole);
  // The low sectors would have valid addresses, yet one address above 0xFFFF empties the whole
  // plan, so no half-done erase can come of it.
  EXPECT_TRUE(PlanLpc900Erase({1024, 64, 0x20000 - 512, 512}, Lpc900EraseChoice::AllButIsp).empty());
  // 0x8000 / 64 = 512 pages, so page 512 means the whole sector, and sector 2 starts at 0x10000.
  EXPECT_TRUE(PlanLpc900Erase({0x8000, 64, 0x18000, 0}, Lpc900EraseChoice::Appoint, 2, 512).empty());
}

TEST(Lpc900Layout, Texts) {
  EXPECT_EQ(CrcText({0x12, 0x34, 0x56, 0x78}), "12 34 56 78");
  EXPECT_EQ(HexBytesText(std::vector<std::uint8_t>{0x0A, 0xFF, 0x00}), "0A FF 00 ");
  // The argument is in milliseconds, and the fraction keeps its zeros: 1050 is 1.050s and not
  // 1.50s.
  EXPECT_EQ(ElapsedText(2045), Msg(S_Time) + "2.045s");
  EXPECT_EQ(ElapsedText(1050), Msg(S_Time) + "1.050s");
  EXPECT_EQ(ElapsedText(7), Msg(S_Time) + "0.007s");
  EXPECT_EQ(EepromDifferenceText(0x2000 + 0x10, 0x5A), "Adr: 0x2010 (5A)");
  const std::vector<std::uint8_t> a{1, 2, 3, 4}, b{1, 2, 9, 4};
  EXPECT_EQ(FirstDifference(a, b, 4), 2u);
  // The third argument limits the comparison: the bytes differ at index 2, which a limit of 2
  // leaves out.
  EXPECT_EQ(FirstDifference(a, b, 2), std::nullopt);
  // The second buffer has one byte against a limit of 4; the comparison ends with the shorter one
  // and reports no difference.
  EXPECT_EQ(FirstDifference(a, std::vector<std::uint8_t>{1}, 4), std::nullopt);
}

}  // namespace
}  // namespace fb
