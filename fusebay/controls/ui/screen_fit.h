#pragma once
// Windows larger than a small screen: the part of a window that may scroll (all but its buttons)
// sits in a TScreenFitArea, which asks for room for all of it; FitToScreen then sizes the window
// to what it asks for where the screen has room, and to the screen where it has not, so that
// its buttons stay in reach and only that part scrolls.

#include <QRect>
#include <QScrollArea>

namespace fb {

class TScreenFitArea : public QScrollArea {
 public:
  // Takes content.
  explicit TScreenFitArea(QWidget* content, QWidget* parent = nullptr);
  // All of the content, with room for the scroll bar it may need beside it.
  QSize sizeHint() const override;
  // A few rows and columns of it.
  QSize minimumSizeHint() const override;

 protected:
  // The content's new captions (another language) ask for another size.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The room kept beside the content for the scroll bar.
  virtual int BarWidth() const;
};

// A column that scrolls up and down only (a side bar's buttons): as wide as its content, and
// wider by the scroll bar only while the column is too short to show it whole, so that where the
// screen has room the window is laid out as without it.
class TScreenFitColumn : public TScreenFitArea {
 public:
  // Takes content.
  explicit TScreenFitColumn(QWidget* content, QWidget* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  int BarWidth() const override;
};

// The screen area a window opens on: its parent's screen (a dialog opens over its parent), else
// its own.
QRect OpeningScreenArea(const QWidget& window);
// Sizes a window that has not been shown to what its layout asks for, within available (less
// the window manager's frame, not known before it is shown).
void FitToScreen(QWidget& window, const QRect& available);
void FitToScreen(QWidget& window);
// A window's geometry on a screen area: no larger than the area less the window manager's frame
// (nor smaller than least), and inside it as far as it goes.
QRect PlaceOnScreen(QRect placed, const QRect& available, QSize least = {});
// The same for a window being shown (its captions may have changed with the language since it
// was made): its centre stays where it was placed, as far as the screen allows.
void RefitToScreen(QWidget& window);

}  // namespace fb
