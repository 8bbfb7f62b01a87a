#include "fusebay/buffer/ui/hex_edit_ctrl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <utility>
#include <vector>

#include "fusebay/buffer/tests/buffer_fixture.h"
#include "fusebay/common/testing/fakes.h"
#include "hex_view_support.h"

namespace fb {
namespace {

using testing::Bytes;
using testing::ByteAt;
using testing::Click;
using testing::Define;
using testing::Drag;
using testing::Slice;
using Positions = std::vector<std::pair<int, std::uint32_t>>;

// Records the regions the viewport repaints.
class PaintSpy : public QObject {
 public:
  explicit PaintSpy(QWidget* target) { target->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
    return false;
  }
  QRegion painted;
};

// Zone 0: 40 bytes 00..27; zone 1: a word zone of 32 bytes at 0x100 with 14-bit words; zone 2
// disabled; zone 3: 16 bytes of FF. All titled.
class HexEditCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QGuiApplication::styleHints()->setCursorFlashTime(0);  // a steady caret
    Define(ctrl.Buffer(), 0, {.size = 40});
    Define(ctrl.Buffer(), 1, {.size = 32, .base = 0x100, .style = HEX_WORD_Style, .bits = 14, .init = 0});
    Define(ctrl.Buffer(), 2, {.enable = false});
    Define(ctrl.Buffer(), 3, {.size = 16});
    for (int z = 0; z < 4; ++z) ctrl.SetTitle(z, "Zone " + std::to_string(z));
    std::vector<std::uint8_t> ramp(40);
    for (int i = 0; i < 40; ++i) ramp[i] = static_cast<std::uint8_t>(i);
    ctrl.SetData(0, 0, 40, ramp.data(), clBlack, true);
    ctrl.SetPrompt(&prompt);
    ctrl.resize(700, 420);
    ctrl.show();
    ctrl.activateWindow();
    ctrl.setFocus();
    QApplication::processEvents();
    ctrl.OnPositionChange.Add([this](int z, std::uint32_t a) { positions.emplace_back(z, a); });
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(&ctrl, key, mods); }
  const tgCaret& Caret() const { return ctrl.Buffer().GetCaret(); }

  THexEditCtrl ctrl;
  testing::ScriptedPrompt prompt;
  Positions positions;
};

TEST_F(HexEditCtrlTest, KeysCarryTheCaretAcrossZones) {
  ASSERT_TRUE(ctrl.hasFocus());
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(Caret().offset, 39u);
  Key(Qt::Key_Tab);
  EXPECT_EQ(Caret().zone, 1);
  Key(Qt::Key_Down);
  Key(Qt::Key_Right);
  Key(Qt::Key_Right);
  EXPECT_EQ(Caret().offset, 17u);
  EXPECT_EQ(Caret().nibble, 0);
  EXPECT_EQ(positions.back(), std::make_pair(1, 0x111u));
  // The caret is drawn where the layout puts it.
  EXPECT_EQ(ctrl.CaretRect(), testing::ToRect(ctrl.Layout().CaretBox(Caret())));
  EXPECT_FALSE(ctrl.CaretRect().isEmpty());
  Key(Qt::Key_Tab);
  EXPECT_EQ(Caret().zone, 3);  // zone 2 is disabled
  Key(Qt::Key_Tab);
  EXPECT_EQ(Caret().zone, 0);
  EXPECT_EQ(Caret().offset, 0u);
  Key(Qt::Key_End);
  Key(Qt::Key_Left, Qt::ShiftModifier);
  Key(Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier);
  int zone = -1;
  std::uint32_t lo = 0, hi = 0;
  ctrl.GetSelectRegion(zone, lo, hi);
  EXPECT_EQ(zone, 0);
  EXPECT_EQ(lo, 14u);
  EXPECT_EQ(hi, 15u);
  EXPECT_TRUE(ctrl.hasFocus());  // Tab stayed inside the control
  // Without the focus there is no caret, and no caret cell in the other pane.
  ctrl.clearFocus();
  EXPECT_FALSE(Caret().shown);
  EXPECT_TRUE(ctrl.CaretRect().isNull());
  ctrl.setFocus();
  EXPECT_TRUE(Caret().shown);
}

