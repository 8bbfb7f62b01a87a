/*
 * Tests the value behind a progress bar: a range, a position kept inside it, a floored percentage
 * and a caption. The setters return whether the bar needs repainting, so callers can skip needless
 * drawing. Changing one end of the range can move the other end and the position too.
 */
#include "fusebay/controls/pro_bar_value.h"

#include <gtest/gtest.h>

#include <limits>

namespace fb {
namespace {

TEST(ProBarValue, PercentIsFloored) {
  ProBarValue v;
  v.SetMaxValue(3);
  v.SetProgress(1);
  EXPECT_EQ(v.GetPercentDone(), 33);
  v.SetProgress(2);
  EXPECT_EQ(v.GetPercentDone(), 66);
  v.SetProgress(3);
  EXPECT_EQ(v.GetPercentDone(), 100);

  ProBarValue wide;
  wide.SetMinValue(std::numeric_limits<std::int32_t>::min());
  wide.SetMaxValue(std::numeric_limits<std::int32_t>::max());
  wide.SetProgress(0);
  // The span is 2^32 - 1 and the distance done 2^31, neither of which fits a signed 32-bit
  // integer.
  EXPECT_EQ(wide.GetPercentDone(), 50) << "no overflow across the whole range";
}

TEST(ProBarValue, ValuesAreClampedIntoTheRange) {
  ProBarValue v;
  v.SetProgress(150);
  EXPECT_EQ(v.Progress(), 100);
  v.SetProgress(-5);
  EXPECT_EQ(v.Progress(), 0);
  v.SetProgress(std::numeric_limits<std::int32_t>::max());
  // 100 plus this amount exceeds 32 bits; the sum has to stop at the maximum and not wrap to a
  // negative value.
  v.AddProgress(std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(v.Progress(), 100);
}

TEST(ProBarValue, RepaintOnlyWhenThePercentChanges) {
  ProBarValue v;
  v.SetMaxValue(10000);
  int repaints = 0;
  // Each true adds 1. The percentage changes at every hundredth step, which makes 100 repaints.
  for (int i = 1; i <= 10000; ++i) repaints += v.SetProgress(i);
  EXPECT_EQ(repaints, 100);
  EXPECT_FALSE(v.SetProgress(10000));
}

TEST(ProBarValue, ZeroClearsTheCaption) {
  ProBarValue v;
  v.SetCaption("Reading");
  EXPECT_EQ(v.Text(), "Reading 0%");
  // The position was 0 already; the repaint is due to the cleared caption.
  EXPECT_TRUE(v.SetProgress(0));
  EXPECT_EQ(v.Caption(), "");
  EXPECT_EQ(v.Text(), " 0%");
}

TEST(ProBarValue, RangeChanges) {
  ProBarValue v;
  EXPECT_FALSE(v.SetMaxValue(0)) << "0 is ignored";
  EXPECT_EQ(v.MaxValue(), 100);
  v.SetProgress(80);
  EXPECT_TRUE(v.SetMaxValue(50));
  EXPECT_EQ(v.Progress(), 50);
  EXPECT_TRUE(v.SetMinValue(10));
  v.SetProgress(0);
  EXPECT_EQ(v.Progress(), 10);
  EXPECT_EQ(v.GetPercentDone(), 0);
  EXPECT_FALSE(v.SetMinValue(10));
  EXPECT_TRUE(v.SetMaxValue(50)) << "the same maximum still repaints";

  v.SetMinValue(20);
  v.SetMaxValue(20);
  // Minimum and maximum are equal here, so a plain division by the span would divide by zero.
  EXPECT_EQ(v.GetPercentDone(), 0) << "an empty range shows 0";
}

TEST(ProBarValue, OutOfOrderRangeTakesTheOtherEndAlong) {
  ProBarValue v;
  v.SetMinValue(10);
  std::string complaint;
  EXPECT_TRUE(v.SetMaxValue(5, &complaint));
  // The complaint names the range that would have been accepted, starting one above the minimum of
  // 10. The value is applied all the same, and the minimum comes down to 5 with it.
  EXPECT_EQ(complaint, "Value must be between 11 and 2147483647");
  EXPECT_EQ(v.MinValue(), 5);
  EXPECT_EQ(v.MaxValue(), 5);

  // A new range set minimum first still ends as asked.
  ProBarValue w;
  EXPECT_TRUE(w.SetMinValue(200, &complaint));
  EXPECT_EQ(complaint, "Value must be between -2147483647 and 99");
  // The previous call had pulled the maximum up to 200, so raising it now completes the range.
  w.SetMaxValue(300);
  EXPECT_EQ(w.MinValue(), 200);
  EXPECT_EQ(w.MaxValue(), 300);
  EXPECT_EQ(w.Progress(), 200);
}

}  // namespace
}  // namespace fb
