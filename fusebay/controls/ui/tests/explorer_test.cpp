/*
 * Checks the side bar's sections and the scrolling list inside each by sending Qt events straight
 * to the widgets and reading back geometry, counts and rows. Tests of the bar share a fixture that
 * shows it at one fixed size, from which the expected rectangles follow. Tests of the list put it
 * alone in a host widget and compute the room for text themselves. Where the drawing matters, the
 * widget is rendered to an image and its pixels are measured.
 */
#include "fusebay/controls/ui/explorer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>

#include "fusebay/controls/ui/explore_list.h"
#include "fusebay/controls/ui/explorer_pictures.h"
#include "fusebay/controls/ui/up_down_button.h"
#include "render_support.h"

namespace fb {
namespace {

// sendEvent delivers at once, so the effect can be checked on the next line. The buttons argument
// is the state after the event, which is why a release passes NoButton there and still names the
// left button as its cause.
void Mouse(QWidget* w, QEvent::Type type, QPoint pos = {5, 5}) {
  QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// The item's title takes the first row, so lines - 1 strings are added to reach the wanted count.
// Filling a section again starts it afresh: going from 5 to 10 gives 10 rows, not 14.
void Fill(TExplorer& bar, int section, int lines) {
  ASSERT_TRUE(bar.SetExploreItems(section, 1, QString("Section %1").arg(section), elList));
  for (int i = 1; i < lines; ++i) bar.AddExploreString(section, 0, "Item", QString("line %1").arg(i));
}

// The size set here is the basis of the expected numbers: 173 less a section's 154 leaves 19, and
// half of that, rounded down, is the left edge 9.
struct Bar : ::testing::Test {
  TExplorer bar;
  void SetUp() override {
    bar.resize(173, 568);
    bar.show();
  }
  QRect Panel(int i) const { return bar.SectionPanel(i)->geometry(); }
};

// Sections are 120 high with gaps of 12, so the tops are 12, 12 + 120 + 12 = 144 and 144 + 120 +
// 12 = 276. The strip takes 19 of the height and the list the other 101.
TEST_F(Bar, SectionsStackedAndCentred) {
  EXPECT_EQ(bar.Items(), 3);
  EXPECT_EQ(Panel(0), QRect(9, 12, 154, 120));
  EXPECT_EQ(Panel(1), QRect(9, 144, 154, 120));
  EXPECT_EQ(Panel(2), QRect(9, 276, 154, 120));
  EXPECT_EQ(bar.TitleStrip(1)->geometry(), QRect(0, 0, 154, 19));
  EXPECT_EQ(bar.List(1)->geometry(), QRect(0, 19, 154, 101));

  EXPECT_TRUE(bar.fSetItems(1));
  EXPECT_TRUE(bar.SectionPanel(0)->isVisibleTo(&bar));
  EXPECT_FALSE(bar.SectionPanel(1)->isVisibleTo(&bar));
  EXPECT_FALSE(bar.fSetItems(4));
  EXPECT_FALSE(bar.fSetItems(-1));
  EXPECT_EQ(bar.Items(), 1);
}

// A section needs 19 for its strip, 8 more pixels and 18 for each row: 117 for 5 rows, 207 for 10.
TEST_F(Bar, FittingRaisesShrinksAndCollapses) {
  Fill(bar, 0, 5);
  bar.ReAutoSize();
  EXPECT_EQ(bar.SectionHeight(0), 120) << "5 lines need 117";
  Fill(bar, 0, 10);
  Fill(bar, 1, 10);
  Fill(bar, 2, 10);
  bar.ReAutoSize();
  // Three sections of 207, each with a gap of 12 above, would end at 657, past the bar's 568.
  // Section 0 gives up five whole rows, 207 - 90 = 117, and the last section then ends at 360 +
  // 207 = 567.
  EXPECT_EQ(Panel(0), QRect(9, 12, 154, 117));
  EXPECT_EQ(Panel(1), QRect(9, 141, 154, 207));
  EXPECT_EQ(Panel(2), QRect(9, 360, 154, 207));

  // A click on a title strip collapses its section to the strip alone.
  Mouse(bar.TitleStrip(1), QEvent::MouseButtonPress);
  Mouse(bar.TitleStrip(1), QEvent::MouseButtonRelease);
  EXPECT_FALSE(bar.Expanded(1));
  EXPECT_EQ(Panel(0).height(), 207) << "room again for every line";
  // The click lays the bar out again without a call to ReAutoSize: section 1 starts at 12 + 207 +
  // 12 = 231 and section 2 at 231 + 19 + 12 = 262.
  EXPECT_EQ(Panel(1), QRect(9, 231, 154, 19));
  EXPECT_EQ(Panel(2).top(), 262);
  // A double click toggles twice: the click before it and the double click itself.
  Mouse(bar.TitleStrip(1), QEvent::MouseButtonPress);
  Mouse(bar.TitleStrip(1), QEvent::MouseButtonRelease);
  Mouse(bar.TitleStrip(1), QEvent::MouseButtonDblClick);
  Mouse(bar.TitleStrip(1), QEvent::MouseButtonRelease);
  EXPECT_FALSE(bar.Expanded(1));
}

TEST_F(Bar, BadSectionsAndItemCountsAreRefused) {
  EXPECT_FALSE(bar.SetExploreItems(3, 1, "x", elList));
  EXPECT_FALSE(bar.SetExploreItems(-1, 1, "x", elList));
  EXPECT_FALSE(bar.SetExploreItems(0, 64, "x", elList));
  EXPECT_FALSE(bar.AddExploreString(3, 0, "x", "y"));
  EXPECT_FALSE(bar.AddExploreText(-1, "x"));
  EXPECT_EQ(bar.Title(0), "");
  ASSERT_TRUE(bar.SetExploreItems(0, 63, "x", elList));
  EXPECT_EQ(bar.List(0)->Items(), 63);
}

TEST_F(Bar, DoubleClickOnAListNamesItsSection) {
  QSignalSpy spy(&bar, &TExplorer::DbClickExploreList);
  Mouse(bar.List(2), QEvent::MouseButtonDblClick);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy[0][0].value<QObject*>(), bar.List(2));
  EXPECT_EQ(spy[0][1].toInt(), 2);
}

// The title and nine lines make 10 rows. A height of 100 less 8 holds 92 / 18 = 5 whole rows,
// which leaves 5 to scroll to. A button hides when no rows are left in its direction.
TEST(TExploreList, ScrolledByItsButtons) {
  QWidget host;
  auto* list = new TExploreList(&host);
  list->setGeometry(0, 0, 154, 100);
  host.show();
  ASSERT_TRUE(list->fSetItems(1));
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(list->fAddString("Title", QString("line %1").arg(i), 0));
  EXPECT_EQ(list->GetListLines(), 10);
  EXPECT_EQ(list->DownCnt(), 5);
  EXPECT_TRUE(list->DownButton()->isVisibleTo(list));
  EXPECT_FALSE(list->UpButton()->isVisibleTo(list));
  EXPECT_EQ(list->DownButton()->geometry(), QRect(134, 80, 13, 11));
  for (int i = 0; i < 5; ++i) {
    Mouse(list->DownButton(), QEvent::MouseButtonPress, {3, 3});
    Mouse(list->DownButton(), QEvent::MouseButtonRelease, {3, 3});
  }
  EXPECT_EQ(list->UpCnt(), 5);
  EXPECT_EQ(list->DownCnt(), 0);
  EXPECT_FALSE(list->DownButton()->isVisibleTo(list));
  EXPECT_TRUE(list->UpButton()->isVisibleTo(list));
  EXPECT_EQ(list->UpButton()->geometry(), QRect(134, 5, 13, 11));
  // No release follows: the press alone scrolls by a row.
  Mouse(list->UpButton(), QEvent::MouseButtonPress, {3, 3});
  EXPECT_EQ(list->UpCnt(), 4);
  EXPECT_TRUE(list->DownButton()->isVisibleTo(list));

  list->resize(154, 5);
  EXPECT_EQ(list->height(), 100) << "a collapsed side comes back as 100";
}

// Text style takes one block of text, so adding a titled string is refused. The resize at the end
// must break the stored text anew, as nothing sets it again.
TEST(TExploreList, TextStyleBreaksLinesToTheWidth) {
  QWidget host;
  auto* list = new TExploreList(&host);
  list->setGeometry(0, 0, 120, 100);
  host.resize(400, 200);
  host.show();
  list->fSetExploreStyle(elText);
  EXPECT_FALSE(list->fAddString("a", "b", 0));
  list->fSetExploreText("one two three four five six seven eight nine ten\n工程配置信息工程配置信息工程配置信息");
  const int lines = list->GetListLines();
  EXPECT_GT(lines, 3);
  for (int k = 0; k < lines; ++k) {
    // Starts as the opposite of the expected answer, so the check passes only if Line() writes to
    // it.
    bool title = true;
    EXPECT_FALSE(list->Line(k, title).isEmpty());
    EXPECT_FALSE(title);
  }
  list->resize(300, 100);
  EXPECT_LT(list->GetListLines(), lines) << "a wider list takes longer lines";
}

// The main window's side-bar list: 154 pixels wide, a bullet before each line, shown in host.
constexpr int kBulletWidth = 8;
// The host is the list's parent and deletes it, so the returned pointer is good only while the
// caller's host lives.
TExploreList* SideBarList(QWidget& host) {
  host.resize(400, 200);
  auto* list = new TExploreList(&host);
  list->setGeometry(0, 0, 154, 100);
  QImage bullet(kBulletWidth, 9, QImage::Format_RGB32);
  bullet.fill(Qt::black);
  list->fSetSubPicture(bullet);
  host.show();
  return list;
}

// A list line too long for the list goes on in the rows below it, each row within the list's
// width; a wider list takes it in one row again.
TEST(TExploreList, ALineTooLongGoesOnInTheRowsBelow) {
  QWidget host;
  TExploreList* list = SideBarList(host);
  ASSERT_TRUE(list->fSetItems(1));
  const QString value = "Lock mode=External execution disabled";
  ASSERT_TRUE(list->fAddString("Lock bits", value, 0));
  const ExploreText measure(list, 0);
  // Text starts after 15 + 5 and the bullet and ends 10 short of the right edge: 154 - 10 - 28 =
  // 116 pixels.
  const int room = list->width() - 10 - (15 + 5 + kBulletWidth);
  ASSERT_LT(room, measure.Width(value)) << "the case needs a line that does not fit";
  QStringList rows;
  // Row 0 is the title. Row 1 begins the value and so is not a continuation; the rows after it
  // are.
  for (int k = 1; k < list->GetListLines(); ++k) {
    bool title = true;
    rows << list->Line(k, title);
    EXPECT_FALSE(title);
    EXPECT_EQ(list->Continues(k), k > 1);
    EXPECT_LE(measure.Width(rows.back()), room) << rows.back().toStdString();
  }
  EXPECT_GT(rows.size(), 1);
  // Joining with single spaces gives the value back only if each break replaced one space and no
  // word was lost or split.
  EXPECT_EQ(rows.join(' '), value);
  list->resize(400, 100);
  EXPECT_EQ(list->GetListLines(), 2) << "the title and the whole line";
}

// An item's title too long for the list (English "User-defined algorithm" in the serial-number
// section) goes on in the rows below as a line does, never ending in "...", each row within the
// list's width beside the item picture.
TEST(TExploreList, ATitleTooLongGoesOnInTheRowsBelow) {
  QWidget host;
  TExploreList* list = SideBarList(host);
  QImage picture(14, 14, QImage::Format_RGB32);
  picture.fill(Qt::black);
  list->fSetItemPicture(picture);
  list->resize(130, 100);
  ASSERT_TRUE(list->fSetItems(1));
  const QString title = "User-defined algorithm";
  ASSERT_TRUE(list->fAddString(title, "Off", 0));
  const ExploreText measure(list, 0);
  // A title starts after 5 + 5 and the item picture instead of the bullet: 130 - 10 - 24 = 96
  // pixels.
  const int room = list->width() - 10 - (5 + 5 + picture.width());
  ASSERT_LT(room, measure.Width(title)) << "the case needs a title that does not fit";
  QStringList rows;
  for (int k = 0; k < list->GetListLines(); ++k) {
    bool isTitle = false;
    const QString row = list->Line(k, isTitle);
    if (!isTitle) break;
    EXPECT_EQ(list->Continues(k), k > 0);
    EXPECT_LE(measure.Width(row), room) << row.toStdString();
    rows << row;
  }
  EXPECT_EQ(rows.join(' '), title);
}

// Lines break between words only: a number a little wider than a row keeps a row of its own and
// is drawn whole within it (narrowed), alone or among words.
TEST(TExploreList, ANumberIsNeverCutInTwo) {
  QWidget host;
  TExploreList* list = SideBarList(host);
  const ExploreText measure(list, 0);
  const int left = 15 + 5 + kBulletWidth, limit = list->width() - 10;
  // Grows by one zero at a time until it first passes the 144 - 28 = 116 pixels of room, so it is
  // too wide by one digit at most.
  QString number = "0x";
  while (measure.Width(number) <= limit - left) number += '0';
  ASSERT_TRUE(list->fSetItems(1));
  ASSERT_TRUE(list->fAddString("Security", number, 0));
  ASSERT_TRUE(list->fAddString("Security", "set " + number + " now", 0));
  QStringList rows;
  for (int k = 1; k < list->GetListLines(); ++k) {
    bool title = true;
    rows << list->Line(k, title);
  }
  // Both strings share one title, which is not repeated, so the rows after row 0 hold values only.
  EXPECT_EQ(rows, (QStringList{number, "set", number, "now"}));
  // The number's row is inked from its start to the end of the room, not cut to "...".
  const QImage image = testing::Render(*list);
  // Rows start at 8 and are 18 high, so the number in row 1 begins at y = 26. Its ink must be
  // wider than 116 * 3 / 4 = 87 pixels, which dots alone would not reach.
  const QRect ink = testing::InkBox(image, QRect(left, 8 + 18, image.width() - left, 18),
                                    list->palette().color(QPalette::Button));
  EXPECT_GE(ink.left(), left);
  EXPECT_LE(ink.right(), limit);
  EXPECT_GT(ink.width(), (limit - left) * 3 / 4);
}

// Chinese and ASCII runs are separate pieces. The 26 letters do not fit in 100 pixels: after the
// Chinese they turn into dots, and in front of it they leave dots alone, with the Chinese not
// drawn.
TEST(ExploreText, PieceThatWouldPassTheLimitBecomesDotsAndIsLast) {
  QWidget w;
  const ExploreText text(&w, 2);
  QImage image(400, 30, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  const QString cjk = QString::fromUtf8("工程");
  const QString ascii = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const int cjkWidth = text.Width(cjk);
  const int dots = text.Width("...");
  EXPECT_EQ(text.Draw(p, cjk + ascii, 0, 8, 100), cjkWidth + dots);
  EXPECT_EQ(text.Draw(p, ascii + cjk, 0, 8, 100), dots) << "the first piece already passes";
  p.end();
  EXPECT_LE(testing::InkBox(image, image.rect(), Qt::white).right(), cjkWidth + dots);
  p.begin(&image);
  EXPECT_EQ(text.Draw(p, cjk + "AB", 0, 8, 100), cjkWidth + text.Width("AB"));
}

TEST_F(Bar, Screenshot) {
  SetDrawnExplorerPictures(bar);
  ASSERT_TRUE(bar.SetExploreItems(0, 2, QString::fromUtf8("工程信息"), elList));
  bar.AddExploreString(0, 0, "demo.opj", "Modify: 2024.05.01");
  bar.AddExploreString(0, 0, "demo.opj", "CRC: 12 34 AB CD");
  bar.AddExploreString(0, 0, "demo.opj", QString::fromUtf8("非保护模式"));
  ASSERT_TRUE(bar.SetExploreItems(1, 1, QString::fromUtf8("芯片编号"), elList));
  bar.AddExploreString(1, 0, QString::fromUtf8("默认算法"), QString::fromUtf8("关闭"));
  // Three titles with four lines each make at least 15 rows, or 19 + 8 + 15 * 18 = 297 pixels.
  // That is more than the bar can give below two other sections, so this list has to scroll.
  ASSERT_TRUE(bar.SetExploreItems(2, 3, QString::fromUtf8("配置信息 with a title far wider than the bar"), elList));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j)
      bar.AddExploreString(2, i, QString("Word %1").arg(i), QString::fromUtf8("值 value %1").arg(j));
  bar.ReAutoSize();
  const QImage image = testing::Render(bar);
  testing::SaveScreenshot(image, "explorer");
  // This point is left of the sections' edge at 9 and above their top at 12, so it shows the bar
  // itself.
  EXPECT_TRUE(testing::Near(image.pixel(2, 2), ToQColor(TExplorer::kBarColour), 0));
  EXPECT_GT(bar.List(2)->DownCnt(), 0);
}

}  // namespace
}  // namespace fb
