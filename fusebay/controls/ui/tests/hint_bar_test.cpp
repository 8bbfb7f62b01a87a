/*
 * Drives a real bar widget offscreen and checks it twice over: through its state (the line on
 * display, its colour, whether it blinks) and through the pixels of a rendered image. Lines go in
 * as "category|message" text, and the buttons or keys then move the display through the stored
 * history. Blinking comes from one clock shared by the bars, which the fixture switches to manual
 * so that a test steps it to the phase it needs and then renders. Pixel checks rest on a fixed
 * layout: separator at x = 80, message from x = 85, buttons in the last 18 columns.
 */
#include "fusebay/controls/ui/hint_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>

#include "fusebay/controls/ui/up_down_button.h"
#include "render_support.h"

namespace fb {
namespace {

using testing::CountNear;
using testing::CountUnlike;
using testing::InkBox;

// As hex this is 0x3E3E3E; with three equal bytes it reads the same in red-first or blue-first
// order.
constexpr TColor kLineColour = 4079166;  // the dialogs' frame colour

// Gives each test a fresh bar, but the blink clock is a singleton whose phase carries over from
// the test before. A test that depends on the phase must therefore set it with PhaseTo and not
// assume one.
class HintBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BlinkClock::Instance().SetManual(true);
    bar.resize(360, 19);
    bar.SetDefaultStringColor(clBlack);
    bar.SetLineColor(kLineColour);
  }
  QColor Face() const { return bar.palette().color(QPalette::Button); }
  // Blink until the bar's phase is the one wanted.
  void PhaseTo(bool phase) {
    // Steps at least once even if the phase already matches, so the bar goes through a real change
    // and comes back. The loop ends only because stepping the manual clock alternates the phase.
    do BlinkClock::Instance().Step();
    while (BlinkClock::Instance().Phase() != phase);
  }
  // Ink that is neither face nor frame in the columns [x0, x1).
  int TextInk(const QImage& image, int x0, int x1) {
    // Leaves out the top and bottom pixel rows, which hold the frame; x1 itself is not counted, so
    // (1, 80) means columns 1 to 79 and stops before the separator.
    const QRect area(x0, 1, x1 - x0, image.height() - 2);
    // A tolerance of 12 drops face and frame shades but keeps most antialiased glyph edges, so a
    // result of 0 means no text was drawn there.
    return testing::Count(image, area, [&](QRgb p) {
      return !testing::Near(p, Face(), 12) && !testing::Near(p, ToQColor(kLineColour), 12);
    });
  }

  THintBar bar;
};

TEST_F(HintBarTest, StartsBlankWithButtonsAtTheRight) {
  EXPECT_EQ(bar.strDisplay(), "");
  EXPECT_EQ(bar.height(), 19);
  bar.resize(360, 40);  // the height follows the buttons only
  EXPECT_EQ(bar.height(), 19);
  testing::Render(bar);
  // For a width of 360 the buttons cover columns 342 to 358, which leaves column 359 to the frame.
  // Their rows are 2 to 9 and 10 to 17, so they touch without overlapping and stay clear of the
  // frame at row 18.
  EXPECT_EQ(bar.UpButton()->geometry(), QRect(360 - 18, 2, 17, 8));
  EXPECT_EQ(bar.DownButton()->geometry(), QRect(360 - 18, 10, 17, 8));
  bar.resize(200, 19);
  // Lets any layout work still queued by the resize run before the positions are read.
  QApplication::processEvents();
  EXPECT_EQ(bar.UpButton()->x(), 200 - 18);
  EXPECT_EQ(bar.DownButton()->x(), 200 - 18);
}

TEST_F(HintBarTest, CategoryLeftOfTheSeparatorMessageRightOfIt) {
  // The "|" splits the line and is not drawn as text; the blank after it belongs to the message,
  // which is why the message may start a few pixels later than x = 85.
  bar.AddString("出错| 芯片ID不符(1F 25).", clRed);
  const QImage image = testing::Render(bar);
  testing::SaveScreenshot(image, "hint_bar_error");
  const QColor line = ToQColor(kLineColour);
  // Frame on all four edges and the separator at x = 80.
  for (int y = 0; y < 19; ++y) {
    // Tolerance 0: the frame has to be the exact colour, since lines are not antialiased as text
    // is.
    EXPECT_TRUE(testing::Near(image.pixel(0, y), line, 0)) << y;
    EXPECT_TRUE(testing::Near(image.pixel(359, y), line, 0)) << y;
    EXPECT_TRUE(testing::Near(image.pixel(80, y), line, 0)) << y;
  }
  for (int x = 0; x < 360; ++x) {
    EXPECT_TRUE(testing::Near(image.pixel(x, 0), line, 0)) << x;
    EXPECT_TRUE(testing::Near(image.pixel(x, 18), line, 0)) << x;
  }
  // Category word from x = 5, message from x = 85, both red.
  const QRect category = InkBox(image, QRect(1, 1, 79, 17), Face());
  // Columns 81 to 330 lie between the separator and the buttons at 342, so neither can count as
  // message ink.
  const QRect message = InkBox(image, QRect(81, 1, 250, 17), Face());
  // The few pixels of slack allow for the blank margin that a font leaves at the left of a glyph.
  EXPECT_GE(category.left(), 5);
  EXPECT_LE(category.left(), 7);
  EXPECT_GE(message.left(), 85);
  EXPECT_LE(message.left(), 92);  // after the blank
  EXPECT_GT(CountNear(image, category, QColor(255, 0, 0), 60), 10);
  EXPECT_GT(CountNear(image, message, QColor(255, 0, 0), 60), 20);
}

