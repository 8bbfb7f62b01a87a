#include "fusebay/controls/pin_picture.h"

#include <gtest/gtest.h>

#include <vector>

namespace fb {
namespace {

TEST(PinPicture, FirstPinPositionByOrientation) {
  struct Case {
    int socket, chip, offset;
    bool orientation;
    int expected;
  } cases[] = {
      {48, 8, 0, true, 20},  {48, 40, 2, true, 2},   {48, 8, 0, false, 24},
      {48, 8, 3, false, 27}, {47, 48, 0, true, 0},  // (-1) / 2 rounds toward zero
  };
  for (const auto& c : cases)
    EXPECT_EQ(FirstPinPosition(c.socket, c.chip, c.offset, c.orientation), c.expected)
        << c.socket << " " << c.chip << " " << c.offset << " " << c.orientation;
}

TEST(PinPicture, BlocksNeedRoomAboveTheirRows) {
  // 24 rows of 9 pixels and one more: a control of 217 pixels has no room.
  EXPECT_FALSE(PinPictureLayout(100, 217, 48).DrawsBlocks());
  const PinPictureLayout tall(100, 218, 48);
  EXPECT_TRUE(tall.DrawsBlocks());
  EXPECT_EQ(tall.LeftBlock(0), (PinPicturePoint{2, 1}));
  EXPECT_EQ(tall.RightBlock(23), (PinPicturePoint{92, 1 + 9 * 23}));
}

TEST(PinPicture, ArrowStandsBesideItsPosition) {
  const PinPictureLayout layout(100, 300, 48);
  const int top = 300 - 9 * 24 - 1;
  EXPECT_EQ(layout.Arrow(0), (PinPicturePoint{14, top}));
  EXPECT_EQ(layout.Arrow(5), (PinPicturePoint{14, top + 45}));
  // Past the left column the arrow goes to the right column, counting back from the bottom.
  EXPECT_EQ(layout.Arrow(24), (PinPicturePoint{80, top + 9 * 23}));
  EXPECT_EQ(layout.Arrow(47), (PinPicturePoint{80, top}));
  EXPECT_FALSE(layout.Arrow(-1));
  EXPECT_FALSE(layout.Arrow(48)) << "a position equal to the count has no row";
  // A picture too short for blocks still places the arrow.
  EXPECT_EQ(PinPictureLayout(100, 217, 48).Arrow(0), (PinPicturePoint{14, 0}));
}

TEST(PinPicture, StatesFromAPinReading) {
  std::vector<int> reading(49, 0);
  reading[0] = 48;
  reading[1] = 1;   // open
  reading[2] = 0;   // contact
  reading[3] = 1;   // open but exempt
  reading[48] = 1;  // open
  const auto states = PinPictureStates(reading, [](int pin) { return pin == 3 || pin == 40; });
  ASSERT_TRUE(states);
  EXPECT_EQ((*states)[0], efsOpen);
  EXPECT_EQ((*states)[1], efsContact);
  EXPECT_EQ((*states)[2], efsExempt);
  EXPECT_EQ((*states)[39], efsExempt) << "an exempt pin is shown whatever it reads";
  EXPECT_EQ((*states)[47], efsOpen);
  EXPECT_EQ((*states)[10], efsContact);

  EXPECT_FALSE(PinPictureStates(std::span<const int>(reading).first(48), {})) << "too short";
  const auto noExempt = PinPictureStates(reading, {});
  ASSERT_TRUE(noExempt);
  EXPECT_EQ((*noExempt)[2], efsOpen);
}

}  // namespace
}  // namespace fb
