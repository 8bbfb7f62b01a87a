/*
 * Checks the operations that work on whole stretches of a CZoneBuffer: block and pattern fills,
 * byte swaps, checksum and CRC, and the byte loops from byte_kernels.h. The buffer tests fill
 * small zones with known bytes and compare the full contents or the formatted text, while the
 * loops are compared with plain ones on random data. Several tests also pin down what is reported
 * through ChangeLog and that a read-only or locked buffer stays unchanged.
 */
#include <gtest/gtest.h>

#include <random>

#include "fusebay/buffer/byte_kernels.h"
#include "fusebay/buffer/tests/buffer_fixture.h"
#include "base/ccrc.h"

namespace fb {
namespace {

using namespace testing;  // fb::testing, the buffer test helpers

TEST(FillBlock, LaysTheValueDownLeastSignificantByteFirst) {
  struct Row {
    const char* name;
    eDisplayStyle style;
    // bgn is a device address including the base. Both bgn and len count bytes in a byte zone and
    // words in a word zone.
    std::uint32_t base, bgn, len;
    // The number of low bytes of value that are repeated. len need not be a multiple: five bytes
    // of 0x1234 end in the middle of the value, as 34 12 34 12 34.
    int unit;
    std::uint64_t value;
    ByteVec expected;  // the whole 10-byte zone, filled with 00 before
  };
  const Row rows[] = {
      {"one byte", HEX_BYTE_Style, 0, 2, 3, 1, 0xAB, Bytes({0, 0, 0xAB, 0xAB, 0xAB, 0, 0, 0, 0, 0})},
      {"two bytes", HEX_BYTE_Style, 0, 0, 5, 2, 0x1234, Bytes({0x34, 0x12, 0x34, 0x12, 0x34, 0, 0, 0, 0, 0})},
      {"four bytes", HEX_BYTE_Style, 0x100, 0x101, 6, 4, 0x11223344,
       Bytes({0, 0x44, 0x33, 0x22, 0x11, 0x44, 0x33, 0, 0, 0})},
      {"cut at the end", HEX_BYTE_Style, 0, 7, 100, 1, 0xEE, Bytes({0, 0, 0, 0, 0, 0, 0, 0xEE, 0xEE, 0xEE})},
      {"before the zone", HEX_BYTE_Style, 0x100, 0xFF, 4, 1, 0xEE, ByteVec(10, 0)},
      {"after the zone", HEX_BYTE_Style, 0, 10, 4, 1, 0xEE, ByteVec(10, 0)},
      // A word zone counts words: device address 0x81 is byte 0x102, buffer offset 2.
      {"word zone", HEX_WORD_Style, 0x100, 0x81, 2, 2, 0x1234, Bytes({0, 0, 0x34, 0x12, 0x34, 0x12, 0, 0, 0, 0})},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CZoneBuffer buf;
    Define(buf, 1, {.size = 10, .base = r.base, .style = r.style, .bits = 16, .init = 0});
    // A start below the base writes nothing, even when the range reaches into the zone: 0xFF to
    // 0x102 overlaps the zone at 0x100 and is still refused.
    buf.FillBlock(1, r.bgn, r.len, r.unit, r.value);
    EXPECT_EQ(r.expected, Contents(buf, 1));
  }
}

TEST(FillBlock, ReportsTheFocusAndRespectsTheLocks) {
  CZoneBuffer buf;
  Define(buf, 0, {.size = 8, .init = 0});
  Define(buf, 2, {.size = 8, .style = HEX_WORD_Style, .bits = 14, .init = 0});
  buf.SetCaret({0, 3, HS_Hex, 0, true});
  ChangeLog log(buf);
  EXPECT_TRUE(buf.FillBlock(2, 0, 4, 1, 0xFF));
  // A 14-bit word keeps six bits in its high byte at the even offset, so FF is stored there as 3F.
  EXPECT_EQ(Bytes({0x3F, 0xFF, 0x3F, 0xFF, 0x3F, 0xFF, 0x3F, 0xFF}), Contents(buf, 2));
  using E = std::pair<int, std::uint32_t>;
  EXPECT_EQ((std::vector<E>{{0, 3}}), log.events);  // the focus, not the filled range

  log.events.clear();
  EXPECT_FALSE(buf.FillBlock(0, 0, 8, 0, 0x55));  // no unit: nothing at all
  // A 64-bit value has eight bytes, so a unit of 9 is refused like a unit of 0.
  EXPECT_FALSE(buf.FillBlock(0, 0, 8, 9, 0x55));
  buf.SetLocked(true);
  EXPECT_FALSE(buf.FillBlock(0, 0, 8, 1, 0x55));
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(ByteVec(8, 0), Contents(buf, 0));
}

TEST(FillData, PatternsRunFromTheFocusToTheZoneEnd) {
  struct Row {
    int style;
    ByteVec expected;  // 12-byte zone of 0x55, focus at offset 3
  };
  // The patterns start at the focus and wrap: the shifts begin again after eight bytes, and the
  // decrement goes from 0 to FF.
  const Row rows[] = {
      {FILL_INC_Style, Bytes({0x55, 0x55, 0x55, 0, 1, 2, 3, 4, 5, 6, 7, 8})},
      {FILL_DEC_Style, Bytes({0x55, 0x55, 0x55, 0, 0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9, 0xF8})},
      {FILL_SHIFTLEFT_Style, Bytes({0x55, 0x55, 0x55, 1, 2, 4, 8, 0x10, 0x20, 0x40, 0x80, 1})},
      {FILL_SHIFTRIGHT_Style, Bytes({0x55, 0x55, 0x55, 0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1, 0x80})},
      {FILL_INITVALUE_Style, ByteVec(12, 0x3C)},  // the whole zone, whatever the focus
      {7, ByteVec(12, 0x55)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.style);
    CZoneBuffer buf;
    Define(buf, 3, {.size = 12, .init = 0x3C});
    ByteVec fill(12, 0x55);
    buf.SetData(3, 0, 12, fill.data(), false);
    buf.SetCaret({3, 3, HS_Hex, 0, true});
    ChangeLog log(buf);
    // Style 7 is no known pattern and changes nothing, yet the call returns true and reports the
    // focus like the others.
    EXPECT_TRUE(buf.FillData(r.style));
    EXPECT_EQ(r.expected, Contents(buf, 3));
    using E = std::pair<int, std::uint32_t>;
    EXPECT_EQ((std::vector<E>{{3, 3}}), log.events);
  }
}

TEST(FillData, RandomUsesTheInjectedGeneratorAndWordMask) {
  CZoneBuffer buf;
  Define(buf, 0, {.size = 6, .style = HEX_WORD_Style, .bits = 12, .init = 0});
  // Only the low byte of each number is used. The first, 0x1F0, gives F0 at offset 1; the next,
  // 0x1F1, is cut to 01 at offset 2, because 12-bit words leave four bits in the high byte.
  std::uint32_t next = 0x1F0;
  buf.SetRandomGenerator([&] { return next++; });
  buf.SetCaret({0, 1, HS_Hex, 0, true});
  EXPECT_TRUE(buf.FillData(FILL_RANDOM_Style));
  EXPECT_EQ(Bytes({0x00, 0xF0, 0x01, 0xF2, 0x03, 0xF4}), Contents(buf, 0));
  buf.SetReadOnly(true);
  EXPECT_FALSE(buf.FillData(FILL_INC_Style));
  EXPECT_EQ(0xF0, buf.GetBuff_Value_atAdr(0, 1));
}

TEST(CheckSum, SumsSelectedEnabledZones) {
  CZoneBuffer buf;
  Define(buf, 0, {.size = 3, .init = 0x01});
  Define(buf, 1, {.size = 2, .init = 0x10});
  Define(buf, 2, {.size = 1, .init = 0x80, .enable = false});
  Define(buf, 3, {.size = 4, .init = 0xFF});
  const int someExcluded[4] = {'I', 'E', 'I', 'I'};
  std::string text = "sum: ";
  buf.GetCheckSum(kAllIncluded, true, text);
  // The four bytes are appended to the caller's text, high byte first and each followed by a
  // blank.
  EXPECT_EQ("sum: 00 00 04 1F ", text);  // 3 + 0x20 + 0x3FC; zone 2 is disabled
  EXPECT_EQ(0x3FFu, buf.CheckSum(someExcluded, true));
}

TEST(CheckSum, KeepsOnlyTheLow32Bits) {
  CZoneBuffer buf;
  Define(buf, 0, {.size = 17u << 20, .init = 0xFF});  // 255 x 17 MiB passes 2^32
  for (int z = 1; z < 4; ++z) Define(buf, z, {.enable = false});
  // The full sum is 0x10EF00000, so dropping the bits above 32 must leave 0E F0 00 00.
  const std::uint64_t full = 255ull * (17u << 20);
  std::string text;
  buf.GetCheckSum(kAllIncluded, false, text);
  char expected[16];
  std::uint32_t low = static_cast<std::uint32_t>(full);
  std::snprintf(expected, sizeof expected, "%02X %02X %02X %02X ", low >> 24, (low >> 16) & 0xFF,
                (low >> 8) & 0xFF, low & 0xFF);
  EXPECT_EQ(expected, text);
}

TEST(CRC, CombinesTheZoneSignatures) {
  CZoneBuffer buf;
  Define(buf, 0, {.size = 3, .init = 0});
  Define(buf, 1, {.size = 1, .init = 0xFF});
  Define(buf, 2, {.size = 5, .init = 0x12, .enable = false});
  Define(buf, 3, {.size = 2, .init = 0x40});
  const ByteVec abc = Bytes({'a', 'b', 'c'});
  buf.SetData(0, 0, 3, abc.data(), false);
  const std::uint32_t zone3 = CCRC::Signature(Bytes({0x40, 0x40}));
  std::string text = "old text";
  // GetCRC replaces the old text, where GetCheckSum appends to it.
  buf.GetCRC(false, text);
  EXPECT_EQ("00 02 C5 34", text);  // 00 07 E0 1D xor 00 05 25 29
  buf.GetCRC(true, text);
  // With true, the signature of zone 3 is combined by xor as well; the disabled zone 2 takes no
  // part.
  EXPECT_EQ(0x0002C534u ^ zone3, buf.CRC(true));
}

// The word-at-a-time loops against the plain byte loops they replace.
TEST(ByteKernels, AgreeWithPlainLoops) {
  std::mt19937 rng(11);
  // The lengths lie at and around 8 and 1024, where loops that take several bytes at a time are
  // likely to go wrong in their remainder.
  for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 1023u, 1024u, 1031u, 4099u}) {
    SCOPED_TRACE(n);
    // The spare byte keeps the vectors from being empty at n = 0. It is also compared after
    // masking, so a write past the end shows.
    ByteVec data(n + 1), props(n + 1);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    // About two thirds of the flag bytes are zero, so stretches without a flag are mixed with
    // flagged bytes.
    for (auto& b : props) b = static_cast<std::uint8_t>(rng() % 3 == 0 ? rng() : 0);
    for (std::size_t start : {0u, 1u}) {
      if (start > n) continue;
      const std::size_t len = n - start;
      std::uint64_t sum = 0, unflagged = 0;
      for (std::size_t i = start; i < n; ++i) {
        sum += data[i];
        if (!(props[i] & 0x04)) unflagged += data[i];
      }
      EXPECT_EQ(sum, bytes::Sum(data.data() + start, len));
      EXPECT_EQ(unflagged, bytes::SumUnflagged(data.data() + start, props.data() + start, len, 0x04));

      ByteVec masked = data, expected = data;
      for (std::size_t i = start; i < n; ++i)
        if ((i % 2) == 0) expected[i] &= 0x3F;
      // start is passed so that even and odd are counted from the beginning of data, not from the
      // pointer. With start 1, the first byte handled is at an odd offset and stays unmasked.
      bytes::MaskEvenOffsets(masked.data() + start, len, start, 0x3F);
      EXPECT_EQ(expected, masked);
    }
    EXPECT_EQ(255ull * 4096, bytes::Sum(ByteVec(4096, 0xFF).data(), 4096));
    // An empty range counts as all equal.
    EXPECT_TRUE(bytes::AllEqual(ByteVec(n, 0xFF).data(), n, 0xFF));
    if (n) {
      ByteVec almost(n, 0xFF);
      // Only the last byte differs, which catches a loop that skips its remainder.
      almost[n - 1] = 0xFE;
      EXPECT_FALSE(bytes::AllEqual(almost.data(), n, 0xFF));
    }
  }
}

