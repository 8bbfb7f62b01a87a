#pragma once
// Drawing helpers shared by the self-drawn controls: colours, fonts created the way the controls
// size them, and text that mixes single-byte and double-byte characters in two fonts.

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPalette>
#include <QString>
#include <vector>

#include "fusebay/common/colors.h"

class QPaintDevice;
class QPainter;
class QWidget;

namespace fb {

// clDefault gives fallback; system colours are taken from the palette.
QColor ToQColor(TColor colour, const QPalette& palette, const QColor& fallback = Qt::black);
QColor ToQColor(TColor colour);

// Face names as data and forms give them, mapped onto what is installed: the face itself when
// present, else the closest installed face ("宋体" a CJK Song face, "Verdana" a wide sans,
// "Courier New" a monospace). Other names pass through.
QString SubstituteFace(const QString& face);

enum FontStyleBits { kFontBold = 1, kFontItalic = 2, kFontUnderline = 4, kFontStrikeOut = 8 };

// A font of height and width in tenths of a point at the device's logical (or physical)
// resolution; a height of 0 gives the default size of 9 points. A non-zero width stretches the
// characters to width/height of their natural shape.
QFont EzCreateFont(const QPaintDevice* device, const QString& face, int height, int width, int style,
                   bool logicalPixels);

// How far the text lists raise their single-byte characters to line up with double-byte ones.
inline constexpr int kListSingleByteRaise = 2;

// A text list squeezed below ten pixels on a side is given a usable hundred again; true when it
// was (its resize then comes back with the new size).
bool RestoreUsableSize(QWidget& list);

// Single-byte characters (ASCII) in one font, every other character in the double-byte font.
class MixedTextFonts {
 public:
  MixedTextFonts(const QFont& singleByte, const QFont& doubleByte, int singleByteRaise);

  // Draws text from (left, top), the top of the character cells; single-byte characters sit
  // singleByteRaise pixels higher. With stopAfter >= 0 drawing stops once the position passes it.
  // Returns the right edge.
  int Draw(QPainter& painter, const QString& text, int left, int top, int stopAfter = -1) const;
  // How much of text (in UTF-16 units, whole characters) fits within width pixels.
  qsizetype Fit(const QString& text, int width) const;
  // The rows text takes in width pixels: broken at the last blank that fits (the blank goes), or
  // where the row ends when none does; at least one character a row.
  std::vector<QString> Wrap(QString text, int width) const;
  const QFont& DoubleByte() const { return doubleByte_; }
  const QFont& SingleByte() const { return singleByte_; }

 private:
  QFont singleByte_, doubleByte_;
  QFontMetrics singleMetrics_, doubleMetrics_;
  int raise_;
};

}  // namespace fb
