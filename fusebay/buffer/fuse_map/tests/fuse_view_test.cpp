/*
 * Drives the view as a window would, with keys, typed characters, mouse, wheel and timer ticks,
 * and checks the caret, the scroll position and the events that follow. The window here only
 * records requests, so ticks are called by hand. The caret lives in the map as page, rowOnPage and
 * column and has to agree with the view's top row, which is why CaretTo sets them together. The
 * event handlers append to positions and changes, which tests read or clear to count what an
 * action raised.
 */
#include "fusebay/buffer/fuse_map/fuse_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fusebay/buffer/fuse_map/tests/fuse_fixture.h"

namespace fb {
namespace {

using testing::kGal22v10;
using Key = CFuseView::Key;

struct CountingWindow : IFuseWindow {
  void TakeFocus() override { ++focusTaken; }
  void StartRepeatTimer() override { timer = true; }
  void StopRepeatTimer() override { timer = false; }
  int focusTaken = 0;
  bool timer = false;
};

struct Position {
  int line, row, page;
  bool operator==(const Position&) const = default;
};

// A GAL22V10 map in a 400 x 200 client with a cell of 8 x 13 pixels: lines of 15 pixels, 11
// visible rows, top rows 0 .. 123.
class FuseViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(map.SetBuffSize(kGal22v10));
    view.SetMetrics(8, false, 13);
    view.SetClientSize(400, 200);
    // Layout works from the metrics and client size set above it. The handlers are attached after
    // it, so both lists start without events from the setup.
    view.Layout();
    view.OnPositionChange = [this](int line, int row, int page) { positions.push_back({line, row, page}); };
    map.OnProtectedChange = [this](int row, int line, std::uint8_t& value, bool& allow) {
      // The value is recorded before the test's own handler can replace it.
      changes.push_back({line, row, value});
      if (handler) handler(value, allow);
    };
  }
  // The caret on a row, the view scrolled so that the row is shown.
  void CaretTo(int row, int column) {
    view.SetScrollPositionY(std::max(row - 5, 0), false);
    map.page = view.Top();
    map.rowOnPage = row - view.Top();
    map.column = column;
    view.PaintFocus();
  }
  // The point in the middle of a cell of a visible line.
  static std::pair<int, int> Cell(const CFuseView& v, int line, int column) {
    return {v.GridX() + column * v.CellW() + v.CellW() / 2, v.LineY(line) + v.LineH() / 2};
  }

  CFuseMap map;
  CountingWindow window;
  CFuseView view{map, window};
  std::vector<Position> positions;
  std::vector<Position> changes;  // (line, row, cModify on entry)
  std::function<void(std::uint8_t&, bool&)> handler;
};

TEST_F(FuseViewTest, LayoutPassAndScrollBar) {
  EXPECT_EQ(15, view.LineH());
  EXPECT_EQ(11, view.VisibleRows()) << "(196 - 12) / 15, one less for the partial line";
  EXPECT_EQ(123, view.MaxTop());
  // The 40 in the middle is five address characters of 8 pixels.
  EXPECT_EQ(8 + 40 + 8, view.GridX());
  FuseScrollBar bar = view.ScrollBar();
  EXPECT_TRUE(bar.shown);
  EXPECT_EQ(123, bar.max);
  EXPECT_EQ(11, bar.page);
  // A proportional font gets cells half as wide again; a short map hides the bar.
  view.SetMetrics(8, true, 13);
  ASSERT_TRUE(map.SetBuffSize(std::vector<int>{8, 3, 0}));
  view.Layout();
  EXPECT_EQ(12, view.CellW());
  EXPECT_FALSE(view.ScrollBar().shown);
}

TEST_F(FuseViewTest, SceneDrawsOnlyTheVisibleRows) {
  view.SetScrollPositionY(500, false);  // lowered to the last top row
  std::vector<FusePaintOp> ops;
  view.BuildScene(ops);
  EXPECT_EQ(123, view.Top());
  std::vector<std::string> addresses;
  int fuses = 0;
  for (const FusePaintOp& op : ops) {
    if (op.kind != FusePaintOp::Kind::Text) continue;
    if (op.x == view.AddressX() && op.colour == CFuseView::kAddressColour) addresses.push_back(op.text);
    if (op.text.size() == 1) ++fuses;
  }
  ASSERT_EQ(11u, addresses.size());
  // Row 123 starts at fuse 123 * 44 = 5412, and row 133 at 5808 + 20 = 5828.
  EXPECT_EQ("05412", addresses.front());
  EXPECT_EQ("05828", addresses.back());
  EXPECT_EQ(9 * 44 + 20 + 64, fuses);
  const auto caption = std::find_if(ops.begin(), ops.end(), [](const FusePaintOp& op) { return op.text == "Fuse Map"; });
  ASSERT_NE(caption, ops.end());
  // The caption of 8 characters is centred over the widest row of 64 cells: 56 + 224 = 280.
  EXPECT_EQ(view.GridX() + (64 - 8) * 8 / 2, caption->x);

  map.SetLocked(true);
  view.BuildScene(ops);
  for (const FusePaintOp& op : ops)
    if (op.text == "1") {
      EXPECT_EQ(clGray, op.colour);
    }
}

