/*
 * Lets a window shrink to a small screen by giving up room in its scrolled parts first. The scroll
 * areas report the full size of their content as a hint and a few lines as a minimum; FitToScreen
 * refreshes those hints from the inside out, then sizes the window between its minimum and the
 * screen. PlaceOnScreen moves a rectangle into the usable area, and RefitToScreen joins the two
 * around the old centre.
 */
#include "fusebay/controls/ui/screen_fit.h"

#include <QGuiApplication>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>

namespace fb {
namespace {

// A window manager's title bar and borders, which a window does not know until it is shown.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 40;
// Lines and characters of content a scrolled part keeps at the least.
constexpr int kLeastLines = 6;
constexpr int kLeastCharacters = 30;

}  // namespace

// The inner widget grows with the area, so spare room goes to the content.
TScreenFitArea::TScreenFitArea(QWidget* content, QWidget* parent) : QScrollArea(parent) {
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setWidget(content);
}

// Replaces the hint of QScrollArea, which is capped at a multiple of the font height and would
// make the window scroll on a large screen too.
QSize TScreenFitArea::sizeHint() const {
  const QSize content = widget() ? widget()->sizeHint() : QSize();
  const int frame = 2 * frameWidth();
  return {content.width() + frame + BarWidth(), content.height() + frame};
}

bool TScreenFitArea::eventFilter(QObject* watched, QEvent* event) {
  // QScrollArea filters the events of its widget, so a layout change in the content arrives here
  // and is passed on to the layout around the area.
  if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
  return QScrollArea::eventFilter(watched, event);
}

QSize TScreenFitArea::minimumSizeHint() const {
  const QSize content = widget() ? widget()->minimumSizeHint() : QSize();
  const int frame = 2 * frameWidth();
  const QFontMetrics metrics = fontMetrics();
  const int height = std::min(content.height(), kLeastLines * metrics.height()) + frame;
  // Content that cannot scroll sideways keeps all of its width.
  if (horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) return {content.width() + frame + BarWidth(), height};
  // Unlike the column case above, this one may scroll sideways, so the height of the horizontal
  // bar is added.
  return {std::min(content.width(), kLeastCharacters * metrics.averageCharWidth()) + frame + BarWidth(),
          height + horizontalScrollBar()->sizeHint().height()};
}

int TScreenFitArea::BarWidth() const { return verticalScrollBar()->sizeHint().width(); }

TScreenFitColumn::TScreenFitColumn(QWidget* content, QWidget* parent) : TScreenFitArea(content, parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Needed for the Show and Hide events that eventFilter waits for.
  verticalScrollBar()->installEventFilter(this);
}

int TScreenFitColumn::BarWidth() const {
  const QScrollBar& bar = *verticalScrollBar();
  // isVisibleTo tells whether the bar would show along with the column, so it also answers before
  // the window is shown.
  return bar.isVisibleTo(this) ? bar.sizeHint().width() : 0;
}

bool TScreenFitColumn::eventFilter(QObject* watched, QEvent* event) {
  // The bar comes and goes with the column's height: the column asks for its width again.
  if (watched == verticalScrollBar() && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
    updateGeometry();
  return TScreenFitArea::eventFilter(watched, event);
}

QRect OpeningScreenArea(const QWidget& window) {
  const QWidget* over = window.parentWidget() ? window.parentWidget()->window() : &window;
  const QScreen* screen = over->screen() ? over->screen() : QGuiApplication::primaryScreen();
  // An invalid rectangle means no known screen; FitToScreen and PlaceOnScreen then apply no limit.
  return screen ? screen->availableGeometry() : QRect();
}

void FitToScreen(QWidget& window, const QRect& available) {
  // Fonts and style must be settled before sizes are measured.
  window.ensurePolished();
  // What the scrolled parts hold now (captions just translated ask for another size).
  for (TScreenFitArea* area : window.findChildren<TScreenFitArea*>()) {
    if (QWidget* content = area->widget(); content && content->layout()) content->layout()->activate();
    area->updateGeometry();
  }
  // Comes after the areas, as the window's layout sums up their hints.
  if (QLayout* layout = window.layout()) layout->activate();
  // The minimum wins over the screen: on 1024 x 600 the limit is 1008 x 560, so a hint of 900 x
  // 700 becomes 900 x 560, but a minimum height of 580 would stay.
  const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
  QSize size = window.sizeHint().expandedTo(least);
  if (available.isValid())
    size = size.boundedTo(available.size() - QSize(kFrameWidth, kFrameHeight)).expandedTo(least);
  window.resize(size);
}

void FitToScreen(QWidget& window) { FitToScreen(window, OpeningScreenArea(window)); }

QRect PlaceOnScreen(QRect placed, const QRect& available, QSize least) {
  if (!available.isValid()) return placed;
  placed.setSize(placed.size().boundedTo(available.size() - QSize(kFrameWidth, kFrameHeight)).expandedTo(least));
  // The frame's title bar above the window, its border around it.
  const QRect room =
      available.adjusted(kFrameWidth / 2, kFrameHeight - kFrameWidth / 2, -kFrameWidth / 2, -kFrameWidth / 2);
  // right() is the last column inside, hence the + 1. On a 1024-wide screen at 0 the room is
  // columns 8 to 1015, so a 900-wide window at 300 moves to 116. The outer max lets the left edge
  // win when the window is wider than the room.
  placed.moveLeft(std::max(room.left(), std::min(placed.left(), room.right() + 1 - placed.width())));
  placed.moveTop(std::max(room.top(), std::min(placed.top(), room.bottom() + 1 - placed.height())));
  return placed;
}

void RefitToScreen(QWidget& window) {
  const QRect area = OpeningScreenArea(window);
  QRect placed = window.geometry();
  // Taken before FitToScreen changes the size.
  const QPoint centre = placed.center();
  FitToScreen(window, area);
  placed.setSize(window.size());
  placed.moveCenter(centre);
  // Passing the fitted size as the least keeps PlaceOnScreen from shrinking it again, so only the
  // position changes.
  window.move(PlaceOnScreen(placed, area, window.size()).topLeft());
}

}  // namespace fb
