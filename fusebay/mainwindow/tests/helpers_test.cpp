/*
 * Checks two small helpers of the main window: the menu colours derived from the button face
 * colour, and the text of a file's date. The date test sets the file's times itself, so the
 * expected text is fixed.
 */
#include <gtest/gtest.h>
#include <sys/time.h>

#include <ctime>
#include <fstream>

#include "base/testing/test_folder.h"
#include "fusebay/mainwindow/file_date.h"
#include "fusebay/mainwindow/menu_colors.h"

namespace fb {
namespace {

TEST(MenuColors, ByButtonFace) {
  // The strip is the face shifted per channel: 0xC8D0D4 plus 0x090807 gives 0xD1D8DB, while the
  // lighter greys lose 0x050607. In the darkest row each channel is smaller than what is taken
  // off, so it stops at 0.
  struct Row {
    TColor face, strip, fill, frame;
  } rows[] = {
      {0xC0C0C0, 0xC5C5C5, 0xD9ADAE, 0x8A1414},
      {0xC8D0D4, 0xD1D8DB, 0xD2B9B1, 0x8E5B48},
      {0xE0E0E0, 0xE0E0E0 - 0x050607, 0xD2B9B1, 0x8E5B48},
      {0xF0F0F0, 0xF0F0F0 - 0x050607, 0xD2B9B1, 0x8E5B48},
      // A very dark face: no channel wraps round into a bright colour.
      {0x030201, 0x000000, 0xD2B9B1, 0x8E5B48},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.face);
    MenuColorSet c = MenuColorsFor(r.face);
    EXPECT_EQ(c.imageStrip, r.strip);
    EXPECT_EQ(c.itemBackground, 0xFFFFFF);
    EXPECT_EQ(c.selectionFill, r.fill);
    EXPECT_EQ(c.selectionFrame, r.frame);
  }
}

TEST(FileDate, LastWriteAndToday) {
  auto folder = testing::FreshTestFolder("dates");
  auto file = folder / "ABC12.ov";
  std::ofstream(file) << "x";
  std::tm t{};
  // tm counts years from 1900 and months from 0, so 2 is March; tm_isdst of -1 leaves daylight
  // saving to mktime.
  t.tm_year = 2008 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  // Access and modification time get the same value, so both date kinds must give the same day.
  timeval times[2] = {{std::mktime(&t), 0}, {std::mktime(&t), 0}};
  ASSERT_EQ(::utimes(file.c_str(), times), 0);
  EXPECT_EQ(GetFileDateText(file, FileDateKind::LastWrite, false), "080305");
  EXPECT_EQ(GetFileDateText(file, FileDateKind::LastWrite, true), "2008.03.05");
  EXPECT_EQ(GetFileDateText(file, FileDateKind::LastAccess, false), "080305");

  std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  char expected[16];
  std::strftime(expected, sizeof expected, "%y%m%d", &today);
  // A missing file gives today's local date instead of an empty text.
  EXPECT_EQ(GetFileDateText(folder / "missing.ov", FileDateKind::LastWrite, false), expected);
}

}  // namespace
}  // namespace fb
