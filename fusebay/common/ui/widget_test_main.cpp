#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

#include "base/testing/test_environment.h"

int main(int argc, char** argv) {
  fb::testing::RequireTestEnvironment();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_FONT_DPI", "96");
  QApplication app(argc, argv);
  // A CJK face for every widget, so Chinese captions render the same everywhere.
  for (const char* family : {"Noto Sans CJK SC", "WenQuanYi Zen Hei"}) {
    if (QFontDatabase::hasFamily(family)) {
      QFont font(family);
      font.setPixelSize(12);
      QApplication::setFont(font);
      break;
    }
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
