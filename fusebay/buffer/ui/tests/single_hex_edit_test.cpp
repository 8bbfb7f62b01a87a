/*
 * Drives a THexEdit through real key, mouse, wheel and clipboard events and checks the stored
 * bytes, the painted pixels and the scroll position. The fixture gives each test a shown, focused
 * control holding 32 known bytes, and its ByteAt turns a byte index into a viewport point. Keys go
 * to the control itself, while mouse and wheel events go to its viewport. The tests need a window
 * system that grants activation, since typing and selection queries depend on focus.
 */
#include "fusebay/buffer/ui/single_hex_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "fusebay/controls/ui/tests/render_support.h"
#include "fusebay/controls/ui/ui_helpers.h"

namespace fb {
namespace {

using testing::CountNear;

void SendMouse(THexEdit& edit, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QWidget* target = edit.viewport();
  QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// The control as the serial-code form of the chip plug-in sets it: Courier New of 13 pixels,
// 4 lines of 8 bytes, button-face backgrounds, modified bytes in red.
class SingleHexEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QGuiApplication::styleHints()->setCursorFlashTime(0);  // a steady caret
    QFont font("Courier New");
    font.setPixelSize(13);
    edit.setFont(font);
    edit.SetModifyFontColor(clRed);
    edit.ModifyDisplayMainSize(4);
    edit.SetBytesPerLine(8);
    edit.SetBackGroundColor(clBtnFace);
    std::uint8_t code[32];
    // Bytes run from 0x30 to 0x4F, so no two are equal and a misplaced read shows up.
    for (int i = 0; i < 32; ++i) code[i] = static_cast<std::uint8_t>(0x30 + i);
    ASSERT_TRUE(edit.SetData(0, 32, code, clBlack));
    edit.resize(460, 300);
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    // Lets the pending show, activation and focus events arrive before a test starts typing.
    QApplication::processEvents();
  }
  // The middle of a byte's first hex digit on a visible line.
  QPoint ByteAt(int cell) {
    // Brings the view's metrics up to date first, as a test may have resized the control or
    // changed its size in lines.
    edit.Relayout();
    const CHexEditView& v = edit.View();
    const int b = edit.Model().B();
    return {v.HexColumnX(cell % b) + v.CharW() / 2 - v.Hs(), v.DataTop() + (cell / b - v.Top()) * v.LineH() + v.LineH() / 2};
  }

