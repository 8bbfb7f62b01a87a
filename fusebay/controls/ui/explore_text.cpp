/*
 * Splits a string into runs of characters below 0x80 and runs of the others, and sets each kind in
 * its own font. Draw and Width split in the same way, so the measured width matches what is
 * painted when nothing is cut. LargeExtent and Height use the double-byte font alone.
 */
#include "fusebay/controls/ui/explore_text.h"

#include <QPainter>
#include <QWidget>

namespace fb {
namespace {

bool SingleByte(QChar c) { return c.unicode() < 0x80; }

}  // namespace

ExploreText::ExploreText(const QWidget* widget, int raise)
    : fonts_(EzCreateFont(widget, "Verdana", 80, 0, 0, true), EzCreateFont(widget, "宋体", 90, 0, 0, true), raise),
      raise_(raise) {}

int ExploreText::Draw(QPainter& painter, const QString& text, int x, int y, int limit) const {
  qsizetype i = 0;
  while (i < text.size()) {
    // One run of characters of one kind: the font changes only where the kind does.
    const bool single = SingleByte(text[i]);
    qsizetype end = i;
    while (end < text.size() && SingleByte(text[end]) == single) ++end;
    QString piece = text.mid(i, end - i);
    i = end;
    const QFont& font = single ? fonts_.SingleByte() : fonts_.DoubleByte();
    const QFontMetrics metrics(font);
    const int top = single ? y - raise_ : y;
    int w = metrics.horizontalAdvance(piece);
    // The limit is a right edge, not a width, and a run is replaced whole: with x at 60 and a
    // limit of 100, a run 50 wide would end at 110, so "..." is drawn at 60 instead.
    const bool cut = x + w > limit;
    if (cut) {
      piece = QStringLiteral("...");
      w = metrics.horizontalAdvance(piece);
    }
    painter.setFont(font);
    // drawText takes the baseline, so the ascent is added to the top of the cell.
    painter.drawText(x, top + metrics.ascent(), piece);
    x += w;
    if (cut) break;
  }
  return x;
}

int ExploreText::Width(const QString& text) const {
  int w = 0;
  qsizetype i = 0;
  while (i < text.size()) {
    const bool single = SingleByte(text[i]);
    qsizetype end = i;
    while (end < text.size() && SingleByte(text[end]) == single) ++end;
    w += QFontMetrics(single ? fonts_.SingleByte() : fonts_.DoubleByte()).horizontalAdvance(text.mid(i, end - i));
    i = end;
  }
  return w;
}

QSize ExploreText::LargeExtent(const QString& text) const {
  const QFontMetrics metrics(fonts_.DoubleByte());
  return {metrics.horizontalAdvance(text), metrics.height()};
}

int ExploreText::Height() const { return QFontMetrics(fonts_.DoubleByte()).height(); }

QImage TransparentPicture(const QImage& picture) {
  if (picture.isNull() || picture.hasAlphaChannel()) return picture;
  // The 32-bit format gives one QRgb per pixel, which the cast of the scan line below relies on.
  QImage out = picture.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = out.pixel(0, out.height() - 1);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if (line[x] == key) line[x] = qRgba(0, 0, 0, 0);
  }
  return out;
}

}  // namespace fb
