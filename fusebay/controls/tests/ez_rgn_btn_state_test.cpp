/*
 * Drives a button state object with pointer, key and repeat-timer calls and checks its two
 * outputs: the list of events each call returns, and the picture Choice() derives from the state
 * left behind. State carries over between calls, so the order of lines within a test is the
 * scenario, while each test starts from a fresh object.
 */
#include "fusebay/controls/ez_rgn_btn_state.h"

#include <gtest/gtest.h>

namespace fb {
namespace {

using EzEvent = EzRgnBtnState::Event;
using EzEvents = EzRgnBtnState::Events;

TEST(EzRgnBtnState, PictureFollowsPointerAndButton) {
  EzRgnBtnState s;
  EXPECT_EQ(s.Choice(), EzPicture::Idle);
  EXPECT_EQ(s.Enter(), EzEvents{EzEvent::MouseEnter});
  EXPECT_EQ(s.Choice(), EzPicture::Up);
  EXPECT_TRUE(s.Enter().empty()) << "already over it";
  EXPECT_EQ(s.Press(), EzEvents{EzEvent::MouseDown});
  EXPECT_EQ(s.Choice(), EzPicture::Down);
  // Leaving does not end the press: Idle shows while the pointer is outside, and coming back gives
  // Down again without a new Press().
  s.Leave();
  EXPECT_EQ(s.Choice(), EzPicture::Idle) << "held outside";
  s.Enter();
  EXPECT_EQ(s.Choice(), EzPicture::Down);
  // The expected list needs its own parentheses, because the macro would otherwise split its
  // arguments at the comma inside the braces.
  EXPECT_EQ(s.Release(true), (EzEvents{EzEvent::MouseUp, EzEvent::Click}));
  EXPECT_EQ(s.Choice(), EzPicture::Up);

  s.SetForcedDown(true);
  EXPECT_EQ(s.Choice(), EzPicture::Down);
  EXPECT_TRUE(s.SetEnabled(false));
  EXPECT_FALSE(s.SetEnabled(false));
  EXPECT_EQ(s.Choice(), EzPicture::Idle) << "a disabled button always shows its idle (disabled) picture";
}

TEST(EzRgnBtnState, ClicksNeedAnEnabledButtonAndAWholePress) {
  EzRgnBtnState s;
  s.Press();
  EXPECT_EQ(s.Release(false), EzEvents{EzEvent::MouseUp}) << "released outside";

  // A double click: press, release (click), second press ignored, release without a click.
  s.Press();
  EXPECT_EQ(s.Release(true), (EzEvents{EzEvent::MouseUp, EzEvent::Click}));
  s.DoublePress();
  EXPECT_EQ(s.Release(true), EzEvents{EzEvent::MouseUp});

  EXPECT_EQ(s.KeyDown(13), EzEvents{EzEvent::Click});
  EXPECT_TRUE(s.KeyDown(32).empty());
  s.SetEnabled(false);
  EXPECT_TRUE(s.KeyDown(13).empty());
  EXPECT_EQ(s.Press(), EzEvents{EzEvent::MouseDown}) << "a disabled button still tracks the mouse";
  EXPECT_EQ(s.Release(true), EzEvents{EzEvent::MouseUp});
  EXPECT_TRUE(s.RepeatTick().empty());
}

TEST(EzRgnBtnState, RepeatRunsWhileHeldInside) {
  EzRgnBtnState s;
  s.Enter();
  s.Press();
  EXPECT_FALSE(s.RepeatRuns()) << "auto-repeat off";
  // Three conditions must hold together: auto-repeat on, button held, pointer inside. The
  // following lines drop the last two in turn.
  s.SetAutoRepeat(true);
  EXPECT_TRUE(s.RepeatRuns());
  s.Leave();
  EXPECT_FALSE(s.RepeatRuns());
  s.Enter();
  EXPECT_TRUE(s.RepeatRuns());
  s.Release(true);
  EXPECT_FALSE(s.RepeatRuns());
}

TEST(EzRgnBtnState, CaptionIsCentredByByteLength) {
  EXPECT_EQ(CaptionByteLength("abc"), 3);
  EXPECT_EQ(CaptionByteLength("中文 "), 5);
  EXPECT_EQ(CaptionOrigin(68, 25, 6, 13, "abc"), (EzCaptionOrigin{25, 6}));
  // Five bytes of width 6 take 30, so x = (68 - 30) / 2 = 19, and y = (25 - 13) / 2 = 6.
  EXPECT_EQ(CaptionOrigin(68, 25, 6, 13, "中文 "), (EzCaptionOrigin{19, 6}));
  EXPECT_EQ(CaptionOrigin(10, 25, 6, 13, "abcd").x, -7) << "truncates toward zero";
}

}  // namespace
}  // namespace fb
