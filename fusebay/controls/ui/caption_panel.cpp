/*
 * Paints a caption centred over a QFrame, whose palette button colour fills the background.
 */
#include "fusebay/controls/ui/caption_panel.h"

#include <QPainter>

namespace fb {

CaptionPanel::CaptionPanel(QWidget* parent, bool raised) : QFrame(parent) {
  setFrameStyle(raised ? (QFrame::Panel | QFrame::Raised) : QFrame::NoFrame);
  setLineWidth(1);
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
}

void CaptionPanel::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void CaptionPanel::paintEvent(QPaintEvent* event) {
  // The frame is drawn first; contentsRect() then keeps the caption's centring area inside the
  // bevel.
  QFrame::paintEvent(event);
  QPainter p(this);
  p.setPen(palette().color(QPalette::ButtonText));
  p.drawText(contentsRect(), Qt::AlignCenter, caption_);
}

}  // namespace fb

#include "moc_caption_panel.cpp"
