#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/testing/test_environment.h"
#include "fusebay/common/ui/button_keys.h"
#include "fusebay/common/ui/pool_threads_end.h"

namespace {

// The offscreen platform, with a screen of FB_TEST_SCREEN's size ("1366x768") when it is set
// (the platform's own 800x600 otherwise): windows that fit the screen they open on are tried on
// the screen of a small laptop as well. The platform reads its screens from a file.
std::string Platform(std::filesystem::path& screenFile) {
  const char* screen = std::getenv("FB_TEST_SCREEN");
  int width = 0, height = 0;
  if (!screen || std::sscanf(screen, "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) return "offscreen";
  screenFile = std::filesystem::temp_directory_path() / ("fb-test-screen-" + std::to_string(::getpid()) + ".json");
  std::ofstream(screenFile) << "{\"screens\": [{\"name\": \"test\", \"x\": 0, \"y\": 0, \"width\": " << width
                            << ", \"height\": " << height << ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96}]}\n";
  return "offscreen:configfile=" + screenFile.string();
}

int RunTests(int argc, char** argv) {
  fb::testing::RequireTestEnvironment();
  std::filesystem::path screenFile;
  qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(Platform(screenFile)));
  qputenv("QT_FONT_DPI", "96");
  QApplication app(argc, argv);
  if (!screenFile.empty()) std::filesystem::remove(screenFile);
  // The keys work as in the programs.
  fb::PressFocusedButtonOnEnter(app);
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

}  // namespace

int main(int argc, char** argv) {
  const int code = RunTests(argc, argv);
  fb::AwaitPoolThreadsEnd();
  return code;
}