TEST_F(HexEditCtrlTest, TypingWritesByteAndWordZonesAndRepaintsOnlyTheCells) {
  ::fb::testing::ChangeLog changes(ctrl.Buffer());
  QApplication::processEvents();
  PaintSpy spy(ctrl.viewport());
  Click(ctrl, ByteAt(ctrl, 0, 5));
  QApplication::processEvents();
  spy.painted = QRegion();
  QTest::keyClicks(&ctrl, "c");
  QApplication::processEvents();
  // Only the typed byte's cells and the caret's: nothing near a whole row or page.
  const QRect painted = spy.painted.boundingRect();
  EXPECT_FALSE(painted.isEmpty());
  EXPECT_LE(painted.height(), ctrl.Layout().RowHeight());
  QTest::keyClicks(&ctrl, "9");
  EXPECT_EQ(ctrl.GetBuff_Value_atAdr(0, 5), 0xC9);
  EXPECT_EQ(Caret().offset, 6u);
  EXPECT_EQ(changes.events, (std::vector<std::pair<int, std::uint32_t>>{{0, 5}, {0, 5}}));

  // Word zone: the high byte keeps its 14-bit part.
  Click(ctrl, ByteAt(ctrl, 1, 4));
  QTest::keyClicks(&ctrl, "ffEE");
  EXPECT_EQ(Slice(ctrl.Buffer(), 1, 4, 2), Bytes({0x3F, 0xEE}));

  // The character pane takes the typed code; a Chinese character arrives as its two GBK bytes.
  Click(ctrl, ByteAt(ctrl, 3, 2, HS_Char));
  QTest::keyClicks(&ctrl, "A");
  QInputMethodEvent chinese;
  chinese.setCommitString(QString::fromUtf8("中"));
  QApplication::sendEvent(&ctrl, &chinese);
  EXPECT_EQ(Slice(ctrl.Buffer(), 3, 2, 3), Bytes({'A', 0xD6, 0xD0}));
  // Shortcuts and control characters edit nothing.
  QTest::keyClick(&ctrl, Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(&ctrl, Qt::Key_Backspace);
  EXPECT_EQ(Slice(ctrl.Buffer(), 3, 5, 1), Bytes({0xFF}));
  EXPECT_EQ(Caret().offset, 5u);

  // Undo goes back byte by byte and puts the caret where each was typed.
  ASSERT_TRUE(ctrl.UndoData());
  ASSERT_TRUE(ctrl.UndoData());
  EXPECT_EQ(Caret().zone, 3);
  EXPECT_EQ(Caret().offset, 3u);
  EXPECT_EQ(Slice(ctrl.Buffer(), 3, 3, 2), Bytes({0xFF, 0xFF}));
  ASSERT_TRUE(ctrl.RedoData());
  EXPECT_EQ(Slice(ctrl.Buffer(), 3, 3, 1), Bytes({0xD6}));
}

TEST_F(HexEditCtrlTest, ProtectedLockedAndReadOnlyBytesRefuseEdits) {
  // Nothing in the program sets bit 0 of a property byte; mark one directly.
  const_cast<std::uint8_t*>(ctrl.Buffer().ZoneProperties(0).data())[3] = CZoneBuffer::kPropReadOnly;
  Click(ctrl, ByteAt(ctrl, 0, 3));
  QTest::keyClicks(&ctrl, "11");
  EXPECT_EQ(ctrl.GetBuff_Value_atAdr(0, 3), 3);

  // Locked: only the serial-number area takes typing; nothing takes a paste.
  tgINCStruct inc;
  inc.BgnAdr = 8;
  inc.EndAdr = 9;
  ASSERT_TRUE(ctrl.SetINCStruct(&inc));
  ctrl.SetLocked(true);
  EXPECT_EQ(ctrl.viewport()->cursor().shape(), Qt::ArrowCursor);
  Click(ctrl, ByteAt(ctrl, 0, 7));
  QTest::keyClicks(&ctrl, "aaaaaa");
  Click(ctrl, ByteAt(ctrl, 0, 8));
  QTest::keyClicks(&ctrl, "aaaaaa");  // two bytes of the area, then refused
  EXPECT_EQ(Slice(ctrl.Buffer(), 0, 7, 4), Bytes({0x07, 0xAA, 0xAA, 0x0A}));
  ctrl.ClipboardCopy("0x55,0x66");
  Click(ctrl, ByteAt(ctrl, 0, 20));
  EXPECT_FALSE(ctrl.Paste());
  ctrl.SetLocked(false);
  ctrl.SetReadOnly(true);
  QTest::keyClicks(&ctrl, "11");
  EXPECT_FALSE(ctrl.Paste());
  EXPECT_FALSE(ctrl.FillData(FILL_INC_Style));
  EXPECT_EQ(Slice(ctrl.Buffer(), 0, 20, 2), Bytes({20, 21}));
  ctrl.SetReadOnly(false);

  // An empty zone has nowhere to type: the control's one message.
  Define(ctrl.Buffer(), 3, {.size = 0});
  ctrl.Buffer().SetCaret({3, 0, HS_Hex, 0, true});
  QTest::keyClicks(&ctrl, "1");
  ASSERT_EQ(prompt.asked.size(), 1u);
  EXPECT_EQ(prompt.asked[0].text, "m_lCurrentFocusAdr > m_PaintZone[nZ].lunSize");
}

TEST_F(HexEditCtrlTest, MouseSelectsAndCopyPasteRoundTrips) {
  QGuiApplication::clipboard()->clear();
  // A click alone selects one byte: nothing to copy.
  Click(ctrl, ByteAt(ctrl, 0, 2));
  EXPECT_FALSE(ctrl.Copy());
  Drag(ctrl, ByteAt(ctrl, 0, 2), ByteAt(ctrl, 0, 4, HS_Hex, 1));
  EXPECT_TRUE(Caret().shown);
  EXPECT_EQ(Caret().offset, 4u);
  ASSERT_TRUE(ctrl.Copy());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "0x02,0x03,0x04");

  Click(ctrl, ByteAt(ctrl, 3, 14));
  ASSERT_TRUE(ctrl.Paste());  // cut at the zone's end
  EXPECT_EQ(Slice(ctrl.Buffer(), 3, 13, 3), Bytes({0xFF, 0x02, 0x03}));
  // The clipboard's own form, spaces and all; a value not of that form stops it.
  QGuiApplication::clipboard()->setText(" 0x1,0x0A, 0xff ,12,0x33");
  Click(ctrl, ByteAt(ctrl, 0, 30));
  ASSERT_TRUE(ctrl.Paste());
  EXPECT_EQ(Slice(ctrl.Buffer(), 0, 30, 4), Bytes({0x01, 0x0A, 0xFF, 33}));

  // A drag from the character pane into the next zone ends on this zone's last byte.
  Drag(ctrl, ByteAt(ctrl, 0, 36, HS_Char), ByteAt(ctrl, 1, 5, HS_Char));
  ASSERT_TRUE(ctrl.Copy());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "0x24,0x25,0x26,0x27");
}

