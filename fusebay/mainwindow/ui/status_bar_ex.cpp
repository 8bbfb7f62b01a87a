/*
 * Paints five sunken text panels side by side over the whole bar. The setters change panels_ and
 * ask for a repaint, and paintEvent works out each position from the widths before it. A panel
 * number out of range is ignored, or read back as 0 or an empty string.
 */
#include "fusebay/mainwindow/ui/status_bar_ex.h"

#include <QPainter>

namespace fb {

TStatusBarEx::TStatusBarEx(QWidget* parent) : QStatusBar(parent) {
  setSizeGripEnabled(false);
  setMinimumHeight(24);
}

void TStatusBarEx::SetPanelWidth(int panel, int width) {
  if (panel < 0 || panel >= kPanels) return;
  panels_[panel].width = std::max(0, width);
  update();
}

int TStatusBarEx::PanelWidth(int panel) const {
  return panel >= 0 && panel < kPanels ? panels_[panel].width : 0;
}

void TStatusBarEx::SetPanelText(int panel, const QString& text) {
  // Setting the same text again costs no repaint.
  if (panel < 0 || panel >= kPanels || panels_[panel].text == text) return;
  panels_[panel].text = text;
  update();
}

QString TStatusBarEx::PanelText(int panel) const {
  return panel >= 0 && panel < kPanels ? panels_[panel].text : QString();
}

void TStatusBarEx::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  const QColor shadow = palette().color(QPalette::Mid);
  const QColor light = palette().color(QPalette::Light);
  int x = 0;
  for (int i = 0; i < kPanels; ++i) {
    int right = i == kPanels - 1 ? width() : x + panels_[i].width;
    // Two pixels stay free as a gap: a panel at x 0 of width 50 draws a box 48 wide. A panel of
    // width 2 or less draws nothing.
    QRect box(x, 2, right - x - 2, height() - 3);
    if (box.width() > 0) {
      p.setPen(shadow);
      p.drawLine(box.topLeft(), box.topRight());
      p.drawLine(box.topLeft(), box.bottomLeft());
      p.setPen(light);
      p.drawLine(box.bottomLeft(), box.bottomRight());
      p.drawLine(box.topRight(), box.bottomRight());
      p.setPen(palette().color(QPalette::WindowText));
      QRect text = box.adjusted(3, 1, -3, -1);
      p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                 fontMetrics().elidedText(panels_[i].text, Qt::ElideRight, text.width()));
    }
    x = right;
  }
}

void TStatusBarEx::resizeEvent(QResizeEvent* event) {
  // The base class lays out first, so owners that answer Resized see the bar's new size.
  QStatusBar::resizeEvent(event);
  emit Resized();
}

}  // namespace fb

#include "moc_status_bar_ex.cpp"
