#include "fusebay/operations/ui/dialog_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace fb {

QPixmap WaitPicture(int frame) {
  constexpr int kDots = 8;
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // Four frames, two dots a frame: the bright pair goes once round in a whole cycle.
  const int lead = (frame % 4) * 2;
  for (int i = 0; i < kDots; ++i) {
    const double angle = 2 * std::numbers::pi * i / kDots - std::numbers::pi / 2;
    const QPointF centre(16 + 11 * std::cos(angle), 16 + 11 * std::sin(angle));
    const int behind = (lead - i + kDots) % kDots;
    const int grey = behind <= 1 ? 90 : 150 + 12 * std::min(behind, 8);
    p.setBrush(QColor(grey, grey, grey));
    p.drawEllipse(centre, behind <= 1 ? 3.5 : 2.5, behind <= 1 ? 3.5 : 2.5);
  }
  return pixmap;
}

}  // namespace fb
