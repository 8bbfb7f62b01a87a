#include "fusebay/chiptools/ui/console_button.h"

#include <QImage>
#include <algorithm>

#include "fusebay/controls/ez_rgn_btn_state.h"
#include "fusebay/controls/ui/ez_rgn_btn.h"

namespace fb {
namespace {

constexpr int kButtonWidth = 68, kButtonHeight = 25;
constexpr int kCaptionRoom = 6;  // clear of the bevel on either side

// Palette entries of the pictures.
enum : uint { kFace, kLight, kShadow, kDark, kPressedFace };

QImage BevelPicture(int width, bool sunken) {
  QImage image(width, kButtonHeight, QImage::Format_Indexed8);
  image.setColorTable({qRgb(0xD8, 0xD5, 0xD0), qRgb(0xFF, 0xFF, 0xFF), qRgb(0x80, 0x80, 0x80),
                       qRgb(0x40, 0x40, 0x40), qRgb(0xC8, 0xC5, 0xC0)});
  image.fill(sunken ? kPressedFace : kFace);
  const int right = width - 1, bottom = kButtonHeight - 1;
  const uint outerLit = sunken ? kDark : kLight, outerShade = sunken ? kLight : kDark;
  for (int x = 0; x <= right; ++x) {
    image.setPixel(x, 0, outerLit);
    image.setPixel(x, bottom, outerShade);
  }
  for (int y = 0; y <= bottom; ++y) {
    image.setPixel(0, y, outerLit);
    image.setPixel(right, y, outerShade);
  }
  // The inner line on the shaded sides (on the lit sides when pressed) gives the depth.
  for (int x = 1; x < right; ++x) image.setPixel(x, sunken ? 1 : bottom - 1, kShadow);
  for (int y = 1; y < bottom; ++y) image.setPixel(sunken ? 1 : right - 1, y, kShadow);
  return image;
}

}  // namespace

void FitConsoleButton(TEzRgnBtn& button) {
  // The caption starts where its byte count puts it; the picture is wide enough that its real
  // width still ends inside the bevel.
  const QFontMetrics metrics(button.font());
  const int text = metrics.horizontalAdvance(button.Caption());
  const int counted = CaptionByteLength(button.Caption().toStdString()) * metrics.horizontalAdvance(QLatin1Char('a'));
  const int width = std::max({kButtonWidth, counted + 2 * kCaptionRoom, 2 * text - counted + 2 * kCaptionRoom});
  const QImage raised = BevelPicture(width, false);
  button.SetPicIdle(raised);
  button.SetPicUp(raised);
  button.SetPicDsbld(raised);
  button.SetPicDown(BevelPicture(width, true));
  button.setFixedSize(raised.size());
}

void FitConsoleButtons(QWidget& window) {
  for (TEzRgnBtn* button : window.findChildren<TEzRgnBtn*>()) FitConsoleButton(*button);
}

TEzRgnBtn* ConsoleButton(QWidget* parent, const QString& caption, const char* name) {
  auto* button = new TEzRgnBtn(parent);
  button->setObjectName(name);
  button->SetCaption(caption);
  button->SetDrawFocus(true);
  FitConsoleButton(*button);
  return button;
}

}  // namespace fb
