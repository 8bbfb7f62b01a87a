/*
 * Feeds mouse events to state_ and turns the events it returns into signals and repaints. The
 * press, release, move, enter and leave handlers all go through Fire, so signals are emitted in
 * the order state_ lists them. Painting reads the same state_: paintEvent picks an edge routine by
 * border style, which also fills the face, and then draws the arrow over it.
 */
#include "fusebay/controls/ui/up_down_button.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include "fusebay/controls/ui/ui_helpers.h"

namespace fb {
namespace {

constexpr TColor kDarkEdge = 0x404040;
constexpr TColor kLightEdge = 0xDFDFDF;
constexpr TColor kUltraPressed = 0xB5B5B5;
constexpr TColor kUltraHot = 0xF0C8C0;
constexpr TColor kUltraPressedOutline = 0xFF0000;

// Left and top edges in one colour, right and bottom in another, inset pixels from the border.
void Edges(QPainter& p, const QRect& r, int inset, TColor leftTop, TColor rightBottom) {
  const int l = r.left() + inset, t = r.top() + inset;
  const int rr = r.right() - inset, b = r.bottom() - inset;
  p.setPen(ToQColor(leftTop));
  p.drawLine(l, t, rr, t);
  p.drawLine(l, t, l, b);
  p.setPen(ToQColor(rightBottom));
  // Drawn after the left and top lines, so the top right and bottom left corners take the
  // rightBottom colour.
  p.drawLine(rr, t, rr, b);
  p.drawLine(l, b, rr, b);
}

}  // namespace

TUpDownButton::TUpDownButton(QWidget* owner) : QWidget(owner) {
  setCursor(Qt::PointingHandCursor);
}

void TUpDownButton::fSetBtnType(int type) {
  // Any value other than ebudbtDown becomes ebudbtUp, so type_ holds one of the two whatever
  // number the property is given.
  type_ = type == ebudbtDown ? ebudbtDown : ebudbtUp;
  update();
}

void TUpDownButton::fSetBdrStyle(int style) {
  // A number outside the range falls back to ebsNone; the test relies on ebsNone being the lowest
  // style and ebsUltraFlat the highest.
  border_ = (style >= ebsNone && style <= ebsUltraFlat) ? static_cast<TUpDownBorderStyle>(style) : ebsNone;
  update();
}

void TUpDownButton::SetColor(TColor color) {
  color_ = color;
  update();
}

void TUpDownButton::Fire(const std::vector<UpDownButtonState::Event>& events, Qt::MouseButton button) {
  // With nothing to report, neither the button nor its parent is repainted.
  if (events.empty()) return;
  update();
  for (auto e : events) {
    switch (e) {
      case UpDownButtonState::Event::MouseEnter: emit MouseEnter(); break;
      case UpDownButtonState::Event::MouseLeave: emit MouseLeave(); break;
      case UpDownButtonState::Event::MouseDown: emit MouseDown(button); break;
      case UpDownButtonState::Event::MouseUp: emit MouseUp(button); break;
    }
  }
  if (parentWidget()) parentWidget()->update();
}

void TUpDownButton::mousePressEvent(QMouseEvent* event) {
  Fire(state_.Press(event->button() == Qt::LeftButton), event->button());
}

void TUpDownButton::mouseReleaseEvent(QMouseEvent* event) {
  Fire(state_.Release(event->button() == Qt::LeftButton), event->button());
}

void TUpDownButton::mouseMoveEvent(QMouseEvent* event) {
  // While the button is held the pointer is grabbed, so crossing the edge is seen here.
  const bool inside = rect().contains(event->position().toPoint());
  // Compared with the state so that a crossing is reported once and not on each move that follows
  // it.
  if (inside != state_.MouseIn())
    Fire(inside ? state_.Enter() : state_.Leave(), Qt::NoButton);
}

void TUpDownButton::enterEvent(QEnterEvent*) { Fire(state_.Enter(), Qt::NoButton); }

void TUpDownButton::leaveEvent(QEvent*) { Fire(state_.Leave(), Qt::NoButton); }

void TUpDownButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const bool pressed = state_.DrawnPressed();
  switch (border_) {
    case ebsNormal: DrawNormalEdge(p, pressed); break;
    case ebsFlat: DrawFlatEdge(p, pressed); break;
    case ebsUltraFlat: DrawUltraFlatEdge(p, pressed); break;
    case ebsNone: break;
  }
  // Comes last because the edge routines fill the face and would cover the arrow.
  DrawUpDownArrow(p);
}

void TUpDownButton::DrawNormalEdge(QPainter& p, bool pressed) {
  // The two rings of edges take two pixels on each side, so the face starts inside them. Pressing
  // swaps light and dark between the corners, which makes the button look sunken.
  p.fillRect(rect().adjusted(2, 2, -2, -2), ToQColor(color_, palette()));
  if (pressed) {
    Edges(p, rect(), 0, kDarkEdge, clWhite);
    Edges(p, rect(), 1, clGray, kLightEdge);
  } else {
    Edges(p, rect(), 0, clWhite, kDarkEdge);
    Edges(p, rect(), 1, kLightEdge, clGray);
  }
}

void TUpDownButton::DrawFlatEdge(QPainter& p, bool pressed) {
  p.fillRect(rect().adjusted(1, 1, -1, -1), ToQColor(color_, palette()));
  Edges(p, rect(), 0, pressed ? clGray : clWhite, pressed ? clWhite : clGray);
}

void TUpDownButton::DrawUltraFlatEdge(QPainter& p, bool pressed) {
  // Pressed takes precedence over the pointer being inside, and color_ shows only when neither
  // holds.
  const TColor face = pressed ? kUltraPressed : state_.MouseIn() ? kUltraHot : color_;
  p.fillRect(rect(), ToQColor(face, palette()));
  p.setPen(ToQColor(pressed ? kUltraPressedOutline : clBlack));
  p.setBrush(Qt::NoBrush);
  // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so a 20 by 20
  // button needs 19 by 19 to keep its right and bottom lines visible.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TUpDownButton::DrawUpDownArrow(QPainter& p) {
  const auto points = ArrowPoints(type_, width(), height());
  QPolygon triangle;
  for (const auto& pt : points) triangle << QPoint(pt.x, pt.y);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(ToQColor(clGray));
  // The brush has to be set here because DrawUltraFlatEdge leaves the painter without one.
  p.setBrush(ToQColor(clGray));
  p.drawPolygon(triangle);
}

}  // namespace fb

#include "moc_up_down_button.cpp"
