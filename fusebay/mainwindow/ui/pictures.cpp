/*
 * Paints the window's small pictures at run time with QPainter and returns each as a QPixmap.
 * DrawPicture goes through a Glyph, which owns the pixmap and its painter: a case sets pen and
 * brush, calls the shape helpers and leaves through Done. Pen and brush stay set from one shape to
 * the next, so the order of Pen, Fill and draw calls decides the look. The tab, wait-frame and
 * adapter functions paint on pixmaps of their own, in pixels instead of the grid. QPixmap needs
 * the GUI application object to exist first.
 */
#include "fusebay/mainwindow/ui/pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace fb {
namespace {

const QColor kInk(40, 52, 72);
const QColor kBlue(45, 110, 190);
const QColor kGreen(40, 150, 70);
const QColor kRed(200, 50, 40);
const QColor kGold(220, 170, 40);
const QColor kPaper(250, 250, 245);
const QColor kChip(55, 60, 70);

// Glyphs are drawn on a 24 x 24 grid and scaled to the picture's size.
class Glyph {
 public:
  explicit Glyph(int size) : pixmap_(size, size) {
    // A new pixmap has undefined contents, so it is cleared before the painter starts.
    pixmap_.fill(Qt::transparent);
    p_.begin(&pixmap_);
    p_.setRenderHint(QPainter::Antialiasing);
    // The division is in floating point, so sizes that are no multiple of 24 scale too. At size 48
    // the factor is 2 and grid point (12, 12) lands on pixel (24, 24).
    p_.scale(size / 24.0, size / 24.0);
  }
  QPainter& p() { return p_; }
  // Painting has to end before the pixmap is handed out; after this call p() has no device to draw
  // on.
  QPixmap Done() {
    p_.end();
    return pixmap_;
  }
  // The width is in grid units and scales with the picture: 1.6 becomes 3.2 pixels at size 48.
  void Pen(const QColor& c, double width = 1.6) {
    p_.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  }
  void Fill(const QColor& c) { p_.setBrush(c); }
  void NoFill() { p_.setBrush(Qt::NoBrush); }

 private:
  QPixmap pixmap_;
  // Declared after pixmap_ so that it is destroyed first; a painter must not outlive its device.
  QPainter p_;
};

// Draws with whatever pen is current, so the caller sets colour and width first.
void Arrow(QPainter& p, QPointF from, QPointF to, double head = 4) {
  p.drawLine(from, to);
  double a = std::atan2(to.y() - from.y(), to.x() - from.x());
  // Each side of the head is a line turned 2.5 / 6, about 0.42 radians or 24 degrees, off the
  // shaft. An arrow from (14, 17) up to (14, 10) with head 4 gets its barbs at about (12.4, 13.7)
  // and (15.6, 13.7).
  for (double side : {2.5, -2.5})
    p.drawLine(to, to - QPointF(head * std::cos(a + side / 6), head * std::sin(a + side / 6)));
}

// A small chip with pins on both long sides.
void ChipBody(Glyph& g, QRectF body) {
  g.Pen(kInk, 1.0);
  // Pins stand 3 units apart and stick out 2 units, so the body needs that much room on both
  // sides. A body from y 4 to 20 gets pins at 6, 9, 12, 15 and 18.
  for (double y = body.top() + 2; y < body.bottom() - 1; y += 3) {
    g.p().drawLine(QPointF(body.left() - 2, y), QPointF(body.left(), y));
    g.p().drawLine(QPointF(body.right(), y), QPointF(body.right() + 2, y));
  }
  g.Fill(kChip);
  g.p().drawRoundedRect(body, 1.5, 1.5);
  g.Fill(QColor(200, 200, 200));
  // The painter is left without a pen and with a grey brush, so a caller that draws on must set
  // its own.
  g.p().setPen(Qt::NoPen);
  g.p().drawEllipse(QPointF(body.left() + 2.5, body.top() + 2.5), 1, 1);
}

void Folder(Glyph& g, const QColor& colour) {
  g.Pen(kInk, 1.2);
  g.Fill(colour);
  QPainterPath path;
  path.moveTo(2, 6);
  path.lineTo(9, 6);
  path.lineTo(11, 8);
  path.lineTo(21, 8);
  path.lineTo(21, 20);
  path.lineTo(2, 20);
  path.closeSubpath();
  g.p().drawPath(path);
}

// The body goes down first, then the light and dark rectangles over it; the colour alone tells the
// two save pictures apart.
void Disk(Glyph& g, const QColor& colour) {
  g.Pen(kInk, 1.2);
  g.Fill(colour);
  g.p().drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
  g.Fill(kPaper);
  g.p().drawRect(QRectF(7, 3, 10, 6));
  g.Fill(QColor(90, 90, 90));
  g.p().drawRect(QRectF(6, 13, 12, 8));
}

void Lock(Glyph& g, bool open) {
  g.Pen(kInk, 2);
  g.NoFill();
  // Qt counts arc angles in sixteenths of a degree from three o'clock, so 0 and 180 * 16 give the
  // upper half of the ellipse. The open shackle is the same arc moved 2.5 units to the right.
  if (open)
    g.p().drawArc(QRectF(10, 3, 9, 11), 0, 180 * 16);
  else
    g.p().drawArc(QRectF(7.5, 3, 9, 11), 0, 180 * 16);
  g.Pen(kInk, 1.2);
  g.Fill(open ? kGreen : kGold);
  g.p().drawRoundedRect(QRectF(5, 10, 14, 11), 2, 2);
}

}  // namespace