TEST_F(FuseViewTest, DownIntoAShorterRowTakesItsLastFuse) {
  CaretTo(131, 40);
  // Row 132 has 20 fuses, so column 40 cannot be kept.
  view.KeyDown(Key::Down, false);
  EXPECT_EQ(132, map.CaretRow());
  EXPECT_EQ(19, map.column);
  ASSERT_FALSE(positions.empty());
  EXPECT_EQ(19, positions.back().line);
  view.TypeChar('0');
  EXPECT_EQ(0, map.Value(5808 + 19));
  EXPECT_EQ(clRed, map.DrawColour(5808 + 19));
  // The event sees the caret after its advance: row 133, column 0.
  ASSERT_EQ(1u, changes.size());
  // An entry in changes holds line, row and value, so the last 0 is the typed value and not a
  // page.
  EXPECT_EQ((Position{0, 133, 0}), changes.back());
}

TEST_F(FuseViewTest, TypedFuseFollowsTheHandler) {
  struct Case {
    char typed;
    std::function<void(std::uint8_t&, bool&)> handler;
    std::uint8_t value;
    TColor colour;
  } cases[] = {
      {'1', [](std::uint8_t&, bool& allow) { allow = false; }, 0, clBlack},
      {'1', [](std::uint8_t& value, bool&) { value = 0; }, 0, clRed},
      {'1', nullptr, 1, clRed},
      {'0', [](std::uint8_t& value, bool&) { value = 5; }, 5, clRed},
  };
  // A refused change leaves value and colour alone, while a replaced one is marked as typed even
  // if the fuse stays at 0, and a 5 from the handler is stored as it is.
  for (const Case& c : cases) {
    const std::uint8_t zero = 0;
    ASSERT_TRUE(map.SetBinData(10, 1, &zero, false));
    // The write above puts the fuse back to 0 in black but raises an event of its own, which must
    // not be counted.
    changes.clear();
    handler = c.handler;
    CaretTo(0, 10);
    view.TypeChar(c.typed);
    EXPECT_EQ(c.value, map.Value(10));
    EXPECT_EQ(c.colour, map.DrawColour(10));
    ASSERT_EQ(1u, changes.size());
    EXPECT_EQ(c.typed - '0', changes[0].page) << "cModify holds the typed value";
    // The caret advances even when the handler refuses the value.
    EXPECT_EQ(11, map.column);
  }
}

TEST_F(FuseViewTest, TypingIsRefusedWhileLockedAndTakesOnlyZeroAndOne) {
  CaretTo(0, 0);
  view.TypeChar('x');
  view.TypeChar('2');
  map.SetReadOnly(true);
  view.TypeChar('0');
  // Read-only is lifted first so that the next refusal comes from the lock alone.
  map.SetReadOnly(false);
  map.SetLocked(true);
  view.TypeChar('0');
  EXPECT_EQ(1, map.Value(0));
  EXPECT_TRUE(changes.empty());
  EXPECT_TRUE(positions.empty());
  EXPECT_EQ(0, map.column);
}

TEST_F(FuseViewTest, LeftAndRightCrossRowsAndStopAtTheEnds) {
  CaretTo(3, 43);
  view.KeyDown(Key::Right, false);
  EXPECT_EQ(4, map.CaretRow());
  EXPECT_EQ(0, map.column);
  view.KeyDown(Key::Left, false);
  EXPECT_EQ(3, map.CaretRow());
  EXPECT_EQ(43, map.column);
  CaretTo(0, 0);
  view.KeyDown(Key::Left, false);
  EXPECT_EQ(0, map.CaretFuse());
  CaretTo(133, 63);
  view.KeyDown(Key::Right, false);
  EXPECT_EQ(5891, map.CaretFuse());
  // Right from the last visible line scrolls the view one row.
  CaretTo(0, 0);
  map.rowOnPage = 10;
  map.column = 43;
  view.KeyDown(Key::Right, false);
  EXPECT_EQ(1, view.Top());
  EXPECT_EQ(11, map.CaretRow());
  EXPECT_EQ(10, map.rowOnPage);
}

TEST_F(FuseViewTest, PagingKeys) {
  // Each step starts where the previous one ended, so their order matters. A page is 11 rows, and
  // Up from row 133 lands on column 19 because row 132 holds 20 fuses. The last Up cannot move the
  // caret but must still raise its event.
  struct Step {
    Key key;
    bool ctrl;
    std::int64_t row;
    int column, top;
  } steps[] = {
      {Key::PageDown, false, 11, 0, 11}, {Key::PageDown, false, 22, 0, 22}, {Key::End, false, 22, 43, 22},
      {Key::PageUp, false, 11, 43, 11},  {Key::PageUp, false, 0, 43, 0},    {Key::Home, false, 0, 0, 0},
      {Key::End, true, 133, 63, 123},    {Key::PageDown, false, 133, 63, 123}, {Key::Up, false, 132, 19, 123},
      {Key::Home, true, 0, 0, 0},        {Key::Up, false, 0, 0, 0},
  };
  CaretTo(0, 0);
  for (const Step& s : steps) {
    positions.clear();
    view.KeyDown(s.key, s.ctrl);
    EXPECT_EQ(s.row, map.CaretRow()) << static_cast<int>(s.key);
    EXPECT_EQ(s.column, map.column) << static_cast<int>(s.key);
    EXPECT_EQ(s.top, view.Top()) << static_cast<int>(s.key);
    EXPECT_EQ(1u, positions.size()) << "every key ends with the position event";
  }
}

