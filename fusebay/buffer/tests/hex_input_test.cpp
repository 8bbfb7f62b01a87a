/*
 * Drives CHexInput with keys, typed characters, mouse events and wheel turns, then checks the
 * caret, selection, bytes, undo history and scroll position. The fixture ties the input object to
 * a zone buffer, which holds the bytes, caret and selection, and to a layout, which maps pixels to
 * bytes and keeps the top row. Tests place the caret straight in the buffer, send input and read
 * both objects back, while two listeners record reported positions and button clicks. A test that
 * redefines a zone must update the layout before relying on rows, because they follow from the
 * zone sizes.
 */
#include "fusebay/buffer/hex_input.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "buffer_fixture.h"

namespace fb {
namespace {

using testing::Bytes;
using testing::Define;
using testing::Slice;
using testing::ZoneSpec;
using Key = CHexInput::Key;
using Type = CHexInput::TypeResult;

// Cell width and row height in pixels. They go with the metrics set in SetUp, and the literal x
// positions in the tests depend on the same metrics, so these have to change together.
constexpr int kInputCw = 8, kInputRh = 20;

// Zone 0: 40 bytes (title row 0, data rows 1-3, gap 4). Zone 1: a word zone of 32 bytes at 0x100
// with 14-bit words (title row 5, data rows 6-7). Zone 2 disabled. Zone 3: 16 bytes (title
// row 9, data row 10). Twenty rows in view.
class HexInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Define(buf, 0, {.size = 40, .init = 0x00});
    Define(buf, 1, {.size = 32, .base = 0x100, .style = HEX_WORD_Style, .bits = 14, .init = 0x00});
    Define(buf, 2, {.enable = false});
    Define(buf, 3, {.size = 16});
    for (int z = 0; z < 4; ++z) buf.SetTitle(z, "zone");
    layout.SetMetrics({kInputCw, 16, 16, 16});
    // A top margin of 10 pixels plus 20 rows of 20 gives 410, so exactly twenty whole rows fit.
    layout.SetClientSize(800, 410);
    Relayout();
    // The listeners go on last and the lists are not cleared within a test, so a check on back()
    // sees just the latest event.
    buf.OnPositionChange.Add([this](int z, std::uint32_t a) { positions.emplace_back(z, a); });
    buf.OnZoneToolBar.Add([this](int z, int col) { toolBar.emplace_back(z, col); });
  }
  void Relayout() { layout.Update(buf); }
  // Bypasses CHexInput and records no position event; the exact event list in the typing test
  // depends on that.
  void Caret(int zone, std::uint32_t offset, eHorizonSectors pane = HS_Hex, std::uint8_t nibble = 0) {
    buf.SetCaret({zone, offset, pane, nibble, true});
  }
  // The middle of byte `col` of sheet row `row` in the hex pane (zone 0's columns).
  static std::pair<int, int> HexPoint(int row, int col, int nibble = 0) {
    // A byte takes three cells, two digits and a blank, or 24 pixels. HexPoint(2, 3, 1) gives x =
    // 78 + 72 + 8 + 2 = 160 and y = 10 + 40 + 5 = 55, inside the low nibble of byte 19.
    const int x = (col < 8 ? 78 + 3 * kInputCw * col : 270 + 3 * kInputCw * (col - 8)) + nibble * kInputCw + 2;
    return {x, 10 + row * kInputRh + 5};
  }

  CZoneBuffer buf;
  CHexLayout layout;
  // Must stay below buf and layout: members are built in declaration order, and this one is
  // constructed from both.
  CHexInput input{buf, layout};
  std::vector<std::pair<int, std::uint32_t>> positions;
  std::vector<std::pair<int, int>> toolBar;
};

