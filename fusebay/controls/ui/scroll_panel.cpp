/*
 * Turns Qt mouse events into a drag of the panel within its parent. The event handlers call the
 * virtual methods, which feed pan_, set the cursor and then run the callback; pan_ decides where
 * the panel goes, and this code merely applies it.
 */
#include "fusebay/controls/ui/scroll_panel.h"

#include <QMouseEvent>

namespace fb {

TScrollPanel::TScrollPanel(QWidget* parent) : QFrame(parent) {
  // The edges are checked on every move, held button or not.
  setMouseTracking(true);
  setCursor(Qt::OpenHandCursor);
}

// Coordinates are relative to the panel, which itself moves during a drag.
void TScrollPanel::LeftMouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  setCursor(Qt::ClosedHandCursor);
  pan_.Press(x, y);
  if (OnLeftMouseDown) OnLeftMouseDown(sender, button, shift, x, y);
}

void TScrollPanel::LeftMouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  pan_.Release();
  setCursor(Qt::OpenHandCursor);
  if (OnLeftMouseUp) OnLeftMouseUp(sender, button, shift, x, y);
}

void TScrollPanel::WhenMouseMove(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  // Without a parent there is nothing to pan against; the callback still runs.
  if (const QWidget* parent = parentWidget()) {
    const PanelPlace now{this->x(), this->y(), width(), height()};
    const PanelPlace next = pan_.Move(x, y, now, parent->width(), parent->height());
    // Skips the move when the place is unchanged, as when pan_ holds the panel still.
    if (next != now) move(next.left, next.top);
  }
  if (OnMouseMoved) OnMouseMoved(sender, button, shift, x, y);
}

// Pointer positions stay signed: left of or above the panel they are negative.
void TScrollPanel::mousePressEvent(QMouseEvent* event) {
  // Other buttons do not start a drag but still reach QFrame.
  if (event->button() == Qt::LeftButton) {
    const QPoint at = event->position().toPoint();
    LeftMouseDown(this, Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
  }
  QFrame::mousePressEvent(event);
}

void TScrollPanel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const QPoint at = event->position().toPoint();
    LeftMouseUp(this, Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
  }
  QFrame::mouseReleaseEvent(event);
}

void TScrollPanel::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  WhenMouseMove(this, Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
  QFrame::mouseMoveEvent(event);
}

}  // namespace fb

#include "moc_scroll_panel.cpp"
