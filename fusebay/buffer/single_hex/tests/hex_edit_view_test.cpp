#include <gtest/gtest.h>

#include <algorithm>

#include "fusebay/buffer/single_hex/tests/hex_edit_fixture.h"

namespace fb {
namespace {

using namespace testing;
using Key = CHexEditView::Key;

// ---- layout ----------------------------------------------------------------------------------

TEST(HexViewLayout, ColumnsAndLinesFromTheCell) {
  CHexEditModel model;  // 16 bytes per line
  FakeHexWindow window;
  CHexEditView view(model, window);
  view.SetMetrics(8, false, 14);
  view.SetClientSize(800, 5 + 16 + 5 + 10 * 16 + 8);  // ten and a half data lines
  view.Layout();
  EXPECT_EQ(23 * 8, view.HalfW());
  EXPECT_EQ(24 * 8 + view.nHexLHexRSpace, view.HexRightX() - view.HexLeftX());
  EXPECT_EQ(10, view.FullLines());
  EXPECT_EQ(11, view.VisibleLines());
  EXPECT_EQ(8, view.PartialHeight());
  EXPECT_EQ(5 + 16 + 5, view.DataTop());
  // Nothing is painted on the partial line while ShowLastLine is off.
  std::vector<HexPaintOp> ops;
  view.BuildScene(ops, false);
  const int partialTop = view.DataTop() + 10 * 16;
  EXPECT_TRUE(std::none_of(ops.begin(), ops.end(), [&](const HexPaintOp& op) {
    return op.kind == HexPaintOp::Kind::Text && op.box.y >= partialTop;
  }));
  view.ShowLastLine = true;
  view.BuildScene(ops, false);
  EXPECT_TRUE(std::any_of(ops.begin(), ops.end(), [&](const HexPaintOp& op) {
    return op.kind == HexPaintOp::Kind::Text && op.box.y == partialTop;
  }));
  // A variable-pitch font gets a wider cell; without the caption the data starts 5 pixels down.
  view.SetMetrics(8, true, 14);
  model.SetWordStyle(true);
  view.Layout();
  EXPECT_EQ(12, view.CharW());
  EXPECT_EQ(5, view.DataTop());
}

TEST_F(HexViewTest, AdditionalAreaDrawsOnTheLineItsCellsBegin) {
  model.SetnAdditionalAdr(0x10000);
  model.SetAdditionalTile("Title");
  model.SetAdditionalItemCount(2);
  model.SetAdditionalItem(0, "first");
  model.SetAdditionalItem(1, "second");
  model.MutableCell(56)->value = 0xA5;
  std::vector<HexPaintOp> ops;
  view.BuildScene(ops, false);
  auto find = [&](const std::string& text) {
    return std::find_if(ops.begin(), ops.end(), [&](const HexPaintOp& op) { return op.text == text; });
  };
  const int line7 = view.DataTop() + 7 * 16;  // main lines 0-3, gap lines 4-6
  ASSERT_NE(ops.end(), find("A5"));
  EXPECT_EQ(line7, find("A5")->box.y);
  EXPECT_EQ(X(0) - 4, find("A5")->box.x);
  ASSERT_NE(ops.end(), find("10000"));
  EXPECT_EQ(line7, find("10000")->box.y);
  const int y0 = view.DataTop() + 5 * 16 + 8;  // the middle of the second gap line
  ASSERT_NE(ops.end(), find("Title"));
  EXPECT_EQ(y0, find("Title")->box.y);
  EXPECT_TRUE(find("Title")->itemFont);
  ASSERT_NE(ops.end(), find("second"));
  EXPECT_EQ(y0 + 3 * 16 + 4 + 16, find("second")->box.y);
  EXPECT_EQ(find("first")->box.x + 10, find("second")->box.x);
}

// ---- typing ----------------------------------------------------------------------------------

TEST_F(HexViewTest, TypingHexDigits) {
  int events = 0;
  view.OnPositionChange = [&](int, int, int) { ++events; };
  Type("G");
  EXPECT_EQ(0xFF, model.Cell(0)->value);
  EXPECT_EQ(0, events);
  Type("aB");
  EXPECT_EQ(0xAB, model.Cell(0)->value);
  EXPECT_EQ(model.GetModifyDataColor(), model.Cell(0)->colour);
  EXPECT_EQ(1, FocusCell());
  EXPECT_FALSE(model.focus.half);
  EXPECT_EQ(2, events);
  // The second digit of the last main byte leaves the focus there.
  ASSERT_TRUE(view.SetFocusPosition(7, 3, 0, true, false, false));
  Type("12");
  EXPECT_EQ(0x12, model.Cell(31)->value);
  EXPECT_EQ(31, FocusCell());
  EXPECT_TRUE(model.focus.half);
  // Read-only and blocked bytes take nothing.
  model.SetReadOnly(true);
  ASSERT_TRUE(view.SetFocusPosition(2, 0, 0, true, false, false));
  Type("34");
  EXPECT_EQ(0xFF, model.Cell(2)->value);
}

TEST_F(HexViewTest, ProtectedByteAsksTheHost) {
  model.SetProtected(0, 0, 0, 0);
  std::uint8_t offered = 0;
  bool allow = false;
  view.OnProtectedChange = [&](int row, int line, std::uint8_t& value, bool& ok) {
    EXPECT_EQ(0, row);
    EXPECT_EQ(0, line);
    offered = value;
    ok = allow;
    if (allow) value = 0x55;
  };
  Type("1");
  EXPECT_EQ(0x1F, offered);
  EXPECT_EQ(0xFF, model.Cell(0)->value);  // refused: the old value, in the data colour
  EXPECT_EQ(model.GetDataFontColor(), model.Cell(0)->colour);
  EXPECT_TRUE(view.UndoData());
  EXPECT_EQ(0xFF, model.Cell(0)->value);
  allow = true;
  ASSERT_TRUE(view.SetFocusPosition(0, 0, 0, true, false, false));
  Type("2");
  EXPECT_EQ(0x55, model.Cell(0)->value);  // the host's value
}

TEST_F(HexViewTest, UndoAndRedoOfTypedCharacters) {
  ASSERT_TRUE(view.SetFocusPosition(0, 0, 0, true, false, false));
  model.focus.area = kAreaAscii;
  for (int i = 0; i <= CHexEditModel::kUndoDepth; ++i) view.TypeChar('x', false);
  int undone = 0;
  while (view.UndoData()) ++undone;
  EXPECT_EQ(CHexEditModel::kUndoDepth, undone);
  EXPECT_EQ(kAreaAddress, model.focus.area);  // after an ASCII undo no caret shows
  EXPECT_FALSE(view.Caret());

  ASSERT_TRUE(view.SetFocusPosition(0, 0, 0, true, false, false));
  Type("12");
  EXPECT_TRUE(view.UndoData());
  EXPECT_TRUE(view.UndoData());
  EXPECT_EQ(0, FocusCell());
  EXPECT_TRUE(view.RedoData());
  Type("3");  // a new edit drops what could be redone
  EXPECT_FALSE(view.RedoData());
}

TEST_F(HexViewTest, ArrowsInTheCharacterColumnMoveAWholeCharacter) {
  ASSERT_TRUE(view.SetFocusPosition(3, 0, 0, true, false, false));
  model.focus.area = kAreaAscii;
  view.KeyDown(Key::Right, false, false);
  EXPECT_EQ(4, FocusCell());
  view.KeyDown(Key::Right, false, false);
  EXPECT_EQ(5, FocusCell());
  view.KeyDown(Key::Left, false, false);
  EXPECT_EQ(4, FocusCell());
  // In the hex column two presses make one byte.
  model.focus.area = kAreaHexLeft;
  view.KeyDown(Key::Right, false, false);
  EXPECT_EQ(4, FocusCell());
  view.KeyDown(Key::Right, false, false);
  EXPECT_EQ(5, FocusCell());
}

TEST_F(HexViewTest, UpAndDownStopAtTheGap) {
  ASSERT_TRUE(view.SetFocusPosition(2, 3, 0, true, false, false));  // last main line
  view.KeyDown(Key::Down, false, false);
  EXPECT_EQ(26, FocusCell());
  view.MouseDown(X(1), Y(7));  // first additional line
  view.MouseUp(X(1), Y(7));
  ASSERT_EQ(57, FocusCell());
  view.KeyDown(Key::Up, false, false);
  EXPECT_EQ(57, FocusCell());
  // End on a partial last line stays inside the main data.
  Shape(model, 8, 4, 3);
  view.Layout();
  ASSERT_TRUE(view.SetFocusPosition(0, 4, 0, true, false, false));
  view.KeyDown(Key::End, false, false);
  EXPECT_EQ(34, FocusCell());
}

// ---- mouse -----------------------------------------------------------------------------------

TEST_F(HexViewTest, ClicksAndDragsSelect) {
  // The address column: no caret, no position change.
  const tgHexPos before = model.focus;
  view.MouseDown(20, Y(1));
  view.MouseUp(20, Y(1));
  EXPECT_EQ(before, model.focus);

  // A click selects nothing; dragging over the two digits of one byte selects it.
  Put(model, 9, {0x42});
  view.MouseDown(X(1), Y(1));
  view.MouseUp(X(1), Y(1));
  view.TypeChar(3, true);
  EXPECT_EQ("", window.clipboard);
  view.MouseDown(X(1), Y(1));
  view.MouseMove(X(1, true), Y(1), true);
  view.MouseUp(X(1, true), Y(1));
  view.TypeChar(3, true);
  EXPECT_EQ("0x42", window.clipboard);

  // From the main data down into the additional data: the end stops on the last main byte; the
  // other way round on the first additional byte.
  view.MouseDown(X(2), Y(0));
  view.MouseMove(X(1), Y(7), true);
  EXPECT_EQ(31, EndCell());
  view.MouseUp(X(1), Y(7));
  EXPECT_EQ(31, FocusCell());
  view.MouseDown(X(1), Y(7));
  view.MouseMove(X(3), Y(1), true);
  EXPECT_EQ(56, EndCell());
  view.MouseUp(X(3), Y(1));

  // Below the last data line: only the selection end moves, to the last additional byte.
  view.MouseDown(X(2), Y(0));
  view.MouseUp(X(2), Y(0));
  const tgHexPos focus = model.focus, anchor = model.anchor;
  view.MouseDown(X(5), Y(12));
  view.MouseUp(X(5), Y(12));
  EXPECT_EQ(57, EndCell());
  EXPECT_EQ(focus, model.focus);
  EXPECT_EQ(anchor, model.anchor);
}

TEST_F(HexViewTest, DragBelowTheDataScrollsEveryThirdTick) {
  Relayout(400, 26 + 4 * 16);  // four full lines of nine
  ASSERT_EQ(5, view.MaxTop());
  view.MouseDown(X(0), Y(0));
  view.MouseMove(X(0), 26 + 4 * 16 + 10, true);
  ASSERT_TRUE(view.AutoScrolling());
  EXPECT_TRUE(window.timer);
  std::vector<int> tops;
  for (int tick = 0; tick < 6; ++tick) {
    view.AutoScrollTick();
    tops.push_back(view.Top());
  }
  EXPECT_EQ(std::vector<int>({0, 0, 1, 1, 1, 2}), tops);
  view.MouseUp(X(0), 26 + 4 * 16 + 10);
  EXPECT_FALSE(window.timer);
}

TEST_F(HexViewTest, WheelScrollsALineANotch) {
  Relayout(400, 26 + 4 * 16);
  view.Wheel(-120);
  view.Wheel(-120);
  EXPECT_EQ(2, view.Top());
  view.Wheel(120);
  EXPECT_EQ(1, view.Top());
}

// ---- host operations -------------------------------------------------------------------------

TEST_F(HexViewTest, HostPlacesRefuseCellsPastTheEnd) {
  EXPECT_FALSE(view.SetFocusPosition(8, 0, 0, true, false, false));  // column B
  EXPECT_TRUE(view.SetFocusPosition(7, 0, 0, true, false, false));
  EXPECT_FALSE(view.MakeVisible(58, 0));
  EXPECT_FALSE(view.MakeVisible(40, 0));  // gap
  EXPECT_TRUE(view.MakeVisible(57, 0));
  EXPECT_FALSE(view.SetSelectBlock(57, 2));
  EXPECT_TRUE(view.SetSelectBlock(56, 2));
  EXPECT_EQ(56, view.GetSelBgnAdr());
  EXPECT_EQ(57, view.GetSelEndAdr());
  view.FocusOut();
  EXPECT_EQ(-1, view.GetSelBgnAdr());
}

TEST_F(HexViewTest, Search) {
  Put(model, 0, {'a', 'b', 0x00, 'a', 'b'});
  Put(model, 20, {0x42});
  EXPECT_FALSE(view.FindNextAsciiData("ab", 2));  // no copy of the data yet
  ASSERT_TRUE(view.FindAsciiData("ab", 2));
  EXPECT_EQ(0, model.CellOf(model.anchor));
  EXPECT_EQ(1, EndCell());
  ASSERT_TRUE(view.FindNextAsciiData("ab", 2));
  EXPECT_EQ(3, FocusCell());
  EXPECT_FALSE(view.FindNextAsciiData("ab", 2));
  ASSERT_TRUE(view.FindHexData(0x42));
  EXPECT_EQ(20, FocusCell());
  EXPECT_FALSE(view.FindHexNext());
  ASSERT_TRUE(view.SetFocusPosition(7, 3, 0, true, false, false));
  EXPECT_FALSE(view.FindHexNext());  // the focus on the last main byte
}

}  // namespace
}  // namespace fb
