#pragma once
// Helpers for checking what the controls paint.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <functional>

class QWidget;

namespace fb::testing {

// Shows the widget on the offscreen screen, lets pending events run and grabs its pixels.
QImage Render(QWidget& widget);
// Writes the image as <FB_TEST_OUTPUT>/controls/<name>.png, and enlarged three times as
// <name>_x3.png, for a look by eye.
void SaveScreenshot(const QImage& image, const QString& name);

bool Near(QRgb pixel, const QColor& colour, int tolerance = 40);
// Pixels inside area for which the predicate holds.
int Count(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& predicate);
int CountNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance = 40);
int CountUnlike(const QImage& image, const QRect& area, const QColor& colour, int tolerance = 12);
// Bounding box of the pixels unlike the background colour; null when there are none.
QRect InkBox(const QImage& image, const QRect& area, const QColor& background, int tolerance = 12);

}  // namespace fb::testing
