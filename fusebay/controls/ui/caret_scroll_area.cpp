/*
 * Turns timers and font changes into calls on the derived editor: auto-scroll ticks, caret
 * blinking and scroll bar updates. The caret phase is shared by the blink timer and the painting
 * code.
 */
#include "fusebay/controls/ui/caret_scroll_area.h"

#include <QApplication>
#include <QStyleHints>
#include <cmath>

#include "fusebay/controls/ui/ui_helpers.h"

namespace fb {

TCaretScrollArea::TCaretScrollArea(QWidget* parent, int repeatPeriodMs) : QAbstractScrollArea(parent) {
  setFrameStyle(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  repeatTimer_.setInterval(repeatPeriodMs);
  connect(&repeatTimer_, &QTimer::timeout, this, [this] { AutoScrollTick(); });
  const int flash = QApplication::styleHints()->cursorFlashTime();
  if (flash > 0) {
    // The flash time covers one on and one off phase, so 1000 ms gives a 500 ms interval. Without
    // a positive flash time the interval stays 0 and StartBlink leaves the caret steady.
    blinkTimer_.setInterval(flash / 2);
    connect(&blinkTimer_, &QTimer::timeout, this, [this] {
      caretPhase_ = !caretPhase_;
      viewport()->update();
    });
  }
}

QFont TCaretScrollArea::MakeDataFont() {
  const QFont f = font();
  double points = f.pointSizeF();
  // A font set in pixels has no point size: 16 pixels at 96 dpi become 12 points, passed on as 120
  // tenths.
  if (points <= 0) points = f.pixelSize() * 72.0 / std::max(viewport()->logicalDpiY(), 1);
  return EzCreateFont(viewport(), f.family(), static_cast<int>(std::lround(points * 10)), 0, 0, true);
}

// The scroll bars follow after the event that changed them, as a posted message would.
void TCaretScrollArea::ScrollBarsChangedLater() {
  // Several changes within one event share a single queued update.
  if (barsPending_) return;
  barsPending_ = true;
  QMetaObject::invokeMethod(this, [this] {
    barsPending_ = false;
    SyncScrollBars();
  }, Qt::QueuedConnection);
}

void TCaretScrollArea::StartBlink() {
  if (blinkTimer_.interval() > 0) blinkTimer_.start();
  caretPhase_ = true;
}

bool TCaretScrollArea::GrowTinySize(int (*fitSide)(int)) {
  if (width() >= 10 && height() >= 10) return false;
  resize(fitSide(width()), fitSide(height()));
  return true;
}

void TCaretScrollArea::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    FontChanged();
    viewport()->update();
  }
  QAbstractScrollArea::changeEvent(event);
}

}  // namespace fb

#include "moc_caret_scroll_area.cpp"