  THexEdit edit;
};

TEST_F(SingleHexEditTest, SerialCodeFormScreenshot) {
  ASSERT_EQ(32, edit.GetCurrentMainBuffSize());
  edit.SetAdditionalFlag(true);
  edit.SetAdditionalTile("附加数据 Additional");
  edit.SetAdditionalItemCount(2);
  edit.SetAdditionalItem(0, "第一项 first item");
  edit.SetAdditionalItem(1, "第二项 second item");
  const std::uint8_t extra[2] = {0x12, 0x34};
  // The address is asked of the control rather than computed, so the test does not depend on where
  // additional data begins.
  ASSERT_TRUE(edit.SetData(edit.GetAdditionalBgnAdr(), 2, extra, clBlack));
  // A typed byte, in red, and a selection of four bytes.
  ASSERT_TRUE(edit.SetFocusPosition(3, 1, 0, true, false, false));
  QTest::keyClicks(&edit, "5a");
  std::uint8_t typed = 0;
  ASSERT_TRUE(edit.GetData(11, 1, &typed));
  EXPECT_EQ(0x5A, typed);
  ASSERT_TRUE(edit.SetSelectBlock(18, 4));
  const QImage image = testing::Render(edit);
  testing::SaveScreenshot(image, "single_hex_edit_serial_code");

  const CHexEditView& v = edit.View();
  const QRect typedCell(v.HexColumnX(3), v.DataTop() + v.LineH(), 2 * v.CharW(), v.LineH());
  EXPECT_GT(CountNear(image, typedCell, QColor(255, 0, 0), 60), 5);
  const QRect selected(v.HexColumnX(2), v.DataTop() + 2 * v.LineH(), 12 * v.CharW(), v.LineH());
  EXPECT_GT(CountNear(image, selected, ToQColor(v.clSelectedBkColor), 4), 40);
  // The additional data sits three lines below the last main line.
  const QRect extraCell(v.HexColumnX(0), v.DataTop() + 7 * v.LineH(), 2 * v.CharW(), v.LineH());
  EXPECT_GT(testing::CountUnlike(image, extraCell, edit.palette().color(QPalette::Button)), 5);
}

TEST_F(SingleHexEditTest, KeysTypeAndTheClipboardCarriesText) {
  ASSERT_TRUE(edit.hasFocus());
  ASSERT_TRUE(edit.SetFocusPosition(0, 0, 0, true, false, false));
  // The digits are taken in either case. The "g" is no hex digit and must leave the 0xAB just
  // typed as it is.
  QTest::keyClicks(&edit, "aBg");
  std::uint8_t v = 0;
  ASSERT_TRUE(edit.GetData(0, 1, &v));
  EXPECT_EQ(0xAB, v);
  // From the first digit to the second: one byte selected.
  QTest::keyClick(&edit, Qt::Key_Home);
  QTest::keyClick(&edit, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ("0xAB", QApplication::clipboard()->text());
  // Two comma-separated values must land in two consecutive bytes, starting at the caret's byte 4.
  QApplication::clipboard()->setText("0x01,0x02");
  ASSERT_TRUE(edit.SetFocusPosition(4, 0, 0, true, false, false));
  QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
  std::uint8_t pasted[2] = {};
  ASSERT_TRUE(edit.GetData(4, 2, pasted));
  EXPECT_EQ(0x01, pasted[0]);
  EXPECT_EQ(0x02, pasted[1]);
}

TEST_F(SingleHexEditTest, DragBelowScrollsOnTimerTicks) {
  // 64 lines in a control 120 pixels high leave plenty to scroll.
  edit.ModifyDisplayMainSize(64);
  edit.resize(460, 120);
  QApplication::processEvents();
  const QPoint start = ByteAt(0);
  SendMouse(edit, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  SendMouse(edit, QEvent::MouseMove, QPoint(start.x(), edit.viewport()->height() + 10), Qt::NoButton, Qt::LeftButton);
  ASSERT_TRUE(edit.AutoScrolling());
  // Ticks are called directly, without waiting for the timer. Six of them are expected to move the
  // view two lines, that is, three ticks a line.
  for (int i = 0; i < 6; ++i) edit.AutoScrollTick();
  EXPECT_EQ(2, edit.View().Top());
  // The scroll bar is read only after the queued events have run.
  QApplication::processEvents();
  EXPECT_EQ(2, edit.verticalScrollBar()->value());
  SendMouse(edit, QEvent::MouseButtonRelease, QPoint(start.x(), edit.viewport()->height() + 10), Qt::LeftButton,
            Qt::NoButton);
  EXPECT_FALSE(edit.AutoScrolling());
  EXPECT_GT(edit.GetSelEndAdr(), 8 * (2 + 3));  // the end followed the scroll
  // The wheel: one line per notch.
  const QPointF at(50, 50);
  QWheelEvent wheel(at, edit.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(edit.viewport(), &wheel);
  EXPECT_EQ(1, edit.View().Top());
}

TEST_F(SingleHexEditTest, SizeAndFocus) {
  edit.resize(5, 200);
  // A width of 5 is asked for, and the control holds itself at its minimum of 100.
  EXPECT_EQ(100, edit.width());
  // Another control has the focus: no selection to report.
  QWidget window;
  // The layout hands both child widgets to the window as their parent, so they are destroyed with
  // it and need no delete.
  auto* layout = new QVBoxLayout(&window);
  auto* other = new QLineEdit;
  auto* hex = new THexEdit;
  layout->addWidget(hex);
  layout->addWidget(other);
  window.show();
  window.activateWindow();
  hex->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(0, hex->GetSelBgnAdr());
  other->setFocus();
  QApplication::processEvents();
  // Losing the focus turns the answer from address 0 into -1, so 0 still means a selection at the
  // first byte.
  EXPECT_EQ(-1, hex->GetSelBgnAdr());
}

}  // namespace
}  // namespace fb
