/*
 * Covers two models that work without a window. The grid model stacks records of one title and
 * several value lines, and answers for any row which text it shows and where its merged title cell
 * ends. The scroll panel model turns pointer moves into panel positions: Move() takes the current
 * place and returns the next, so the caller must pass each result back in.
 */
#include <gtest/gtest.h>

#include "fusebay/controls/ne_string_grid_model.h"
#include "fusebay/controls/scroll_panel_model.h"

namespace fb {
namespace {

using Lines = std::vector<std::string>;

TEST(NEStringGridModel, RecordsFollowEachOther) {
  NEStringGridModel grid;
  EXPECT_EQ(grid.RowsNeeded(), 0);
  ASSERT_TRUE(grid.AppendOneRecord("Name", Lines{"Value"}));
  EXPECT_EQ(grid.RowsNeeded(), 2) << "at least two rows";
  ASSERT_TRUE(grid.AppendOneRecord("Power", Lines{"5 V", "3.3 V", "1.8 V"}));
  ASSERT_TRUE(grid.AppendOneRecord("Speed", Lines{"fast", "slow"}));
  EXPECT_EQ(grid.At(0).startRow, 0);
  EXPECT_EQ(grid.At(1).startRow, 1);
  EXPECT_EQ(grid.At(2).startRow, 4);
  // Each record starts where the one before it ends, with a row per value line: 1 + 3 + 2 = 6.
  EXPECT_EQ(grid.RowsNeeded(), 6);

  EXPECT_EQ(grid.CellText(0, 0), "Name") << "the first record is the caption row";
  EXPECT_EQ(grid.CellText(1, 0), "Value");
  EXPECT_EQ(grid.CellText(0, 1), "Power");
  EXPECT_EQ(grid.CellText(0, 2), "");
  EXPECT_EQ(grid.CellText(1, 3), "1.8 V");
  EXPECT_EQ(grid.CellText(1, 5), "slow");
  EXPECT_EQ(grid.CellText(1, 6), "");
  EXPECT_EQ(grid.MergedLastRow(1), 3);
  EXPECT_EQ(grid.MergedLastRow(2), 3);
  EXPECT_EQ(grid.MergedLastRow(4), 5);
  // Row 9 belongs to no record, so it is its own last row and nothing is merged.
  EXPECT_EQ(grid.MergedLastRow(9), 9);

  grid.ClearRecord();
  EXPECT_EQ(grid.RecordCount(), 0);
  EXPECT_EQ(grid.CellText(0, 0), "");
}

TEST(NEStringGridModel, RefusesMoreThanItHoldsRoomFor) {
  NEStringGridModel grid;
  // A refused record leaves nothing behind; otherwise the loop below would reach the limit of 100
  // one step early.
  EXPECT_FALSE(grid.AppendOneRecord("t", Lines(17, "x")));
  EXPECT_TRUE(grid.AppendOneRecord("t", Lines(16, "x")));
  for (int i = 1; i < 100; ++i) ASSERT_TRUE(grid.AppendOneRecord("t", Lines{"x"}));
  EXPECT_FALSE(grid.AppendOneRecord("t", Lines{"x"}));
  EXPECT_EQ(grid.RecordCount(), 100);
}

TEST(ScrollPanelModel, FollowsThePointerUntilAnEdgeComesIn) {
  ScrollPanelModel pan;
  PanelPlace place{-50, -100, 300, 400};
  pan.Press(10, 200);
  place = pan.Move(10, 50, place, 200, 200);
  // The top moves by 50 - 200 = -150. The bottom edge is now at -250 + 400 = 150, inside the view
  // of 200, but this move still returns it; the next one finds the edge there and sets the top to
  // 202 - 400 = -198.
  EXPECT_EQ(place, (PanelPlace{-50, -250, 300, 400}));
  EXPECT_EQ(pan.LastDy(), -150);
  place = pan.Move(10, 40, place, 200, 200);
  EXPECT_EQ(place.top, -198) << "150 < 201: the bottom edge is put just outside";
  EXPECT_TRUE(pan.AtBottom());
  place = pan.Move(10, 0, place, 200, 200);
  EXPECT_EQ(place.top, -198) << "the axis stops following";
  pan.Release();
  // Press() clears the edge state and takes a new starting point, so the following move adds 60 -
  // 10 = 50 to -198.
  pan.Press(10, 10);
  EXPECT_FALSE(pan.AtBottom());
  place = pan.Move(10, 60, place, 200, 200);
  EXPECT_EQ(place.top, -148) << "a new press follows again";
}

TEST(ScrollPanelModel, PointerLeftOfOrAboveThePanelIsNegative) {
  ScrollPanelModel pan;
  PanelPlace place{-100, -100, 400, 400};
  pan.Press(5, 5);
  place = pan.Move(-20, -30, place, 200, 200);
  EXPECT_EQ(place, (PanelPlace{-125, -135, 400, 400}));
}

TEST(ScrollPanelModel, SmallPanelJumpsBetweenItsStops) {
  ScrollPanelModel pan;
  // The panel is smaller than the view, so one of its edges is always inside. Each move answers
  // the edge it finds: top to -1, then bottom to 202 (102 + 100), and back again.
  PanelPlace place{0, 50, 100, 100};
  place = pan.Move(0, 0, place, 200, 200);
  EXPECT_EQ(place.top, -1);
  EXPECT_TRUE(pan.AtTop());
  place = pan.Move(0, 0, place, 200, 200);
  EXPECT_EQ(place.top, 102);
  EXPECT_TRUE(pan.AtBottom());
  place = pan.Move(0, 0, place, 200, 200);
  EXPECT_EQ(place.top, -1);
}

}  // namespace
}  // namespace fb