TEST_F(HexInputTest, KeysMoveTheCaretInsideItsZone) {
  struct Case {
    const char* name;
    Key key;
    bool ctrl;
    eHorizonSectors pane;
    std::uint32_t from;
    std::uint8_t fromNibble;
    std::uint32_t to;
    std::uint8_t toNibble;
  };
  // With 40 bytes the rows start at 0, 16 and 32, and the last one holds only eight bytes. Down
  // from 24 aims at 40 and is held at 39 with its nibble kept, while Down from 35 has no row below
  // and stays put.
  const Case cases[] = {
      {"down into a short row", Key::Down, false, HS_Hex, 24, 0, 39, 0},
      {"down into a short row, next column", Key::Down, false, HS_Hex, 25, 1, 39, 1},
      {"down from the last row", Key::Down, false, HS_Hex, 35, 0, 35, 0},
      {"down", Key::Down, false, HS_Hex, 5, 0, 21, 0},
      {"up", Key::Up, false, HS_Hex, 20, 1, 4, 1},
      {"up from the first row", Key::Up, false, HS_Hex, 4, 0, 4, 0},
      {"right on the last low nibble", Key::Right, false, HS_Hex, 39, 1, 39, 1},
      {"right to the low nibble", Key::Right, false, HS_Hex, 39, 0, 39, 1},
      {"left on the first high nibble", Key::Left, false, HS_Hex, 0, 0, 0, 0},
      {"left to the high nibble", Key::Left, false, HS_Hex, 0, 1, 0, 0},
      {"left to the previous row", Key::Left, false, HS_Hex, 16, 0, 15, 1},
      {"right to the next row", Key::Right, false, HS_Hex, 15, 1, 16, 0},
      {"ctrl right skips the low nibble", Key::Right, true, HS_Hex, 3, 0, 4, 0},
      {"ctrl left skips the high nibble", Key::Left, true, HS_Hex, 3, 1, 2, 1},
      {"characters move whole bytes right", Key::Right, false, HS_Char, 3, 0, 4, 0},
      {"characters move whole bytes left", Key::Left, false, HS_Char, 3, 0, 2, 0},
      {"end of the row", Key::End, false, HS_Hex, 18, 0, 31, 1},
      {"end of a short row", Key::End, false, HS_Hex, 33, 0, 39, 1},
      {"home of the row", Key::Home, false, HS_Hex, 18, 1, 16, 0},
      {"ctrl end", Key::End, true, HS_Hex, 5, 0, 39, 1},
      {"ctrl home", Key::Home, true, HS_Hex, 30, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Caret(0, c.from, c.pane, c.fromNibble);
    input.KeyDown(c.key, c.ctrl, false);
    EXPECT_EQ(buf.GetCaret().zone, 0);
    EXPECT_EQ(buf.GetCaret().offset, c.to);
    EXPECT_EQ(buf.GetCaret().nibble, c.toNibble);
    EXPECT_EQ(buf.GetCaret().sector, c.pane);
    // Every key reports the position.
    ASSERT_FALSE(positions.empty());
    // Comparing the address with an offset works only because zone 0 starts at address 0; zone 1
    // would report 0x100 more.
    EXPECT_EQ(positions.back(), std::make_pair(0, c.to));
  }
}

TEST_F(HexInputTest, TabVisitsTheEnabledZonesInTurn) {
  Caret(0, 17, HS_Char, 0);
  buf.SetSelection({0, 3, HS_Hex, 0}, {0, 9, HS_Hex, 0});
  // Zone 2 is disabled and skipped, and after zone 3 the round starts again at zone 0.
  const int expected[] = {1, 3, 0, 1};
  for (int zone : expected) {
    input.KeyDown(Key::Tab, false, false);
    EXPECT_EQ(buf.GetCaret().zone, zone);
    EXPECT_EQ(buf.GetCaret().offset, 0u);
    EXPECT_EQ(buf.GetCaret().sector, HS_Hex);
    EXPECT_EQ(buf.GetCaret().nibble, 0);
    // Tab aims for the title row just above the data. The fixture's whole sheet fits in the twenty
    // rows in view, so for zones 1 and 3 the scroll limit decides instead.
    EXPECT_EQ(layout.TopRow(), std::min(layout.MaxTopRow(), layout.Zone(zone).firstDataRow - 1));
  }
  EXPECT_EQ(positions.back(), std::make_pair(1, 0x100u));
  EXPECT_EQ(buf.GetSelection().end.offset, 9);  // the selection stays
}

TEST_F(HexInputTest, SelectionFollowsTheCaretAndShiftExtendsIt) {
  Caret(0, 2, HS_Hex, 0);
  input.KeyDown(Key::Right, false, false);
  EXPECT_FALSE(buf.GetSelection().clicked);
  // Down goes from byte 2 to 18 on the low nibble, then Ctrl+Right goes to the high nibble of byte
  // 19. The anchor stays where the last key without Shift left it, on the low nibble of byte 2.
  input.KeyDown(Key::Down, false, true);
  input.KeyDown(Key::Right, true, true);
  const tgSelection& sel = buf.GetSelection();
  EXPECT_TRUE(sel.clicked);
  EXPECT_EQ(sel.anchor.offset, 2);
  EXPECT_EQ(sel.anchor.nibble, 1);
  EXPECT_EQ(sel.end.offset, 19);
  std::string text;
  EXPECT_TRUE(buf.Copy(text));
  // Bytes 2 to 19 are 18 bytes at five characters each, less one at the end: 89.
  EXPECT_EQ(text.size(), 18u * 5 - 1);
  // The caret was on the high nibble of byte 19, so a single Left already reaches byte 18. Without
  // Shift the selection collapses to that point.
  input.KeyDown(Key::Left, false, false);
  EXPECT_TRUE(buf.GetSelection().anchor.SamePoint(buf.GetSelection().end));
  EXPECT_EQ(buf.GetSelection().end.offset, 18);
}

TEST_F(HexInputTest, KeysScrollARowAtATimeAndPagesByTheView) {
  Define(buf, 0, {.size = 4096});  // rows 1 to 256
  Relayout();
  Caret(0, 0);
  for (int i = 0; i < 25; ++i) input.KeyDown(Key::Down, false, false);
  EXPECT_EQ(buf.GetCaret().offset, 25u * 16);
  // The caret's row (26) is the last whole row in view.
  EXPECT_EQ(layout.TopRow(), 26 - 20 + 1);
  // A page is the twenty rows in view: 7 becomes 27. Two pages up give 7 and then 0, since the top
  // row cannot go negative.
  input.KeyDown(Key::PageDown, false, false);
  EXPECT_EQ(layout.TopRow(), 27);
  EXPECT_EQ(buf.GetCaret().offset, 25u * 16);  // the caret stays on its byte
  input.KeyDown(Key::PageUp, false, false);
  input.KeyDown(Key::PageUp, false, false);
  EXPECT_EQ(layout.TopRow(), 0);

  // Going up to the first data row brings the title back into view.
  layout.SetTopRow(3);
  // Offset 48 is on sheet row 4. The first Up reaches row 3, still in view; the second reaches row
  // 2 and scrolls by one; the third reaches row 1 and scrolls on to row 0.
  Caret(0, 3 * 16);
  input.KeyDown(Key::Up, false, false);
  input.KeyDown(Key::Up, false, false);
  EXPECT_EQ(layout.TopRow(), 2);
  input.KeyDown(Key::Up, false, false);
  EXPECT_EQ(buf.GetCaret().offset, 0u);
  EXPECT_EQ(layout.TopRow(), 0);

  // Frozen: the caret moves, the view does not; jumps still scroll.
  layout.FreezeVScroll(true);
  for (int i = 0; i < 25; ++i) input.KeyDown(Key::Down, false, false);
  EXPECT_EQ(layout.TopRow(), 0);
  input.KeyDown(Key::PageDown, false, false);
  EXPECT_EQ(layout.TopRow(), 0);
  // The last byte is on row 256, which becomes the bottom row in view: 256 - 20 + 1 = 237.
  input.KeyDown(Key::End, true, false);
  EXPECT_EQ(layout.TopRow(), 256 - 20 + 1);
}

TEST_F(HexInputTest, TypingHexDigitsAndCharacters) {
  ::fb::testing::ChangeLog changes(buf);
  Caret(0, 4);
  // The first digit fills the high nibble and moves the caret to the low one; the second completes
  // 0xA5 and moves on to the next byte.
  EXPECT_EQ(input.TypeChar('a'), Type::Written);
  EXPECT_EQ(buf.GetCaret().nibble, 1);
  EXPECT_EQ(input.TypeChar('5'), Type::Written);
  EXPECT_EQ(Slice(buf, 0, 4, 1), Bytes({0xA5}));
  EXPECT_EQ(buf.GetCaret().offset, 5u);
  EXPECT_EQ(buf.GetCaret().nibble, 0);
  // Both events carry the typed byte.
  EXPECT_EQ(changes.events, (std::vector<std::pair<int, std::uint32_t>>{{0, 4}, {0, 4}}));
  EXPECT_EQ(positions, (std::vector<std::pair<int, std::uint32_t>>{{0, 4}, {0, 4}}));

  // The character pane takes the code as typed.
  Caret(0, 38, HS_Char);
  EXPECT_EQ(input.TypeChar('Z'), Type::Written);
  EXPECT_EQ(input.TypeChar('!'), Type::Written);
  EXPECT_EQ(Slice(buf, 0, 38, 2), Bytes({'Z', '!'}));
  // At the zone's end the caret stays on the last byte.
  EXPECT_EQ(buf.GetCaret().offset, 39u);
  Caret(0, 39, HS_Hex, 1);
  EXPECT_EQ(input.TypeChar('7'), Type::Written);
  EXPECT_EQ(buf.GetCaret().offset, 39u);

  // A word zone masks the high byte to its word width.
  Caret(1, 2);
  // Even offsets hold a word's high byte. Of 14 bits it keeps six, so 0xFF is stored as 0x3F while
  // the low byte stays 0xFF. The last event names byte 3, the one typed, not the byte the caret
  // moved to.
  for (char ch : {'F', 'F', 'f', 'f'}) EXPECT_EQ(input.TypeChar(static_cast<std::uint8_t>(ch)), Type::Written);
  EXPECT_EQ(Slice(buf, 1, 2, 2), Bytes({0x3F, 0xFF}));
  EXPECT_EQ(positions.back(), std::make_pair(1, 0x103u));
}

TEST_F(HexInputTest, ANonDigitLeavesOnlyAnUndoStepAndUndoReturnsTheCaret) {
  Caret(0, 7);
  const int before = buf.UndoLength();
  EXPECT_EQ(input.TypeChar('g'), Type::NotHex);
  EXPECT_EQ(buf.UndoLength(), before + 1);
  EXPECT_EQ(Slice(buf, 0, 7, 1), Bytes({0x00}));
  // This takes back the empty step left by 'g', so the two undos further down meet only the steps
  // of '1' and '2'.
  EXPECT_TRUE(buf.UndoData());
  EXPECT_EQ(Slice(buf, 0, 7, 1), Bytes({0x00}));

  input.TypeChar('1');
  input.TypeChar('2');
  EXPECT_EQ(buf.GetCaret().offset, 8u);
  EXPECT_TRUE(buf.UndoData());
  EXPECT_TRUE(buf.UndoData());
  EXPECT_EQ(Slice(buf, 0, 7, 1), Bytes({0x00}));
  EXPECT_EQ(buf.GetCaret().offset, 7u);
  EXPECT_EQ(buf.GetCaret().nibble, 0);
  // Redo restores the first digit alone, hence 0x10. The caret returns to the high nibble, where
  // that digit was typed, not to the low nibble where typing had left it.
  EXPECT_TRUE(buf.RedoData());
  EXPECT_EQ(Slice(buf, 0, 7, 1), Bytes({0x10}));
  EXPECT_EQ(buf.GetCaret().nibble, 0);
}

TEST_F(HexInputTest, TypingIsRefusedWhereTheBufferSaysSo) {
  // Serial-number area: zone 0 bytes 8 and 9.
  tgINCStruct inc;
  inc.BgnAdr = 8;
  inc.EndAdr = 9;
  ASSERT_TRUE(buf.SetINCStruct(&inc));
  // The lock refuses byte 7 but lets the serial-number area through, so byte 8 takes its digit.
  buf.SetLocked(true);
  Caret(0, 7);
  EXPECT_EQ(input.TypeChar('1'), Type::Ignored);
  Caret(0, 8);
  EXPECT_EQ(input.TypeChar('1'), Type::Written);
  buf.SetLocked(false);
  // The lock is off, so this refusal comes from read-only alone, and lying in the serial-number
  // area does not exempt byte 9.
  buf.SetReadOnly(true);
  Caret(0, 9);
  EXPECT_EQ(input.TypeChar('1'), Type::Ignored);
  buf.SetReadOnly(false);
  EXPECT_EQ(Slice(buf, 0, 7, 3), Bytes({0x00, 0x10, 0x00}));

  // Bit 0 of a property byte protects the byte; nothing in the program sets it, so mark it here.
  const_cast<std::uint8_t*>(buf.ZoneProperties(0).data())[12] = CZoneBuffer::kPropReadOnly;
  Caret(0, 12);
  // A refused key adds no undo step, unlike the non-digit in the test above.
  const int undo = buf.UndoLength();
  EXPECT_EQ(input.TypeChar('1'), Type::Ignored);
  EXPECT_EQ(buf.UndoLength(), undo);

  // An empty zone has no byte under the caret.
  Define(buf, 3, {.size = 0});
  Relayout();
  Caret(3, 0);
  EXPECT_EQ(input.TypeChar('1'), Type::OutsideZone);
  EXPECT_EQ(buf.UndoLength(), 0);
}

TEST_F(HexInputTest, TypingOutOfViewBringsTheCaretRowToTheTop) {
  Define(buf, 0, {.size = 4096});
  Relayout();
  Caret(0, 100 * 16);
  // Offset 1600 is on row 101, far below the rows in view. Typing puts that row at the top,
  // whereas arrow keys scroll only as far as needed.
  EXPECT_EQ(input.TypeChar('1'), Type::Written);
  EXPECT_EQ(layout.TopRow(), 101);
}

TEST_F(HexInputTest, ClicksPlaceTheCaretAndStartASelection) {
  auto [x, y] = HexPoint(2, 3, 1);
  input.MouseDown(x, y);
  EXPECT_EQ(buf.GetCaret().offset, 19u);
  EXPECT_EQ(buf.GetCaret().nibble, 1);
  EXPECT_TRUE(buf.GetSelection().clicked);
  EXPECT_TRUE(buf.GetSelection().anchor.SamePoint(buf.GetSelection().end));
  EXPECT_EQ(positions.back(), std::make_pair(0, 19u));
  input.MouseUp(x, y);

  // The title row means the zone's first data row; the character pane has no nibbles.
  input.MouseDown(78 + 3 * kInputCw, 10 + 5 * kInputRh + 5);
  EXPECT_EQ(buf.GetCaret().zone, 1);
  EXPECT_EQ(buf.GetCaret().offset, 1u);
  input.MouseUp(78 + 3 * kInputCw, 10 + 5 * kInputRh + 5);
  // Characters start at x 482, one cell each, so column 2 of the third data row is byte 32 + 2 =
  // 34.
  input.MouseDown(482 + 2 * kInputCw + 1, 10 + 3 * kInputRh + 5);
  EXPECT_EQ(buf.GetCaret().offset, 34u);
  EXPECT_EQ(buf.GetCaret().sector, HS_Char);
  input.MouseUp(482 + 2 * kInputCw + 1, 10 + 3 * kInputRh + 5);

  // A button fires its event and leaves caret and selection alone.
  const tgSelection before = buf.GetSelection();
  input.MouseDown(600, 15);
  // This move crosses data row 2 while the button is held; it must not turn into a drag that
  // extends the selection.
  input.MouseMove(100, 50);
  input.MouseUp(600, 15);
  input.MouseDown(580, 15);
  input.MouseUp(580, 15);
  EXPECT_EQ(toolBar, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}}));
  EXPECT_EQ(buf.GetCaret().offset, 34u);
  EXPECT_TRUE(buf.GetSelection().end.SamePoint(before.end));
  EXPECT_TRUE(buf.GetSelection().anchor.SamePoint(before.anchor));
}

