/*
 * Paints four small images and hands them to a side bar. SetDrawnExplorerPictures asks
 * DrawExplorerPicture for each kind, and that picks one of three local painters; the two title
 * strips share a painter and differ in their chevrons. Each painter starts from a transparent
 * image, and nothing is kept between calls.
 */
#include "fusebay/controls/ui/explorer_pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "fusebay/controls/ui/explorer.h"

namespace fb {
namespace {

// A strip 154 x 19: a light gradient with a round button at the right whose two chevrons point up
// (the section collapses) or down (it expands).
QImage Strip(bool expanded) {
  QImage image(TExplorer::kSectionWidth, 19, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels; without the fill the corners outside the rounded
  // outline would show garbage.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient face(0, 0, image.width(), 0);
  face.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
  face.setColorAt(1, QColor(0xC6, 0xD3, 0xF7));
  QPainterPath outline;
  // The half-pixel inset puts the one-pixel outline on pixel centres, which keeps its straight
  // edges sharp under antialiasing.
  outline.addRoundedRect(QRectF(0.5, 0.5, image.width() - 1, image.height() - 1), 3, 3);
  p.fillPath(outline, face);
  p.setPen(QColor(0x8C, 0x9E, 0xC8));
  p.drawPath(outline);

  const QPointF centre(image.width() - 11.5, 9.5);
  p.setPen(QColor(0x8C, 0x9E, 0xC8));
  p.setBrush(Qt::white);
  p.drawEllipse(centre, 7, 7);
  p.setPen(QPen(QColor(0x21, 0x5D, 0xC6), 1.5));
  p.setBrush(Qt::NoBrush);
  const double dir = expanded ? -1 : 1;
  for (double offset : {-2.0, 2.0}) {
    // Expanded, dir is -1: the offset -2 gives y 8.5, with the ends at 10 and the tip at 7, so it
    // points up. Collapsed, the same offset gives y 6.5, the ends at 5 and the tip at 8.
    const double y = centre.y() + offset - dir * 1.0;
    p.drawPolyline(QPolygonF({QPointF(centre.x() - 3, y - dir * 1.5), QPointF(centre.x(), y + dir * 1.5),
                              QPointF(centre.x() + 3, y - dir * 1.5)}));
  }
  return image;
}

// The item mark: a small page with a folded corner.
QImage ItemMain() {
  QImage image(12, 12, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setPen(QColor(0x21, 0x5D, 0xC6));
  p.setBrush(QColor(0xE8, 0xEE, 0xFC));
  p.drawPolygon(QPolygon({QPoint(1, 0), QPoint(7, 0), QPoint(10, 3), QPoint(10, 11), QPoint(1, 11)}));
  p.drawLine(7, 0, 7, 3);
  p.drawLine(7, 3, 10, 3);
  p.setPen(QColor(0x7F, 0x9D, 0xD9));
  for (int y : {5, 7, 9}) p.drawLine(3, y, 8, y);
  return image;
}

// The line mark: a small filled triangle pointing right.
QImage ItemSub() {
  QImage image(6, 9, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x5A, 0x6E, 0x96));
  p.drawPolygon(QPolygon({QPoint(1, 1), QPoint(5, 4), QPoint(1, 8)}));
  return image;
}

}  // namespace

QImage DrawExplorerPicture(ExplorerPicture picture) {
  switch (picture) {
    // Expand names the section's state, not the action still to come.
    case ExplorerPicture::Expand: return Strip(true);
    case ExplorerPicture::Shrink: return Strip(false);
    case ExplorerPicture::ItemMain: return ItemMain();
    case ExplorerPicture::ItemSub: return ItemSub();
  }
  // Reached only by a value outside the enumeration; the caller then gets a null image.
  return {};
}

void SetDrawnExplorerPictures(TExplorer& bar) {
  bar.fSetExpandPicture(DrawExplorerPicture(ExplorerPicture::Expand));
  bar.fSetShrinkPicture(DrawExplorerPicture(ExplorerPicture::Shrink));
  bar.fSetItemMainPicture(DrawExplorerPicture(ExplorerPicture::ItemMain));
  bar.fSetItemSubPicture(DrawExplorerPicture(ExplorerPicture::ItemSub));
}

}  // namespace fb
