/*
 * Checks that a label placed by hand on the status bar keeps its place and stays painted on top
 * when the bar and a panel change size.
 */
#include "fusebay/mainwindow/ui/status_bar_ex.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

namespace fb {
namespace {

TEST(TStatusBarEx, HoldsChildControlsWhereTheyArePut) {
  QWidget window;
  window.resize(600, 60);
  auto* bar = new TStatusBarEx(&window);
  bar->setGeometry(0, 30, 600, 24);
  bar->SetPanelText(0, "ready");
  auto* light = new QLabel(bar);
  // A QLabel leaves its background unpainted by default, so the green would not reach the grabbed
  // image.
  light->setAutoFillBackground(true);
  QPalette pal = light->palette();
  pal.setColor(QPalette::Window, QColor(0, 200, 0));
  light->setPalette(pal);
  light->setGeometry(520, 4, 16, 16);
  window.show();
  QApplication::processEvents();

  bar->resize(700, 24);
  bar->SetPanelWidth(0, 300);
  QApplication::processEvents();
  EXPECT_EQ(light->geometry(), QRect(520, 4, 16, 16)) << "the bar does not lay its children out";
  EXPECT_TRUE(light->isVisible());
  const QImage image = bar->grab().toImage();
  // The label covers x 520 to 535 and y 4 to 19, so this samples its middle.
  EXPECT_EQ(QColor(image.pixel(528, 12)), QColor(0, 200, 0)) << "drawn over the panels";
}

}  // namespace
}  // namespace fb