TEST_F(HexInputTest, ADragIntoTheNextZoneEndsOnTheAnchorZonesLastByte) {
  auto [x, y] = HexPoint(1, 4);
  input.MouseDown(x, y);
  // During the drag the end may lie in another zone and the caret is hidden. Only the release
  // pulls the end back into the anchor's zone and shows the caret there.
  input.MouseMove(x, 10 + 7 * kInputRh + 5);  // zone 1
  EXPECT_FALSE(buf.GetCaret().shown);
  EXPECT_EQ(buf.GetSelection().end.zone, 1);
  input.MouseUp(x, 10 + 7 * kInputRh + 5);
  EXPECT_TRUE(buf.GetCaret().shown);
  EXPECT_EQ(buf.GetSelection().anchor.offset, 4);
  EXPECT_EQ(buf.GetSelection().end.zone, 0);
  EXPECT_EQ(buf.GetSelection().end.offset, 39);
  EXPECT_EQ(buf.GetCaret().zone, 0);
  EXPECT_EQ(buf.GetCaret().offset, 39u);

  // Backwards from zone 3 into zone 0: zone 3's first byte.
  input.MouseDown(x, 10 + 10 * kInputRh + 5);
  // No move comes before this release, so MouseUp itself has to set the selection end.
  input.MouseUp(x, 10 + 2 * kInputRh + 5);
  EXPECT_EQ(buf.GetSelection().end.zone, 3);
  EXPECT_EQ(buf.GetSelection().end.offset, 0);
}