QPixmap DrawPicture(Picture picture, int size) {
  Glyph g(size);
  QPainter& p = g.p();
  // There is no default case, which lets the compiler warn when a new Picture has no drawing; such
  // a value would come out as an empty transparent pixmap.
  switch (picture) {
    case Picture::Open:
      Folder(g, kGold);
      g.Pen(kBlue, 2);
      Arrow(p, {14, 17}, {14, 10});
      break;
    case Picture::Save:
      Disk(g, kBlue);
      break;
    case Picture::OpenProject:
      Folder(g, QColor(120, 170, 90));
      g.Pen(kInk, 1);
      g.Fill(kPaper);
      p.drawRect(QRectF(8, 11, 8, 6));
      break;
    case Picture::SaveProject:
      Disk(g, QColor(90, 140, 80));
      break;
    case Picture::Undo:
    case Picture::Redo: {
      g.Pen(kBlue, 2.2);
      g.NoFill();
      // Redo is Undo mirrored about x = 12: each x becomes 24 - x, as 6 and 18 or 9 and 15.
      bool undo = picture == Picture::Undo;
      QPainterPath path;
      path.moveTo(undo ? 6 : 18, 9);
      path.cubicTo(undo ? 16 : 8, 4, undo ? 22 : 2, 14, undo ? 12 : 12, 19);
      p.drawPath(path);
      Arrow(p, {undo ? 9.0 : 15.0, 11.0}, {undo ? 5.0 : 19.0, 8.0});
      break;
    }
    case Picture::Edit:
      g.Pen(kInk, 1.2);
      g.Fill(kPaper);
      p.drawRect(QRectF(3, 4, 13, 17));
      g.Fill(kGold);
      // The turn by 45 degrees is kept between save and restore, so that it doesn't reach later
      // drawing.
      p.save();
      p.translate(15, 13);
      p.rotate(45);
      p.drawRect(QRectF(-2, -9, 4, 14));
      p.restore();
      break;
    case Picture::Find:
      g.Pen(kInk, 2);
      g.Fill(QColor(200, 225, 250));
      p.drawEllipse(QPointF(10, 10), 6, 6);
      g.Pen(kInk, 3);
      p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
      break;
    case Picture::OneTouch: {
      g.Pen(kInk, 1);
      g.Fill(kGold);
      QPolygonF bolt({{13, 2}, {5, 13}, {11, 13}, {9, 22}, {19, 9}, {13, 9}});
      p.drawPolygon(bolt);
      break;
    }
    case Picture::Setting:
    case Picture::Config: {
      g.Pen(kInk, 1);
      g.Fill(picture == Picture::Config ? kBlue : QColor(140, 140, 150));
      // Eight teeth, 45 degrees apart, reach from 6 to 10 units off the centre. The disc of radius
      // 7 is drawn afterwards and hides their inner ends.
      for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(12, 12);
        p.rotate(i * 45);
        p.drawRect(QRectF(-1.8, -10, 3.6, 4));
        p.restore();
      }
      p.drawEllipse(QPointF(12, 12), 7, 7);
      g.Fill(kPaper);
      p.drawEllipse(QPointF(12, 12), 2.5, 2.5);
      break;
    }
    case Picture::DownloadPins:
      g.Pen(kInk, 1.2);
      g.Fill(QColor(30, 30, 30));
      p.drawRect(QRectF(3, 7, 18, 10));
      g.Fill(kGold);
      // The contacts start at x = 4.5, 7.9, 11.3, 14.7 and 18.1; the last ends at 20.1, inside the
      // board's edge at 21.
      for (int i = 0; i < 5; ++i) {
        p.drawRect(QRectF(4.5 + i * 3.4, 8.5, 2, 2));
        p.drawRect(QRectF(4.5 + i * 3.4, 13.5, 2, 2));
      }
      break;
    case Picture::Select:
      ChipBody(g, QRectF(7, 3, 10, 18));
      g.Pen(kBlue, 2);
      Arrow(p, {1, 12}, {6, 12}, 3);
      break;
    case Picture::Read:
      ChipBody(g, QRectF(3, 4, 9, 16));
      g.Pen(kBlue, 2.2);
      Arrow(p, {13, 12}, {22, 12});
      break;
    case Picture::Program:
      ChipBody(g, QRectF(12, 4, 9, 16));
      g.Pen(kRed, 2.2);
      Arrow(p, {2, 12}, {10, 12});
      break;
    case Picture::Blank:
      ChipBody(g, QRectF(4, 4, 9, 16));
      g.Pen(kInk, 1.2);
      g.Fill(kPaper);
      p.drawEllipse(QPointF(18, 12), 4, 4);
      break;
    case Picture::Verify:
      ChipBody(g, QRectF(3, 4, 9, 16));
      g.Pen(kGreen, 2.6);
      p.drawPolyline(QPolygonF({{13, 12}, {16, 16}, {22, 6}}));
      break;
    case Picture::Erase:
      ChipBody(g, QRectF(3, 4, 9, 16));
      g.Pen(kInk, 1);
      g.Fill(QColor(240, 130, 150));
      p.save();
      p.translate(17, 13);
      p.rotate(-35);
      p.drawRoundedRect(QRectF(-3, -6, 6, 12), 1.5, 1.5);
      p.restore();
      break;
    case Picture::Batch:
      // Drawn from the back to the front so that the nearer chip covers the one behind. The
      // rearmost, i = 2, spans x 14 to 22, and its pins end exactly at the grid's edge.
      for (int i = 2; i >= 0; --i) ChipBody(g, QRectF(4 + i * 5, 3 + i * 3, 8, 12));
      break;
    case Picture::Test:
      ChipBody(g, QRectF(3, 4, 9, 16));
      g.Pen(kBlue, 1.6);
      g.NoFill();
      p.drawPolyline(QPolygonF({{13, 16}, {15, 16}, {15, 8}, {18, 8}, {18, 16}, {21, 16}, {21, 8}}));
      break;
    case Picture::Protect:
      Lock(g, false);
      break;
    case Picture::Unprotect:
      Lock(g, true);
      break;
    case Picture::PaneBottom:
    case Picture::PaneRight:
      g.Pen(kInk, 1.2);
      g.Fill(kPaper);
      p.drawRect(QRectF(3, 4, 18, 16));
      g.Fill(kBlue);
      p.drawRect(picture == Picture::PaneBottom ? QRectF(3, 14, 18, 6) : QRectF(15, 4, 6, 16));
      break;
    case Picture::LinkGreen:
    case Picture::LinkRed: {
      QColor c = picture == Picture::LinkGreen ? QColor(30, 200, 60) : QColor(230, 40, 30);
      // The gradient's centre lies up and left of the disc's centre, which makes the light look
      // like a lit ball. Parts further out than 11 units keep the dark end colour.
      QRadialGradient shine(QPointF(9, 9), 11);
      shine.setColorAt(0, c.lighter(170));
      shine.setColorAt(1, c.darker(130));
      g.Pen(c.darker(200), 1.2);
      p.setBrush(shine);
      p.drawEllipse(QPointF(12, 12), 9, 9);
      break;
    }
  }
  return g.Done();
}

