#pragma once
// Helpers for the hex view's widget tests: mouse and wheel events on the viewport, and points
// on bytes as the control lays them out.

#include <QEvent>
#include <QPoint>
#include <QRect>
#include <cstdint>

#include "fusebay/buffer/ui/hex_edit_ctrl.h"

namespace fb::testing {

// A mouse event on the control's viewport; buttons is the state after the event.
void SendMouse(THexEditCtrl& ctrl, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier);
void Click(THexEditCtrl& ctrl, QPoint pos);
void Drag(THexEditCtrl& ctrl, QPoint from, QPoint to);
void SendWheel(THexEditCtrl& ctrl, int delta);

// The middle of a nibble of a byte in the hex pane, or of its cell in the character pane.
QPoint ByteAt(THexEditCtrl& ctrl, int zone, std::uint32_t offset, eHorizonSectors pane = HS_Hex,
              int nibble = 0);
QRect CellAt(THexEditCtrl& ctrl, int zone, std::uint32_t offset, eHorizonSectors pane);
QRect ToRect(const HexRect& r);

}  // namespace fb::testing
