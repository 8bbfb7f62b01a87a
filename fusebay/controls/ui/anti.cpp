/*
 * Slides a control into view by animating a pixel count from 0 to its height. Each value goes
 * through SetShown, which masks the widget to a bottom strip, and paintEvent shifts the drawing
 * down to match.
 */
#include "fusebay/controls/ui/anti.h"

#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>

namespace fb {

TAnti::TAnti(QWidget* parent) : QWidget(parent), slide_(new QVariantAnimation(this)) {
  slide_->setDuration(kSlideMs);
  connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { SetShown(v.toInt()); });
  connect(slide_, &QVariantAnimation::finished, this, [this] {
    // -1 means no slide is on, so Shown() follows height() again.
    shown_ = -1;
    clearMask();
    update();
  });
}

int TAnti::Shown() const { return shown_ < 0 ? height() : shown_; }

void TAnti::SetShown(int pixels) {
  shown_ = std::clamp(pixels, 0, height());
  // The part in view is the bottom strip, holding the top of the control as it rises.
  setMask(shown_ > 0 ? QRegion(0, height() - shown_, width(), shown_) : QRegion(0, height(), 1, 1));
  update();
}

void TAnti::Anti() {
  slide_->stop();
  slide_->setStartValue(0);
  slide_->setEndValue(height());
  // Masking before show() keeps the whole control from flashing up first.
  SetShown(0);
  show();
  slide_->start();
}

void TAnti::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.translate(0, height() - Shown());
  p.fillRect(0, 0, width(), height(), Qt::white);
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(0, QFontMetrics(font()).ascent(), objectName());
}

}  // namespace fb

#include "moc_anti.cpp"
