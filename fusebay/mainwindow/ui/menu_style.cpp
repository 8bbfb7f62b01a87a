/*
 * Measures and paints menu entries itself and leaves other elements to the proxied style.
 * sizeFromContents reserves the room that DrawMenuItem later fills, so the pixel offsets in the
 * two must change together. drawControl picks the painter for a menu entry or a bar entry. Both
 * painters save the painter's state first and restore it before they return.
 */
#include "fusebay/mainwindow/ui/menu_style.h"

#include <QPainter>
#include <QStyleOptionMenuItem>

namespace fb {
namespace {

// Red sits in the low byte and blue in the third: 0x00FF8000 gives red 0, green 0x80, blue 0xFF.
QColor Colour(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Lines as the window draws them: from one point to another, the end point left out.
void Line(QPainter& p, const QColor& c, int x1, int y1, int x2, int y2) {
  p.setPen(c);
  if (x1 == x2 && y1 == y2) return;
  // QPainter::drawLine paints both ends, so the end moves one pixel back towards the start. From x
  // 0 to 10 the pixels 0 to 9 are drawn; from 10 to 0, the pixels 10 to 1.
  const int dx = x2 > x1 ? -1 : x2 < x1 ? 1 : 0, dy = y2 > y1 ? -1 : y2 < y1 ? 1 : 0;
  p.drawLine(x1, y1, x2 + dx, y2 + dy);
}

// With b one more than t, as the menu separator passes it, the box collapses to two touching rows:
// the first colour above, the second below. Not raised means grey over white, which looks etched
// in.
void DrawSeparatorLine(QPainter& p, int l, int t, int r, int b, bool raised) {
  const QColor first = raised ? Qt::white : QColor(0x80, 0x80, 0x80);
  const QColor second = raised ? QColor(0x80, 0x80, 0x80) : Qt::white;
  Line(p, first, l, t, r, t);
  Line(p, first, l, t, l, b);
  Line(p, second, r, b, l, b);
  Line(p, second, r, b, r, t);
}

void DrawCheckMark(QPainter& p, int x, int y) {
  p.setPen(QPen(Qt::black, 2));
  p.drawLine(x + 4, y + 9, x + 7, y + 12);
  p.drawLine(x + 7, y + 12, x + 13, y + 5);
}

}  // namespace

TMenuStyle::TMenuStyle(int screenDpi, const MenuColorSet& colors) : dpi_(screenDpi), colors_(colors) {}

QSize TMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                   const QWidget* widget) const {
  if (type == CT_MenuItem) {
    // The cast gives null for an option of another type; the entry is then measured as a plain one
    // without the caption's minimum.
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    const bool separator = item && item->menuItemType == QStyleOptionMenuItem::Separator;
    const MenuItemExtent e = MeasureMenuItem(dpi_, separator);
    // Never narrower than the caption and its shortcut need (English captions run longer).
    int need = 0;
    if (item && !separator) {
      // The menu text holds caption and shortcut separated by a tab. The 28 is the caption's left
      // offset in DrawMenuItem and the 6 is the margin right of the shortcut. A caption of 100
      // pixels with a shortcut of 40 needs 28 + 100 + 24 + 40 + 6 = 198; without the shortcut it
      // needs 152.
      const QStringList parts = item->text.split('\t');
      need = 28 + item->fontMetrics.horizontalAdvance(parts.value(0)) + 24 +
             (parts.size() > 1 ? item->fontMetrics.horizontalAdvance(parts[1]) + 6 : 0);
    }
    return {std::max(e.width, need), e.height};
  }
  return QProxyStyle::sizeFromContents(type, option, size, widget);
}

void TMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
  // The entries fill the menu to its edges; no panel of the base style shows between them.
  if (element == PE_PanelMenu || element == PE_FrameMenu) {
    painter->fillRect(option->rect, Colour(colors_.itemBackground));
    return;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void TMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  if (item && element == CE_MenuItem) return DrawMenuItem(*item, *painter, widget);
  if (item && element == CE_MenuBarItem) return DrawBarItem(*item, *painter);
  QProxyStyle::drawControl(element, option, painter, widget);
}

void TMenuStyle::DrawMenuItem(const QStyleOptionMenuItem& item, QPainter& p, const QWidget* widget) const {
  p.save();
  const QRect r = item.rect;
  // QRect::right() and bottom() name the last pixel inside, so R and B are one past it. As Line
  // leaves out its end point, a line from L to R covers the full width: left 0 and width 100 give
  // R = 100 and pixels 0 to 99.
  const int L = r.left(), T = r.top(), R = r.right() + 1, B = r.bottom() + 1;
  const bool selected = (item.state & State_Selected) && item.menuItemType != QStyleOptionMenuItem::Separator;
  const bool enabled = item.state & State_Enabled;
  if (selected) {
    // The fill ends at B - 3 and the frame's lower edge is row B - 2, so this branch leaves row B
    // - 1 unpainted as a gap to the next entry. For T = 0 and B = 20 that is row 19.
    p.fillRect(QRect(QPoint(L, T), QPoint(R - 1, B - 3)), Colour(colors_.selectionFill));
    const QColor frame = Colour(colors_.selectionFrame);
    Line(p, frame, L, T, R, T);
    Line(p, frame, L, T, L, B - 1);
    Line(p, frame, R - 1, B - 2, L, B - 2);
    Line(p, frame, R - 1, B - 2, R - 1, T);
  } else {
    // The image strip takes 21 columns, L to L + 20, and the background starts right after it at L
    // + 21.
    p.fillRect(QRect(QPoint(L, T), QPoint(L + 20, B - 1)), Colour(colors_.imageStrip));
    p.fillRect(QRect(QPoint(L + 21, T), QPoint(R - 1, B - 1)), Colour(colors_.itemBackground));
    Line(p, Qt::white, L + 21, T, R, T);
    Line(p, Qt::white, L + 21, T, L + 21, B);
    Line(p, Qt::white, R, B, L + 21, B);
    Line(p, Qt::white, R, B, R, T);
  }
  if (widget) p.setFont(widget->window()->font());
  p.setBrush(Qt::NoBrush);
  if (item.menuItemType == QStyleOptionMenuItem::Separator) {
    DrawSeparatorLine(p, L + 26, T + 2, R - 1, T + 3, false);
    p.restore();
    return;
  }
  // The mark and the icon share one place, so a checked entry shows the mark instead of its icon.
  if (item.checked) {
    DrawCheckMark(p, L + 3, T + 2);
  } else if (!item.icon.isNull()) {
    item.icon.paint(&p, QRect(L + 3, T + 2, 18, 18), Qt::AlignCenter,
                    selected && enabled ? QIcon::Active : enabled ? QIcon::Normal : QIcon::Disabled);
  }
  p.setPen(enabled ? QColor(Qt::black) : QColor(0x80, 0x80, 0x80));
  const QStringList parts = item.text.split('\t');
  const int flags = Qt::TextShowMnemonic | Qt::AlignTop | Qt::TextSingleLine;
  // The caption starts at L + 28, clear of the strip. The shortcut uses the same left edge but is
  // aligned right, ending 6 pixels before R.
  p.drawText(QRect(QPoint(L + 28, T + 5), QPoint(R - 17, B - 1)), flags | Qt::AlignLeft, parts.value(0));
  if (parts.size() > 1) p.drawText(QRect(QPoint(L + 28, T + 5), QPoint(R - 7, B - 1)), flags | Qt::AlignRight, parts[1]);
  p.restore();
}

void TMenuStyle::DrawBarItem(const QStyleOptionMenuItem& item, QPainter& p) const {
  p.save();
  const QRect r = item.rect;
  const int L = r.left(), T = r.top(), R = r.right() + 1, B = r.bottom() + 1;
  p.fillRect(r, item.palette.color(QPalette::Button));
  if (item.state & (State_Selected | State_Sunken)) {
    // Grey above and left with white below and right makes an open or hovered entry look pressed
    // in.
    const QColor grey(0x80, 0x80, 0x80);
    Line(p, grey, L, T, R, T);
    Line(p, grey, L, T, L, B - 1);
    Line(p, Qt::white, R - 1, B - 1, L, B - 1);
    Line(p, Qt::white, R - 1, B - 1, R - 1, T);
  }
  p.setPen(Qt::black);
  p.drawText(QRect(QPoint(L, T + 3), QPoint(R - 1, B - 1)), Qt::TextShowMnemonic | Qt::AlignHCenter | Qt::AlignTop,
             item.text);
  p.restore();
}

}  // namespace fb

#include "moc_menu_style.cpp"
