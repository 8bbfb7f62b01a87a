/*
 * Draws the folder and disk pictures as vector shapes and derives a greyed form from a finished
 * picture. Both makers pass a paint function to Draw, which supplies a transparent image and a
 * painter scaled to the requested side.
 */
#include "fusebay/buffer/ui/zone_button_pictures.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace fb {
namespace {

// Pictures are drawn on a 16-unit grid and scaled to the side asked for.
QPixmap Draw(int side, void (*paint)(QPainter&)) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // At side 32 the factor is 2, so a pen 1.0 wide comes out two pixels thick.
  p.scale(side / 16.0, side / 16.0);
  paint(p);
  // The painter must let go of the image before it is converted.
  p.end();
  return QPixmap::fromImage(image);
}

// Needs at least one point, as the first is read unchecked. The path is closed here, so callers do
// not repeat it.
QPainterPath Polygon(std::initializer_list<QPointF> points) {
  QPainterPath path;
  auto it = points.begin();
  path.moveTo(*it);
  for (++it; it != points.end(); ++it) path.lineTo(*it);
  path.closeSubpath();
  return path;
}

void PaintFolder(QPainter& p) {
  const QPen edge(QColor(128, 84, 16), 1.0);
  p.setPen(edge);
  p.setBrush(QColor(222, 168, 52));
  p.drawPath(Polygon({{1.5, 3.5}, {6, 3.5}, {7.5, 5}, {13.5, 5}, {13.5, 13.5}, {1.5, 13.5}}));
  p.setBrush(QColor(250, 214, 98));
  // The front flap is painted last so that it covers the folder's back.
  p.drawPath(Polygon({{1.5, 13.5}, {4.5, 7.5}, {15.5, 7.5}, {13.5, 13.5}}));
}

void PaintDisk(QPainter& p) {
  const QColor body(40, 72, 150);
  p.setPen(QPen(QColor(20, 36, 92), 1.0));
  p.setBrush(body);
  p.drawPath(Polygon({{1.5, 1.5}, {12.5, 1.5}, {14.5, 3.5}, {14.5, 14.5}, {1.5, 14.5}}));
  // The metal shutter with its window, and the paper label.
  p.setBrush(QColor(205, 208, 214));
  p.drawRect(QRectF(4.5, 1.5, 7, 4.5));
  p.setPen(Qt::NoPen);
  p.setBrush(body);
  p.drawRect(QRectF(9, 2.5, 1.5, 2.5));
  p.setPen(QPen(QColor(20, 36, 92), 1.0));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(3.5, 8.5, 9, 6));
  p.setPen(QPen(QColor(150, 160, 190), 1.0));
  p.drawLine(QPointF(5, 10.5), QPointF(11, 10.5));
  p.drawLine(QPointF(5, 12.5), QPointF(11, 12.5));
}

}  // namespace

QPixmap MakeOpenPicture(int side) { return Draw(side, PaintFolder); }

QPixmap MakeSavePicture(int side) { return Draw(side, PaintDisk); }

QPixmap GreyPicture(const QPixmap& picture) {
  // Unpremultiplied pixels let the colours be replaced without regard to alpha.
  QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // Maps 0..255 onto 128..255: black becomes 128, white stays 128 + 127 = 255.
      const int grey = 128 + qGray(line[x]) / 2;
      line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
    }
  }
  return QPixmap::fromImage(image);
}

}  // namespace fb
