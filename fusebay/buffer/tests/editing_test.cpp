/*
 * Tests the edits a user makes to a CZoneBuffer: stepping a serial number, undoing and redoing
 * typed bytes, copying and pasting as text, and finding bytes. A typical case defines a zone, sets
 * the caret or selection that the operation works from, runs it, and compares the zone's bytes,
 * the caret and the reported changes. Undo depends on the order of calls, since a byte must be
 * recorded before it is changed. The text conversion and the search routine are also tested
 * directly, without a buffer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "fusebay/buffer/clipboard_text.h"
#include "fusebay/buffer/byte_kernels.h"
#include "fusebay/buffer/tests/buffer_fixture.h"

namespace fb {
namespace {

using namespace testing;  // fb::testing, the buffer test helpers

// ---- serial-number increment -------------------------------------------------------------------

struct IncRow {
  const char* name;
  eDisplayStyle style;
  std::uint32_t bits;
  ByteVec before;  // the whole zone; the area is all of it
  int isNumber, isHex, step, fromHigh, ignoreHigh;
  ByteVec after;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of its raw bytes.
void PrintTo(const IncRow& r, std::ostream* os) { *os << r.name; }

class IncreaseStyles : public ::testing::TestWithParam<IncRow> {};

// Each row runs on a fresh zone at 0x200, so the addresses given to the increment must include the
// base and cannot be mistaken for offsets.
TEST_P(IncreaseStyles, AddsTheStepWithCarries) {
  const IncRow& r = GetParam();
  CZoneBuffer buf;
  const auto size = static_cast<std::uint32_t>(r.before.size());
  Define(buf, 1, {.size = size, .base = 0x200, .style = r.style, .bits = r.bits, .init = 0});
  ASSERT_TRUE(buf.StoreData(1, 0, size, r.before.data()));
  tgINCStruct inc;
  inc.Zone = 1;
  // A word zone is addressed in words, and the end address is inclusive. Four bytes at 0x200
  // become words 0x100 to 0x204 / 2 - 1 = 0x101.
  const std::uint32_t k = r.style == HEX_WORD_Style ? 2 : 1;
  inc.BgnAdr = 0x200 / k;
  inc.EndAdr = (0x200 + size) / k - 1;
  // With this set, the bytes hold numbers, either binary or BCD. A BCD byte with a high nibble
  // above 9 counts as 01, so A5 plus 1 is 02. A low nibble above 9 counts as 9, so 1C is taken as
  // 19 and becomes 20.
  inc.IsNumber = r.isNumber;
  // In the text modes, characters outside the digits are pulled to the nearest end. With decimal
  // digits, the blank and z count as 0 and 9, so adding 1 from the high end gives the text 10. In
  // hex, G counts as F and carries.
  inc.IsHex = r.isHex;
  // What does not fit the first digit is carried on. A binary step of 300 is 0x12C, leaving 2C and
  // carrying 1. A hex text step of 0x21 leaves digit 1 and carries 2. A negative step borrows
  // nothing from the next byte: 00 05 with step -1 becomes FF 05.
  inc.Step = r.step;
  // Selects the end where the step is added. With 1 it starts at the highest address and carries
  // downwards, so 01 FF becomes 02 00; with 0 it starts at the lowest, so FF 01 becomes 00 02.
  inc.FromHigh = r.fromHigh;
  // In a word zone this leaves the high bytes at even offsets alone and carries from low byte to
  // low byte: 12 FF 34 00 becomes 12 00 34 01.
  inc.IgnoreHighByte = r.ignoreHigh;
  ASSERT_TRUE(buf.SetINCStruct(&inc));
  EXPECT_TRUE(buf.Increase());
  EXPECT_EQ(r.after, Contents(buf, 1));
}

// The first value goes to isNumber, the second to isHex.
constexpr int kBin[2] = {1, 1}, kBcd[2] = {1, 0}, kHex[2] = {0, 1}, kDec[2] = {0, 0};
// Spreads a pair over two neighbouring initialisers, since IncRow holds them as separate members
// and not as an array.
#define MODE(m) m[0], m[1]

INSTANTIATE_TEST_SUITE_P(
    Table, IncreaseStyles,
    ::testing::Values(
        IncRow{"binary, low first", HEX_BYTE_Style, 8, Bytes({0xFF, 0x01}), MODE(kBin), 1, 0, 0, Bytes({0x00, 0x02})},
        IncRow{"binary, high first", HEX_BYTE_Style, 8, Bytes({0x01, 0xFF}), MODE(kBin), 1, 1, 0, Bytes({0x02, 0x00})},
        IncRow{"binary, big step", HEX_BYTE_Style, 8, Bytes({0x00, 0x00}), MODE(kBin), 300, 0, 0, Bytes({0x2C, 0x01})},
        IncRow{"binary, carry out dropped", HEX_BYTE_Style, 8, Bytes({0xFF, 0xFF}), MODE(kBin), 1, 0, 0, Bytes({0x00, 0x00})},
        IncRow{"binary, negative step", HEX_BYTE_Style, 8, Bytes({0x00, 0x05}), MODE(kBin), -1, 0, 0, Bytes({0xFF, 0x05})},
        IncRow{"BCD, carry out dropped", HEX_BYTE_Style, 8, Bytes({0x99, 0x99}), MODE(kBcd), 1, 0, 0, Bytes({0x00, 0x00})},
        IncRow{"BCD, high first", HEX_BYTE_Style, 8, Bytes({0x01, 0x99}), MODE(kBcd), 1, 1, 0, Bytes({0x02, 0x00})},
        IncRow{"BCD, bad digit counts as 00 plus one", HEX_BYTE_Style, 8, Bytes({0xA5}), MODE(kBcd), 1, 0, 0, Bytes({0x02})},
        IncRow{"BCD, low nibble above 9 counts as 9", HEX_BYTE_Style, 8, Bytes({0x1C}), MODE(kBcd), 1, 0, 0, Bytes({0x20})},
        IncRow{"ASCII decimal, 99 to 00", HEX_BYTE_Style, 8, Bytes({'9', '9'}), MODE(kDec), 1, 1, 0, Bytes({'0', '0'})},
        IncRow{"ASCII decimal, step 2", HEX_BYTE_Style, 8, Bytes({'8', '0'}), MODE(kDec), 2, 0, 0, Bytes({'0', '1'})},
        IncRow{"ASCII decimal, out-of-range characters", HEX_BYTE_Style, 8, Bytes({' ', 'z'}), MODE(kDec), 1, 1, 0, Bytes({'1', '0'})},
        IncRow{"ASCII hex, F carries", HEX_BYTE_Style, 8, Bytes({'0', 'F'}), MODE(kHex), 1, 1, 0, Bytes({'1', '0'})},
        IncRow{"ASCII hex, G counts as F", HEX_BYTE_Style, 8, Bytes({'G', '7'}), MODE(kHex), 1, 0, 0, Bytes({'0', '8'})},
        IncRow{"ASCII hex, step above 15", HEX_BYTE_Style, 8, Bytes({'0', '0'}), MODE(kHex), 0x21, 0, 0, Bytes({'1', '2'})},
        // A 14-bit word 0x3FFF plus one overflows its width: stored masked as 0000, carry 1.
        IncRow{"word, 14 bits overflow", HEX_WORD_Style, 14, Bytes({0x3F, 0xFF, 0x00, 0x00}), MODE(kBin), 1, 0, 0,
               Bytes({0x00, 0x00, 0x00, 0x01})},
        IncRow{"word, high first", HEX_WORD_Style, 16, Bytes({0x00, 0x00, 0xFF, 0xFF}), MODE(kBin), 1, 1, 0,
               Bytes({0x00, 0x01, 0x00, 0x00})},
        IncRow{"word, low bytes only", HEX_WORD_Style, 16, Bytes({0x12, 0xFF, 0x34, 0x00}), MODE(kBin), 1, 0, 1,
               Bytes({0x12, 0x00, 0x34, 0x01})},
        IncRow{"word, BCD", HEX_WORD_Style, 16, Bytes({0x99, 0x99, 0x00, 0x12}), MODE(kBcd), 1, 0, 0,
               Bytes({0x00, 0x00, 0x00, 0x13})},
        IncRow{"word, ASCII decimal", HEX_WORD_Style, 16, Bytes({'0', '9'}), MODE(kDec), 1, 0, 0, Bytes({'1', '0'})}),
    [](const ::testing::TestParamInfo<IncRow>& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name, so the rest
      // is replaced. Names must stay unique after that: two rows differing only in punctuation
      // would collide.
      std::string n = info.param.name;
      for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

TEST(Increase, IsNotBlockedByTheLocksAndReportsEachByte) {
  CZoneBuffer buf;
  Define(buf, 0, {.size = 4, .init = 0xFF});
  EXPECT_FALSE(buf.Increase());  // no area
  // Only the addresses are set. The defaults aim at zone 0 and add a step that turns FF FF FF into
  // 00 00 00.
  tgINCStruct inc;
  inc.BgnAdr = 1;
  inc.EndAdr = 3;
  ASSERT_TRUE(buf.SetINCStruct(&inc));
  buf.SetReadOnly(true);
  buf.SetLocked(true);
  ChangeLog log(buf);
  // Starts as true so that a handler that is not called fails the check below as well.
  bool readOnlyInside = true;
  // Reads the flag while Increase is writing. Read-only is lifted for handlers during that time
  // and is set again when the call returns.
  buf.OnProtectedChange.Add([&](int, std::uint32_t) { readOnlyInside = buf.GetReadOnly(); });
  EXPECT_TRUE(buf.Increase());
  EXPECT_EQ(Bytes({0xFF, 0x00, 0x00, 0x00}), Contents(buf, 0));
  using E = std::pair<int, std::uint32_t>;
  // The three changed bytes are reported one by one in rising order. Offset 0 lies outside the
  // area and is not reported.
  EXPECT_EQ((std::vector<E>{{0, 1}, {0, 2}, {0, 3}}), log.events);
  EXPECT_FALSE(readOnlyInside);
  EXPECT_TRUE(buf.GetReadOnly());
  buf.ClearINCStruct();
  EXPECT_FALSE(buf.Increase());
}

// ---- undo and redo ------------------------------------------------------------------------------

// Types one byte as the view does: record, then change.
void Type(CZoneBuffer& buf, std::uint32_t offset, std::uint8_t value, std::uint8_t nibble = 0) {
  // The caret goes first, because undo brings back the offset and nibble it had when the byte was
  // recorded.
  buf.SetCaret({buf.GetFocusZone(), offset, HS_Hex, nibble, true});
  // Recording must come before the change, or the log would keep the new value as the old one. A
  // failed ASSERT leaves only this helper, and the calling test runs on.
  ASSERT_TRUE(buf.AppendData(offset));
  ASSERT_TRUE(buf.TypeData(buf.GetFocusZone(), offset, value));
}

TEST(Undo, KeepsTheLast512Records) {
  CZoneBuffer buf;
  Define(buf, 0, {.size = 1024, .init = 0});
  // One record more than the log holds, each at its own offset, so the contents tell which record
  // was lost.
  for (std::uint32_t i = 0; i < 513; ++i) Type(buf, i, 0xAA);
  EXPECT_EQ(512, buf.UndoLength());
  EXPECT_EQ(512, buf.UndoMark());
  for (int i = 0; i < 512; ++i) ASSERT_TRUE(buf.UndoData()) << i;
  EXPECT_FALSE(buf.UndoData());
  EXPECT_EQ(0xAA, buf.GetBuff_Value_atAdr(0, 0));  // the first record was dropped
  // Offsets 1 to 512 are back at 0, so the 512 newest records survived. The caret ends at 1, the
  // offset of the oldest one kept.
  EXPECT_EQ(ByteVec(512, 0), testing::Slice(buf, 0, 1, 512));
  EXPECT_EQ(1u, buf.GetCurrentFocusAdr());
}

TEST(Undo, TwoNibblesTakeTwoStepsAndRedoReplaysThem) {
  CZoneBuffer buf;
  Define(buf, 2, {.size = 16, .init = 0});
  buf.SetCaret({2, 0, HS_Hex, 0, true});
  ChangeLog log(buf);
  Type(buf, 5, 0xA0, 0);
  Type(buf, 5, 0xAB, 1);
  // Moves the caret away from the typed byte, so that finding it at offset 5 after the undo proves
  // it was put back.
  buf.SetCaret({2, 6, HS_Hex, 0, true});
  // From here the log should hold only the two undos and two redos, which make the four events
  // expected below.
  log.events.clear();

  ASSERT_TRUE(buf.UndoData());
  EXPECT_EQ(0xA0, buf.GetBuff_Value_atAdr(2, 5));
  EXPECT_EQ(1, buf.GetCaret().nibble);
  ASSERT_TRUE(buf.UndoData());
  EXPECT_EQ(0x00, buf.GetBuff_Value_atAdr(2, 5));
  EXPECT_EQ(5u, buf.GetCurrentFocusAdr());
  EXPECT_EQ(0, buf.GetCaret().nibble);
  EXPECT_FALSE(buf.UndoData());

  ASSERT_TRUE(buf.RedoData());
  ASSERT_TRUE(buf.RedoData());
  EXPECT_EQ(0xAB, buf.GetBuff_Value_atAdr(2, 5));
  EXPECT_FALSE(buf.RedoData());
  // Each byte put back is reported: the checksum and the configuration shown follow it.
  using E = std::pair<int, std::uint32_t>;
  EXPECT_EQ(log.events, std::vector<E>(4, E{2, 5}));

  // A new record drops what could have been redone.
  ASSERT_TRUE(buf.UndoData());
  Type(buf, 9, 0x11);
  // Both records were redone, then one was undone, which left the mark at 1. The new record takes
  // the place of the undone one and moves the mark to 2.
  EXPECT_EQ(2, buf.UndoMark());
  EXPECT_FALSE(buf.RedoData());
}

// Every write that is not typing ends the log: an undo after it would put back a byte typed over
// an older content, unseen.
TEST(Undo, LogEndsWithEveryWriteThatIsNotTyping) {
  // ends tells whether the action must empty the log; only the two rows that write nothing set it
  // to false.
  struct Row {
    const char* name;
    std::function<void(CZoneBuffer&)> act;
    bool ends = true;
  };
  const std::uint8_t read[4] = {0x11, 0x22, 0x33, 0x44};
  tgINCStruct inc;
  inc.Zone = 1;
  inc.BgnAdr = 0;
  inc.EndAdr = 1;
  const Row rows[] = {
      {"zone redefined", [](CZoneBuffer& b) { Define(b, 1, {.size = 8, .init = 0x00}); }},
      {"other zone redefined", [](CZoneBuffer& b) { Define(b, 3, {.size = 4}); }},
      {"buffer refilled", [](CZoneBuffer& b) { b.InitBuff(-1, CLEAR_DEFAULT_Style); }},
      {"file loaded", [](CZoneBuffer& b) { b.FileLoaded(1); }},
      {"emptied", [](CZoneBuffer& b) { b.UndoZero(); }},
      {"a read or a form elsewhere in the zone", [&](CZoneBuffer& b) { b.SetData(1, 0, 4, read, true); }},
      {"a paste", [](CZoneBuffer& b) { b.ConvertStrToArray("0x01,0x02"); }},
      {"a pattern fill", [](CZoneBuffer& b) { b.FillData(FILL_INC_Style); }},
      {"a block fill", [](CZoneBuffer& b) { b.FillBlock(1, 0, 2, 1, 0x5A); }},
      {"a byte swap", [](CZoneBuffer& b) { b.ExchangeBuf(1, 16); }},
      {"the serial number", [&](CZoneBuffer& b) { EXPECT_TRUE(b.SetINCStruct(&inc) && b.Increase()); }},
      {"nothing written", [&](CZoneBuffer& b) { b.SetData(1, 0, 0, read, true); }, false},
      {"a refused write", [](CZoneBuffer& b) { b.FillBlock(1, 0x100, 2, 1, 0x5A); }, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A new buffer for each row keeps one action from hiding the effect of the next.
    CZoneBuffer buf;
    Define(buf, 1, {.size = 16, .init = 0x00});
    buf.SetCaret({1, 0, HS_Hex, 0, true});
    // Offset 12 is outside the ranges that SetData, FillBlock and the serial number write, so
    // these rows show that the log ends even if the typed byte is untouched. After the zone is
    // redefined with 8 bytes, that offset no longer exists.
    Type(buf, 12, 0x77);
    r.act(buf);
    // The record just typed is the only one, so undo succeeds exactly when the action left the log
    // alone.
    EXPECT_EQ(buf.UndoData(), !r.ends);
  }
}

TEST(Undo, IsRefusedWhileTheBufferIsReadOnlyOrLocked) {
  CZoneBuffer buf;
  Define(buf, 0, {.size = 16, .init = 0x00});
  Type(buf, 3, 0x33);
  buf.SetReadOnly(true);
  EXPECT_FALSE(buf.UndoData());
  buf.SetReadOnly(false);
  buf.SetLocked(true);
  EXPECT_FALSE(buf.UndoData());
  EXPECT_EQ(0x33, buf.GetBuff_Value_atAdr(0, 3));
  buf.SetLocked(false);
  // The refused calls did not use up the record: once both locks are off, the same undo still
  // works.
  ASSERT_TRUE(buf.UndoData());
  buf.SetLocked(true);
  EXPECT_FALSE(buf.RedoData());
  EXPECT_EQ(0x00, buf.GetBuff_Value_atAdr(0, 3));
}

// ---- clipboard ----------------------------------------------------------------------------------

TEST(ClipboardText, BytesToText) {
  const ByteVec d = Bytes({1, 2, 255, 0xA0});
  EXPECT_EQ("0x01,0x02,0xFF", ConvertByteToChar(d.data(), 3));
  EXPECT_EQ("0xA0", ConvertByteToChar(d.data() + 3, 1));
  EXPECT_EQ("", ConvertByteToChar(d.data(), 0));
}

// One value is 0x or 0X with one or two hex digits and nothing around it. Blanks are refused here,
// though the parser below accepts them around a value.
TEST(ClipboardText, OneValueForm) {
  const std::pair<const char*, bool> rows[] = {
      {"0x1", true},   {"0x02", true},  {"0XfF", true}, {"0x", false},   {"0x123", false},
      {"12", false},   {"0xg1", false}, {" 0x1", false}, {"x01", false}, {"0x1 ", false},
  };
  for (const auto& [text, ok] : rows) EXPECT_EQ(ok, IfHexStyle(text)) << text;
}

// Values before the first unfit piece are kept and the rest is dropped, so 0x01,12,0x03 gives only
// 01. Only a comma separates: 0x01;0x02 is a single unfit piece and gives nothing.
TEST(ClipboardText, ParsingStopsAtTheFirstForeignPiece) {
  const std::pair<const char*, ByteVec> rows[] = {
      {"0x1,0x02, 0xff", Bytes({0x01, 0x02, 0xFF})},
      {"  0x10 ,\t0x20 \r\n", Bytes({0x10, 0x20})},
      {"0x01,12,0x03", Bytes({0x01})},
      {"0x01,", Bytes({0x01})},
      {",0x01", {}},
      {"0x01;0x02", {}},
      {"0x100,0x01", {}},
      {"", {}},
  };
  for (const auto& [text, values] : rows) EXPECT_EQ(values, ParseClipboardText(text)) << text;
}

TEST(Clipboard, CopyTakesTheSelectionOfTheFocusedZone) {
  CZoneBuffer buf;
  Define(buf, 1, {.size = 8, .init = 0});
  const ByteVec d = Bytes({0, 1, 2, 255, 0, 0, 0, 0});
  buf.SetData(1, 0, 8, d.data(), false);
  buf.SetCaret({1, 3, HS_Hex, 0, true});
  std::string text = "unchanged";

  // A click selects one point: nothing to copy.
  buf.SetSelection({1, 2, HS_Hex, 0}, {1, 2, HS_Hex, 0});
  EXPECT_FALSE(buf.Copy(text));
  // The anchor lies behind the end, as when selecting backwards. Copy takes the range in either
  // direction with both ends included, here offsets 1 to 3.
  buf.SetSelection({1, 3, HS_Hex, 1}, {1, 1, HS_Hex, 0});
  ASSERT_TRUE(buf.Copy(text));
  EXPECT_EQ("0x01,0x02,0xFF", text);
  // The same byte at two nibbles is a selection of one byte.
  buf.SetSelection({1, 2, HS_Hex, 0}, {1, 2, HS_Hex, 1});
  ASSERT_TRUE(buf.Copy(text));
  EXPECT_EQ("0x02", text);

  text = "unchanged";
  const std::pair<tgSelectPoint, tgSelectPoint> refused[] = {
      {{1, 1, HS_Hex, 0}, {2, 0, HS_Hex, 0}},   // end in another zone
      {{1, -1, HS_Hex, 0}, {1, 3, HS_Hex, 0}},  // anchor on the title row
      {{1, 4, HS_Hex, 0}, {1, 8, HS_Hex, 0}},   // end beyond the zone
      {{0, 1, HS_Hex, 0}, {0, 3, HS_Hex, 0}},   // not the focused zone
  };
  for (const auto& [a, e] : refused) {
    buf.SetSelection(a, e);
    EXPECT_FALSE(buf.Copy(text));
  }
  // A refused copy must leave the caller's text as it was.
  EXPECT_EQ("unchanged", text);
}

TEST(Clipboard, PasteWritesAtTheCaretUpToTheZoneEnd) {
  CZoneBuffer buf;
  Define(buf, 3, {.size = 16, .init = 0});
  buf.SetCaret({3, 2, HS_Hex, 0, true});
  ChangeLog log(buf);
  // The piece 12 has no 0x prefix and ends the parsing, so 0x44 is not written and offset 5 stays
  // 0. The paste still counts as done.
  ASSERT_TRUE(buf.Paste("0x1,0x02, 0xff,12,0x44"));
  EXPECT_EQ(Bytes({0, 0, 1, 2, 0xFF, 0}), testing::Slice(buf, 3, 0, 6));
  EXPECT_EQ(0, buf.UndoMark());  // a paste records no undo

  buf.SetCaret({3, 14, HS_Hex, 0, true});
  // From offset 14 only two bytes fit. The third value is dropped without making the call fail.
  ASSERT_TRUE(buf.ConvertStrToArray("0xA1,0xA2,0xA3"));
  EXPECT_EQ(Bytes({0xA1, 0xA2}), testing::Slice(buf, 3, 14, 2));
  using E = std::pair<int, std::uint32_t>;
  // Each paste reports once, with the offset where it began, unlike the increment, which reports
  // byte by byte.
  EXPECT_EQ((std::vector<E>{{3, 2}, {3, 14}}), log.events);

  buf.SetLocked(true);
  buf.SetCaret({3, 0, HS_Hex, 0, true});
  EXPECT_FALSE(buf.Paste("0x55"));
  EXPECT_EQ(0, buf.GetBuff_Value_atAdr(3, 0));
}

// ---- find and positions -------------------------------------------------------------------------

TEST(Find, SelectsTheFirstWholeMatch) {
  CZoneBuffer buf;
  Define(buf, 2, {.size = 12, .base = 0x1000, .init = 0});
  // The pattern 12 34 56 stands at offsets 3 and 7. The beginnings at 0 and 10 are false starts:
  // one goes on with 00, the other is cut off by the zone end.
  const ByteVec d = Bytes({0x12, 0x34, 0x00, 0x12, 0x34, 0x56, 0, 0x12, 0x34, 0x56, 0x12, 0x34});
  buf.SetData(2, 0, 12, d.data(), false);
  const ByteVec pattern = Bytes({0x12, 0x34, 0x56});
  std::vector<ViewChange> changes;
  buf.OnViewChange.Add([&](ViewChange c) { changes.push_back(c); });

  ASSERT_TRUE(buf.FindHexData(2, pattern.data(), 3));
  EXPECT_EQ(2, buf.GetFocusZone());
  EXPECT_EQ(3u, buf.GetCurrentFocusAdr());
  EXPECT_EQ(1, buf.GetCaret().nibble);
  EXPECT_EQ(3, buf.GetSelection().anchor.offset);
  // The selection end is inclusive: 3 + 3 - 1 = 5.
  EXPECT_EQ(5, buf.GetSelection().end.offset);
  EXPECT_EQ(std::vector<ViewChange>{ViewChange::ScrollToCaret}, changes);
  int zone = -1;
  std::uint32_t lo = 0, hi = 0;
  buf.GetSelectRegion(zone, lo, hi);
  EXPECT_EQ(2, zone);
  // The region is given as device addresses, the base 0x1000 plus the offset, while the caret and
  // selection hold plain offsets.
  EXPECT_EQ(0x1003u, lo);
  EXPECT_EQ(0x1005u, hi);

  ASSERT_TRUE(buf.FindHexNext(2, pattern.data(), 3));
  EXPECT_EQ(7u, buf.GetCurrentFocusAdr());
  // The 12 34 at the very end would run past the zone.
  EXPECT_FALSE(buf.FindHexNext(2, pattern.data(), 3));
  // A search without a match leaves the caret on the last one found.
  EXPECT_EQ(7u, buf.GetCurrentFocusAdr());

  EXPECT_FALSE(buf.FindHexData(2, pattern.data(), 0));
  EXPECT_FALSE(buf.FindHexData(5, pattern.data(), 3));
  // The first two bytes match at offset 1 and the third does not, so a partial match must not be
  // accepted.
  const ByteVec missing = Bytes({0x34, 0x00, 0x13});
  EXPECT_FALSE(buf.FindHexData(2, missing.data(), 3));
  // The single byte 34 is found at offset 1 although the caret is at 7: FindHexData starts from
  // the beginning of the zone.
  ASSERT_TRUE(buf.FindHexData(2, d.data() + 11, 1));
  EXPECT_EQ(1u, buf.GetCurrentFocusAdr());
}

// The search agrees with a plain search on patterns that defeat a naive one and on borders that
// overlap themselves.
TEST(Find, AgreesWithAPlainSearchOnRepetitiveBytes) {
  // The fixed seed gives the same rounds on each run, so a failing round can be repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    const std::size_t n = 1 + rng() % 200, m = 1 + rng() % 12;
    const int alphabet = 1 + static_cast<int>(rng() % 3);  // few symbols: many partial matches
    ByteVec text(n), pattern(m);
    for (auto& b : text) b = static_cast<std::uint8_t>(rng() % alphabet);
    for (auto& b : pattern) b = static_cast<std::uint8_t>(rng() % alphabet);
    const auto plain = std::search(text.begin(), text.end(), pattern.begin(), pattern.end());
    // Find returns the text length when there is no match, which is also what std::search gives as
    // a distance here. A pattern longer than the text is treated the same way.
    const std::size_t expect = m > n ? n : static_cast<std::size_t>(plain - text.begin());
    ASSERT_EQ(expect, bytes::Find(text.data(), n, pattern.data(), m)) << "round " << round;
  }
  // The worst case of a naive search: 00...01 in zeros, found only at the very end.
  ByteVec zeros(1 << 20, 0), pattern(2048, 0);
  pattern.back() = 1;
  // A naive search would compare about 2048 bytes at each of roughly a million positions before
  // giving up.
  EXPECT_EQ(zeros.size(), bytes::Find(zeros.data(), zeros.size(), pattern.data(), pattern.size()));
  zeros.back() = 1;
  EXPECT_EQ(zeros.size() - 2048, bytes::Find(zeros.data(), zeros.size(), pattern.data(), pattern.size()));
}

TEST(Positions, MakeVisibleAndSelectionRegion) {
  CZoneBuffer buf;
  Define(buf, 1, {.size = 20, .base = 0x100, .style = HEX_WORD_Style});
  buf.SetCaret({1, 4, HS_Char, 0, true});
  buf.MakeVisible(1, 0xFF);  // below the zone
  EXPECT_EQ(4u, buf.GetCurrentFocusAdr());
  // Byte address 0x10A minus the base 0x100 is offset 10. The caret also leaves the character
  // column for the hex column.
  buf.MakeVisible(1, 0x2 * 0x85);  // device word 0x85
  EXPECT_EQ(10u, buf.GetCurrentFocusAdr());
  EXPECT_EQ(HS_Hex, buf.GetCaret().sector);
  buf.MakeVisible(1, 0x500);  // past the end: the last byte
  EXPECT_EQ(19u, buf.GetCurrentFocusAdr());

  // Points off the focused zone's data rows count as address 0.
  int zone = -1;
  std::uint32_t lo = 1, hi = 1;
  // lo and hi start at 1, so the zeros show that they were really written.
  buf.GetSelectRegion(zone, lo, hi);
  EXPECT_EQ(1, zone);
  EXPECT_EQ(0u, lo);
  EXPECT_EQ(0u, hi);
  buf.SetSelectBlock(1, 18, 10);  // the end stops one past the last byte, still on a data row
  buf.GetSelectRegion(zone, lo, hi);
  // 18 + 10 would pass the 20 bytes of the zone, so the end is held at 20, giving 0x100 + 18 and
  // 0x100 + 20.
  EXPECT_EQ(0x112u, lo);
  EXPECT_EQ(0x114u, hi);
  buf.SetSelection({1, 6, HS_Hex, 0}, {2, 0, HS_Hex, 0});
  buf.GetSelectRegion(zone, lo, hi);
  // The end in zone 2 counts as 0 and the anchor as 0x106; the smaller value is returned as the
  // low end.
  EXPECT_EQ(0u, lo);
  EXPECT_EQ(0x106u, hi);
}

}  // namespace
}  // namespace fb
