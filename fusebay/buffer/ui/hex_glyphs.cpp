/*
 * Looks up a glyph for each of the 128 ASCII codes once, then draws a batch of placed characters
 * as one glyph run, or character by character when the font gives no raw glyphs.
 */
#include "fusebay/buffer/ui/hex_glyphs.h"

#include <QGlyphRun>
#include <QPainter>

namespace fb {

HexGlyphs::HexGlyphs(const QFont& font) : font_(font), raw_(QRawFont::fromFont(font)) {
  if (!raw_.isValid()) return;
  QString ascii;
  // Control codes borrow the space, which keeps one entry for each code.
  for (int c = 0; c < 128; ++c) ascii.append(QChar(c < 32 ? ' ' : c));
  const QList<quint32> ids = raw_.glyphIndexesForString(ascii);
  if (ids.size() != 128) {
    // An invalid raw_ is what sends Draw to its fallback.
    raw_ = QRawFont();
    return;
  }
  for (int c = 0; c < 128; ++c) glyphs_[c] = ids[c];
}

void HexGlyphs::Draw(QPainter& painter, const Batch& batch, const QColor& colour) const {
  if (batch.Empty()) return;
  painter.setPen(colour);
  if (!raw_.isValid()) {
    // Without raw glyphs, one character at a time.
    painter.setFont(font_);
    for (qsizetype i = 0; i < batch.chars_.size(); ++i)
      painter.drawText(batch.positions_[i], QString(QChar(batch.chars_[i])));
    return;
  }
  QVector<quint32> ids(batch.chars_.size());
  // The mask keeps the index within the 128 entries.
  for (qsizetype i = 0; i < ids.size(); ++i) ids[i] = glyphs_[static_cast<unsigned char>(batch.chars_[i]) & 0x7F];
  QGlyphRun run;
  run.setRawFont(raw_);
  run.setGlyphIndexes(ids);
  run.setPositions(batch.positions_);
  painter.drawGlyphRun(QPointF(0, 0), run);
}

}  // namespace fb