// Text without "|" has no category, so the left field must stay empty. clDefault is not a colour
// of its own here: it stands for the one given to SetDefaultStringColor, black in this fixture.
TEST_F(HintBarTest, LineWithoutBarIsAllMessage) {
  bar.AddString("Ready", clDefault);
  const QImage image = testing::Render(bar);
  EXPECT_EQ(TextInk(image, 1, 80), 0);
  EXPECT_GT(TextInk(image, 85, 200), 10);
  EXPECT_GT(CountNear(image, image.rect(), Qt::black, 60), 10) << "default colour black";
}

TEST_F(HintBarTest, LongTextIsCutBeforeTheButtons) {
  bar.AddString("状态|" + std::string(200, '8'), clBlue);
  const QImage image = testing::Render(bar);
  // One digit's width is the tolerance on both sides of the cut, because the cut may fall inside a
  // glyph or just before one. A lower bound is needed as well, or a bar that drew hardly any text
  // would pass.
  const int advance = QFontMetrics(EzCreateFont(&bar, "Verdana", 0, 0, 0, true)).horizontalAdvance('8');
  const int cut = 360 - TStringBar::kRightMargin;
  const QRect ink = InkBox(image, QRect(81, 1, 260, 17), Face());
  EXPECT_GT(ink.right(), cut - advance);
  EXPECT_LE(ink.right(), cut + advance);
  // The strip between the cut and the first button column, 342, must hold no stray ink.
  EXPECT_EQ(TextInk(image, cut + advance + 1, 360 - 18), 0);
}

TEST_F(HintBarTest, NoFrameWhenLinesAreHidden) {
  bar.SetLinesVisible(false);
  bar.AddString("操作|x", clDefault);
  const QImage image = testing::Render(bar);
  // Where the separator and the left frame would be, the plain face colour shows, compared
  // exactly.
  EXPECT_TRUE(testing::Near(image.pixel(80, 9), Face(), 0));
  EXPECT_TRUE(testing::Near(image.pixel(0, 9), Face(), 0));
}

TEST_F(HintBarTest, BlinkingHidesOnlyTheMessage) {
  bar.AddString("出错| 通信出错.", clRed);
  bar.LastLineFlash(true);
  EXPECT_TRUE(bar.Blinking());
  PhaseTo(false);
  // In the off phase the message disappears while the category remains, so the user can still see
  // what kind of line is blinking.
  QImage hidden = testing::Render(bar);
  EXPECT_GT(TextInk(hidden, 1, 80), 10) << "the category stays";
  EXPECT_EQ(TextInk(hidden, 81, 340), 0);
  PhaseTo(true);
  QImage shown = testing::Render(bar);
  EXPECT_GT(TextInk(shown, 81, 340), 10);

  // Once blinking is switched off, the off phase must no longer hide the text; that is why the
  // phase is set to false again before the last check.
  bar.SetFlashOrNot(false);
  EXPECT_FALSE(bar.Blinking());
  PhaseTo(false);
  EXPECT_GT(TextInk(testing::Render(bar), 81, 340), 10) << "steady lines ignore the phase";
}

TEST_F(HintBarTest, ArrowButtonsPageTheHistory) {
  bar.AddString("操作|one", clDefault);
  bar.AddString("出错|two", clRed);
  bar.LastLineFlash(true);
  // Rendering first gives the buttons their final places before the mouse clicks are sent to them.
  testing::Render(bar);
  QTest::mouseClick(bar.UpButton(), Qt::LeftButton);
  EXPECT_EQ(bar.strDisplay(), "操作|one");
  // The line was added with clDefault, yet the bar reports the resolved colour, black.
  EXPECT_EQ(bar.clStringColor(), clBlack);
  // The blink belongs to the last line only, so paging back to an older line stops it.
  EXPECT_FALSE(bar.Blinking());
  // Already at the oldest line: another click stays there and does not wrap round to the newest.
  QTest::mouseClick(bar.UpButton(), Qt::LeftButton);
  EXPECT_EQ(bar.strDisplay(), "操作|one");
  QTest::mouseClick(bar.DownButton(), Qt::LeftButton);
  EXPECT_EQ(bar.strDisplay(), "出错|two");
  EXPECT_EQ(bar.clStringColor(), clRed);
  EXPECT_TRUE(bar.Blinking()) << "back on the last line, it blinks again";
  bar.Clear();
  EXPECT_FALSE(bar.Blinking());
  EXPECT_EQ(bar.strDisplay(), "");
}

