/*
 * Turns colours, fonts and mixed text into what Qt draws with. EzCreateFont passes its face
 * through SubstituteFace and works out a pixel size from the resolution of the device, or of the
 * primary screen when there is none. MixedTextFonts walks a string one character at a time and
 * picks font and metrics by whether the character is below 0x80; Draw and Fit step through text in
 * the same way, so their widths agree, and Wrap builds its rows from repeated calls to Fit.
 */
#include "fusebay/controls/ui/ui_helpers.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QScreen>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace fb {

QColor ToQColor(TColor colour, const QPalette& palette, const QColor& fallback) {
  if (colour == clDefault) return fallback;
  switch (colour) {
    case clBtnFace: return palette.color(QPalette::Button);
    case clWindow: return palette.color(QPalette::Base);
    case clWindowText: return palette.color(QPalette::WindowText);
    default: break;
  }
  // Has to come after the switch, which picks out the system colours that have a palette role; the
  // remaining ones have no usable red, green and blue parts.
  if (IsSystemColor(colour)) return fallback;
  return QColor(RedOf(colour), GreenOf(colour), BlueOf(colour));
}

QColor ToQColor(TColor colour) { return ToQColor(colour, QGuiApplication::palette()); }

QString SubstituteFace(const QString& face) {
  struct Substitute {
    const char* face;
    QStringList candidates;
  };
  static const Substitute kTable[] = {
      {"宋体", {"WenQuanYi Zen Hei Sharp", "Noto Serif CJK SC", "Noto Sans CJK SC", "WenQuanYi Zen Hei"}},
      {"Verdana", {"DejaVu Sans", "Liberation Sans"}},
      {"Courier New", {"Liberation Mono", "DejaVu Sans Mono", "Noto Sans Mono CJK SC"}},
  };
  if (QFontDatabase::hasFamily(face)) return face;
  // Candidates are tried in the order listed and the first installed one wins; when none is, the
  // loop runs out and the name goes back unchanged.
  for (const auto& s : kTable) {
    if (face != QString::fromUtf8(s.face)) continue;
    for (const auto& candidate : s.candidates)
      if (QFontDatabase::hasFamily(candidate)) return candidate;
  }
  return face;
}

QFont EzCreateFont(const QPaintDevice* device, const QString& face, int height, int width, int style,
                   bool logicalPixels) {
  double dpiX = 96, dpiY = 96;
  if (device) {
    dpiX = logicalPixels ? device->logicalDpiX() : device->physicalDpiX();
    dpiY = logicalPixels ? device->logicalDpiY() : device->physicalDpiY();
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    dpiX = logicalPixels ? screen->logicalDotsPerInchX() : screen->physicalDotsPerInchX();
    dpiY = logicalPixels ? screen->logicalDotsPerInchY() : screen->physicalDotsPerInchY();
  }
  const auto x = static_cast<long>(width * dpiX / 72);
  const auto y = static_cast<long>(height * dpiY / 72);
  // At 96 dpi a height of 90 gives y = 120 and 12 pixels. A tiny height such as 3 gives y = 4,
  // which rounds to 0 pixels and so also takes the default below.
  int pixels = static_cast<int>(std::abs(y) * 0.1 + 0.5);
  if (pixels == 0) pixels = static_cast<int>(90 * dpiY / 720 + 0.5);

  QFont font(SubstituteFace(face));
  font.setPixelSize(pixels);
  font.setBold(style & kFontBold);
  font.setItalic(style & kFontItalic);
  font.setUnderline(style & kFontUnderline);
  font.setStrikeOut(style & kFontStrikeOut);
  // The stretch is a percentage: width 45 with height 90 at 96 dpi gives 60 / 120, so 50. The test
  // on y prevents a division by zero, and the clamp keeps to the range QFont accepts.
  if (width != 0 && y != 0) {
    const long stretch = std::lround(100.0 * std::abs(x) / std::abs(y));
    font.setStretch(static_cast<int>(std::clamp(stretch, 1L, 4000L)));
  }
  return font;
}

MixedTextFonts::MixedTextFonts(const QFont& singleByte, const QFont& doubleByte, int singleByteRaise)
    : singleByte_(singleByte),
      doubleByte_(doubleByte),
      singleMetrics_(singleByte),
      doubleMetrics_(doubleByte),
      raise_(singleByteRaise) {}

namespace {
// The length of the character at i: a surrogate pair stays together.
qsizetype CharLength(const QString& text, qsizetype i) {
  return (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
}
}  // namespace

int MixedTextFonts::Draw(QPainter& painter, const QString& text, int left, int top, int stopAfter) const {
  int x = left;
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype n = CharLength(text, i);
    const QString ch = text.mid(i, n);
    i += n;
    const bool single = ch[0].unicode() < 0x80;
    const QFontMetrics& metrics = single ? singleMetrics_ : doubleMetrics_;
    painter.setFont(single ? singleByte_ : doubleByte_);
    // drawText takes a baseline, so each font's own ascent is added to line both up at the top of
    // the cell.
    painter.drawText(x, top - (single ? raise_ : 0) + metrics.ascent(), ch);
    x += metrics.horizontalAdvance(ch);
    // Tested after drawing, so the character that crosses stopAfter is still drawn and counted in
    // the result.
    if (stopAfter >= 0 && x > stopAfter) break;
  }
  return x;
}

qsizetype MixedTextFonts::Fit(const QString& text, int width) const {
  int x = 0;
  qsizetype i = 0;
  while (i < text.size()) {
    const qsizetype n = CharLength(text, i);
    const QString ch = text.mid(i, n);
    x += (ch[0].unicode() < 0x80 ? singleMetrics_ : doubleMetrics_).horizontalAdvance(ch);
    // Leaves i at the start of the character that went over, so the result is 0 when even the
    // first is too wide.
    if (x > width) break;
    i += n;
  }
  return i;
}

std::vector<QString> MixedTextFonts::Wrap(QString text, int width) const {
  std::vector<QString> rows;
  for (;;) {
    const qsizetype fit = Fit(text, width);
    if (fit >= text.size()) break;
    // The search starts at fit itself, so a blank just past the edge counts: "abc def" with three
    // characters fitting gives "abc" and leaves "def".
    qsizetype cut = text.lastIndexOf(u' ', fit);
    qsizetype next = cut + 1;
    // Without a blank, or with one only at the very start, the row is cut at fit. Taking at least
    // one character keeps the loop moving when fit is 0.
    if (cut <= 0) cut = next = std::max<qsizetype>(fit, CharLength(text, 0));
    rows.push_back(text.left(cut));
    text = text.mid(next);
  }
  rows.push_back(text);
  return rows;
}

bool RestoreUsableSize(QWidget& list) {
  constexpr int kMinSide = 10, kResetSide = 100;
  if (list.width() >= kMinSide && list.height() >= kMinSide) return false;
  list.resize(list.width() < kMinSide ? kResetSide : list.width(), list.height() < kMinSide ? kResetSide : list.height());
  return true;
}

}  // namespace fb
