/*
 * Compares the pin picture pixel by pixel with patterns written out as text, so a change of one
 * pixel in a block or the arrow fails. The control draws 24 blocks down each side, numbered down
 * the left and up the right, with an arrow beside the first pin. Helpers turn a pattern into
 * pixels and count the differences, 0 meaning a perfect match. The tests set states and position
 * on the control, render its host and look at the places worked out from the picture's height.
 */
#include "fusebay/controls/ui/pins_connected.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <sstream>
#include <vector>

#include "render_support.h"

namespace fb {
namespace {

// The block patterns as the picture's design gives them: rows split by "/", colours 0xBBGGRR.
const char* const kPatterns[4] = {
    "669966 669933 669933 669933 669933 669933 669966 / 669933 66CC66 99CC99 99CC99 99CC99 66CC66 669933 / "
    "669933 669966 66CC66 66CC66 66CC66 CC9966 669933 / 669933 669966 66CC66 66CC66 66CC66 CC9966 669933 / "
    "669933 66CC66 66CC66 66CC66 66CC66 66CC66 669933 / 777777 669966 669966 669966 669966 669966 777777",
    "A4A0A0 777777 777777 777777 777777 777777 A4A0A0 / 777777 A4A0A0 B2B2B2 B2B2B2 B2B2B2 A4A0A0 777777 / "
    "777777 999999 A4A0A0 A4A0A0 A4A0A0 999999 777777 / 777777 A4A0A0 B2B2B2 B2B2B2 B2B2B2 A4A0A0 777777 / "
    "777777 A4A0A0 A4A0A0 A4A0A0 A4A0A0 A4A0A0 777777 / A4A0A0 777777 777777 777777 777777 777777 A4A0A0",
    "CC9999 CC6633 CC6633 CC6633 CC6633 CC6633 CC9999 / CC6633 CC9966 FFCC99 FFCC99 FFCC99 CC9966 CC6633 / "
    "CC6633 CC9966 CC9966 CC9966 CC9966 CC9966 CC6633 / CC6633 CC9966 FFCC66 FFCC66 FFCC66 CC9966 CC6633 / "
    "CC6633 CC9966 CC9966 CC9966 CC9966 CC9966 CC6633 / CC9999 CC6633 CC6633 CC6633 CC6633 CC6633 CC9999",
    "0040F5 0004BE 0004BE 0004BE 0004BE 0004BE 0040F5 / 0004BE 0040F5 005CF5 005CF5 005CF5 0040F5 0004BE / "
    "0004BE 0040F5 0040F5 0040F5 0040F5 0040F5 0004BE / 0004BE 0040F5 005CF5 005CF5 005CF5 0040F5 0004BE / "
    "0004BE 0040F5 0040F5 0040F5 0040F5 0040F5 0004BE / 0040F5 0004BE 0004BE 0004BE 0004BE 0004BE 0040F5",
};

// The arrow has 25 marked pixels (1 + 2 + 6 + 7 + 6 + 2 + 1) and is the same when mirrored, so one
// shape serves both sides.
const char* const kArrow[7] = {"...#...", "..##...", ".######", "#######", ".######", "..##...", "...#..."};

// Red is in the low byte: 0xCC6633 becomes red 0x33, green 0x66, blue 0xCC.
QRgb FromBgr(unsigned bgr) { return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// 6 rows of 7 colours; states other than 0..3 are white.
std::vector<QRgb> Expected(int state) {
  std::vector<QRgb> pixels;
  // 42 is 6 rows of 7 pixels; this also keeps kPatterns from being indexed outside its four
  // entries.
  if (state < 0 || state > 3) return std::vector<QRgb>(42, qRgb(255, 255, 255));
  std::istringstream in(kPatterns[state]);
  std::string word;
  // The "/" only marks the end of a row for the reader; the pixels are stored in one run.
  while (in >> word)
    if (word != "/") pixels.push_back(FromBgr(static_cast<unsigned>(std::stoul(word, nullptr, 16))));
  return pixels;
}

// Mismatching pixels of the block at (x, y).
int BlockMismatches(const QImage& image, int x, int y, int state) {
  const auto expected = Expected(state);
  int bad = 0;
  // Row i, column j is entry i * 7 + j: row 2, column 3 is entry 17.
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 7; ++j) bad += image.pixel(x + j, y + i) != expected[static_cast<std::size_t>(i * 7 + j)];
  return bad;
}

// Pixels of the arrow with its top-left at (x, y) that do not show; and marked pixels elsewhere.
int ArrowMismatches(const QImage& image, int x, int y) {
  // Counts only the arrow's own pixels that are missing. Extra marked pixels do not show here, so
  // tests pair it with ArrowPixels.
  const QRgb mark = FromBgr(0x80A0A0);
  int bad = 0;
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 7; ++c)
      if (kArrow[r][c] == '#') bad += image.pixel(x + c, y + r) != mark;
  return bad;
}

int ArrowPixels(const QImage& image) {
  // Has to match exactly: the mark 0x80A0A0 differs from the grey 0xA4A0A0 in the block patterns
  // by its blue byte alone.
  return testing::Count(image, image.rect(), [](QRgb p) { return p == FromBgr(0x80A0A0); });
}

// The host is declared first because the control is created as its child; Qt deletes the child
// with its parent, so pins needs no delete. Rendering goes through the host.
struct Picture {
  QWidget host;
  TPinsConnected* pins;
  explicit Picture(int height, int width = 100) : pins(new TPinsConnected(&host)) {
    host.resize(width, height);
    pins->setGeometry(0, 0, width, height);
  }
  QImage Shot() { return testing::Render(host); }
};

TEST(TPinsConnected, GreyBlocksAndArrowBeforeAnyStates) {
  Picture p(300);
  const QImage image = p.Shot();
  testing::SaveScreenshot(image, "pins_connected_initial");
  // Rows are 9 pixels apart, a block of 6 and a gap of 3. For a height of 300 the first starts at
  // 300 - 216 - 1 = 83 and the last at 290.
  const int top = 300 - 9 * 24 - 1;
  for (int r = 0; r < 24; ++r) {
    EXPECT_EQ(BlockMismatches(image, 2, top + 9 * r, 1), 0) << "left row " << r;
    EXPECT_EQ(BlockMismatches(image, 92, top + 9 * r, 1), 0) << "right row " << r;
  }
  EXPECT_EQ(ArrowMismatches(image, 14, top), 0);
  // Together with the 0 mismatches above, a total of 25 proves that there is one complete arrow
  // and no stray pixel.
  EXPECT_EQ(ArrowPixels(image), 25) << "only the arrow's pixels";
  EXPECT_EQ(image.pixel(50, 5), qRgb(255, 255, 255));
}

TEST(TPinsConnected, EveryStateDrawsItsPatternPixelForPixel) {
  Picture p(300);
  std::vector<int> states(48);
  // 256 is drawn as state 0 and 0x103 as state 3; 4 and 255 have no pattern and come out white.
  const int values[] = {0, 1, 2, 3, 4, 255, 256, 0x103};  // only the low byte counts
  for (int i = 0; i < 48; ++i) states[static_cast<std::size_t>(i)] = values[i % 8];
  ASSERT_TRUE(p.pins->SetDisplayBuff(48, states));
  // The arrow's place is (48 - 8) / 2 = 20, a position below 24 and so on the left side.
  p.pins->SetPinsPos(48, 8, 0, true);
  const QImage image = p.Shot();
  testing::SaveScreenshot(image, "pins_connected_states");
  const int top = 300 - 9 * 24 - 1;
  for (int r = 0; r < 24; ++r) {
    const int left = states[static_cast<std::size_t>(r)] & 0xFF;
    // The right side counts upwards: entry 47 is at the top and entry 24 at the bottom.
    const int right = states[static_cast<std::size_t>(47 - r)] & 0xFF;
    EXPECT_EQ(BlockMismatches(image, 2, top + 9 * r, left), 0) << "left row " << r;
    EXPECT_EQ(BlockMismatches(image, 92, top + 9 * r, right), 0) << "right row " << r;
  }
  EXPECT_EQ(ArrowMismatches(image, 14, top + 9 * 20), 0) << "beside position 20";
}

TEST(TPinsConnected, ArrowPlacesAndShortPicture) {
  {
    Picture p(300);
    p.pins->SetPinsPos(48, 8, 0, false);
    EXPECT_EQ(p.pins->FirstPin(), 24);
    const QImage image = p.Shot();
    // Position 24 is the lowest on the right, row 47 - 24 = 23. The arrow stands at x = 80, to the
    // left of the blocks at 92.
    EXPECT_EQ(ArrowMismatches(image, 80, 300 - 9 * 24 - 1 + 9 * 23), 0) << "beside socket pin 25";
  }
  {
    Picture p(300);
    p.pins->SetPinsPos(48, 50, 0, true);  // (48 - 50) / 2 = -1: no mark
    EXPECT_EQ(p.pins->FirstPin(), -1);
    EXPECT_EQ(ArrowPixels(p.Shot()), 0);
  }
  {
    Picture p(300);
    // Half the difference less the offset: 48 / 2 + 24 = 48. Valid positions are 0 to 47, so
    // nothing is marked.
    p.pins->SetPinsPos(48, 0, -24, true);  // a position equal to the count
    EXPECT_EQ(p.pins->FirstPin(), 48);
    EXPECT_EQ(ArrowPixels(p.Shot()), 0);
  }
  {
    // At this height the first row would start at 217 - 216 - 1 = 0, which leaves no room above
    // it, so the blocks are left out but the arrow is still drawn at the top.
    Picture p(217);
    const QImage image = p.Shot();
    EXPECT_EQ(testing::CountUnlike(image, image.rect(), Qt::white, 0), 25) << "no blocks, only the arrow";
    EXPECT_EQ(ArrowMismatches(image, 14, 0), 0);
  }
}

TEST(TPinsConnected, CountsBeyondTheTableAreRefused) {
  TPinsConnected pins;
  std::vector<int> states(300, 0);
  EXPECT_FALSE(pins.SetDisplayBuff(257, states));
  EXPECT_FALSE(pins.SetDisplayBuff(-1, states));
  EXPECT_FALSE(pins.SetDisplayBuff(40, std::span<const int>(states).first(20))) << "fewer states than the count";
  // Refused calls must leave the table as it was: still 48 pins, each in the grey state 1 it began
  // with.
  EXPECT_EQ(pins.Count(), 48);
  EXPECT_EQ(pins.State(0), 1);
  // 256 is the largest count accepted; having more states than the count is no reason to refuse.
  EXPECT_TRUE(pins.SetDisplayBuff(256, states));
  EXPECT_EQ(pins.State(255), 0);
}

TEST(TPinsConnected, PictureSitsAboveTheBottomAndRepaintsWithoutBackground) {
  Picture p(300, 120);
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(QColor(0x12, 0x34, 0x56));
  p.pins->SetPicture(picture);
  const QImage image = p.Shot();
  // Centred, its bottom 20 pixels above the control's.
  const QRgb colour = picture.pixel(0, 0);
  EXPECT_EQ(testing::Count(image, image.rect(), [&](QRgb px) { return px == colour; }), 40 * 30);
  // Centred in a width of 120, the picture covers columns 40 to 79. Its last row is 300 - 20 - 1 =
  // 279 and its first 250, so these two pixels are opposite corners.
  EXPECT_EQ(image.pixel(40, 250), colour);
  EXPECT_EQ(image.pixel(79, 279), colour);
  // With this attribute Qt does not clear the background before painting, so the control has to
  // fill its whole area itself.
  EXPECT_TRUE(p.pins->testAttribute(Qt::WA_OpaquePaintEvent));
}

}  // namespace
}  // namespace fb
