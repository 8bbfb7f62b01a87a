/*
 * Draws the two note pictures in code, on white pixmaps of fixed size, so no image file has to be
 * found or loaded. Positions are pixels worked out from a few base values (body, top, pitch, left,
 * right), and moving one of these moves what hangs on it. The canvas sizes are separate constants,
 * so a larger pitch or more rows also needs a larger canvas. A QPixmap needs a running GUI
 * application, so neither function can serve a static initialiser.
 */
#include "plugins/partsheet/partsheet_pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace fb::partsheet {
namespace {

// length is measured leftwards from the tip. The shaft stops 6 pixels short of the tip, inside the
// 8-pixel head, so its blunt end does not show at the point. The label sits in a 12-pixel strip
// that ends 2 pixels above the shaft. Pen and brush stay red afterwards.
void Arrow(QPainter& p, QPointF tip, qreal length, const QString& label) {
  // From the left margin to the pin, with its head at the pin.
  p.setPen(QPen(Qt::red, 2));
  p.setBrush(Qt::red);
  p.drawLine(QPointF(tip.x() - length, tip.y()), QPointF(tip.x() - 6, tip.y()));
  QPainterPath head;
  head.moveTo(tip);
  head.lineTo(tip.x() - 8, tip.y() - 4);
  head.lineTo(tip.x() - 8, tip.y() + 4);
  head.closeSubpath();
  p.drawPath(head);
  p.setPen(Qt::red);
  p.drawText(QRectF(tip.x() - length, tip.y() - 14, length - 8, 12), Qt::AlignLeft | Qt::AlignVCenter, label);
}

}  // namespace

QPixmap SocketPicture() {
  QPixmap pixmap(kSocketPictureWidth, kSocketPictureHeight);
  pixmap.fill(Qt::white);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QFont font = p.font();
  font.setPixelSize(8);
  p.setFont(font);
  // The socket body and its lever.
  const QRectF body(70, 12, 110, 348);
  p.setPen(QPen(Qt::black, 1.5));
  p.setBrush(QColor(0xE8, 0xE8, 0xE8));
  p.drawRoundedRect(body, 6, 6);
  p.setBrush(QColor(0x40, 0x40, 0x40));
  p.drawRect(QRectF(body.right() - 44, body.top() - 9, 38, 6));
  const qreal pitch = 14.0;
  const qreal top = body.top() + 10;
  // Facing pins add up to 49: i = 0 draws 1 and 48, i = 23 draws 24 and 25.
  for (int i = 0; i < 24; ++i) {
    const qreal y = top + i * pitch;
    // Left row: pins 1..24 down; right row: 48..25 down.
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(body.left() + 14, y), 4, 4);
    p.drawEllipse(QPointF(body.right() - 14, y), 4, 4);
    p.drawText(QRectF(body.left() + 20, y - 6, 24, 12), Qt::AlignLeft | Qt::AlignVCenter, QString::number(i + 1));
    p.drawText(QRectF(body.right() - 44, y - 6, 24, 12), Qt::AlignRight | Qt::AlignVCenter, QString::number(48 - i));
  }
  // The painter holds its own copy of the font, so the change counts only after setFont is called
  // again.
  font.setPixelSize(10);
  font.setBold(true);
  p.setFont(font);
  // Pin n sits at top + (n - 1) * pitch, so pin 23 is at 22 + 22 * 14 = 330 and pin 24 at 344. The
  // tip at x = 79 ends just left of the pin circle, which spans 80 to 88; the shaft starts at x =
  // 17.
  Arrow(p, QPointF(body.left() + 9, top + 22 * pitch), 62, "DATA");
  Arrow(p, QPointF(body.left() + 9, top + 23 * pitch), 62, "GND");
  return pixmap;
}

QPixmap AdapterPicture() {
  QPixmap pixmap(kAdapterPictureWidth, kAdapterPictureHeight);
  pixmap.fill(Qt::white);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QFont font = p.font();
  font.setPixelSize(10);
  p.setFont(font);
  const char* rows[] = {"78M611/680 20PIN", "78M611/680 24PIN", "78M611/680 40PIN", "78M612"};
  const qreal left = 120, right = 240, top = 44, pitch = 42;
  p.setPen(Qt::black);
  p.drawText(QRectF(left - 20, 8, 40, 16), Qt::AlignCenter, "I/O");
  p.drawText(QRectF(right - 20, 8, 40, 16), Qt::AlignCenter, "PRG");
  // The bound must match the number of entries in rows, and the height of the dashed frame below
  // uses the same 4. The rows lie at y = 44, 86, 128 and 170.
  for (int r = 0; r < 4; ++r) {
    const qreal y = top + r * pitch;
    p.setPen(Qt::black);
    p.drawText(QRectF(4, y - 8, left - 30, 16), Qt::AlignLeft | Qt::AlignVCenter, rows[r]);
    // Three pins: I/O side, common, PRG side; the jumper on the example's side.
    const qreal xs[3] = {left, (left + right) / 2, right};
    for (qreal x : xs) {
      p.setBrush(QColor(0xC0, 0x90, 0x30));
      p.drawRect(QRectF(x - 4, y - 4, 8, 8));
    }
    // Only the 40-pin row has its jumper on the PRG side, which fits the DIP40 example named in
    // TfrmEmc78m's second label.
    const bool prg = r == 2;
    p.setBrush(QColor(0x20, 0x20, 0x20));
    const qreal from = prg ? xs[1] : xs[0];
    // Drawn after the pins, so it covers the two it joins and leaves the third in sight. It spans
    // x = 172 to 248 on the PRG side and 112 to 188 on the I/O side.
    p.drawRoundedRect(QRectF(from - 8, y - 9, xs[1] - xs[0] + 16, 18), 3, 3);
  }
  p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
  // Without this the frame would be filled with the jumper's dark brush and hide the whole grid.
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(left - 24, 28, right - left + 48, 4 * pitch));
  return pixmap;
}

}  // namespace fb::partsheet
