#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleHints>

#include "fusebay/buffer/tests/buffer_fixture.h"
#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/controls/ui/tests/render_support.h"
#include "hex_view_support.h"

namespace fb {
namespace {

using testing::CellAt;
using testing::CountNear;
using testing::Define;
using testing::Near;
using testing::Render;

const QColor kSelection(240, 236, 255);
const QColor kFocusCell(200, 200, 200);
const QColor kPurple(128, 0, 128);

bool Saturated(QRgb p) {
  return std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)}) > 60;
}

// Zone 0: 64 bytes with a title, its appended text and two memo lines; bytes 0x20-0x23 are the
// serial-number area, framed purple. Zone 1: a word zone of 32 bytes at 0x100 with 14-bit words.
// Zones 2 and 3 disabled.
class HexEditPaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    Define(ctrl.Buffer(), 0, {.size = 64});
    Define(ctrl.Buffer(), 1, {.size = 32, .base = 0x100, .style = HEX_WORD_Style, .bits = 14});
    Define(ctrl.Buffer(), 2, {.enable = false});
    Define(ctrl.Buffer(), 3, {.enable = false});
    ctrl.SetTitle(0, "代码区 Code (Flash)");
    ctrl.SetTitle_Append(0, "AT29C512");
    ctrl.SetMemo(0, {"校验和 Checksum: 0x1F2E", "Serial numbers are framed"});
    ctrl.SetTitle(1, "数据区 Data (EEPROM)");
    std::vector<std::uint8_t> bytes(64);
    for (int i = 0; i < 64; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 0x40);
    const char serial[] = "0042";
    std::copy(serial, serial + 4, bytes.begin() + 0x20);
    bytes[0x30] = 0x88;
    ctrl.SetData(0, 0, 64, bytes.data(), clBlack, true);
    const std::uint8_t words[8] = {0x12, 0x34, 0xFF, 0xFF, 0x00, 0x7F, 0xAB, 0xCD};
    ctrl.SetData(1, 0, 8, words, clBlack, true);
    tgINCStruct inc;
    inc.BgnAdr = 0x20;
    inc.EndAdr = 0x23;
    inc.IsNumber = 0;
    inc.IsHex = 0;
    ASSERT_TRUE(ctrl.SetINCStruct(&inc));
    ASSERT_TRUE(ctrl.AppendSolidSection(0, 0x20, 0x23, clSilver, clPurple));
    ctrl.resize(720, 330);
    ctrl.show();
    ctrl.activateWindow();
    ctrl.setFocus();
  }
  // Selection from byte a to byte b of zone 0, as a drag leaves it.
  void Select(int a, int b) {
    testing::Drag(ctrl, testing::ByteAt(ctrl, 0, a), testing::ByteAt(ctrl, 0, b, HS_Hex, 1));
  }
  QRect HexCell(int zone, int offset) { return CellAt(ctrl, zone, offset, HS_Hex); }
  QRect CharCell(int zone, int offset) { return CellAt(ctrl, zone, offset, HS_Char); }
  // The blank cell after a byte in the hex pane.
  QRect GapAfter(int zone, int offset) {
    const QRect cell = HexCell(zone, offset);
    const int cw = ctrl.Layout().Cw();
    return QRect(cell.left() + 2 * cw, cell.top() + 2, cw, cell.height() - 4);
  }

  THexEditCtrl ctrl;
};

TEST_F(HexEditPaintTest, ScreenshotOfTwoZonesWithASerialNumberAndASelection) {
  Select(0x25, 0x3A);
  testing::Click(ctrl, testing::ByteAt(ctrl, 0, 0x32, HS_Char));
  ctrl.Buffer().SetSelection({0, 0x25, HS_Hex, 0}, {0, 0x3A, HS_Hex, 1});
  const QImage image = Render(ctrl);
  testing::SaveScreenshot(image, "hex_edit_ctrl");

  // Selection fill in both panes, between the bytes as well as under them.
  EXPECT_TRUE(Near(image.pixel(GapAfter(0, 0x26).center()), kSelection, 3));
  EXPECT_TRUE(Near(image.pixel(CharCell(0, 0x39).bottomLeft() + QPoint(2, -1)), kSelection, 3));
  EXPECT_TRUE(Near(image.pixel(GapAfter(0, 0x3B).center()), Qt::white, 3));
  EXPECT_TRUE(Near(image.pixel(GapAfter(0, 0x03).center()), Qt::white, 3));
  // The caret sits in the character pane; its byte is marked in the hex pane.
  EXPECT_GT(CountNear(image, HexCell(0, 0x32), kFocusCell, 3), 20);
  // The serial-number frame runs along the top of its bytes in both panes.
  const QRect sn = HexCell(0, 0x21);
  EXPECT_GT(CountNear(image, QRect(sn.left(), sn.top() - 1, sn.width(), 1), kPurple, 10), sn.width() / 2);
  const QRect snChar = CharCell(0, 0x21);
  EXPECT_GT(CountNear(image, QRect(snChar.left(), snChar.top() - 1, snChar.width(), 1), kPurple, 10), 2);
  // Title tab in the button-face colour under the title, buttons in colour.
  const HexZoneGeometry& g = ctrl.Layout().Zone(0);
  const int titleTop = static_cast<int>(ctrl.Layout().RowTop(g.titleFirstRow));
  const QColor face = ctrl.palette().color(QPalette::Button);
  EXPECT_GT(CountNear(image, QRect(2, titleTop - 4, 6, 4), face, 3), 12);
  const QRect buttons(static_cast<int>(g.rightEdge) - 37, titleTop - 3, 37, 16);
  EXPECT_GT(testing::Count(image, buttons, Saturated), 40);
}

