/*
 * Paints a gauge and its percentage text as two separate images joined by exclusive or, so the
 * text inverts whatever lies beneath it. Setters store a part of the look or hand a number or
 * caption to value_, then ask for a paint; Render builds the image from the current state and
 * paintEvent puts it on the screen. Progress steps paint synchronously through repaint, while
 * changes of look, range or caption go through update and wait for the event loop.
 */
#include "fusebay/controls/ui/pro_bar.h"

#include <QPainter>
#include <QtMath>
#include <algorithm>

#include "fusebay/controls/ui/ui_helpers.h"

namespace fb {
namespace {

// image ^= overlay, colour channels only.
void XorInto(QImage& image, const QImage& overlay) {
  // Both images must have the same size and 32 bits per pixel, since their rows are read as QRgb;
  // Black gives both. The top byte is set afresh to FF because the exclusive or of two opaque
  // pixels would leave 0 there.
  for (int y = 0; y < image.height(); ++y) {
    auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
    const auto* src = reinterpret_cast<const QRgb*>(overlay.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) dst[x] = 0xFF000000u | ((dst[x] ^ src[x]) & 0x00FFFFFFu);
  }
}

QImage Black(const QSize& size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::black);
  return image;
}

void Warn(const std::string& complaint) {
  // The text goes in as an argument, not as the format, so a percent sign in it does no harm.
  if (!complaint.empty()) qWarning("TProBar: %s", complaint.c_str());
}

}  // namespace

TProBar::TProBar(QWidget* parent) : QWidget(parent) {
  // The rendered image covers the whole widget, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(100, 100);
}

void TProBar::SetKind(int kind) {
  // Clamped before the comparison, so 9 counts as pbkNeedle and setting it twice paints once.
  kind = std::clamp(kind, static_cast<int>(pbkText), static_cast<int>(pbkNeedle));
  if (kind == kind_) return;
  kind_ = kind;
  update();
}

void TProBar::SetShowText(bool on) {
  if (on == showText_) return;
  showText_ = on;
  update();
}

void TProBar::SetBorderStyle(int style) {
  style = style ? 1 : 0;
  if (style == border_) return;
  border_ = style;
  update();
}

void TProBar::SetForeColor(TColor colour) {
  if (colour == fore_) return;
  fore_ = colour;
  update();
}

void TProBar::SetBackColor(TColor colour) {
  if (colour == back_) return;
  back_ = colour;
  update();
}

void TProBar::SetMinValue(std::int32_t value) {
  std::string complaint;
  if (value_.SetMinValue(value, &complaint)) update();
  Warn(complaint);
}

void TProBar::SetMaxValue(std::int32_t value) {
  std::string complaint;
  if (value_.SetMaxValue(value, &complaint)) update();
  Warn(complaint);
}

void TProBar::SetProgress(std::int32_t value) {
  // update would only queue the paint; repaint shows the step even while the caller keeps the
  // event loop waiting.
  if (value_.SetProgress(value)) repaint();
}

void TProBar::AddProgress(std::int32_t delta) {
  value_.AddProgress(delta);
  repaint();
}

void TProBar::SetString(const std::string& text) {
  value_.SetCaption(text);
  update();
}

// The ring left out is the border: DrawKind clips to this rectangle, so those pixels keep the
// black of the base image.
QRect TProBar::PaintRect() const { return border_ == 1 ? rect().adjusted(1, 1, -1, -1) : rect(); }

void TProBar::DrawKind(QPainter& p, const QRect& r) const {
  const QColor fore = ToQColor(fore_, palette());
  const QColor back = ToQColor(back_, palette());
  const int percent = GetPercentDone();
  // Right and bottom as exclusive edges, the way the fill arithmetic counts.
  const int right = r.left() + r.width(), bottom = r.top() + r.height();
  const int w = r.width() + 1, h = r.height() + 1;
  p.setClipRect(r);
  switch (kind_) {
    case pbkText:
      p.fillRect(r, back);
      break;
    case pbkHorizontal: {
      p.fillRect(r, back);
      // In a bordered widget 100 pixels wide r starts at 1 and w is 99: 50 percent gives 49 and
      // paints columns 1 to 48, 100 percent reaches column 98.
      const int fill = std::min(w, percent * w / 100);
      if (fill > 0) p.fillRect(QRect(QPoint(r.left(), r.top()), QPoint(fill - 1, h - 1)), fore);
      break;
    }
    case pbkVertical: {
      p.fillRect(r, back);
      // Counted up from the bottom: with a border and h at 99, 100 percent is held at 98 and the
      // fill starts at row 1.
      const int fill = std::min(h - 1, percent * h / 100);
      if (fill > 0) p.fillRect(QRect(QPoint(r.left(), h - fill), QPoint(right - 1, h - 1)), fore);
      break;
    }
    case pbkPie: {
      p.setRenderHint(QPainter::Antialiasing);
      // Half a pixel in, so that the one-pixel outline falls inside r and is not clipped.
      const QRectF box = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
      p.setPen(fore);
      p.setBrush(back);
      p.drawEllipse(box);
      if (percent > 0) {
        p.setBrush(fore);
        // Qt counts sixteenths of a degree anticlockwise from three o'clock; this starts at twelve
        // and runs clockwise, 25 percent being -1440, a quarter turn.
        p.drawPie(box, 90 * 16, -qRound(percent * 3.6 * 16));
      }
      break;
    }
    case pbkNeedle: {
      p.setRenderHint(QPainter::Antialiasing);
      // About twice as high as r, so that the upper half of the ellipse fills r and its centre
      // lies on the bottom row.
      const QRectF box(r.left() + 0.5, r.top() + 0.5, r.width() - 1, 2.0 * (r.height() - 1));
      p.setPen(fore);
      p.setBrush(back);
      p.drawChord(box, 0, 180 * 16);
      if (percent > 0) {
        const QPointF centre(box.center().x(), bottom - 0.5);
        // 50 percent points straight up and 100 to the right; the sine is subtracted below because
        // y grows downwards.
        const double angle = qDegreesToRadians(180.0 - 1.8 * percent);
        const QPointF tip(centre.x() + box.width() / 2 * std::cos(angle),
                          centre.y() - box.height() / 2 * std::sin(angle));
        p.setPen(QPen(fore, 2));
        p.drawLine(centre, tip);
      }
      break;
    }
  }
}

QImage TProBar::Render() const {
  QImage image = Black(size());
  const QRect r = PaintRect();
  {
    QImage overlay = Black(size());
    QPainter p(&overlay);
    DrawKind(p, r);
    // The painter has to finish before XorInto reads the pixels.
    p.end();
    XorInto(image, overlay);
  }
  if (showText_) {
    const QString text = Caption() + " " + QString::number(GetPercentDone()) + "%";
    QFont font = this->font();
    // Hard-edged glyphs invert cleanly; smoothed edges would come out in odd colours.
    font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(font);
    const int x = r.left() + (r.width() + 1 - metrics.horizontalAdvance(text)) / 2;
    const int y = r.top() + (r.height() + 1 - metrics.height()) / 2;
    QImage overlay = Black(size());
    QPainter p(&overlay);
    p.setClipRect(r);
    p.setFont(font);
    // White flips all colour bits: over 0000FF the text comes out as FFFF00.
    p.setPen(Qt::white);
    // drawText takes the baseline, so the ascent is added to the top.
    p.drawText(x, y + metrics.ascent(), text);
    p.end();
    XorInto(image, overlay);
  }
  return image;
}

void TProBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, Render());
}

}  // namespace fb

#include "moc_pro_bar.cpp"
