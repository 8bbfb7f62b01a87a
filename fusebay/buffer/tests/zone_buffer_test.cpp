/*
 * Pins down the basic contract of CZoneBuffer: defining zones, converting addresses, reading and
 * writing ranges, refilling, locks, change events and the caret. Most tests define a zone, perform
 * one operation and then compare both the zone's bytes and the events collected by a ChangeLog,
 * since an operation must get both right. Refused calls are checked for leaving the data and the
 * log alone. Observers run inside the operation that raises the event, so some tests change the
 * buffer from within a callback.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "fusebay/buffer/tests/buffer_fixture.h"

namespace fb {
namespace {

using namespace testing;  // fb::testing, the buffer test helpers

TEST(ZoneBuffer, StartsWithFourFullZonesOfFF) {
  CZoneBuffer buf;
  // GetZones returns the number of enabled zones and writes the index of the last one here, so the
  // start value must differ from 3.
  int last = -1;
  EXPECT_EQ(4, buf.GetZones(last));
  EXPECT_EQ(3, last);
  for (int z = 0; z < 4; ++z) {
    EXPECT_EQ(1024u, buf.GetZoneSizes(z));
    EXPECT_EQ(0u, buf.GetZoneBgnAdr(z));
    EXPECT_FALSE(buf.IfZoneNotEqu0xFF(z));
    TZoneOption o = buf.GetZoneOption(z);
    EXPECT_EQ(0u, o.InitBits);
    EXPECT_EQ(16u, o.BytesPerRow);
    EXPECT_EQ(6u, o.AdrWidth);
    EXPECT_FALSE(o.fGetBoolean(TZoneOption::DisplayCaption));
    EXPECT_TRUE(o.fGetBoolean(TZoneOption::DisplayButton));
  }
  EXPECT_EQ(0, buf.GetFocusZone());
  EXPECT_EQ(0u, buf.GetCurrentFocusAdr());
  EXPECT_FALSE(buf.GetReadOnly());
  EXPECT_FALSE(buf.GetLocked());
  EXPECT_FALSE(buf.IfINCOn());
  EXPECT_EQ(0, buf.UndoMark());
}

// An index outside the array reads as false and is ignored on writing, so callers need no range
// check of their own.
TEST(ZoneBuffer, DisplayFlagsAreAnIndexedArray) {
  TZoneOption o;
  EXPECT_FALSE(o.fGetBoolean(-1));
  EXPECT_FALSE(o.fGetBoolean(9));
  o.fSetBoolean(9, true);  // ignored
  o.fSetBoolean(TZoneOption::DisplayAsc, false);
  EXPECT_FALSE(o.Display[TZoneOption::DisplayAsc]);
}

TEST(ZoneBuffer, AssignZoneRedefinesAndRefills) {
  CZoneBuffer buf;
  ChangeLog log(buf);
  int viewResets = 0;
  // Redefining a zone is announced through OnViewChange, once for each call, and not as a data
  // change; the log therefore stays empty.
  buf.OnViewChange.Add([&](ViewChange c) { viewResets += c == ViewChange::ZoneAssigned; });
  buf.SetSelectClicked(true);
  TZoneOption o;
  o.Size = 40;
  o.InitAdr = 0x100;
  // A byte zone takes only the low byte of the value as its fill: 0x1234 gives 0x34.
  o.InitValue = 0x1234;
  o.fSetBoolean(TZoneOption::DisplayHex, false);
  o.fSetBoolean(TZoneOption::DisplayAsc, false);
  ASSERT_TRUE(buf.AssignZone(1, &o));
  EXPECT_EQ(40u, buf.GetZoneSizes(1));
  EXPECT_EQ(0x100u, buf.GetZoneBgnAdr(1));
  EXPECT_EQ(ByteVec(40, 0x34), Contents(buf, 1));
  EXPECT_TRUE(buf.GetZoneOption(1).fGetBoolean(TZoneOption::DisplayHex));  // the hex column is never hidden with the characters
  EXPECT_FALSE(buf.GetSelection().clicked);
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(1, viewResets);
  // Indices just outside 0 to 3 are refused.
  EXPECT_FALSE(buf.AssignZone(4, &o));
  EXPECT_FALSE(buf.AssignZone(-1, &o));
}

// Memory of large zones can run out; the zone must stay whole and usable.
class StarvedBuffer : public CZoneBuffer {
 public:
  // Applies to a single request and not to the total. The start value lets everything through, so
  // a test can build its zones before it sets a limit.
  std::size_t limit = SIZE_MAX;

 protected:
  // A null return is how AllocateBytes reports that memory has run out.
  std::uint8_t* AllocateBytes(std::size_t count, bool zeroed) override {
    return count > limit ? nullptr : CZoneBuffer::AllocateBytes(count, zeroed);
  }
};

TEST(ZoneBuffer, AssignZoneWithoutMemoryKeepsTheOldZone) {
  StarvedBuffer buf;
  Define(buf, 0, {.size = 64, .base = 0x10, .init = 0x5A});
  buf.limit = 100;
  // Size, base and fill all differ from the old zone's, so a change that was only half made would
  // show in one of the checks below.
  TZoneOption big = testing::Option({.size = 1000, .base = 0x2000, .init = 0x00});
  EXPECT_FALSE(buf.AssignZone(0, &big));
  EXPECT_EQ(64u, buf.GetZoneSizes(0));
  EXPECT_EQ(0x10u, buf.GetZoneBgnAdr(0));
  EXPECT_EQ(ByteVec(64, 0x5A), Contents(buf, 0));
  std::uint8_t b = 0;
  // Reading the last byte shows that the old storage is still there in its full length.
  EXPECT_TRUE(buf.GetData(0, 63, 1, &b));
}

// Word zones: the even byte of each word holds only the high part of an InitBits-wide word.
TEST(ZoneBuffer, WordMaskFollowsInitBits) {
  struct Row {
    std::uint32_t bits;
    std::uint8_t mask;
  };
  // The even byte holds the bits above the low eight: 14 - 8 = 6 bits give 0x3F. Eight bits or
  // fewer leave nothing, and widths above 16 are treated as 16.
  const Row rows[] = {{8, 0x00}, {14, 0x3F}, {16, 0xFF}, {0, 0x00}, {24, 0xFF}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.bits);
    CZoneBuffer buf;
    Define(buf, 2, {.size = 8, .style = HEX_WORD_Style, .bits = r.bits, .init = 0xFF});
    // The fill is held masked, so nothing depends on whether the zone was shown.
    EXPECT_EQ(ByteVec({r.mask, 0xFF, r.mask, 0xFF, r.mask, 0xFF, r.mask, 0xFF}), Contents(buf, 2));
    const ByteVec ff(4, 0xFF);
    // The mask goes by the offset in the zone and not by the place in the source: offsets 1 to 4
    // are odd, even, odd, even, so the second and fourth bytes are masked.
    ASSERT_TRUE(buf.SetData(2, 1, 4, ff.data(), false));  // starts at an odd offset
    std::uint8_t out[4];
    ASSERT_TRUE(buf.GetData(2, 1, 4, out));
    EXPECT_EQ(ByteVec({0xFF, r.mask, 0xFF, r.mask}), ByteVec(out, out + 4));
    // The same rule for one byte that is not stored: the even offset 6 is masked, the odd offset 7
    // is not.
    EXPECT_EQ(r.mask, buf.GetWordStyleByte(2, 6, 0xFF));
    EXPECT_EQ(0xFF, buf.GetWordStyleByte(2, 7, 0xFF));
    EXPECT_EQ(0xFF, buf.GetWordStyleByte(0, 6, 0xFF));  // byte zone
  }
}

TEST(ZoneBuffer, AddressRulesInBothStyles) {
  struct Row {
    eDisplayStyle style;
    std::uint32_t offset;
    std::uint64_t byteAdr, deviceAdr;
  };
  // A zone based at byte address 0x100.
  const Row rows[] = {
      {HEX_BYTE_Style, 0, 0x100, 0x100}, {HEX_BYTE_Style, 5, 0x105, 0x105},
      {HEX_WORD_Style, 0, 0x100, 0x80},  {HEX_WORD_Style, 1, 0x101, 0x80},
      {HEX_WORD_Style, 6, 0x106, 0x83},  {HEX_WORD_Style, 7, 0x107, 0x83},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(std::make_pair(int{r.style}, r.offset)));
    CZoneBuffer buf;
    Define(buf, 3, {.size = 8, .base = 0x100, .style = r.style});
    EXPECT_EQ(r.byteAdr, buf.ByteAdrOfOffset(3, r.offset));
    EXPECT_EQ(r.deviceAdr, buf.DeviceAdrOfOffset(3, r.offset));
    // Both bytes of a word share one device address, so the way back always gives the even one:
    // offset 7 has word 0x83, which returns 6. In a byte zone the mask clears nothing.
    EXPECT_EQ(r.offset & ~std::uint32_t{r.style == HEX_WORD_Style}, buf.OffsetOfDeviceAdr(3, r.deviceAdr));
  }
  CZoneBuffer buf;
  Define(buf, 0, {.size = 8, .base = 0x100, .style = HEX_WORD_Style});
  // The result is signed: word 0x7F is byte 0xFE, two below the base of 0x100. A zone that does
  // not exist gives -1.
  EXPECT_EQ(-2, buf.OffsetOfDeviceAdr(0, 0x7F));  // before the zone
  EXPECT_EQ(-1, buf.OffsetOfDeviceAdr(4, 0));
}

TEST(ZoneBuffer, DataRangesAreCheckedWithoutWrapping) {
  struct Row {
    std::uint32_t adr, len;
    bool ok;
  };
  // An empty range may start at the end of the zone but not beyond it. In the last two rows
  // address plus length wraps to 1 in 32 bits, so a plain comparison of that sum with the size
  // would accept them.
  const Row rows[] = {
      {0, 16, true},   {15, 1, true},        {16, 0, true},  {0, 17, false}, {16, 1, false},
      {17, 0, false},  {0xFFFFFFFF, 2, false}, {8, 0xFFFFFFF9u, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(std::make_pair(r.adr, r.len)));
    CZoneBuffer buf;
    Define(buf, 0, {.size = 16, .init = 0x11});
    ChangeLog log(buf);
    std::uint8_t out[16];
    // A pattern that the zone does not contain shows whether a refused read wrote anything to the
    // output.
    std::memset(out, 0xAA, sizeof out);
    EXPECT_EQ(r.ok, buf.GetData(0, r.adr, r.len, out));
    if (!r.ok) {
      EXPECT_EQ(ByteVec(16, 0xAA), ByteVec(out, out + 16));
    }
    const ByteVec src(16, 0x77);
    EXPECT_EQ(r.ok, buf.SetData(0, r.adr, r.len, src.data(), false));
    // One event for each accepted write, including the row with length 0; none for a refused one.
    EXPECT_EQ(r.ok ? 1u : 0u, log.events.size());
    if (!r.ok) {
      EXPECT_EQ(ByteVec(16, 0x11), Contents(buf, 0));
    }
  }
}

TEST(ZoneBuffer, SetDataFiresForEveryAcceptedWriteAndHonoursTheLocks) {
  CZoneBuffer buf;
  Define(buf, 1, {.size = 32, .init = 0});
  ChangeLog log(buf);
  const ByteVec d = Bytes({1, 2, 3});
  EXPECT_TRUE(buf.SetData(1, 32, 0, d.data(), false));  // at the end, nothing written
  EXPECT_TRUE(buf.SetData(1, 4, 3, d.data(), false));
  buf.SetLocked(true);
  EXPECT_FALSE(buf.SetData(1, 8, 3, d.data(), false));
  // The last argument set to true lets a write through both the lock and the read-only state.
  EXPECT_TRUE(buf.SetData(1, 8, 3, d.data(), true));
  buf.SetLocked(false);
  buf.SetReadOnly(true);
  EXPECT_FALSE(buf.SetData(1, 12, 3, d.data(), false));
  EXPECT_TRUE(buf.SetData(1, 12, 3, d.data(), true));
  using E = std::pair<int, std::uint32_t>;
  // The empty write at offset 32 is logged too, as are both forced writes; the two refused ones
  // are missing.
  EXPECT_EQ((std::vector<E>{{1, 32}, {1, 4}, {1, 8}, {1, 12}}), log.events);
  EXPECT_EQ(Bytes({0, 0, 0, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0}), testing::Slice(buf, 1, 0, 16));
  // Forcing lifts the locks but not the check of the zone index.
  EXPECT_FALSE(buf.SetData(4, 0, 1, d.data(), true));
  EXPECT_FALSE(buf.GetData(-1, 0, 1, nullptr));
}

TEST(ZoneBuffer, InitBuffRefillsTheChosenZones) {
  CZoneBuffer buf;
  Define(buf, 0, {.size = 4, .init = 0x5A});
  // Fourteen bits leave 0x3F for the even bytes, so the fill becomes 0x5A & 0x3F = 0x1A there and
  // stays 0x5A in the odd ones.
  Define(buf, 1, {.size = 4, .style = HEX_WORD_Style, .bits = 14, .init = 0x5A});
  Define(buf, 2, {.size = 4, .init = 0x5A});
  Define(buf, 3, {.size = 4, .init = 0x5A, .enable = false});
  const ByteVec junk = Bytes({1, 2, 3, 4});
  // Every zone gets contents that no refill produces, so an untouched zone can be told from a
  // refilled one. The disabled zone 3 takes the data as well.
  for (int z = 0; z < 4; ++z) buf.SetData(z, 0, 4, junk.data(), true);
  ChangeLog log(buf);
  using E = std::pair<int, std::uint32_t>;

  buf.InitBuff(-1, CLEAR_NONE_Style);
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(junk, Contents(buf, 2));

  buf.InitBuff(2, CLEAR_FF_Style);
  EXPECT_EQ((std::vector<E>{{2, 0}}), log.events);
  EXPECT_EQ(ByteVec(4, 0xFF), Contents(buf, 2));
  EXPECT_EQ(junk, Contents(buf, 0));

  log.events.clear();
  // The index -1 stands for all enabled zones, which are refilled in ascending order with one
  // event each.
  buf.InitBuff(-1, CLEAR_DEFAULT_Style);
  EXPECT_EQ((std::vector<E>{{0, 0}, {1, 0}, {2, 0}}), log.events);  // zone 3 is disabled
  EXPECT_EQ(ByteVec(4, 0x5A), Contents(buf, 0));
  EXPECT_EQ(Bytes({0x1A, 0x5A, 0x1A, 0x5A}), Contents(buf, 1));
  EXPECT_EQ(junk, Contents(buf, 3));

  // In a word zone the even bytes take the fill byte through InitValue's masked high part.
  buf.InitBuff(1, CLEAR_FF_Style);
  // The even bytes are 0xFF & 0x1A = 0x1A, so a fill with 0xFF cannot set bits that InitValue
  // lacks.
  EXPECT_EQ(Bytes({0x1A, 0xFF, 0x1A, 0xFF}), Contents(buf, 1));
  buf.InitBuff(1, CLEAR_00_Style);
  EXPECT_EQ(ByteVec(4, 0x00), Contents(buf, 1));

  log.events.clear();
  // Each of the two states is tried alone, since either one must be enough to stop the refill.
  buf.SetReadOnly(true);
  buf.InitBuff(-1, CLEAR_FF_Style);
  buf.SetReadOnly(false);
  buf.SetLocked(true);
  buf.InitBuff(-1, CLEAR_FF_Style);
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(ByteVec(4, 0x5A), Contents(buf, 0));
}

TEST(ZoneBuffer, ZoneQueries) {
  CZoneBuffer buf;
  Define(buf, 0, {.size = 8, .base = 0x40});
  Define(buf, 1, {.size = 8, .base = 0x200, .style = HEX_WORD_Style});
  Define(buf, 2, {.size = 8, .enable = false});
  Define(buf, 3, {.size = 8, .enable = false});
  int last = -1;
  EXPECT_EQ(2, buf.GetZones(last));
  EXPECT_EQ(1, last);
  // A disabled zone answers like one that does not exist.
  EXPECT_EQ(kNoZone, buf.GetZoneSizes(2));
  EXPECT_EQ(kNoZone, buf.GetZoneBgnAdr(3));
  EXPECT_EQ(kNoZone, buf.GetZoneSizes(7));
  std::uint32_t base = 0;
  EXPECT_TRUE(buf.IfWordStyle(1, base));
  EXPECT_EQ(0x200u, base);
  // The base is written even when the answer is false.
  EXPECT_FALSE(buf.IfWordStyle(0, base));
  EXPECT_EQ(0x40u, base);

  EXPECT_FALSE(buf.IfZoneNotEqu0xFF(0));
  const std::uint8_t zero = 0;
  buf.SetData(0, 7, 1, &zero, false);
  EXPECT_TRUE(buf.IfZoneNotEqu0xFF(0));
  EXPECT_EQ(0, buf.GetBuff_Value_atAdr(0, 7));
  EXPECT_EQ(0xFF, buf.GetBuff_Value_atAdr(0, 6));
  // Values run from 0 to 255, so -1 can only mean that the offset is outside the zone.
  EXPECT_EQ(-1, buf.GetBuff_Value_atAdr(0, 8));
  EXPECT_EQ(-1, buf.GetBuff_Value_atAdr(0, -1));
  EXPECT_EQ(0, buf.GetBuff_Property_atAdr(0, 7));
  EXPECT_EQ(-1, buf.GetBuff_Property_atAdr(0, 8));

  for (int z = 0; z < 4; ++z) Define(buf, z, {.enable = false});
  last = 9;
  EXPECT_EQ(0, buf.GetZones(last));
  // With no zone enabled the argument is left as it was, so a caller must look at the count before
  // using the index.
  EXPECT_EQ(9, last);

  int prop = 0x01;
  CZoneBuffer::SetNoCheckSumData(prop, true);
  // Only bit 0x04 changes; the read-only bit 0x01 is kept in both directions.
  EXPECT_EQ(0x05, prop);
  EXPECT_TRUE(CZoneBuffer::IfNoCheckSumData(prop));
  EXPECT_TRUE(CZoneBuffer::IfReadOnlyData(prop));
  CZoneBuffer::SetNoCheckSumData(prop, false);
  EXPECT_EQ(0x01, prop);
}

// Observers run inside the operation and may call back into the buffer, even to redefine the
// zone being worked on.
TEST(ZoneBuffer, ObserversMayReenterTheBuffer) {
  CZoneBuffer buf;
  Define(buf, 0, {.size = 64, .init = 0});
  Define(buf, 1, {.size = 64, .init = 0});
  int calls = 0;
  int id = 0;
  // The callback removes itself through id, which is why id is declared outside and captured by
  // reference.
  id = buf.OnProtectedChange.Add([&](int zone, std::uint32_t) {
    ++calls;
    if (zone == 0) {
      // Redefining raises no data event, but the SetData below does, and so enters this callback a
      // second time, with zone 1.
      Define(buf, 1, {.size = 2, .init = 0xEE});  // shrink a zone still to come
      const std::uint8_t b = 0x42;
      buf.SetData(1, 0, 1, &b, true);
      buf.OnProtectedChange.Remove(id);
    }
  });
  buf.InitBuff(-1, CLEAR_FF_Style);
  EXPECT_EQ(2, calls);  // zone 0, then the nested SetData; then unsubscribed
  // The refill reached zone 1 after it had shrunk: it used the new size of 2 and wrote over both
  // the 0xEE fill and the 0x42.
  EXPECT_EQ(ByteVec(2, 0xFF), Contents(buf, 1));

  // A serial-number increment whose zone shrinks under it stops cleanly.
  Define(buf, 2, {.size = 16, .init = 0xFF});
  tgINCStruct inc;
  inc.Zone = 2;
  inc.BgnAdr = 0;
  inc.EndAdr = 7;
  ASSERT_TRUE(buf.SetINCStruct(&inc));
  buf.OnProtectedChange.Add([&](int zone, std::uint32_t) {
    // The test for size 16 makes this happen once; after that the zone has one byte.
    if (zone == 2 && buf.GetZoneSizes(2) == 16) Define(buf, 2, {.size = 1, .init = 0x00});
  });
  EXPECT_TRUE(buf.Increase());
  // The byte still has the value from the redefinition, so the increment wrote nothing more after
  // the zone changed.
  EXPECT_EQ(ByteVec(1, 0x00), Contents(buf, 2));
  EXPECT_FALSE(buf.Increase());  // the area no longer fits its zone
}

TEST(ZoneBuffer, FileReadersStoreQuietlyAndFinishWithOneEvent) {
  CZoneBuffer buf;
  Define(buf, 1, {.size = 8, .style = HEX_WORD_Style, .bits = 12, .init = 0});
  buf.SetLocked(true);
  buf.SetReadOnly(true);
  // Moves the caret away from its starting place, so that the reset by FileLoaded can be seen.
  buf.SetCaret({1, 5, HS_Char, 1, true});
  ASSERT_TRUE(buf.AppendData(5));
  ChangeLog log(buf);
  const ByteVec ff(8, 0xFF);
  // StoreData works although the buffer is locked and read-only, and raises no event. It still
  // checks the range (4 + 5 is past 8) and applies the word mask: 12 bits leave 0x0F.
  EXPECT_TRUE(buf.StoreData(1, 0, 8, ff.data()));
  EXPECT_FALSE(buf.StoreData(1, 4, 5, ff.data()));
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(Bytes({0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0xFF}), Contents(buf, 1));
  // Called once after the last StoreData: it raises the single event for the zone, resets the undo
  // mark and puts the caret at the start of zone 0.
  buf.FileLoaded(1);
  using E = std::pair<int, std::uint32_t>;
  EXPECT_EQ((std::vector<E>{{1, 0}}), log.events);
  EXPECT_EQ(0, buf.UndoMark());
  EXPECT_EQ(0, buf.GetFocusZone());
  EXPECT_EQ(0u, buf.GetCurrentFocusAdr());
}

TEST(ZoneBuffer, LastFileErrorAndConfigRecordFlag) {
  CZoneBuffer buf;
  EXPECT_EQ(0, buf.GetLastEro());
  buf.SetLastEro(ec::FileOutOfZone);
  EXPECT_EQ(ec::FileOutOfZone, buf.GetLastEro());
  EXPECT_FALSE(buf.IfLpc900ConfigFFF0());
  buf.SetLpc900ConfigFFF0(true);
  EXPECT_TRUE(buf.IfLpc900ConfigFFF0());
}

TEST(ZoneBuffer, TextLinesAroundAZone) {
  CZoneBuffer buf;
  buf.SetTitle(0, "first");
  // Setting a title replaces the earlier one, and the appended lines are held in a list of their
  // own.
  buf.SetTitle(0, "Code");
  buf.SetTitle_Append(0, "(locked)");
  buf.SetMemo(3, {"a", "b"});
  EXPECT_EQ(std::vector<std::string>{"Code"}, buf.GetTitle(0));
  EXPECT_EQ(std::vector<std::string>{"(locked)"}, buf.GetTitle_Append(0));
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), buf.GetMemo(3));
  EXPECT_TRUE(buf.GetTitle(7).empty());
}

TEST(ZoneBuffer, CaretStaysInsideItsZone) {
  CZoneBuffer buf;
  Define(buf, 2, {.size = 10});
  buf.SetCaret({2, 9, HS_Hex, 1, true});
  EXPECT_EQ(2, buf.GetFocusZone());
  EXPECT_EQ(9u, buf.GetCurrentFocusAdr());
  // An offset past the end goes to 0 and is not cut to the last byte, 9.
  buf.SetCaret({2, 10, HS_Hex, 0, true});
  EXPECT_EQ(0u, buf.GetCurrentFocusAdr());
  // A zone that does not exist leaves the focus zone unchanged.
  buf.SetCaret({5, 1, HS_Hex, 0, true});
  EXPECT_EQ(2, buf.GetFocusZone());
  buf.SetCaret({2, 9, HS_Hex, 0, true});
  Define(buf, 2, {.size = 4});  // shrinking the zone pulls the caret back in
  EXPECT_EQ(0u, buf.GetCurrentFocusAdr());
}

}  // namespace
}  // namespace fb