// Without a mouse: the bar is a Tab stop, and the arrow and page keys page it as the buttons do.
TEST_F(HintBarTest, KeysPageTheHistory) {
  EXPECT_TRUE(bar.focusPolicy() & Qt::TabFocus);
  // With two rows a page key moves by one line here: Up goes from four to three, PageUp from three
  // to two, then PageDown and Down lead back to four.
  bar.SetRows(2);
  for (const char* line : {"操作|one", "状态|two", "状态|three", "出错|four"}) bar.AddString(line, clDefault);
  QTest::keyClick(&bar, Qt::Key_Up);
  EXPECT_EQ(bar.strDisplay(), "状态|three");
  QTest::keyClick(&bar, Qt::Key_PageUp);
  EXPECT_EQ(bar.strDisplay(), "状态|two");
  QTest::keyClick(&bar, Qt::Key_PageDown);
  QTest::keyClick(&bar, Qt::Key_Down);
  EXPECT_EQ(bar.strDisplay(), "出错|four");
}

// A bar of several rows shows the lines up to the one on display, each in its own colour and row;
// only that last one blinks.
TEST_F(HintBarTest, SeveralRowsShowTheLinesUpToTheCurrentOne) {
  // Reads the lines in view from top to bottom, without their colours, so that a whole view can be
  // compared at once.
  auto texts = [this] {
    std::vector<std::string> t;
    for (const auto& row : bar.RowsInView()) t.push_back(row.text);
    return t;
  };
  bar.AddString("操作|head", clDefault);
  bar.AddString("状态|two", clDefault);
  EXPECT_EQ(texts(), std::vector<std::string>{"状态|two"}) << "one row by default";

  bar.SetRows(3);
  EXPECT_EQ(bar.Rows(), 3);
  EXPECT_GE(bar.height(), 3 * 16);
  // Two lines in three rows: the view returns just the lines that exist, with no blank entries to
  // fill it up.
  EXPECT_EQ(texts(), (std::vector<std::string>{"操作|head", "状态|two"}));
  bar.AddString("成功|three", clDefault);
  bar.AddString("出错|four", clRed);
  bar.LastLineFlash(true);
  // With four lines and three rows the oldest one, "head", drops out of the view.
  EXPECT_EQ(texts(), (std::vector<std::string>{"状态|two", "成功|three", "出错|four"}));
  EXPECT_EQ(bar.RowsInView().back().colour, clRed);
  PhaseTo(true);
  QImage lit = testing::Render(bar);
  const int rowHeight = bar.height() / 3;
  for (int row = 0; row < 3; ++row)
    EXPECT_GT(testing::Count(lit, QRect(81, row * rowHeight + 1, 250, rowHeight - 2),
                             [&](QRgb p) { return !testing::Near(p, Face(), 12) && !testing::Near(p, ToQColor(kLineColour), 12); }),
              10)
        << "row " << row;
  PhaseTo(false);
  QImage dark = testing::Render(bar);
  // Columns up to 339 leave out the buttons. The first two rows must be identical in both phases,
  // while the message in the third must differ.
  EXPECT_EQ(lit.copy(0, 0, 340, 2 * rowHeight), dark.copy(0, 0, 340, 2 * rowHeight)) << "earlier rows stay";
  EXPECT_NE(lit.copy(81, 2 * rowHeight, 250, rowHeight), dark.copy(81, 2 * rowHeight, 250, rowHeight));

  QTest::mouseClick(bar.UpButton(), Qt::LeftButton);
  QTest::mouseClick(bar.UpButton(), Qt::LeftButton);
  // Two clicks move the display from four to two. Nothing newer fills the free row, since the
  // current line is always the last one shown.
  EXPECT_EQ(texts(), (std::vector<std::string>{"操作|head", "状态|two"})) << "paged back: the rows end at that line";
}

