#include "fusebay/buffer/ui/another_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "fusebay/controls/ui/tests/render_support.h"
#include "fusebay/controls/ui/ui_helpers.h"

namespace fb {
namespace {

// A field as the chip dialogs set it: 18 pixels high, Verdana of 11 pixels, equal grey
// backgrounds, in a window with another control to take the focus away.
class AnotherEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QFont font("Verdana");
    font.setPixelSize(11);
    field->setFont(font);
    field->setFixedSize(140, 18);
    field->SetLineColor(clGray);
    field->SetFocusBkColor(0xE5E5E5);
    field->SetUnFocusColor(0xE5E5E5);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(field);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    other->setFocus();
    QApplication::processEvents();
  }
  void Click(int x) { QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(x, 9)); }
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(field, key, mods); }
  QString Selected() {  // the characters between the selection's two ends
    const auto& b = field->Boundaries();
    const int lo = std::min(field->AnchorX(), field->EndX()), hi = std::max(field->AnchorX(), field->EndX());
    int from = 0, to = 0;
    for (std::size_t i = 0; i + 1 < b.size(); ++i) {
      if (b[i] == lo) from = static_cast<int>(i);
      if (b[i] == hi) to = static_cast<int>(i);
    }
    return field->Text().mid(from, to - from);
  }

  QWidget window;
  TAnotherEdit* field = new TAnotherEdit;
  QLineEdit* other = new QLineEdit;
};

TEST_F(AnotherEditTest, SixDigitsThenTheNextReplacesThem) {
  Click(5);
  for (char d = '1'; d <= '6'; ++d) QTest::keyClick(field, static_cast<Qt::Key>(Qt::Key_0 + (d - '0')));
  EXPECT_EQ("123456", field->Text());
  EXPECT_EQ("123456", Selected());
  Key(Qt::Key_7);
  EXPECT_EQ("7", field->Text());
  Key(Qt::Key_A);  // not a digit
  EXPECT_EQ("7", field->Text());
  // Read-only: digits refused, removal still works.
  field->ReadOnly = true;
  Key(Qt::Key_8);
  EXPECT_EQ("7", field->Text());
  Key(Qt::Key_Backspace);
  EXPECT_EQ("", field->Text());
}

TEST_F(AnotherEditTest, CaretSnapsToTheNearerBoundary) {
  field->SetText("1A2B");
  Click(5);
  const auto b = field->Boundaries();
  ASSERT_EQ(6u, b.size());
  // Halfway between two boundaries (or the pixel nearest it on the left): the left one.
  EXPECT_EQ(b[1], field->SetCaretPosition((b[1] + b[2]) / 2));
  EXPECT_EQ(b[2], field->SetCaretPosition(b[2] - 1));
  EXPECT_EQ(b[4], field->SetCaretPosition(500));
  EXPECT_EQ(0, field->SetCaretPosition(1));  // left of the text: the caret stays
  EXPECT_EQ(b[4], field->CaretX());
}

TEST_F(AnotherEditTest, ShiftEndSelectsTheWholeTextInverted) {
  field->SetText("5A3C");
  Click(2);
  Key(Qt::Key_End, Qt::ShiftModifier);
  const auto& b = field->Boundaries();
  EXPECT_EQ(2, field->AnchorX());
  EXPECT_EQ(b.back() - 999, field->EndX());
  const QImage image = testing::Render(*field);
  testing::SaveScreenshot(image, "another_edit_selection");
  const QRect band(2, 3, b.back() - 999 - 2, 12);
  EXPECT_GT(testing::CountNear(image, band, ToQColor(0x500000), 10), 30);  // the band
  EXPECT_GT(testing::CountNear(image, band, Qt::white, 60), 5);             // white characters on it
  // Backspace removes the selection; Left and Right step; Delete removes after the caret.
  Key(Qt::Key_Backspace);
  EXPECT_EQ("", field->Text());
  field->SetText("1234");
  Key(Qt::Key_End);
  Key(Qt::Key_Left);
  Key(Qt::Key_Left);
  Key(Qt::Key_Delete);
  EXPECT_EQ("124", field->Text());
  Key(Qt::Key_9);
  EXPECT_EQ("1294", field->Text());
}

TEST_F(AnotherEditTest, DoubleClickSelectsFromTheStartToThePointer) {
  field->SetText("ABCDEF");
  const auto b = field->Boundaries();
  const QPoint at(b[3] + 1, 9);
  QTest::mouseClick(field, Qt::LeftButton, {}, at);
  QTest::mouseDClick(field, Qt::LeftButton, {}, at);
  QTest::mouseRelease(field, Qt::LeftButton, {}, at);
  EXPECT_EQ("ABC", Selected());
}

TEST_F(AnotherEditTest, DisabledFieldIgnoresInputButShowsText) {
  field->SetText("12");
  field->Enabled = false;
  Click(30);
  QTest::mouseDClick(field, Qt::LeftButton, {}, QPoint(30, 9));
  Key(Qt::Key_Backspace);
  Key(Qt::Key_3);
  EXPECT_EQ("12", field->Text());
  EXPECT_FALSE(field->CaretShown());
  field->SetText("34");
  const QImage image = testing::Render(*field);
  EXPECT_GT(testing::CountUnlike(image, QRect(2, 2, 30, 14), ToQColor(0xE5E5E5)), 5);
}

TEST_F(AnotherEditTest, FocusColours) {
  field->SetFocusBkColor(0x00FF00);  // green while focused
  field->SetUnFocusColor(0x0000FF);  // red, in use at once
  field->SetText("77");
  Click(30);
  ASSERT_TRUE(field->hasFocus());
  EXPECT_TRUE(field->CaretShown());
  EXPECT_EQ(field->CaretX(), field->AnchorX());
  QImage image = testing::Render(*field);
  EXPECT_TRUE(testing::Near(image.pixel(100, 9), QColor(0, 255, 0)));
  field->SetUnFocusColor(0xFF0000);  // blue: replaces the colour in use even while focused
  field->repaint();
  image = testing::Render(*field);
  EXPECT_TRUE(testing::Near(image.pixel(100, 9), QColor(0, 0, 255)));
  Key(Qt::Key_End, Qt::ShiftModifier);
  other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(field->EndX(), field->AnchorX());  // no selection
  EXPECT_FALSE(field->CaretShown());
  image = testing::Render(*field);
  EXPECT_TRUE(testing::Near(image.pixel(100, 9), QColor(0, 0, 255)));
}

TEST_F(AnotherEditTest, LongTextsAndAShortenedTextKeepInBounds) {
  field->SetText(QString(10000, '1'));
  EXPECT_EQ(10002u, field->Boundaries().size());
  field->SetText("123456");
  Click(2);
  Key(Qt::Key_End, Qt::ShiftModifier);
  field->repaint();
  field->SetText("12");  // shorter than the selection the last paint saw
  Key(Qt::Key_Delete);
  EXPECT_EQ("", field->Text());
}

}  // namespace
}  // namespace fb
