/*
 * Draws the sound switch as vectors on a transparent 32 x 32 pixmap: a dark loudspeaker on the
 * left, then green arcs or a red cross on the right.
 */
#include "fusebay/controls/ui/sound_picture.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace fb {

QPixmap SoundPicture(bool on) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath speaker;
  speaker.moveTo(4, 12);
  speaker.lineTo(10, 12);
  speaker.lineTo(17, 5);
  speaker.lineTo(17, 27);
  speaker.lineTo(10, 20);
  speaker.lineTo(4, 20);
  speaker.closeSubpath();
  p.fillPath(speaker, QColor(40, 40, 40));
  QPen pen(on ? QColor(0, 120, 0) : QColor(200, 0, 0), 2);
  p.setPen(pen);
  if (on) {
    // Angles are in sixteenths of a degree: from -60 over 120 the arc is centred on three o'clock
    // and bulges away from the speaker.
    p.drawArc(QRectF(14, 10, 8, 12), -60 * 16, 120 * 16);
    p.drawArc(QRectF(14, 6, 14, 20), -60 * 16, 120 * 16);
  } else {
    p.drawLine(21, 11, 29, 21);
    p.drawLine(29, 11, 21, 21);
  }
  return pixmap;
}

}  // namespace fb