TEST(ExchangeBuf, ReversesCompleteGroupsAndStopsAtADisabledZone) {
  CZoneBuffer buf;
  const ByteVec six = Bytes({1, 2, 3, 4, 5, 6});
  for (int z = 0; z < 4; ++z) {
    Define(buf, z, {.size = 6, .enable = z != 1});
    buf.SetData(z, 0, 6, six.data(), false);
  }
  // Without a zone number the swap runs from zone 0 and stops at the disabled zone 1, so zones 2
  // and 3 stay as they were although enabled. A 32-bit group is four bytes; the leftover 5 6 is
  // not touched.
  buf.ExchangeBuf(32);
  EXPECT_EQ(Bytes({4, 3, 2, 1, 5, 6}), Contents(buf, 0));
  EXPECT_EQ(six, Contents(buf, 1));
  EXPECT_EQ(six, Contents(buf, 2));
  EXPECT_EQ(six, Contents(buf, 3));
  buf.ExchangeBuf(2, 16);
  EXPECT_EQ(Bytes({2, 1, 4, 3, 6, 5}), Contents(buf, 2));
  buf.ExchangeBuf(1, 16);  // disabled
  EXPECT_EQ(six, Contents(buf, 1));
  buf.ExchangeBuf(3, 24);  // not a group width
  // A 64-bit group needs eight bytes and the zone has six.
  buf.ExchangeBuf(3, 64);  // shorter than one group
  EXPECT_EQ(six, Contents(buf, 3));
}