QPixmap DrawTab(int kind, int width, int height) {
  QPixmap pixmap(width, height);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QColor top = kind == 0 ? QColor(255, 255, 255) : QColor(225, 228, 234);
  QColor bottom = kind == 0 ? QColor(236, 240, 247) : QColor(200, 205, 214);
  QLinearGradient fill(0, 0, 0, height);
  fill.setColorAt(0, top);
  fill.setColorAt(1, bottom);
  p.setBrush(fill);
  p.setPen(QColor(130, 135, 145));
  QPainterPath path;
  path.moveTo(0, 0);
  // The right edge slants: at width 100 the top ends at x = 88 and the bottom at 99. The - 1 keeps
  // the outline inside the pixmap.
  path.lineTo(width - 12, 0);
  path.lineTo(width - 1, height - 1);
  path.lineTo(0, height - 1);
  path.closeSubpath();
  p.drawPath(path);
  if (kind == 2) {
    p.setPen(QPen(QColor(130, 135, 145), 1, Qt::DotLine));
    p.drawLine(3, height / 2, width - 18, height / 2);
  }
  return pixmap;
}

QPixmap DrawWaitFrame(int index) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Eight dots around a circle; the bright one moves a quarter turn per frame.
  for (int i = 0; i < 8; ++i) {
    // Subtracting 90 degrees puts dot 0 at the top, and since y grows downwards the dots run
    // clockwise.
    double a = (i * 45.0 - 90.0) * M_PI / 180.0;
    // An index past 3 wraps round; it must not be negative. Frame 1 gives lead 2, the dot at three
    // o'clock.
    int lead = (index % 4) * 2;
    // Counts how many dots i lies behind the lead; the + 8 keeps the remainder from going
    // negative. With lead 2, dot 2 has age 0 and alpha 255, dot 1 has age 1 and alpha 227, and dot
    // 3 has age 7 and alpha 59.
    int age = (lead - i + 8) % 8;
    QColor c = QColor::fromRgb(45, 110, 190);
    c.setAlpha(255 - age * 28);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(16 + 11 * std::cos(a), 16 + 11 * std::sin(a)), 3.2, 3.2);
  }
  return pixmap;
}