TEST_F(HexInputTest, DraggingOutsideTheRowsRepeatsFasterFurtherOut) {
  Define(buf, 0, {.size = 4096});
  Relayout();
  auto [x, y] = HexPoint(3, 2);
  input.MouseDown(x, y);
  input.MouseMove(x, 410 + 9);  // 10 below: speed 3, a step every 3 ticks
  ASSERT_TRUE(input.AutoRepeating());
  EXPECT_EQ(input.RepeatDirection(), 1);
  EXPECT_EQ(input.RepeatReload(), 2);
  std::vector<bool> steps;
  // A tick returns true when it scrolls a row. The reload value of 2 gives two idle ticks before
  // each step, so six ticks move the view from row 0 to row 2.
  for (int i = 0; i < 6; ++i) steps.push_back(input.AutoRepeatTick());
  EXPECT_EQ(steps, (std::vector<bool>{false, false, true, false, false, true}));
  EXPECT_EQ(layout.TopRow(), 2);
  // The selection end follows the row under the mouse.
  EXPECT_EQ(buf.GetSelection().end.offset, layout.HitTest(x, 410 + 9).point.offset);

  input.MouseMove(x, 410 + 40);  // far below: the fastest
  EXPECT_EQ(input.RepeatReload(), 1);
  input.MouseMove(x, 0);  // above the rows
  EXPECT_EQ(input.RepeatDirection(), -1);
  input.MouseMove(x, 200);  // back inside
  EXPECT_FALSE(input.AutoRepeating());

  // Leaving the rows starts the repeat again; with the view frozen the ticks go on but the top row
  // stays at 2.
  input.MouseMove(x, 500);
  layout.FreezeVScroll(true);
  for (int i = 0; i < 10; ++i) input.AutoRepeatTick();
  EXPECT_EQ(layout.TopRow(), 2);
  input.MouseUp(x, 500);
  EXPECT_FALSE(input.AutoRepeating());
}