TEST_F(HexEditPaintTest, BytesSitInTheirCellsWithBlankCellsBetween) {
  const QImage image = Render(ctrl);
  // Byte zone: every byte followed by a blank cell.
  EXPECT_GT(testing::CountUnlike(image, HexCell(0, 0x30), Qt::white), 10);
  EXPECT_EQ(testing::CountUnlike(image, GapAfter(0, 0x30), Qt::white), 0);
  // Word zone: the two bytes of a word side by side, a blank cell after the pair.
  const int cw = ctrl.Layout().Cw();
  EXPECT_EQ(HexCell(1, 1).left(), HexCell(1, 0).left() + 2 * cw);
  EXPECT_GT(testing::CountUnlike(image, HexCell(1, 1).adjusted(0, 2, -cw * 0, -2), Qt::white), 10);
  EXPECT_EQ(testing::CountUnlike(image, GapAfter(1, 1), Qt::white), 0);
  // Characters: printable as themselves, others as dots (a dot has far less ink than "0").
  const int zeroInk = testing::CountUnlike(image, CharCell(0, 0x20), Qt::white);
  const int dotInk = testing::CountUnlike(image, CharCell(1, 3), Qt::white);
  EXPECT_GT(zeroInk, 2 * dotInk);
  EXPECT_GT(dotInk, 0);
}

TEST_F(HexEditPaintTest, AddressesAreDrawnAsTheLayoutFormatsThem) {
  ctrl.clearFocus();
  const QImage image = Render(ctrl);
  // Draw the word zone's first address ourselves, cell by cell, and compare.
  const HexZoneGeometry& g = ctrl.Layout().Zone(1);
  const int top = static_cast<int>(ctrl.Layout().RowTop(g.firstDataRow));
  const QFont font = EzCreateFont(ctrl.viewport(), "Courier New", 100, 0, 0, true);
  QImage oracle(image.size(), QImage::Format_RGB32);
  oracle.fill(Qt::white);
  {
    QPainter p(&oracle);
    p.setFont(font);
    p.setPen(QColor(0, 0, 191));
    const std::string text = RowAddressText(g.shape, 0);
    ASSERT_EQ(text, "000080");
    for (std::size_t i = 0; i < text.size(); ++i)
      p.drawText(QPointF(static_cast<qreal>(g.adrX + static_cast<std::int64_t>(i) * ctrl.Layout().Cw()),
                         top + QFontMetrics(font).ascent()),
                 QString(QChar(text[i])));
  }
  const QRect area(static_cast<int>(g.adrX), top, static_cast<int>(g.adrW), ctrl.Layout().RowHeight());
  int differing = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) differing += !Near(image.pixel(x, y), oracle.pixel(x, y), 40);
  EXPECT_LE(differing, 4);
  EXPECT_GT(testing::CountUnlike(oracle, area, Qt::white), 30);
}

