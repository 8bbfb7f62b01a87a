#pragma once
// The look of the main window's menus: every entry measured and drawn as the window's own
// (an image strip, a framed selection, separators as etched lines), bar entries as flat buttons.

#include <QProxyStyle>

#include "fusebay/mainwindow/menu_colors.h"

class QStyleOptionMenuItem;

namespace fb {

class TMenuStyle : public QProxyStyle {
  Q_OBJECT

 public:
  TMenuStyle(int screenDpi, const MenuColorSet& colors);

  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
  int ScreenDpi() const { return dpi_; }

 private:
  void DrawMenuItem(const QStyleOptionMenuItem& item, QPainter& p, const QWidget* widget) const;
  void DrawBarItem(const QStyleOptionMenuItem& item, QPainter& p) const;

  int dpi_;
  MenuColorSet colors_;
};

}  // namespace fb