TEST_F(FuseViewTest, DownAtTheLastVisibleLineScrollsOneRow) {
  CaretTo(0, 5);
  for (int i = 0; i < 11; ++i) view.KeyDown(Key::Down, false);
  EXPECT_EQ(11, map.CaretRow());
  EXPECT_EQ(1, view.Top());
  EXPECT_EQ(10, map.rowOnPage);
}

TEST_F(FuseViewTest, HitTest) {
  const int gx = view.GridX();
  struct Case {
    int x, y, line, column;
  } cases[] = {
      {0, 0, 0, 0},          {gx - 3, 30, 0, 0},         {gx + 8 * 5 + 2, view.LineY(2) + 1, 2, 5},
      {gx + 8 * 60, 30, 0, 43}, {gx + 8, 10000, 10, 1},
  };
  for (const Case& c : cases) {
    const CFuseView::Hit hit = view.GetRowColFromPoint(c.x, c.y);
    EXPECT_EQ(c.line, hit.line) << c.x << "," << c.y;
    EXPECT_EQ(c.column, hit.column) << c.x << "," << c.y;
  }
}

TEST_F(FuseViewTest, PressBelowTheLastRowMovesNothing) {
  ASSERT_TRUE(map.SetBuffSize(std::vector<int>{16, 3, 0}));
  view.Layout();
  CaretTo(1, 4);
  const int focus = window.focusTaken;
  view.MouseDown(view.GridX() + 8, view.LineY(6) + 2);
  EXPECT_GT(window.focusTaken, focus);
  EXPECT_TRUE(positions.empty());
  EXPECT_EQ(1, map.CaretRow());
  EXPECT_EQ(4, map.column);
  view.MouseUp(view.GridX() + 8, view.LineY(6) + 2);
  EXPECT_TRUE(positions.empty());

  const auto [x, y] = Cell(view, 2, 7);
  view.MouseDown(x, y);
  EXPECT_EQ(2, map.CaretRow());
  EXPECT_EQ(7, map.column);
  EXPECT_EQ(1u, positions.size());
  ASSERT_TRUE(view.Caret());
  EXPECT_EQ(view.GridX() + 7 * 8, view.Caret()->x);
}

TEST_F(FuseViewTest, DragBelowAutoScrollsByDistance) {
  const auto [x, y] = Cell(view, 3, 3);
  view.MouseDown(x, y);
  view.MouseMove(x, 200 + 10);  // 11 pixels below: speed 3, one row every 3 ticks
  ASSERT_TRUE(view.AutoScrolling());
  EXPECT_TRUE(window.timer);
  EXPECT_EQ(1, view.RepeatDirection());
  EXPECT_EQ(2, view.RepeatReload());
  EXPECT_FALSE(view.Caret());
  int moved = 0;
  // A reload of 2 means two idle ticks between moves, so 9 ticks move 3 rows and the top goes from
  // 0 to 3.
  for (int tick = 0; tick < 9; ++tick) moved += view.AutoScrollTick();
  EXPECT_EQ(3, moved);
  EXPECT_EQ(3, view.Top());
  view.MouseMove(x, 200 + 40);  // far below: speed 4, a row every second tick
  EXPECT_EQ(1, view.RepeatReload());
  view.MouseMove(x, -20);  // above
  EXPECT_EQ(-1, view.RepeatDirection());
  EXPECT_EQ(1, view.RepeatReload());
  view.MouseMove(x, y);  // back inside
  EXPECT_FALSE(view.AutoScrolling());
  EXPECT_FALSE(window.timer);
  view.MouseMove(x, 260);
  // Releasing outside the client area must stop the timer too, or the scroll would go on with no
  // button held.
  view.MouseUp(x, 260);
  EXPECT_FALSE(view.AutoScrolling());
  EXPECT_FALSE(window.timer);
}

TEST_F(FuseViewTest, WheelMovesOneRowPer120) {
  view.SetScrollPositionY(10, false);
  view.Wheel(120);
  EXPECT_EQ(9, view.Top());
  view.Wheel(-360);
  EXPECT_EQ(12, view.Top());
  // The low 16 bits are 240, two rows up from 12; taken whole, the amount would be 548 rows and
  // end at the top.
  view.Wheel(0x10000 + 240);  // the signed 16-bit amount counts
  EXPECT_EQ(10, view.Top());
  EXPECT_EQ(3u, positions.size());
}

}  // namespace
}  // namespace fb