QPixmap DrawAdapter(int width, int height) {
  QPixmap pixmap(width, height);
  pixmap.fill(Qt::white);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Board, socket and chip are fractions of the picture. For 200 x 300 the board is 160 x 270 at
  // (20, 15), the socket 96 x 216 at (52, 42), and the chip runs from y 150 to about 254, just
  // above the socket's end at 258.
  QRectF board(width * 0.1, height * 0.05, width * 0.8, height * 0.9);
  p.setPen(QPen(kInk, 1.5));
  p.setBrush(QColor(40, 120, 70));
  p.drawRoundedRect(board, 6, 6);
  QRectF socket = board.adjusted(board.width() * 0.2, board.height() * 0.1, -board.width() * 0.2,
                                 -board.height() * 0.1);
  p.setBrush(QColor(230, 225, 210));
  p.drawRect(socket);
  // The chip sits at the bottom of the socket, notch down.
  QRectF chip(socket.left() + socket.width() * 0.2, socket.center().y(), socket.width() * 0.6,
              socket.height() * 0.48);
  p.setBrush(kChip);
  p.drawRect(chip);
  p.setBrush(QColor(230, 225, 210));
  // A half disc in the socket's colour, centred on the chip's lower edge, looks like a notch cut
  // out of it. Its radius stays 6 pixels at any picture size.
  p.drawPie(QRectF(chip.center().x() - 6, chip.bottom() - 6, 12, 12), 0, 180 * 16);
  return pixmap;
}

}  // namespace fb
