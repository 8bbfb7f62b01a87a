#pragma once
// The side bar's text: single-byte runs in the 8-point font, double-byte runs in the 9-point one,
// and the run that would pass the width limit drawn as "..." and last.

#include <QImage>
#include <QString>

#include "fusebay/controls/ui/ui_helpers.h"

class QPainter;
class QWidget;

namespace fb {

class ExploreText {
 public:
  // Single-byte runs are drawn raise pixels above the double-byte ones.
  ExploreText(const QWidget* widget, int raise);

  // Draws from (x, top of the character cells) and returns the right edge reached.
  int Draw(QPainter& painter, const QString& text, int x, int y, int limit) const;
  int Width(const QString& text) const;
  // The whole text measured in the 9-point font, as titles are centred.
  QSize LargeExtent(const QString& text) const;
  int Height() const;

 private:
  MixedTextFonts fonts_;
  int raise_;
};

// A picture drawn without its background: pictures without alpha take the colour of their
// bottom-left pixel as transparent.
QImage TransparentPicture(const QImage& picture);

}  // namespace fb
