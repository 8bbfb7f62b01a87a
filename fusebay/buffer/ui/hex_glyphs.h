#pragma once
// The data font's characters placed at exact cell positions: each cell of the address, hex and
// character columns sits where the layout says, whatever the font's own advances, and a whole
// page of one colour goes out in one draw call.

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRawFont>
#include <QVector>
#include <array>

class QPainter;

namespace fb {

class HexGlyphs {
 public:
  // Characters of one colour waiting to be drawn; x is the cell's left, baseline its text line.
  class Batch {
   public:
    void Add(qreal x, qreal baseline, char ch) {
      positions_.append(QPointF(x, baseline));
      chars_.append(ch);
    }
    void Reserve(qsizetype n) {
      positions_.reserve(n);
      chars_.reserve(n);
    }
    bool Empty() const { return chars_.isEmpty(); }

   private:
    friend class HexGlyphs;
    QVector<QPointF> positions_;
    QVector<char> chars_;
  };

  explicit HexGlyphs(const QFont& font);
  void Draw(QPainter& painter, const Batch& batch, const QColor& colour) const;

 private:
  QFont font_;
  QRawFont raw_;
  std::array<quint32, 128> glyphs_{};
};

}  // namespace fb