// In a bar of several rows a message wider than a row goes on in the rows below, broken between
// words (a text without blanks anywhere), each row ending before the buttons; earlier lines give
// way to it. A bar of one row still cuts it.
TEST_F(HintBarTest, ALongMessageGoesOnInTheRowsBelow) {
  const std::string english = " The programmer is in use by Vaultdesk: try again once Vaultdesk has closed.";
  const std::string chinese = " 编程器正被另一个 Fusebay 使用: 请在它关闭后再试. 编程器正被另一个程序使用: 请稍后再试.";
  // No blank to break at and none at the start, so this text has to be split between characters.
  const std::string digits(60, '8');
  for (const std::string& message : {english, chinese, digits}) {
    SCOPED_TRACE(message);
    THintBar many;
    many.resize(360, 19);
    many.SetRows(4);
    many.AddString("操作|one", clDefault);
    many.AddString("状态|two", clDefault);
    many.AddString("出错|" + message, clRed);
    // Takes the whole line with its category but returns only the pieces of the message, one for
    // each row.
    const std::vector<QString> rows = many.MessageRows(QString::fromStdString("出错|" + message));
    ASSERT_GE(rows.size(), 2u);
    ASSERT_LE(rows.size(), 3u);
    QString joined;
    for (const QString& row : rows) joined += row;
    // A break may swallow the blank it falls on, so both texts are compared with their blanks
    // removed.
    EXPECT_EQ(joined.remove(u' '), QString::fromStdString(message).remove(u' ')) << "nothing lost";
    if (message == english) {
      QStringList words;
      for (const QString& row : rows) words << row;
      // Joining with one blank restores the exact text, the leading blank included, which shows
      // that each break replaced exactly one blank.
      EXPECT_EQ(words.join(u' ').toStdString(), message) << "broken between words";
    }
    std::vector<std::string> lines;
    for (const auto& line : many.RowsInView()) lines.push_back(line.text);
    EXPECT_EQ(lines.back(), "出错|" + message);
    // The long line counts as its rows, the others as one each. If it takes 3 of the 4 rows, only
    // one earlier line still fits.
    EXPECT_LE(lines.size() - 1 + rows.size(), 4u) << "earlier lines make way";
    EXPECT_GE(lines.size(), 2u);

    const QImage image = testing::Render(many);
    const int rowHeight = many.height() / 4;
    const int cut = 360 - TStringBar::kRightMargin;
    // The search area reaches one full-width character beyond the cut, so that a glyph drawn past
    // it is found and not clipped out of the test.
    const int wide = QFontMetrics(EzCreateFont(&many, "宋体", 0, 0, 0, true)).horizontalAdvance(u'编');
    // The message fills the bottom rows: with 3 pieces in 4 rows it covers rows 1 to 3.
    for (int row = 4 - static_cast<int>(rows.size()); row < 4; ++row) {
      const QRect inRow(81, row * rowHeight + 1, cut - 81 + wide, rowHeight - 2);
      const QRect ink = testing::InkBox(image, inRow, Face());
      EXPECT_FALSE(ink.isEmpty()) << "row " << row;
      EXPECT_LE(ink.right(), cut) << "row " << row << " runs into the buttons";
    }
    if (message == english) {
      testing::SaveScreenshot(image, "hint_bar_long_message");
    }
  }
  bar.AddString("出错|" + english, clRed);
  EXPECT_EQ(bar.MessageRows(QString::fromStdString("出错|" + english)).size(), 1u) << "one row: cut, as ever";
}

TEST_F(HintBarTest, BarsBlinkInStep) {
  THintBar other;
  other.resize(200, 19);
  bar.AddString("出错|a", clRed);
  other.AddString("出错|b", clRed);
  bar.LastLineFlash(true);
  other.LastLineFlash(true);
  // Four steps take the two bars through both phases more than once; they agree because both
  // follow the same clock.
  for (int i = 0; i < 4; ++i) {
    BlinkClock::Instance().Step();
    EXPECT_EQ(bar.BlinkPhase(), other.BlinkPhase());
  }
}

TEST_F(HintBarTest, Screenshot) {
  bar.AddString("操作|正在编程...", clDefault);
  // Replaces the last line instead of adding one, so the history holds 2 lines at the end, not 3.
  bar.EditString("成功|编程成功. Program OK", clDefault);
  QImage top = testing::Render(bar);
  bar.AddString("出错| 校验出错.(0x00001234).", clRed);
  QImage bottom = testing::Render(bar);
  QImage both(top.width(), top.height() * 2 + 4, QImage::Format_RGB32);
  both.fill(Qt::white);
  QPainter p(&both);
  p.drawImage(0, 0, top);
  p.drawImage(0, top.height() + 4, bottom);
  // The painter has to let go of the image before it is saved.
  p.end();
  testing::SaveScreenshot(both, "hint_bar");
  EXPECT_EQ(bar.History().Count(), 2u);
}

}  // namespace
}  // namespace fb
