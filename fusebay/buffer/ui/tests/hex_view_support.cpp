/*
 * Feeds synthetic mouse and wheel events to the hex view's viewport and converts zone offsets into
 * the pixel boxes and points those events aim at. Events go through sendEvent, so the control has
 * handled each one before the helper returns. Positions come from the control's current layout, so
 * take them again after a resize or scroll.
 */
#include "hex_view_support.h"

#include "fusebay/buffer/ui/hex_edit_internal.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

namespace fb::testing {

void SendMouse(THexEditCtrl& ctrl, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  QWidget* target = ctrl.viewport();
  QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons, mods);
  QApplication::sendEvent(target, &event);
}

void Click(THexEditCtrl& ctrl, QPoint pos) {
  SendMouse(ctrl, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
  SendMouse(ctrl, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

void Drag(THexEditCtrl& ctrl, QPoint from, QPoint to) {
  SendMouse(ctrl, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  // No button changes during a move, so the button argument is NoButton while the held left button
  // stays in the buttons state.
  SendMouse(ctrl, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
  SendMouse(ctrl, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  SendMouse(ctrl, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

void SendWheel(THexEditCtrl& ctrl, int delta) {
  QWidget* target = ctrl.viewport();
  const QPointF pos(50, 50);
  QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &event);
}

QRect ToRect(const HexRect& r) { return ToQRect(r); }

QRect CellAt(THexEditCtrl& ctrl, int zone, std::uint32_t offset, eHorizonSectors pane) {
  return ToRect(ctrl.Layout().CellBox(zone, offset, pane));
}

QPoint ByteAt(THexEditCtrl& ctrl, int zone, std::uint32_t offset, eHorizonSectors pane, int nibble) {
  const QRect cell = CellAt(ctrl, zone, offset, pane);
  const int cw = ctrl.Layout().Cw();
  // Half a character width lands inside the digit: with Cw() at 8, nibble 1 is aimed 8 + 4 = 12
  // pixels from the cell's left edge.
  return QPoint(cell.left() + nibble * cw + cw / 2, cell.center().y());
}

}  // namespace fb::testing