TEST_F(HexInputTest, TheWheelScrollsRowsInWholeSteps) {
  Define(buf, 0, {.size = 4096});
  Relayout();
  layout.SetTopRow(10);
  // A delta of 120 is one notch and one row, and a positive delta scrolls up.
  input.Wheel(120);
  EXPECT_EQ(layout.TopRow(), 9);
  input.Wheel(-120);
  input.Wheel(-240);
  EXPECT_EQ(layout.TopRow(), 12);
  // Half a notch is kept, not dropped: the first 60 moves nothing, the second completes a row.
  input.Wheel(60);
  EXPECT_EQ(layout.TopRow(), 12);
  input.Wheel(60);
  EXPECT_EQ(layout.TopRow(), 11);
  layout.FreezeVScroll(true);
  input.Wheel(-360);
  EXPECT_EQ(layout.TopRow(), 11);
  EXPECT_FALSE(positions.empty());
}

TEST_F(HexInputTest, CursorShowsButtonsLockAndEditing) {
  EXPECT_EQ(input.CursorAt(600, 15), CHexInput::Cursor::Hand);
  // y 35 falls in sheet row 1, the first data row. Locking turns the beam there into an arrow, but
  // the button keeps its hand.
  EXPECT_EQ(input.CursorAt(100, 35), CHexInput::Cursor::Beam);
  buf.SetLocked(true);
  EXPECT_EQ(input.CursorAt(100, 35), CHexInput::Cursor::Arrow);
  EXPECT_EQ(input.CursorAt(600, 15), CHexInput::Cursor::Hand);
}

}  // namespace
}  // namespace fb
