/*
 * Swaps a button's picture as the pointer comes and goes. Enter and leave events go through
 * MouseEntered and MouseLeft, which use entered_ as a guard against repeats, then change the
 * picture and run the callback. A mouse release also goes through MouseLeft, after the base class
 * has dealt with the click.
 */
#include "plugins/controls/ui/speed_button_ex.h"

#include <QCursor>
#include <QMouseEvent>

namespace fb {

TSpeedButtonEx::TSpeedButtonEx(QWidget* parent) : QToolButton(parent) {
  setAutoRaise(true);
  setAttribute(Qt::WA_NoSystemBackground);
  PointerPos = [this] { return mapFromGlobal(QCursor::pos()); };
}

void TSpeedButtonEx::ShowGlyph(const QPixmap& p) {
  glyph_ = p;
  setIcon(QIcon(p));
  // A null picture keeps the last icon size.
  if (!p.isNull()) setIconSize(p.size());
}

void TSpeedButtonEx::SetPicIdle(const QPixmap& p) {
  idle_ = p.copy();
  if (!entered_) ShowGlyph(idle_);
}

void TSpeedButtonEx::SetPicActive(const QPixmap& p) { active_ = p.copy(); }

void TSpeedButtonEx::MouseEntered(QEvent& message) {
  if (entered_) return;
  entered_ = true;
  ShowGlyph(active_);
  if (OnMouseEnter) OnMouseEnter(message);
}

void TSpeedButtonEx::MouseLeft(QEvent& message) {
  if (!entered_) return;
  // A leave that arrives while the pointer is still inside (over a child, say) is none. The
  // border line itself counts as outside.
  const QPoint p = PointerPos();
  if (p.x() > 0 && p.x() < width() && p.y() > 0 && p.y() < height()) return;
  entered_ = false;
  ShowGlyph(idle_);
  if (OnMouseLeave) OnMouseLeave(message);
}

void TSpeedButtonEx::enterEvent(QEnterEvent* event) {
  MouseEntered(*event);
  QToolButton::enterEvent(event);
}

void TSpeedButtonEx::leaveEvent(QEvent* event) {
  const bool was = entered_;
  MouseLeft(*event);
  // The base class hears of a leave only when MouseLeft has just accepted it.
  if (was && !entered_) QToolButton::leaveEvent(event);
}

void TSpeedButtonEx::mouseReleaseEvent(QMouseEvent* event) {
  QToolButton::mouseReleaseEvent(event);
  // Opens MouseLeft's guard, so the pointer's place is checked afresh even after an earlier leave.
  entered_ = true;
  QEvent leave(QEvent::Leave);
  MouseLeft(leave);
}

}  // namespace fb
