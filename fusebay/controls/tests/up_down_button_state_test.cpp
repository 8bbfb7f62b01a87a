/*
 * Drives UpDownButtonState through presses, releases, enters and leaves, and compares the events
 * returned by single calls as well as the state left behind. The held state and the pointer being
 * inside are checked separately, because the button is drawn pressed only while both hold. The
 * last test pins the arrow corners for given widths and heights.
 */
#include "fusebay/controls/up_down_button_state.h"

#include <gtest/gtest.h>

namespace fb {
namespace {

using Event = UpDownButtonState::Event;
using Events = std::vector<Event>;

TEST(UpDownButtonState, PressEntersFirstAndFiresDown) {
  UpDownButtonState s;
  EXPECT_EQ(s.Press(true), (Events{Event::MouseEnter, Event::MouseDown}));
  EXPECT_TRUE(s.MouseIn());
  EXPECT_TRUE(s.DrawnPressed());
  EXPECT_EQ(s.Release(true), Events{Event::MouseUp});
  EXPECT_FALSE(s.Pressed());
  EXPECT_FALSE(s.DrawnPressed());
}

TEST(UpDownButtonState, DraggedOffAndBackWhileHeld) {
  UpDownButtonState s;
  s.Enter();
  s.Press(true);
  EXPECT_EQ(s.Leave(), Events{Event::MouseLeave});
  EXPECT_FALSE(s.DrawnPressed());
  EXPECT_TRUE(s.Pressed());
  EXPECT_EQ(s.Enter(), Events{Event::MouseEnter});
  EXPECT_TRUE(s.DrawnPressed());
  s.Leave();
  EXPECT_EQ(s.Release(true), Events{Event::MouseUp}) << "released outside still fires up";
  EXPECT_FALSE(s.DrawnPressed());
  EXPECT_FALSE(s.Pressed());
  // The pointer already left before the release, so a second leave has nothing to report.
  EXPECT_TRUE(s.Leave().empty());
}

TEST(UpDownButtonState, OtherButtonsFireWithoutPressing) {
  UpDownButtonState s;
  s.Enter();
  EXPECT_EQ(s.Press(false), Events{Event::MouseDown});
  EXPECT_FALSE(s.Pressed());
  EXPECT_EQ(s.Release(false), Events{Event::MouseUp});
}

TEST(ArrowPoints, CentredTriangle) {
  using P = ArrowPoint;
  EXPECT_EQ(ArrowPoints(ebudbtUp, 17, 8), (std::array<P, 3>{P{8, 2}, P{5, 5}, P{11, 5}}));
  EXPECT_EQ(ArrowPoints(ebudbtDown, 17, 8), (std::array<P, 3>{P{8, 5}, P{11, 2}, P{5, 2}}));
  // An odd spare row goes above a down arrow.
  EXPECT_EQ(ArrowPoints(ebudbtDown, 17, 9), (std::array<P, 3>{P{8, 6}, P{11, 3}, P{5, 3}}));
  // An up arrow keeps two rows above it, so of five spare rows the odd one falls below.
  EXPECT_EQ(ArrowPoints(ebudbtUp, 17, 9), (std::array<P, 3>{P{8, 2}, P{5, 5}, P{11, 5}}));
}

}  // namespace
}  // namespace fb
