/*
 * Checks the logic behind several small dialogs without opening one: NAND address windows, the
 * protect sequence and its password byte, firmware upgrade rows, the algorithm library's date and
 * menu entry sizes. Most tests run a table of inputs against expected results. The protect
 * sequence runs on a fake that logs a letter for each step and returns preset codes, so call
 * order, progress and error code are judged together. The date test uses real files with set
 * modification times in a fresh folder.
 */
#include "fusebay/mainwindow/small_dialogs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <fstream>

#include "fusebay/common/testing/fakes.h"
#include "base/testing/test_folder.h"
#include "fusebay/mainwindow/menu_colors.h"

namespace fb {
namespace {

// Item n stands for n + 1 MB: an end of 0x7FFFFF makes 0x800000 bytes, 8 MB, so item 7. Sizes
// above 16 MB are held at item 15, and a reversed or one-byte window gives item 0.
TEST(NandWindowTest, SizeItemOfAStoredWindowIsTheNearestThereIs) {
  struct Case {
    std::uint32_t bgn, end;
    int index;
  } cases[] = {
      {0, 0x7FFFFF, 7},                         // the default: 8 MB
      {0x100000, 0x100000 + 0x800000 - 1, 7},   // 8 MB above 1 MB
      {0, 0xFFFFF, 0},
      {0, 0x3FFFFFF, 15},                       // 64 MB: the largest item
      {0x200000, 0x100000, 0},                  // reversed
      {0x10, 0x10, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(NandSizeIndex({c.bgn, c.end}), c.index) << std::hex << c.bgn << " " << c.end;
}

// The end is start + size - 1. From 0xFFF00000 one megabyte ends exactly at 0xFFFFFFFF, the last
// 32-bit address; anything beyond gives no window. Items run from 0 to 15, and others are refused
// too.
TEST(NandWindowTest, WindowEndsOneByteBeforeItsSizeAndNeverWraps) {
  EXPECT_EQ(NandRangeFor(0x100000, 1)->EndAdr, 0x100000u + 0x200000u - 1);
  EXPECT_EQ(NandRangeFor(0, 0)->EndAdr, 0xFFFFFu);
  EXPECT_EQ(NandRangeFor(0xFFF00000u, 0)->EndAdr, 0xFFFFFFFFu) << "the last megabyte still fits";
  EXPECT_FALSE(NandRangeFor(0xFFF00000u, 1)) << "an end past 4 GiB would wrap";
  EXPECT_FALSE(NandRangeFor(0xFFFFFFFFu, 0));
  EXPECT_FALSE(NandRangeFor(0, 16));
  EXPECT_FALSE(NandRangeFor(0, -1));
}

// Protect and Unprotect share one result, so a case can fail the operation in either direction;
// the letters X and U tell which of them ran.
class FakeProtectSteps : public IProtectSteps {
 public:
  ErrorCode pins = ec::Ok, on = ec::Ok, op = ec::Ok, off = ec::Ok;
  std::string calls;
  ErrorCode CheckPinContact() override { return Call("P", pins); }
  ErrorCode PowerOn() override { return Call("N", on); }
  ErrorCode Protect() override { return Call("X", op); }
  ErrorCode Unprotect() override { return Call("U", op); }
  ErrorCode PowerOff() override { return Call("F", off); }

 private:
  ErrorCode Call(const char* step, ErrorCode result) {
    calls += step;
    return result;
  }
};

// Once power-on has been tried, F must follow, even if power-on itself failed. Only a failed pin
// check ends without it, as the chip had no power yet.
TEST(ProtectSequenceTest, StepsProgressAndPowerOffAfterEveryFailure) {
  struct Case {
    const char* name;
    bool protect;
    int failAt;  // 0 none, 1 pins, 2 power-on, 3 operation
    const char* calls;
    int progress, max;
    bool ok;
  } cases[] = {
      {"protect", true, 0, "PNXF", 3, 3, true},
      {"unprotect", false, 0, "PNUF", 3, 3, true},
      {"protect, pins", true, 1, "P", 0, 100, false},
      {"unprotect, pins leave the bar", false, 1, "P", 50, 100, false},
      {"protect, power-on", true, 2, "PNF", 0, 3, false},
      {"protect refused", true, 3, "PNXF", 1, 3, false},
      {"unprotect refused", false, 3, "PNUF", 1, 3, false},
  };
  for (const Case& c : cases) {
    FakeProtectSteps steps;
    (c.failAt == 1 ? steps.pins : c.failAt == 2 ? steps.on : steps.op) = c.failAt ? ErrorCode(0x91001) : ec::Ok;
    testing::RecordingProgress bar;
    // Starting at 50 tells a bar that was reset from one left alone: protect clears it before the
    // pin check, unprotect does not.
    bar.SetProgress(50);
    const ErrorCode r = RunProtectSequence(steps, bar, c.protect);
    EXPECT_EQ(r == ec::Ok, c.ok) << c.name;
    if (!c.ok) {
      EXPECT_EQ(r.value, 0x91001) << c.name << ": the step's own code";
    }
    EXPECT_EQ(steps.calls, c.calls) << c.name;
    EXPECT_EQ(bar.Progress(), c.progress) << c.name;
    EXPECT_EQ(bar.MaxValue(), c.max) << c.name;
  }
}

TEST(ProtectSequenceTest, PasswordIsOneOrTwoHexDigits) {
  EXPECT_EQ(ParsePasswordByte("5a"), 0x5A);
  EXPECT_EQ(ParsePasswordByte("F"), 0x0F);
  // A plain strtol in base 16 would accept the 0x prefix and the leading blank, so both are
  // listed.
  for (const char* bad : {"", "0x1", "123", "g1", " 1"}) EXPECT_FALSE(ParsePasswordByte(bad)) << bad;
}

TEST(UpgradeRowsTest, BoardVersionDecidesTheRows) {
  for (int board : {0, 1, -1, 7}) {
    const UpgradeRows r = UpgradeRowsFor(board);
    EXPECT_FALSE(r.onOffered || r.onTicked || r.offOffered || r.offTicked || r.onLabels || r.offLabels) << board;
  }
  const UpgradeRows two = UpgradeRowsFor(2);
  EXPECT_TRUE(two.onOffered && two.onTicked && two.offOffered && two.offTicked && two.offLabels);
  for (int board : {3, 4}) {
    // offTicked is set although its row is not offered, so neither flag may be derived from the
    // other.
    const UpgradeRows r = UpgradeRowsFor(board);
    EXPECT_TRUE(r.onOffered && r.onTicked && r.onLabels && r.offTicked) << board;
    EXPECT_FALSE(r.offOffered || r.offLabels) << board << ": the offline update goes unseen";
  }
  // The last digit goes behind the point: 105 gives 10 and 5. Zero means no known version, not
  // 0.0.
  EXPECT_EQ(FirmwareVersionText(12), "1.2");
  EXPECT_EQ(FirmwareVersionText(105), "10.5");
  EXPECT_EQ(FirmwareVersionText(0), "unknown");
}

// The stream is a temporary, closed at the end of its statement; writing after utime would move
// the time again. A failed ASSERT leaves only this function, not the calling test.
void Touch(const std::filesystem::path& file, std::time_t when) {
  std::ofstream(file) << "x";
  const utimbuf times{when, when};
  ASSERT_EQ(::utime(file.c_str(), &times), 0);
}

TEST(AboutDatesTest, NewestLibraryFileByKindInUniversalTime) {
  const auto folder = testing::FreshTestFolder("about_dates");
  EXPECT_FALSE(AlgorithmLibraryDate(folder));
  EXPECT_FALSE(AlgorithmLibraryDate(folder / "missing"));
  Touch(folder / "a.ov", 1700000000);  // 2023-11-14 22:13 UTC
  EXPECT_EQ(AlgorithmLibraryDate(folder), "2023.11.14");
  Touch(folder / "b.BL", 1236211200);  // 2009-03-05 00:00 UTC: any local zone west of it says the 4th
  // One second older than b.BL and still on the 4th, so the expected 5th shows that the newest
  // wins and that the extension's case does not matter. The far newer a.ov no longer counts.
  Touch(folder / "c.bl", 1236211199);
  EXPECT_EQ(AlgorithmLibraryDate(folder), "2009.03.05") << "only *.bl count when there are any";
}

// In exact proportion the height of 22 at 96 would be 27.5 at 120; 27 is expected, without the
// half.
TEST(MenuMetricsTest, EntriesScaleWithTheScreen) {
  EXPECT_EQ(MeasureMenuItem(120, false).width, 212);
  EXPECT_EQ(MeasureMenuItem(120, false).height, 27);
  EXPECT_EQ(MeasureMenuItem(120, true).height, 5);
  EXPECT_EQ(MeasureMenuItem(96, false).height, 22);
}

}  // namespace
}  // namespace fb