TEST_F(HexEditCtrlTest, ZoneButtonsReportAndLeaveTheCaret) {
  std::vector<std::pair<int, int>> pressed;
  ctrl.OnZoneToolBar.Add([&](int z, int col) { pressed.emplace_back(z, col); });
  const HexZoneGeometry& g = ctrl.Layout().Zone(1);
  const int titleY = static_cast<int>(ctrl.Layout().RowTop(g.titleFirstRow)) + 4;
  const int right = static_cast<int>(g.rightEdge);
  Click(ctrl, ByteAt(ctrl, 0, 9));
  Click(ctrl, QPoint(right - 4, titleY));
  Click(ctrl, QPoint(right - 16 - 5 - 4, titleY));
  EXPECT_EQ(pressed, (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}}));
  EXPECT_EQ(Caret().zone, 0);
  EXPECT_EQ(Caret().offset, 9u);
  testing::SendMouse(ctrl, QEvent::MouseMove, QPoint(right - 4, titleY), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(ctrl.viewport()->cursor().shape(), Qt::PointingHandCursor);
  testing::SendMouse(ctrl, QEvent::MouseMove, ByteAt(ctrl, 0, 9), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(ctrl.viewport()->cursor().shape(), Qt::IBeamCursor);
}

class HexEditCtrlScrollTest : public HexEditCtrlTest {
 protected:
  void SetUp() override {
    HexEditCtrlTest::SetUp();
    Define(ctrl.Buffer(), 0, {.size = 64 * 1024});  // 4096 rows
    QApplication::processEvents();
  }
};

TEST_F(HexEditCtrlScrollTest, WheelBarsAndFrozenScrolling) {
  QScrollBar* bar = ctrl.verticalScrollBar();
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->maximum(), ctrl.Layout().MaxTopRow());
  EXPECT_EQ(bar->pageStep(), ctrl.Layout().VisibleRows());

  testing::SendWheel(ctrl, -120);
  testing::SendWheel(ctrl, -120);
  EXPECT_EQ(ctrl.TopRow(), 2);
  testing::SendWheel(ctrl, 120);
  EXPECT_EQ(ctrl.TopRow(), 1);
  EXPECT_EQ(bar->value(), 1);
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(ctrl.TopRow(), 1 + ctrl.Layout().VisibleRows());
  bar->setValue(1000);
  EXPECT_EQ(ctrl.TopRow(), 1000);

  // Frozen: neither the wheel nor the bar moves the view; placing the caret still does.
  ctrl.DisableVScroll(true);
  EXPECT_FALSE(bar->isEnabled());
  testing::SendWheel(ctrl, -360);
  Key(Qt::Key_PageDown);
  EXPECT_EQ(ctrl.TopRow(), 1000);
  ctrl.MakeVisible(0, 0x2000);
  EXPECT_EQ(ctrl.TopRow(), ctrl.Layout().RowOfOffset(0, 0x2000) - 1);
  EXPECT_EQ(Caret().offset, 0x2000u);
  EXPECT_EQ(Caret().nibble, 1);
  ctrl.DisableVScroll(false);

  // Redefining a zone goes back to the top.
  ctrl.SetSelectBlock(0, 0x3000, 4);
  EXPECT_EQ(ctrl.TopRow(), ctrl.Layout().RowOfOffset(0, 0x3000) - 1);
  Define(ctrl.Buffer(), 0, {.size = 64 * 1024});
  EXPECT_EQ(ctrl.TopRow(), 0);
  EXPECT_EQ(bar->value(), 0);
}

