/*
 * Turns widgets into RGB images and measures them pixel by pixel. The counting helpers go through
 * Count, which clips the area to the image and applies a predicate, with Near deciding whether a
 * colour matches. Saving pictures is switched on by an environment variable, so a run without it
 * writes no files.
 */
#include "render_support.h"

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <cstdlib>

namespace fb::testing {

QImage Render(QWidget& widget) {
  // The widget must be shown and its pending events handled before the grab, and it stays shown
  // afterwards.
  widget.show();
  QApplication::processEvents();
  return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void SaveScreenshot(const QImage& image, const QString& name) {
  const QByteArray root = qgetenv("FB_TEST_OUTPUT");
  if (root.isEmpty()) return;
  const QString dir = QString::fromLocal8Bit(root) + "/controls";
  QDir().mkpath(dir);
  image.save(dir + "/" + name + ".png");
  // Small controls are easier to judge by eye with each pixel enlarged.
  image.scaled(image.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation)
      .save(dir + "/" + name + "_x3.png");
}

bool Near(QRgb pixel, const QColor& colour, int tolerance) {
  // Channels are compared separately, so all three may be off by the tolerance at once; alpha is
  // ignored.
  return std::abs(qRed(pixel) - colour.red()) <= tolerance &&
         std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
         std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

int Count(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& predicate) {
  int n = 0;
  // An area wholly outside the image becomes an empty rectangle, and the loops then count 0.
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) n += predicate(image.pixel(x, y));
  return n;
}

int CountNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance) {
  return Count(image, area, [&](QRgb p) { return Near(p, colour, tolerance); });
}

int CountUnlike(const QImage& image, const QRect& area, const QColor& colour, int tolerance) {
  return Count(image, area, [&](QRgb p) { return !Near(p, colour, tolerance); });
}

QRect InkBox(const QImage& image, const QRect& area, const QColor& background, int tolerance) {
  // Uniting with a null rectangle gives the other one, so the first unlike pixel starts the box.
  QRect box;
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (!Near(image.pixel(x, y), background, tolerance)) box |= QRect(x, y, 1, 1);
  return box;
}

}  // namespace fb::testing
