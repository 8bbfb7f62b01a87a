#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QWidget>

// The widget tests' environment is what renderings are compared under.
TEST(WidgetEnvironment, OffscreenWithFixedDpiAndCjkFont) {
  EXPECT_EQ(QApplication::platformName(), "offscreen");
  QWidget w;
  EXPECT_EQ(w.logicalDpiX(), 96);
  QFontInfo info(QApplication::font());
  EXPECT_TRUE(info.family().contains("CJK") || info.family().contains("WenQuanYi"))
      << info.family().toStdString();

  // A Chinese caption draws real glyphs, not nothing.
  QImage image(64, 24, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(QApplication::font());
  painter.drawText(image.rect(), Qt::AlignCenter, QString::fromUtf8("芯片"));
  painter.end();
  int dark = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
  EXPECT_GT(dark, 20);
}