TEST_F(HexEditCtrlScrollTest, HorizontalPagesMatchAndSidewaysScrollMovesTheColumns) {
  ctrl.resize(300, 420);
  QApplication::processEvents();
  QScrollBar* bar = ctrl.horizontalScrollBar();
  ASSERT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->maximum(), ctrl.Layout().MaxHPos());
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  const int right = static_cast<int>(ctrl.Layout().HPos());
  bar->triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(ctrl.Layout().HPos(), 0);
  EXPECT_EQ(right, ctrl.viewport()->width() - 10);
  const QPoint before = ByteAt(ctrl, 0, 9);
  bar->setValue(100);
  const QPoint after = ByteAt(ctrl, 0, 9);
  EXPECT_EQ(after, before - QPoint(100, 0));
  Click(ctrl, after);
  EXPECT_EQ(Caret().offset, 9u);
}

TEST_F(HexEditCtrlScrollTest, DraggingBelowTheViewAutoRepeats) {
  const QPoint start = ByteAt(ctrl, 0, 16 * 3);
  testing::SendMouse(ctrl, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  const QPoint below(start.x(), ctrl.viewport()->height() + 20);
  testing::SendMouse(ctrl, QEvent::MouseMove, below, Qt::NoButton, Qt::LeftButton);
  ASSERT_TRUE(ctrl.AutoRepeating());
  EXPECT_FALSE(ctrl.CaretRect().isValid());  // hidden while dragging
  for (int i = 0; i < 10; ++i) ctrl.AutoRepeatTick();  // the fastest: a row every second tick
  EXPECT_EQ(ctrl.TopRow(), 5);
  testing::SendMouse(ctrl, QEvent::MouseButtonRelease, below, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(ctrl.AutoRepeating());
  EXPECT_TRUE(Caret().shown);  // on the release point, below the view
  int zone = -1;
  std::uint32_t lo = 0, hi = 0;
  ctrl.GetSelectRegion(zone, lo, hi);
  EXPECT_EQ(lo, 48u);
  EXPECT_GT(hi, 48u + 16u * static_cast<std::uint32_t>(ctrl.Layout().VisibleRows()));
}

}  // namespace
}  // namespace fb