TEST_F(HexEditPaintTest, LockedBufferGreysAllButTheSerialNumber) {
  auto darkest = [](const QImage& image, const QRect& area) {
    int n = 255;
    testing::Count(image, area, [&](QRgb p) {
      n = std::min({n, qRed(p), qGreen(p), qBlue(p)});
      return false;
    });
    return n;
  };
  const HexZoneGeometry& g = ctrl.Layout().Zone(0);
  const QRect address(static_cast<int>(g.adrX), static_cast<int>(ctrl.Layout().RowTop(g.firstDataRow)),
                      static_cast<int>(g.adrW), ctrl.Layout().RowHeight());
  ctrl.clearFocus();
  QImage image = Render(ctrl);
  EXPECT_LT(darkest(image, HexCell(0, 0x30)), 60);
  EXPECT_GT(testing::Count(image, address, [](QRgb p) { return qBlue(p) > qRed(p) + 60; }), 10);

  ctrl.SetLocked(true);
  image = Render(ctrl);
  EXPECT_GE(darkest(image, HexCell(0, 0x30)), 100);
  EXPECT_GE(darkest(image, CharCell(0, 0x30)), 100);
  // The serial number stays black (above its purple frame's bottom edge).
  EXPECT_LT(darkest(image, HexCell(0, 0x21).adjusted(0, 0, 0, -5)), 60);
  EXPECT_LT(darkest(image, CharCell(0, 0x21).adjusted(0, 0, 0, -5)), 60);
  EXPECT_EQ(testing::Count(image, address, [](QRgb p) { return qBlue(p) > qRed(p) + 60; }), 0);
  EXPECT_GT(testing::CountUnlike(image, address, Qt::white), 10);
  const int titleTop = static_cast<int>(ctrl.Layout().RowTop(g.titleFirstRow));
  const QRect buttons(static_cast<int>(g.rightEdge) - 37, titleTop - 3, 37, 16);
  EXPECT_EQ(testing::Count(image, buttons, Saturated), 0);
  EXPECT_GT(testing::CountUnlike(image, buttons, Qt::white), 40);

  // Read-only greys the address column too, but the bytes keep their black.
  ctrl.SetLocked(false);
  ctrl.SetReadOnly(true);
  image = Render(ctrl);
  EXPECT_LT(darkest(image, HexCell(0, 0x30)), 60);
  EXPECT_EQ(testing::Count(image, address, [](QRgb p) { return qBlue(p) > qRed(p) + 60; }), 0);
}

// Secret bytes show as "*" while the buffer is locked, in both panes, and a copy that takes one
// of them copies nothing; unlocked they are bytes like the others.
TEST_F(HexEditPaintTest, SecretBytesAreStarsWhileLocked) {
  ctrl.SetSecretBytes({{0, 0x02, 4}});
  ctrl.clearFocus();
  auto cell = [](const QImage& image, const QRect& r) { return image.copy(r); };
  for (bool locked : {false, true}) {
    SCOPED_TRACE(locked);
    ctrl.SetLocked(locked);
    ctrl.Buffer().SetSelection({0, 0x30, HS_Hex, 0}, {0, 0x30, HS_Hex, 0});
    const QImage image = Render(ctrl);
    // 0x02 and 0x05 hold different printable bytes; as secrets they look alike, unlike a plain one.
    EXPECT_EQ(locked, cell(image, HexCell(0, 0x02)) == cell(image, HexCell(0, 0x05)));
    EXPECT_EQ(locked, cell(image, CharCell(0, 0x02)) == cell(image, CharCell(0, 0x05)));
    EXPECT_NE(cell(image, HexCell(0, 0x06)), cell(image, HexCell(0, 0x05)));
    EXPECT_EQ(locked, ctrl.ShowsAsSecret(0, 0x05));
    EXPECT_FALSE(ctrl.ShowsAsSecret(0, 0x06));
    ctrl.Buffer().SetSelection({0, 0x00, HS_Hex, 0}, {0, 0x02, HS_Hex, 1});
    EXPECT_EQ(!locked, ctrl.Copy()) << "a copy that takes a secret";
    ctrl.Buffer().SetSelection({0, 0x06, HS_Hex, 0}, {0, 0x08, HS_Hex, 1});
    EXPECT_TRUE(ctrl.Copy()) << "one beside it";
  }
}

TEST_F(HexEditPaintTest, OneByteSelectionsAndSelectionsOfOtherZonesAreNotFilled) {
  ctrl.clearFocus();
  Select(0x05, 0x05);
  QImage image = Render(ctrl);
  EXPECT_EQ(CountNear(image, HexCell(0, 0x05), kSelection, 3), 0);
  // Dragged on into zone 1: filled to zone 0's end and nowhere in zone 1.
  testing::Drag(ctrl, testing::ByteAt(ctrl, 0, 0x3C), testing::ByteAt(ctrl, 1, 0x04));
  image = Render(ctrl);
  EXPECT_TRUE(Near(image.pixel(GapAfter(0, 0x3E).center()), kSelection, 3));
  EXPECT_EQ(CountNear(image, HexCell(1, 0).united(HexCell(1, 6)), kSelection, 3), 0);
}

}  // namespace
}  // namespace fb
