/*
 * Renders a progress bar to an image and reads back exact colours, so a fill or frame that is one
 * pixel off fails. The cases build fresh bars, set range, progress and kind, then sample or count
 * pixels; a tolerance of 0 demands the exact colour. Caption text is located by rendering the same
 * bar with and without it and comparing the two. The last case builds a picture for viewing and
 * checks just one percentage.
 */
#include "fusebay/controls/ui/pro_bar.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "fusebay/controls/ui/ui_helpers.h"
#include "render_support.h"

namespace fb {
namespace {

using testing::Near;

const QColor kBlue(0, 0, 255), kWhite(Qt::white), kBlack(Qt::black), kYellow(255, 255, 0);

// The bar keeps its default size, read here as 100 x 100: coordinates 0 and 99 are the frame,
// which leaves 98 x 98 inside.
TEST(TProBar, HorizontalFillWidth) {
  TProBar bar;
  bar.SetShowText(false);
  bar.SetForeColor(clBlue);
  bar.SetProgress(50);
  const QImage image = bar.Render();
  // W = 98 + 1 = 99, fill width 49: filled up to x = 49, not including it.
  for (int y : {1, 50, 98}) {
    EXPECT_TRUE(Near(image.pixel(1, y), kBlue, 0));
    EXPECT_TRUE(Near(image.pixel(48, y), kBlue, 0));
    EXPECT_TRUE(Near(image.pixel(49, y), kWhite, 0));
    EXPECT_TRUE(Near(image.pixel(98, y), kWhite, 0));
  }
  for (int i = 0; i < 100; ++i) {
    EXPECT_TRUE(Near(image.pixel(0, i), kBlack, 0));
    EXPECT_TRUE(Near(image.pixel(99, i), kBlack, 0));
    EXPECT_TRUE(Near(image.pixel(i, 0), kBlack, 0));
    EXPECT_TRUE(Near(image.pixel(i, 99), kBlack, 0));
  }
  // At 100 percent the fill width is 99, so it ends before x = 99 and leaves the frame column
  // black.
  bar.SetProgress(100);
  EXPECT_EQ(testing::CountNear(bar.Render(), QRect(1, 1, 98, 98), kBlue, 0), 98 * 98);

  // Without a frame the full 100 pixels count: 50 percent fills columns 0..49, and column 50 is
  // the first white one.
  bar.SetBorderStyle(0);
  bar.SetProgress(50);
  const QImage open = bar.Render();
  EXPECT_TRUE(Near(open.pixel(0, 0), kBlue, 0));
  EXPECT_TRUE(Near(open.pixel(49, 99), kBlue, 0));
  EXPECT_TRUE(Near(open.pixel(50, 99), kWhite, 0));
}

TEST(TProBar, VerticalFillAndEmptyRange) {
  TProBar bar;
  bar.SetShowText(false);
  bar.SetKind(pbkVertical);
  bar.SetProgress(50);
  const QImage image = bar.Render();
  // H = 99, fill height 49: rows 50..98.
  EXPECT_TRUE(Near(image.pixel(50, 49), kWhite, 0));
  EXPECT_TRUE(Near(image.pixel(50, 50), kBlack, 0));
  EXPECT_TRUE(Near(image.pixel(50, 98), kBlack, 0));
  // The fill is black like the frame, so the counted area leaves out columns 0 and 99 and row 99.
  EXPECT_EQ(testing::CountNear(image, QRect(1, 50, 98, 49), kBlack, 0), 98 * 49);

  // Minimum equal to maximum leaves no span to divide by; the result must be 0 percent and an
  // unfilled bar.
  TProBar empty;
  empty.SetShowText(false);
  empty.SetMinValue(20);
  empty.SetMaxValue(20);
  empty.SetProgress(20);
  EXPECT_EQ(empty.GetPercentDone(), 0);
  EXPECT_EQ(testing::CountNear(empty.Render(), QRect(1, 1, 98, 98), kWhite, 0), 98 * 98);
}

TEST(TProBar, PercentTextIsCentredAndInverted) {
  TProBar bar;
  bar.resize(200, 20);
  bar.setFont(EzCreateFont(&bar, "Verdana", 90, 0, kFontBold, true));
  bar.SetForeColor(clBlue);
  bar.SetMaxValue(10);
  bar.SetProgress(5);
  bar.SetString("Reading");
  EXPECT_EQ(bar.Caption(), "Reading");
  const QImage image = bar.Render();
  const QRect inner(1, 1, 198, 18);
  // Text over the fill is blue inverted (yellow), over the white part black.
  EXPECT_GT(testing::CountNear(image, QRect(1, 1, 99, 18), kYellow, 0), 10);
  // Half of 199 is 99, so the fill ends at x = 98; starting at 101 keeps this area clear of it.
  EXPECT_GT(testing::CountNear(image, QRect(101, 1, 98, 18), kBlack, 0), 10);
  // Nothing but the four colours: no smoothing fringes.
  EXPECT_EQ(testing::Count(image, image.rect(), [](QRgb p) {
              return !Near(p, kBlue, 0) && !Near(p, kWhite, 0) && !Near(p, kBlack, 0) &&
                     !Near(p, kYellow, 0);
            }),
            0);
  // Centred: the ink of the text, found by comparing with a textless rendering.
  bar.SetShowText(false);
  const QImage plain = bar.Render();
  QRect ink;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 200; ++x)
      if (image.pixel(x, y) != plain.pixel(x, y)) ink |= QRect(x, y, 1, 1);
  ASSERT_FALSE(ink.isNull());
  // These sums are doubled centres, so a difference of 4 allows the text to sit two pixels off.
  EXPECT_LE(std::abs((ink.left() + ink.right()) - (inner.left() + inner.right())), 4);
  testing::SaveScreenshot(image, "pro_bar_text");

  bar.SetProgress(0);
  EXPECT_EQ(bar.Caption(), "") << "a new run clears the caption";
}

TEST(TProBar, OutOfOrderRangeIsTakenNotThrown) {
  TProBar bar;
  // A minimum above the current maximum pulls the maximum and the progress up with it.
  bar.SetMinValue(300);
  EXPECT_EQ(bar.MinValue(), 300);
  EXPECT_EQ(bar.MaxValue(), 300);
  EXPECT_EQ(bar.Progress(), 300);
}

TEST(TProBar, Screenshot) {
  QImage sheet(5 * 110, 110 + 30, QImage::Format_RGB32);
  sheet.fill(Qt::lightGray);
  QPainter p(&sheet);
  for (int kind = pbkText; kind <= pbkNeedle; ++kind) {
    TProBar bar;
    bar.setFont(EzCreateFont(&bar, "Verdana", 80, 0, 0, true));
    bar.SetKind(kind);
    // 16727808 is 0xFF3F00 in blue-green-red order, hence red 0, green 0x3F, blue 0xFF.
    bar.SetForeColor(16727808);
    bar.SetBackColor(clBtnFace);
    bar.SetProgress(30 + kind * 10);
    p.drawImage(5 + kind * 110, 5, bar.Render());
  }
  TProBar dialog;
  dialog.resize(540, 20);
  dialog.setFont(EzCreateFont(&dialog, "Verdana", 80, 0, 0, true));
  dialog.SetForeColor(16727808);
  dialog.SetBackColor(clBtnFace);
  dialog.SetString("编程 Program");
  dialog.SetProgress(63);
  p.drawImage(5, 115, dialog.Render());
  p.end();
  testing::SaveScreenshot(sheet, "pro_bar");
  EXPECT_EQ(dialog.GetPercentDone(), 63);
}

}  // namespace
}  // namespace fb
