/*
 * Drives a picture button with hand-made Qt events and hand-fired timers, then checks the picture
 * it shows, the signals it sends, where its caption lands and what shape it takes. A helper owns
 * the host window and the button and records the signals from the start, so the counts in a test
 * add up over its steps. The pictures for the states are mostly solid colours, so one pixel tells
 * which of them was drawn.
 */
#include "fusebay/controls/ui/ez_rgn_btn.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>

#include "render_support.h"

namespace fb {
namespace {

// The caption and focus positions expected below are worked out from this default size of 68 by
// 25.
QImage Solid(const QColor& colour, int w = 68, int h = 25) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

const QColor kIdle(200, 0, 0), kUp(0, 200, 0), kDown(0, 0, 200), kDsbld(90, 90, 90);

struct Button {
  QWidget host;
  // Must stay declared before the spies: members are initialised in declaration order, and each
  // spy connects to the finished button. The host deletes the button as its child, after the spies
  // are gone.
  TEzRgnBtn* btn;
  QSignalSpy clicks, downs, ups, enters, leaves;
  Button()
      : btn(new TEzRgnBtn(&host)),
        clicks(btn, &TEzRgnBtn::OnClick),
        downs(btn, &TEzRgnBtn::OnMouseDown),
        ups(btn, &TEzRgnBtn::OnMouseUp),
        enters(btn, &TEzRgnBtn::OnMouseEnter),
        leaves(btn, &TEzRgnBtn::OnMouseLeave) {
    host.resize(100, 40);
    host.move(300, 300);  // away from the pointer, so that only the test's events count
    // With manual timers the tests call TimerExpired() and FOnDownTimerProc() themselves, so they
    // need no waiting and do not depend on the machine's speed.
    btn->SetTimersManual(true);
    host.show();
  }
  // The default point is inside a 68 by 25 picture; tests pass (90, 12) for a point off the
  // button.
  void Mouse(QEvent::Type type, QPoint pos = {30, 12}) {
    QMouseEvent e(type, pos, btn->mapToGlobal(pos), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(btn, &e);
  }
  void Enter() {
    QEnterEvent e(QPointF(30, 12), QPointF(30, 12), QPointF(btn->mapToGlobal(QPoint(30, 12))));
    QApplication::sendEvent(btn, &e);
  }
  void Leave() {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(btn, &e);
  }
  void Key(int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(btn, &e);
  }
  // Call this once a picture has set the size: a button without one is 15 by 15, and the point
  // (34, 20) would be outside it.
  QRgb Centre() { return testing::Render(*btn).pixel(34, 20); }
};

TEST(TEzRgnBtn, PicturesByState) {
  Button b;
  EXPECT_EQ(b.btn->size(), QSize(15, 15));
  b.btn->SetPicIdle(Solid(kIdle));
  EXPECT_EQ(b.btn->size(), QSize(68, 25)) << "the picture gives the size";
  b.btn->SetPicUp(Solid(kUp));
  b.btn->SetPicDown(Solid(kDown));
  b.btn->SetPicDsbld(Solid(kDsbld));

  // The steps run in order, each from the state the one before it left, so moving or dropping a
  // step changes the later ones and the signal counts below.
  struct Step {
    const char* what;
    std::function<void()> act;
    QColor shown;
  } steps[] = {
      {"idle", [] {}, kIdle},
      {"pointer over it", [&] { b.Enter(); }, kUp},
      {"pressed", [&] { b.Mouse(QEvent::MouseButtonPress); }, kDown},
      {"dragged off while held", [&] { b.Mouse(QEvent::MouseMove, {90, 12}); }, kIdle},
      {"dragged back", [&] { b.Mouse(QEvent::MouseMove, {30, 12}); }, kDown},
      {"released inside", [&] { b.Mouse(QEvent::MouseButtonRelease); }, kUp},
      {"pointer gone", [&] { b.Leave(); }, kIdle},
      {"held down for a while", [&] { b.btn->Down(0); }, kDown},
      {"time up", [&] { b.btn->FOnDownTimerProc(); }, kIdle},
      {"disabled", [&] { b.btn->SetEnabled(false); }, kDsbld},
      {"disabled under the pointer", [&] { b.Enter(); }, kDsbld},
      {"disabled and pressed", [&] { b.Mouse(QEvent::MouseButtonPress); }, kDsbld},
  };
  for (const auto& s : steps) {
    s.act();
    EXPECT_EQ(QColor(b.Centre()), s.shown) << s.what;
  }
  EXPECT_EQ(b.clicks.count(), 1);
  // Crossing the edge while held counts too: the first enter, the drag back and the enter while
  // disabled make 3, and the drag off and the pointer leaving make 2.
  EXPECT_EQ(b.enters.count(), 3);
  EXPECT_EQ(b.leaves.count(), 2);
  // Ends the press made while disabled. QWidget drops mouse events once it is turned off with its
  // own setEnabled(false), so relying on that for SetEnabled could lose this second OnMouseUp.
  b.Mouse(QEvent::MouseButtonRelease);
  EXPECT_EQ(b.ups.count(), 2) << "a disabled button still fires its mouse events";
  EXPECT_EQ(b.clicks.count(), 1) << "but does not click";
}

TEST(TEzRgnBtn, IdlePictureStandsInForTheOthers) {
  Button b;
  b.btn->SetPicIdle(Solid(kIdle));
  b.Enter();
  EXPECT_EQ(QColor(b.Centre()), kIdle);
  b.Mouse(QEvent::MouseButtonPress);
  EXPECT_EQ(QColor(b.Centre()), kIdle);
  b.btn->SetEnabled(false);
  EXPECT_EQ(QColor(b.Centre()), kIdle);
  // A time of 0 selects an interval of 100, while a value such as 250 is taken as given.
  b.btn->Down(0);
  EXPECT_EQ(b.btn->DownInterval(), 100);
  b.btn->Down(250);
  EXPECT_EQ(b.btn->DownInterval(), 250);

  Button empty;
  empty.btn->SetCaption("abc");
  // The host is rendered instead of the button, so its window colour must show unbroken across the
  // button's 15 by 15 area.
  const QImage image = testing::Render(empty.host);
  EXPECT_EQ(testing::CountUnlike(image, QRect(0, 0, 15, 15), empty.host.palette().color(QPalette::Window), 0), 0)
      << "no picture: not even the caption is drawn";
  EXPECT_EQ(empty.btn->size(), QSize(15, 15));
}

TEST(TEzRgnBtn, AutoRepeatClicksWhileHeldInside) {
  Button b;
  b.btn->SetPicIdle(Solid(kIdle));
  b.btn->SetAutoRepeat(true);
  b.Enter();
  b.Mouse(QEvent::MouseButtonPress);
  ASSERT_TRUE(b.btn->RepeatTimerRuns());
  for (int tick = 0; tick < 3; ++tick) b.btn->TimerExpired();  // 300, 600 and 900 ms
  EXPECT_EQ(b.clicks.count(), 3);
  b.Mouse(QEvent::MouseButtonRelease);
  EXPECT_EQ(b.clicks.count(), 4) << "the release clicks too";
  EXPECT_FALSE(b.btn->RepeatTimerRuns());

  // Leaving stops the timer; disabling stops its clicks.
  b.Mouse(QEvent::MouseButtonPress);
  EXPECT_TRUE(b.btn->RepeatTimerRuns());
  b.Mouse(QEvent::MouseMove, {90, 12});
  EXPECT_FALSE(b.btn->RepeatTimerRuns());
  // The pointer is back inside with the button still held, so the disabling is what must keep the
  // tick and the release from clicking.
  b.Mouse(QEvent::MouseMove, {30, 12});
  b.btn->SetEnabled(false);
  b.btn->TimerExpired();
  b.Mouse(QEvent::MouseButtonRelease);
  EXPECT_EQ(b.clicks.count(), 4);
  EXPECT_EQ(b.ups.count(), 2);
}

TEST(TEzRgnBtn, DoubleClickIsOneClickAndEnterClicks) {
  Button b;
  b.btn->SetPicIdle(Solid(kIdle));
  b.Enter();
  b.Mouse(QEvent::MouseButtonPress);
  b.Mouse(QEvent::MouseButtonRelease);
  // Qt sends a double click in place of the second press, so these four events are what a real
  // double click delivers.
  b.Mouse(QEvent::MouseButtonDblClick);
  b.Mouse(QEvent::MouseButtonRelease);
  EXPECT_EQ(b.clicks.count(), 1);
  EXPECT_EQ(b.downs.count(), 1) << "the second press is ignored";
  EXPECT_FALSE(b.btn->State().Pressed());

  b.Key(Qt::Key_Return);
  b.Key(Qt::Key_Space);
  // Just one of the two keys clicks, which takes the count from 1 to 2.
  EXPECT_EQ(b.clicks.count(), 2);
  b.btn->SetEnabled(false);
  b.Key(Qt::Key_Enter);
  EXPECT_EQ(b.clicks.count(), 2);
}

TEST(TEzRgnBtn, CaptionCentredByTheWidthOfA) {
  // A font in which "a" is 6 pixels wide.
  QFont font("DejaVu Sans");
  // Font metrics differ between systems, so sizes 4 to 29 are tried until "a" is 6 wide. If none
  // fits, size ends at 30 and the test stops at the assertion before it compares positions.
  int size = 4;
  for (; size < 30; ++size) {
    font.setPixelSize(size);
    if (QFontMetrics(font).horizontalAdvance('a') == 6) break;
  }
  ASSERT_LT(size, 30);
  Button b;
  b.btn->setFont(font);
  b.btn->SetPicIdle(Solid(Qt::white));
  b.btn->SetCaption("abc");
  // Three characters of 6 pixels make 18, so the text starts at (68 - 18) / 2 = 25. The ink may
  // begin up to 2 pixels later, as a glyph can have blank space on its left.
  EXPECT_EQ(b.btn->CaptionPos().x, 25);
  QRect ink = testing::InkBox(testing::Render(*b.btn), QRect(0, 0, 68, 25), Qt::white, 60);
  EXPECT_GE(ink.left(), 25);
  EXPECT_LE(ink.left(), 27);
  EXPECT_TRUE(testing::Near(testing::Render(*b.btn).pixel(ink.center()), Qt::black, 200));

  b.btn->SetCaption(QString::fromUtf8("中文 "));
  // A Chinese character counts as two widths of "a" and the trailing space as one: 5 * 6 = 30, and
  // (68 - 30) / 2 = 19.
  EXPECT_EQ(b.btn->CaptionPos().x, 19);

  b.btn->SetEnabled(false);
  const QImage grey = testing::Render(*b.btn);
  EXPECT_EQ(testing::CountNear(grey, grey.rect(), Qt::black, 40), 0) << "a disabled caption is grey";
  EXPECT_GT(testing::CountNear(grey, grey.rect(), QColor(0x80, 0x80, 0x80), 40), 0);
}

TEST(TEzRgnBtn, FocusRectangleOnlyWhenAskedAndEnabled) {
  Button b;
  b.btn->SetPicIdle(Solid(Qt::white));
  b.host.activateWindow();
  b.btn->setFocus();
  // Focus depends on the window becoming active, which arrives as an event. Without focus the rest
  // would prove nothing, so the assertion stops the test.
  QApplication::processEvents();
  ASSERT_TRUE(b.btn->hasFocus());
  EXPECT_EQ(testing::CountUnlike(testing::Render(*b.btn), QRect(0, 0, 68, 25), Qt::white, 0), 0);
  b.btn->SetDrawFocus(true);
  const QImage focused = testing::Render(*b.btn);
  // The rectangle is 5 pixels in from the left and the right, 3 from the top and 25 - 3 - 18 = 4
  // from the bottom.
  EXPECT_EQ(testing::InkBox(focused, focused.rect(), Qt::white, 0), QRect(5, 3, 58, 18));
  b.btn->SetEnabled(false);
  EXPECT_EQ(testing::CountUnlike(testing::Render(*b.btn), QRect(0, 0, 68, 25), Qt::white, 0), 0);
}

// A list of two sets the idle and up pictures, and the down and disabled ones set before must
// survive. ImageList() gives back the very address passed in, not that of a copy.
TEST(TEzRgnBtn, ImageListFillsOnlyWhatItHolds) {
  Button b;
  b.btn->SetPicDown(Solid(kDown));
  b.btn->SetPicDsbld(Solid(kDsbld));
  const TImageList two{Solid(kIdle), Solid(kUp)};
  b.btn->SetImageList(&two);
  EXPECT_EQ(b.btn->PicIdle().pixel(0, 0), QColor(kIdle).rgb());
  EXPECT_EQ(b.btn->PicUp().pixel(0, 0), QColor(kUp).rgb());
  EXPECT_EQ(b.btn->PicDown().pixel(0, 0), QColor(kDown).rgb());
  EXPECT_EQ(b.btn->PicDsbld().pixel(0, 0), QColor(kDsbld).rgb());
  EXPECT_EQ(b.btn->ImageList(), &two);
}

TEST(TEzRgnBtn, CropAndTransparentModesFollowTheCornerColour) {
  Button b;
  QImage shape = Solid(Qt::magenta);
  {
    // The inner block ends the painter before the image is used. The ellipse stays 2 pixels off
    // each edge, so the corners keep the magenta that marks what to cut.
    QPainter p(&shape);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 120, 255));
    p.drawEllipse(QRect(2, 2, 64, 21));
  }
  b.btn->SetPicIdle(shape);
  b.btn->SetPaintMode(pmCrop);
  ASSERT_TRUE(b.btn->Cropped());
  const QRegion mask = b.btn->mask();
  // Counts the pixels on which mask and picture disagree, whether the mask holds too much or too
  // little.
  int wrong = 0;
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 68; ++x) wrong += mask.contains(QPoint(x, y)) != (shape.pixel(x, y) != QColor(Qt::magenta).rgb());
  EXPECT_EQ(wrong, 0) << "the mask is the pixels unlike the corner";

