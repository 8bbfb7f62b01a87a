/*
 * Checks the drag logic of the design controls through points, sizes and button states alone, with
 * no window. A tracker is built from a set of rules; a press or a hover picks a mode, and moves
 * and releases then return a step holding an optional shift, width, height and cursor. The cases
 * show where the rule sets differ: the depth of the edges, the modes applied on release, and
 * whether a drag needs the control's own press. The last test covers the tab hit areas, handle
 * positions and default sizes.
 */
#include "fusebay/controls/drag_tracker.h"

#include <gtest/gtest.h>

#include "fusebay/controls/drag_control_layout.h"

namespace fb {
namespace {

struct Rules {
  const char* name;
  DragRules rules;
};
// The names serve only as failure messages in the loop that runs the same drag under every rule
// set.
const Rules kAll[] = {{"button", kButtonDgDrag},   {"check box", kCheckBoxDgDrag}, {"combo box", kComboBoxDgDrag},
                      {"panel", kPanelDgDrag},     {"painted", kDragControlDrag}};

TEST(DragTracker, PressDecidesBetweenMoveAndResize) {
  // A control 100 x 21: the bottom edge starts below y = 16.
  struct Case {
    DragRules rules;
    DragPoint p;
    bool move;
    int mode;
    DragCursor cursor;
  };
  // The rows sit on both sides of each boundary. At width 100, x = 95 still moves a button and 96
  // resizes it; at height 21, y = 16 still moves a panel and 17 resizes a button's height. A point
  // inside both edges gives kDragBoth, except for the check box, which has no height mode.
  const Case cases[] = {
      {kComboBoxDgDrag, {97, 5}, false, kDragWidth, DragCursor::SizeHorizontal},
      {kComboBoxDgDrag, {93, 5}, false, kDragWidth, DragCursor::SizeHorizontal},  // ten-pixel edge
      {kCheckBoxDgDrag, {97, 5}, false, kDragWidth, DragCursor::SizeHorizontal},
      {kCheckBoxDgDrag, {93, 5}, true, kDragNone, DragCursor::Ordinary},
      {kCheckBoxDgDrag, {97, 18}, false, kDragWidth, DragCursor::SizeHorizontal},  // width only
      {kCheckBoxDgDrag, {50, 18}, true, kDragNone, DragCursor::Ordinary},
      {kButtonDgDrag, {95, 5}, true, kDragNone, DragCursor::Ordinary},  // x > Width - 5 only
      {kButtonDgDrag, {96, 5}, false, kDragWidth, DragCursor::SizeHorizontal},
      {kButtonDgDrag, {50, 17}, false, kDragHeight, DragCursor::SizeVertical},
      {kPanelDgDrag, {50, 16}, true, kDragNone, DragCursor::Ordinary},
      {kPanelDgDrag, {99, 20}, false, kDragBoth, DragCursor::SizeDiagonal},
      {kDragControlDrag, {99, 20}, false, kDragBoth, DragCursor::SizeDiagonal},
      {kDragControlDrag, {10, 10}, true, kDragNone, DragCursor::Ordinary},
  };
  for (const auto& c : cases) {
    DragTracker t(c.rules);
    const DragStep step = t.Press(c.p, 100, 21);
    EXPECT_TRUE(t.Held());
    EXPECT_EQ(t.PressPoint(), c.p);
    EXPECT_EQ(t.Moving(), c.move) << c.p.x << "," << c.p.y << " edge " << c.rules.rightEdge;
    // The mode is compared only when the press starts a resize; the kDragNone entries of the
    // moving rows are not checked.
    if (!c.move) {
      EXPECT_EQ(t.Mode(), c.mode) << c.p.x << "," << c.p.y;
    }
    EXPECT_EQ(step.cursor, c.cursor) << c.p.x << "," << c.p.y;
  }
}

TEST(DragTracker, HeldMovesReportTheDisplacementAndResizesFollowThePointer) {
  for (const auto& [name, rules] : kAll) {
    DragTracker t(rules);
    (void)t.Press({10, 5}, 100, 21);
    DragStep step = t.Move({14, 2}, 100, 21, true);
    // This has to stop the test on failure, since the next line dereferences the optional.
    ASSERT_TRUE(step.shift) << name;
    // The shift is the pointer minus the press point: 14 - 10 = 4 and 2 - 5 = -3.
    EXPECT_EQ(*step.shift, (DragPoint{4, -3})) << name;
    EXPECT_FALSE(step.width || step.height || step.cursor) << name;

    (void)t.Press({97, 5}, 100, 21);
    // A width drag takes the pointer's x without its sign, so -130 gives 130, and it ignores the y
    // of 40 altogether.
    step = t.Move({-130, 40}, 100, 21, true);
    EXPECT_FALSE(step.shift) << name;
    EXPECT_EQ(step.width, 130) << name << ": dragged past the left side, the control grows again";
    EXPECT_FALSE(step.height) << name;
  }
  DragTracker corner(kPanelDgDrag);
  (void)corner.Press({99, 20}, 100, 21);
  const DragStep step = corner.Move({120, -30}, 100, 21, true);
  // In the corner both axes follow the pointer, the height again without its sign: -30 gives 30.
  EXPECT_EQ(step.width, 120);
  EXPECT_EQ(step.height, 30);
}

TEST(DragTracker, ReleaseAppliesOnlyTheClassesModes) {
  struct Case {
    const char* name;
    DragRules rules;
    DragPoint press;
    std::optional<int> width, height;
  };
  // The same release point is used throughout, so the differences come from the rules and the
  // press. The combo box press does start a width drag, yet its release reports no size.
  const Case cases[] = {
      {"button corner", kButtonDgDrag, {99, 20}, 140, 33},
      {"check box width", kCheckBoxDgDrag, {99, 20}, 140, std::nullopt},
      {"combo box: none", kComboBoxDgDrag, {99, 5}, std::nullopt, std::nullopt},
      {"panel height", kPanelDgDrag, {50, 20}, std::nullopt, 33},
      {"painted corner", kDragControlDrag, {99, 20}, 140, 33},
  };
  for (const auto& c : cases) {
    DragTracker t(c.rules);
    (void)t.Press(c.press, 100, 21);
    const DragStep step = t.Release({140, 33});
    EXPECT_FALSE(t.Held()) << c.name;
    EXPECT_EQ(t.ReleasePoint(), (DragPoint{140, 33}));
    EXPECT_FALSE(step.shift) << c.name;
    EXPECT_EQ(step.width, c.width) << c.name;
    EXPECT_EQ(step.height, c.height) << c.name;
  }
  DragTracker move(kButtonDgDrag);
  (void)move.Press({10, 5}, 100, 21);
  // A release that ends a move still reports the distance from the press, 12 - 10 = 2 across and 0
  // down.
  EXPECT_EQ(move.Release({12, 5}).shift, (DragPoint{2, 0}));
}

TEST(DragTracker, HoveringSetsCursorAndModeWithoutStartingAnything) {
  DragTracker t(kButtonDgDrag);
  // With the button up, Move only classifies the point, the way a press would: y = 18 lies in the
  // bottom edge of a 21-pixel control.
  EXPECT_EQ(t.Move({50, 18}, 100, 21, false).cursor, DragCursor::SizeVertical);
  EXPECT_EQ(t.Mode(), kDragHeight);
  EXPECT_FALSE(t.Held());
  EXPECT_EQ(t.Move({50, 5}, 100, 21, false).cursor, DragCursor::Ordinary);
  EXPECT_EQ(t.Mode(), kDragHeight) << "the mode stays until an edge sets another";

  // The press flag classes ignore the button state: without a press nothing is dragged.
  DragTracker check(kCheckBoxDgDrag);
  const DragStep step = check.Move({50, 5}, 100, 21, true);
  EXPECT_FALSE(step.shift || step.width);
}

TEST(DragTracker, ButtonStateClassesDragWithoutTheirOwnPress) {
  // A panel hovered at its right edge, then dragged with a button pressed elsewhere: a resize.
  DragTracker panel(kPanelDgDrag);
  (void)panel.Move({98, 5}, 100, 41, false);
  EXPECT_FALSE(panel.Moving());
  // The width mode left by the hover decides this drag, so the panel resizes although Press was
  // never called.
  EXPECT_EQ(panel.Move({120, 5}, 100, 41, true).width, 120);
  // The button released: back to hovering.
  EXPECT_EQ(panel.Move({50, 5}, 100, 41, false).cursor, DragCursor::Ordinary);
  EXPECT_FALSE(panel.Held());

  // The painted control keeps a resizing flag: hovering at the right edge leaves it (still a move
  // here), hovering at the bottom edge clears it.
  DragTracker painted(kDragControlDrag);
  (void)painted.Press({10, 10}, 100, 41);
  (void)painted.Release({10, 10});
  (void)painted.Move({98, 10}, 100, 41, false);
  EXPECT_TRUE(painted.Moving());
  EXPECT_EQ(painted.Mode(), kDragWidth);
  // The shift is measured from the last press at (10, 10), even though that press was released: 15
  // - 10 = 5 and 12 - 10 = 2.
  EXPECT_EQ(painted.Move({15, 12}, 100, 41, true).shift, (DragPoint{5, 2}));
  (void)painted.Press({98, 10}, 100, 41);
  (void)painted.Release({98, 10});
  // A press on the right edge sets the resizing flag and the release leaves it set. Hovering at
  // the bottom edge then brings moving back while the mode becomes kDragHeight.
  EXPECT_FALSE(painted.Moving());
  (void)painted.Move({50, 39}, 100, 41, false);
  EXPECT_TRUE(painted.Moving());
  EXPECT_EQ(painted.Mode(), kDragHeight);
}

TEST(DragControlLayout, PagesAndHandles) {
  struct Case {
    int x, y, page;
  };
  // The expected pages fit tabs 66 pixels wide: 140 / 66 is 2, 263 / 66 is 3, and 264 would begin
  // a fifth tab. A point below the tab row, such as y = 30, belongs to no page.
  for (const auto& c : {Case{140, 10, 2}, Case{300, 10, -1}, Case{100, 30, -1}, Case{4, 23, 0}, Case{263, 0, 3},
                        Case{264, 10, -1} /* one past the last tab */, Case{-200, 10, -1}, Case{0, 0, 0}})
    EXPECT_EQ(FocusOnePage(c.x, c.y, kPageControlPages), c.page) << c.x << "," << c.y;
  EXPECT_EQ(FocusOnePage(2, 2, 0), -1);

  // The handles run clockwise from the top left. The middles use halved sizes, 285 / 2 = 142 and
  // 191 / 2 = 95, and the far ones sit 3 short of the size, at 282 and 188.
  const auto h = FocusHandleCentres(285, 191);
  EXPECT_EQ(h[0], (DragPoint{2, 2}));
  EXPECT_EQ(h[1], (DragPoint{142, 2}));
  EXPECT_EQ(h[4], (DragPoint{282, 188}));
  EXPECT_EQ(h[7], (DragPoint{2, 95}));
  EXPECT_EQ(DragControlSizeFor(e_PageControl).width, 285);
  EXPECT_EQ(DragControlSizeFor(e_Edit).height, 21);
  EXPECT_TRUE(DragControlSizeFor(e_Panel).acceptsControls);
  EXPECT_FALSE(DragControlSizeFor(e_Label).acceptsControls);
}

}  // namespace
}  // namespace fb
