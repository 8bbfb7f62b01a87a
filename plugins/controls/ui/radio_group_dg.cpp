/*
 * Lets the user pull a group of radio buttons to a new size, the mouse handlers sharing the state
 * of one press. A press assumes a move, which EdgeTest may turn into a resize; later points go to
 * ApplyResize, whose resizes come back through resizeEvent to OnSetFocused. Colour takes another
 * path: the focus handlers store it in the palette and paintEvent fills from there.
 */
#include "plugins/controls/ui/radio_group_dg.h"

#include <QButtonGroup>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <cstdlib>

namespace fb {
namespace {

QColor FromTColor(unsigned c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

TRadioGroupDg::TRadioGroupDg(QWidget* parent) : QGroupBox(parent), buttons_(new QButtonGroup(this)) {
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  setAutoFillBackground(false);
  SetColor(palette().color(QPalette::Button));
}

void TRadioGroupDg::SetItems(const QStringList& items) {
  // buttons() returns a list of its own, so deleting a button, which also takes it out of the
  // group, does not upset the loop.
  for (QAbstractButton* b : buttons_->buttons()) delete b;
  items_ = items;
  int y = 20;
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], this);
    b->move(8, y);
    b->adjustSize();
    y += b->height() + 2;
    buttons_->addButton(b, i);
    b->show();
  }
}

int TRadioGroupDg::ItemIndex() const { return buttons_->checkedId(); }

// An index without a button, -1 included, leaves the selection as it is.
void TRadioGroupDg::SetItemIndex(int index) {
  if (QAbstractButton* b = buttons_->button(index)) b->setChecked(true);
}

// Only the Window role changes; focusOutEvent relies on the Button role staying as it was to get
// the resting colour back.
void TRadioGroupDg::SetColor(const QColor& c) {
  QPalette p = palette();
  p.setColor(QPalette::Window, c);
  setPalette(p);
}

// Only points in a band change anything, so callers set the cursor, and for a press moveMode_,
// beforehand. At width 100, x = 95 is outside and 96 inside.
void TRadioGroupDg::EdgeTest(QPoint p) {
  if (p.x() > width() - kEdgeBand) {
    moveMode_ = false;
    if (p.y() <= height() - kEdgeBand) {
      edge_ = EdgeRight;
      setCursor(Qt::SizeHorCursor);
    } else {
      edge_ = EdgeCorner;
      setCursor(Qt::SizeFDiagCursor);
    }
  }
  if (p.y() > height() - kEdgeBand) {
    moveMode_ = false;
    if (p.x() <= width() - kEdgeBand) {
      edge_ = EdgeBottom;
      setCursor(Qt::SizeVerCursor);
    } else {
      edge_ = EdgeCorner;
      setCursor(Qt::SizeFDiagCursor);
    }
  }
}

// The size follows the pointer, measured from the group's top left corner; abs turns a drag to x =
// -30 into width 30.
void TRadioGroupDg::ApplyResize(QPoint p) {
  if (edge_ == EdgeBottom || edge_ == EdgeCorner) resize(width(), std::abs(p.y()));
  if (edge_ == EdgeRight || edge_ == EdgeCorner) resize(std::abs(p.x()), height());
}

// Mouse, focus and size are handled here alone: the group box's own handling (its rearranging on
// resize included) does not run for them.
void TRadioGroupDg::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  grabMouse();
  setFocus(Qt::MouseFocusReason);
  buttonDown_ = true;
  press_ = event->position().toPoint();
  moveMode_ = true;
  setCursor(Qt::ArrowCursor);
  EdgeTest(press_);
}

void TRadioGroupDg::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (OnMouseMove) OnMouseMove(this, event);
  if (buttonDown_) {
    if (!moveMode_) ApplyResize(p);
    else if (p != press_ && OnMoving) OnMoving(this);
    update();
    return;
  }
  setCursor(Qt::ArrowCursor);
  EdgeTest(p);
}

void TRadioGroupDg::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  releaseMouse();
  buttonDown_ = false;
  release_ = event->position().toPoint();
  if (!moveMode_) ApplyResize(release_);
  update();
}

void TRadioGroupDg::focusInEvent(QFocusEvent*) {
  SetColor(FromTColor(kFocusColor));
  update();
  if (OnSetFocused) OnSetFocused(this);
}

void TRadioGroupDg::focusOutEvent(QFocusEvent*) {
  SetColor(palette().color(QPalette::Button));
  update();
}

void TRadioGroupDg::resizeEvent(QResizeEvent*) {
  if (OnSetFocused) OnSetFocused(this);
  update();
}

void TRadioGroupDg::paintEvent(QPaintEvent* event) {
  {
    // The inner block ends this painter before the base class opens its own on the same widget.
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width() - 2, height() - 2), palette().color(QPalette::Window));
  }
  QGroupBox::paintEvent(event);
}

}  // namespace fb