  b.btn->SetPaintMode(pmNormal);
  EXPECT_FALSE(b.btn->Cropped());
  EXPECT_EQ(b.btn->mask(), QRegion(0, 0, 68, 25)) << "a whole rectangle again";

  b.btn->SetPaintMode(pmTransparent);
  b.host.setAutoFillBackground(true);
  QPalette pal = b.host.palette();
  pal.setColor(QPalette::Window, Qt::yellow);
  b.host.setPalette(pal);
  // Rendered through the host, because the yellow comes from there. The button sits at the host's
  // origin, so the picture's coordinates still apply.
  const QImage image = testing::Render(b.host);
  EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(Qt::yellow)) << "the corner colour lets the parent show";
  EXPECT_EQ(QColor(image.pixel(34, 12)), QColor(0, 120, 255));

  Button empty;
  empty.btn->SetPaintMode(pmCrop);
  EXPECT_FALSE(empty.btn->Cropped()) << "nothing to cut from";
  empty.btn->SetPaintMode(pmNormal);
  // With no picture there was never a crop to undo, so no mask is set, unlike the full rectangle
  // the first button ends with.
  EXPECT_TRUE(empty.btn->mask().isEmpty());
}

TEST(TEzRgnBtn, Screenshot) {
  QWidget host;
  host.resize(160, 40);
  host.setAutoFillBackground(true);
  auto face = [](const QColor& top, const QColor& bottom) {
    QImage image(68, 25, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 25);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setBrush(g);
    p.setPen(QColor(60, 80, 120));
    // The half-pixel offset makes the one-pixel outline cover whole pixels, from 0 to 1 at the
    // left and from 67 to 68 at the right. Outside the rounded corners the image stays white,
    // which is the corner colour that pmCrop cuts away on the second button.
    p.drawRoundedRect(QRectF(0.5, 0.5, 67, 24), 6, 6);
    return image;
  };
  auto* normal = new TEzRgnBtn(&host);
  normal->move(6, 8);
  normal->SetPicIdle(face(QColor(250, 250, 255), QColor(190, 205, 235)));
  normal->SetCaption(QString::fromUtf8("读取"));
  auto* cropped = new TEzRgnBtn(&host);
  cropped->move(84, 8);
  cropped->SetPicIdle(face(QColor(255, 240, 220), QColor(235, 180, 120)));
  cropped->SetCaption("Erase");
  cropped->SetPaintMode(pmCrop);
  cropped->SetEnabled(false);
  const QImage image = testing::Render(host);
  testing::SaveScreenshot(image, "ez_rgn_btn");
  EXPECT_EQ(normal->size(), QSize(68, 25));
}

}  // namespace
}  // namespace fb
