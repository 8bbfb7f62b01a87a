/*
 * Checks a small arrow button by exact pixels and by the signals it sends. A fixture places it at
 * 17 x 8 on a white parent and photographs the parent, cropped to the button, so a borderless
 * button shows the white behind it. Mouse events are sent straight to the button, which lets a
 * drag leave its rectangle and come back while it still receives them. Pressing is checked both as
 * state and as swapped or recoloured borders.
 */
#include "fusebay/controls/ui/up_down_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>

#include "fusebay/controls/ui/ui_helpers.h"
#include "render_support.h"

namespace fb {
namespace {

using testing::Near;

const QColor kGray(0x80, 0x80, 0x80);

// The parent is 40 wide, so x = 30 is off the 17 pixel button but still over the parent. It owns
// the button and must be declared before it.
struct Host {
  QWidget parent;
  TUpDownButton* button;
  explicit Host(int type, int border = ebsNone) : button(new TUpDownButton(&parent)) {
    parent.resize(40, 20);
    parent.setAutoFillBackground(true);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, Qt::white);
    parent.setPalette(pal);
    button->setGeometry(0, 0, 17, 8);
    button->fSetBtnType(type);
    button->fSetBdrStyle(border);
  }
  QImage Shot() { return testing::Render(parent).copy(0, 0, 17, 8); }
};

// Follows Qt's convention: a press names the button and also lists it as held, a move names none,
// and a release names it but no longer holds it.
void Send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent e(type, pos, w->mapToGlobal(pos), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

TEST(TUpDownButton, ArrowOnly) {
  Host up(ebudbtUp);
  const QImage image = up.Shot();
  EXPECT_TRUE(Near(image.pixel(8, 2), kGray, 0)) << "tip";
  for (int x = 5; x <= 11; ++x) EXPECT_TRUE(Near(image.pixel(x, 5), kGray, 0)) << "base " << x;
  EXPECT_TRUE(Near(image.pixel(8, 4), kGray, 0)) << "filled";
  // Points one pixel beyond the tip, both ends of the base and its underside, plus a corner.
  for (QPoint outside : {QPoint(8, 1), QPoint(4, 5), QPoint(12, 5), QPoint(8, 6), QPoint(0, 0)})
    EXPECT_TRUE(Near(image.pixel(outside), Qt::white, 0)) << outside.x() << "," << outside.y();
  // Rows 2 to 5 are 1, 3, 5 and 7 pixels wide, 16 together.
  EXPECT_EQ(testing::CountNear(image, image.rect(), kGray, 0), 16) << "a 7 x 4 triangle";

  // The mirror image: the base lies in row 2 and the tip in row 5.
  Host down(ebudbtDown);
  const QImage d = down.Shot();
  EXPECT_TRUE(Near(d.pixel(8, 5), kGray, 0));
  for (int x = 5; x <= 11; ++x) EXPECT_TRUE(Near(d.pixel(x, 2), kGray, 0));
  EXPECT_TRUE(Near(d.pixel(8, 6), Qt::white, 0));
  EXPECT_TRUE(Near(d.pixel(8, 1), Qt::white, 0));
}

TEST(TUpDownButton, BordersFollowThePressedState) {
  Host normal(ebudbtUp, ebsNormal);
  QImage image = normal.Shot();
  // A raised bevel two pixels deep: white then 0xDF from the left, 0x40 then 0x80 from the right.
  // Pressing swaps the light and dark outer edges.
  EXPECT_TRUE(Near(image.pixel(0, 0), Qt::white, 0));
  EXPECT_TRUE(Near(image.pixel(16, 7), QColor(0x40, 0x40, 0x40), 0));
  EXPECT_TRUE(Near(image.pixel(1, 3), QColor(0xDF, 0xDF, 0xDF), 0));
  EXPECT_TRUE(Near(image.pixel(15, 3), kGray, 0));
  EXPECT_TRUE(Near(image.pixel(3, 3), normal.button->palette().color(QPalette::Button), 0));

  Send(normal.button, QEvent::MouseButtonPress, {3, 3}, Qt::LeftButton, Qt::LeftButton);
  // Stops here if the press did not register, as the border colours below would mean nothing.
  ASSERT_TRUE(normal.button->DrawnPressed());
  image = normal.Shot();
  EXPECT_TRUE(Near(image.pixel(0, 3), QColor(0x40, 0x40, 0x40), 0));
  EXPECT_TRUE(Near(image.pixel(16, 3), Qt::white, 0));

  Host flat(ebudbtUp, ebsFlat);
  image = flat.Shot();
  // The flat border is one pixel deep, white on the left and grey on the right.
  EXPECT_TRUE(Near(image.pixel(0, 3), Qt::white, 0));
  EXPECT_TRUE(Near(image.pixel(16, 3), kGray, 0));

  Host ultra(ebudbtDown, ebsUltraFlat);
  ultra.button->SetColor(clSilver);
  image = ultra.Shot();
  EXPECT_TRUE(Near(image.pixel(0, 0), Qt::black, 0));
  // Row 6 lies below the down arrow, which ends in row 5, so this samples the face. Pressing
  // darkens it from 0xC0 to 0xB5.
  EXPECT_TRUE(Near(image.pixel(2, 6), QColor(0xC0, 0xC0, 0xC0), 0));
  Send(ultra.button, QEvent::MouseButtonPress, {3, 3}, Qt::LeftButton, Qt::LeftButton);
  image = ultra.Shot();
  EXPECT_TRUE(Near(image.pixel(0, 0), QColor(0, 0, 0xFF), 0)) << "0xFF0000 is blue";
  EXPECT_TRUE(Near(image.pixel(2, 6), QColor(0xB5, 0xB5, 0xB5), 0));
}

TEST(TUpDownButton, DraggedOffAndBackWhileHeld) {
  Host host(ebudbtUp, ebsFlat);
  TUpDownButton* b = host.button;
  testing::Render(host.parent);
  QSignalSpy downs(b, &TUpDownButton::MouseDown), ups(b, &TUpDownButton::MouseUp);
  QSignalSpy enters(b, &TUpDownButton::MouseEnter), leaves(b, &TUpDownButton::MouseLeave);

  Send(b, QEvent::MouseButtonPress, {3, 3}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(downs.count(), 1);
  // No move came before, so the press itself has to count as entering.
  EXPECT_EQ(enters.count(), 1);
  EXPECT_TRUE(b->DrawnPressed());
  // Held but outside, the button is drawn raised; coming back presses it again without a new press
  // event.
  Send(b, QEvent::MouseMove, {30, 3}, Qt::NoButton, Qt::LeftButton);
  EXPECT_FALSE(b->DrawnPressed());
  EXPECT_EQ(leaves.count(), 1);
  Send(b, QEvent::MouseMove, {4, 4}, Qt::NoButton, Qt::LeftButton);
  EXPECT_TRUE(b->DrawnPressed());
  Send(b, QEvent::MouseMove, {30, 3}, Qt::NoButton, Qt::LeftButton);
  // A release outside still sends MouseUp, and the button ends neither pressed nor hovered.
  Send(b, QEvent::MouseButtonRelease, {30, 3}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(ups.count(), 1);
  EXPECT_FALSE(b->DrawnPressed());
  EXPECT_FALSE(b->MouseIn());
}

TEST(TUpDownButton, Screenshot) {
  QWidget strip;
  strip.resize(4 * 22, 2 * 12);
  const int styles[] = {ebsNone, ebsNormal, ebsFlat, ebsUltraFlat};
  for (int s = 0; s < 4; ++s)
    for (int t = 0; t < 2; ++t) {
      auto* b = new TUpDownButton(&strip);
      b->setGeometry(2 + s * 22, 2 + t * 11, 17, 8);
      b->fSetBtnType(t);
      b->fSetBdrStyle(styles[s]);
    }
  const QImage image = testing::Render(strip);
  testing::SaveScreenshot(image, "up_down_buttons");
  // Eight arrows of 16 grey pixels make 128; the grey edges of the normal and flat borders take
  // the count above that.
  EXPECT_GT(testing::CountNear(image, image.rect(), kGray, 0), 8 * 16);
}

}  // namespace
}  // namespace fb