TEST(ExchangeBuf, RefusedWhileProtectedAndTellsOfAChange) {
  CZoneBuffer buf;
  Define(buf, 0, {.size = 4});
  const ByteVec d = Bytes({1, 2, 3, 4});
  buf.SetData(0, 0, 4, d.data(), false);
  ChangeLog log(buf);
  // The first pass tests read-only, the second locked, each on its own.
  for (int lock = 0; lock < 2; ++lock) {
    lock ? buf.SetLocked(true) : buf.SetReadOnly(true);
    EXPECT_FALSE(buf.ExchangeBuf(16));
    EXPECT_FALSE(buf.ExchangeBuf(0, 16));
    EXPECT_EQ(d, Contents(buf, 0));
    lock ? buf.SetLocked(false) : buf.SetReadOnly(false);
  }
  EXPECT_TRUE(log.events.empty());
  EXPECT_FALSE(buf.ExchangeBuf(24));
  EXPECT_TRUE(buf.ExchangeBuf(16));
  EXPECT_EQ(Bytes({2, 1, 4, 3}), Contents(buf, 0));
  // The whole swap is reported once, not byte by byte.
  EXPECT_EQ(1u, log.events.size());
}

TEST(ExchangeBuf, KeepsAWordZoneMasked) {
  CZoneBuffer buf;
  Define(buf, 0, {.size = 4, .style = HEX_WORD_Style, .bits = 12, .init = 0});
  const ByteVec d = Bytes({0x0A, 0xBC, 0x0D, 0xEF});
  buf.SetData(0, 0, 4, d.data(), false);
  buf.ExchangeBuf(0, 16);
  // The swap gives BC 0A EF 0D, and the high bytes at even offsets are then cut to four bits: BC
  // becomes 0C and EF becomes 0F.
  EXPECT_EQ(Bytes({0x0C, 0x0A, 0x0F, 0x0D}), Contents(buf, 0));
}

}  // namespace
}  // namespace fb
