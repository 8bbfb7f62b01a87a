/*
 * Checks the shared drawing helpers: colour conversion, font substitution and sizing, mixed-width
 * text, and the clock that blinks controls in step. Text is drawn into white images and judged by
 * its ink box, mostly by comparing two drawings so that font metrics cancel out. The blink clock
 * is stepped by hand, which makes the phases repeatable. The expected faces and pixel sizes depend
 * on the installed fonts and a 96 dpi screen.
 */
#include "fusebay/controls/ui/ui_helpers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QPainter>
#include <QSignalSpy>
#include <QWidget>

#include "fusebay/controls/ui/blink_clock.h"
#include "render_support.h"

namespace fb {
namespace {

using testing::InkBox;

TEST(UiHelpers, ColoursAreBgrWithDefaultAndSystemColours) {
  const QPalette palette = QApplication::palette();
  EXPECT_EQ(ToQColor(clRed, palette), QColor(255, 0, 0));
  // The low byte is red: 0x4A6D0C gives red 0x0C, green 0x6D, blue 0x4A.
  EXPECT_EQ(ToQColor(0x4A6D0C, palette), QColor(0x0C, 0x6D, 0x4A));
  EXPECT_EQ(ToQColor(16727808, palette), QColor(0x00, 0x3F, 0xFF));
  // The third argument is the colour that clDefault resolves to.
  EXPECT_EQ(ToQColor(clDefault, palette, Qt::green), QColor(Qt::green));
  EXPECT_EQ(ToQColor(clBtnFace, palette), palette.color(QPalette::Button));
  EXPECT_EQ(ToQColor(clWindowText, palette), palette.color(QPalette::WindowText));
}

TEST(UiHelpers, FacesAreSubstitutedByInstalledOnes) {
  const QString song = SubstituteFace("宋体");
  EXPECT_TRUE(song.contains("CJK") || song.contains("WenQuanYi")) << song.toStdString();
  EXPECT_EQ(SubstituteFace("Verdana"), "DejaVu Sans");
  EXPECT_TRUE(QFontInfo(QFont(SubstituteFace("Courier New"))).fixedPitch());
  // A face that is installed comes back unchanged.
  EXPECT_EQ(SubstituteFace("DejaVu Serif"), "DejaVu Serif");
}

TEST(UiHelpers, FontSizesInTenthsOfAPoint) {
  QWidget dc;
  // The pixel sizes below hold at 96 dpi alone, so another resolution stops the case here.
  ASSERT_EQ(dc.logicalDpiY(), 96);
  // 90 tenths are 9 points, and 9 * 96 / 72 = 12 pixels; 8 points give 10.67, rounded to 11.
  EXPECT_EQ(EzCreateFont(&dc, "宋体", 90, 0, 0, true).pixelSize(), 12);
  EXPECT_EQ(EzCreateFont(&dc, "Verdana", 80, 0, 0, true).pixelSize(), 11);
  EXPECT_EQ(EzCreateFont(&dc, "Verdana", 1, 0, 0, true).pixelSize(), 12) << "height 0: 9 pt";
  // The sign is dropped: 10 points are 13.33 pixels, rounded to 13.
  EXPECT_EQ(EzCreateFont(&dc, "Verdana", -100, 0, 0, true).pixelSize(), 13);

  const QFont styled = EzCreateFont(&dc, "Verdana", 90, 0, kFontBold | kFontUnderline, true);
  EXPECT_TRUE(styled.bold());
  EXPECT_FALSE(styled.italic());
  EXPECT_TRUE(styled.underline());
  EXPECT_FALSE(styled.strikeOut());
  const QFont other = EzCreateFont(&dc, "Verdana", 90, 0, kFontItalic | kFontStrikeOut, true);
  EXPECT_TRUE(other.italic());
  EXPECT_TRUE(other.strikeOut());
  EXPECT_FALSE(other.bold());
  EXPECT_EQ(EzCreateFont(&dc, "Verdana", 100, 50, 0, true).stretch(), 50);
}

TEST(UiHelpers, SingleByteCharactersSitHigher) {
  QWidget dc;
  const MixedTextFonts fonts(EzCreateFont(&dc, "Verdana", 80, 0, 0, true),
                             EzCreateFont(&dc, "宋体", 90, 0, 0, true), 2);
  // The same two fonts without the lift, as the reference for the comparisons below.
  const MixedTextFonts level(fonts.SingleByte(), fonts.DoubleByte(), 0);
  auto draw = [](const MixedTextFonts& f, const QString& text) {
    QImage image(80, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::black);
    f.Draw(p, text, 5, 10);
    p.end();
    return image;
  };
  const QColor white(Qt::white);
  const QRect all(0, 0, 80, 40);
  // y grows downwards, so the lifted text has the smaller top and the difference is +2.
  EXPECT_EQ(InkBox(draw(level, "OK"), all, white).top() - InkBox(draw(fonts, "OK"), all, white).top(), 2);
  EXPECT_EQ(InkBox(draw(level, "芯片"), all, white), InkBox(draw(fonts, "芯片"), all, white));
  // Mixed: the double-byte part stays where it was.
  const QImage mixed = draw(fonts, "OK芯片");
  const int okWidth = QFontMetrics(fonts.SingleByte()).horizontalAdvance("OK");
  const QImage cjk = draw(fonts, "芯片");
  const QRect cjkBox = InkBox(cjk, all, white);
  // The search starts right of "OK", so its letters stay out of the box. Its width runs past the
  // image, which InkBox clips. The expected shift is horizontal alone.
  EXPECT_EQ(InkBox(mixed, QRect(5 + okWidth, 0, 80, 40), white), cjkBox.translated(okWidth, 0));
}

TEST(UiHelpers, DrawingStopsOncePastTheLimit) {
  QWidget dc;
  const MixedTextFonts fonts(EzCreateFont(&dc, "Verdana", 80, 0, 0, true),
                             EzCreateFont(&dc, "宋体", 90, 0, 0, true), 1);
  QImage image(400, 30, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  // Forty digits would run well past 100, and the 400 pixel image has room to show them if drawing
  // went on. The returned right edge may pass the limit by one character at most.
  const int right = fonts.Draw(p, "0123456789012345678901234567890123456789", 0, 5, 100);
  p.end();
  const int advance = QFontMetrics(fonts.SingleByte()).horizontalAdvance('0');
  EXPECT_GT(right, 100);
  EXPECT_LE(right, 100 + advance);
  EXPECT_LE(InkBox(image, image.rect(), Qt::white).right(), right);
}

TEST(BlinkClock, OnePhaseForEveryMember) {
  auto& clock = BlinkClock::Instance();
  // In manual mode the phase advances by Step(), so the number of callbacks is known exactly.
  clock.SetManual(true);
  QObject a, b;
  std::vector<bool> seenA, seenB;
  // The subscriptions are declared after the vectors their callbacks write to, so they are
  // destroyed first.
  BlinkSubscription subA(&a, [&](bool phase) { seenA.push_back(phase); });
  BlinkSubscription subB(&b, [&](bool phase) { seenB.push_back(phase); });
  // The clock is one shared instance, so membership is compared with the count found here, not
  // with zero.
  const int before = clock.Members();
  subA.Start();
  // A second Start() must not join twice, or the total would be three more.
  subA.Start();
  subB.Start();
  EXPECT_EQ(clock.Members(), before + 2);
  clock.Step();
  clock.Step();
  EXPECT_EQ(seenA, seenB);
  ASSERT_EQ(seenA.size(), 2u);
  EXPECT_NE(seenA[0], seenA[1]);
  // A stopped member gets no further phase while the other goes on: 3 calls against 2.
  subB.Stop();
  clock.Step();
  EXPECT_EQ(seenA.size(), 3u);
  EXPECT_EQ(seenB.size(), 2u);
  subA.Stop();
  EXPECT_EQ(clock.Members(), before);
}

}  // namespace
}  // namespace fb
