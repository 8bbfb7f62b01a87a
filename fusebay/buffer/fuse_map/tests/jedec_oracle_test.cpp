// jedutil (mame-tools) as the independent reader and writer of our JEDEC files.

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <vector>

#include "fusebay/buffer/fuse_map/fuse_map.h"
#include "fusebay/buffer/fuse_map/jedec_file.h"
#include "fusebay/buffer/fuse_map/tests/fuse_fixture.h"
#include "base/testing/jedutil.h"
#include "base/testing/test_folder.h"

namespace fb {
namespace {

// The geometry is a view of an array kept elsewhere, which must outlive the table. The fuse count
// must match that geometry, because the tests move exactly that many values in one call.
struct Chip {
  const char* name;
  std::span<const int> geometry;
  int fuses, pins;
};

const Chip kChips[] = {
    {"GAL16V8", testing::kGal16v8, 2194, 20},
    {"GAL20V8", testing::kGal20v8, 2706, 24},
    {"GAL22V10", testing::kGal22v10, 5892, 24},
};

// Random fuses, and fuses that are mostly 1 (jedutil then writes F1 and only the rows that differ).
std::vector<std::vector<std::uint8_t>> Patterns(int size, unsigned seed) {
  // The generator's sequence is fixed by the C++ standard, so a failing pattern comes back on the
  // next run.
  std::mt19937 random(seed);
  std::vector<std::uint8_t> noise(static_cast<std::size_t>(size)), mostlyOne(static_cast<std::size_t>(size), 1);
  for (auto& f : noise) f = random() & 1;
  // Draws may repeat, so there are between one and twelve zeros.
  for (int i = 0; i < 12; ++i) mostlyOne[random() % mostlyOne.size()] = 0;
  return {noise, mostlyOne};
}

// Runs once for each chip in the table, with a fresh folder for the exchanged files.
class JedutilOracleTest : public ::testing::TestWithParam<Chip> {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so a machine without the tool reports a
    // skip rather than a failure.
    if (!testing::JedutilInstalled()) GTEST_SKIP() << "jedutil (mame-tools) is not installed";
  }
  std::filesystem::path folder = testing::FreshTestFolder("jedutil");
};

// Our writer goes first and jedutil reads: the fuses must match one by one, and the tool must list
// the chip among those that fit the file.
TEST_P(JedutilOracleTest, JedutilReadsOurFiles) {
  const Chip& chip = GetParam();
  unsigned seed = 1;
  for (const auto& fuses : Patterns(chip.fuses, seed++)) {
    CFuseMap map;
    ASSERT_TRUE(map.SetBuffSize(chip.geometry));
    ASSERT_TRUE(map.SetBinData(0, chip.fuses, fuses.data(), false));
    const auto file = folder / "ours.jed";
    ASSERT_TRUE(jedec::SaveJEDFile(map, file, chip.name, "LATTICE", chip.fuses, chip.pins));
    std::vector<std::uint8_t> read;
    ASSERT_TRUE(testing::JedutilReadFuses(file, read));
    EXPECT_EQ(fuses, read);
    // The newline closes the name, so a longer chip name that merely starts the same way does not
    // count as a match.
    EXPECT_NE(std::string::npos, testing::JedutilCompatible(file).find(std::string(chip.name) + "\n"));
  }
}

// The opposite direction. In the mostly-one pattern the rows without a zero are left to the file's
// F1, so a reader that ignored it would leave zeros there.
TEST_P(JedutilOracleTest, WeReadJedutilFiles) {
  const Chip& chip = GetParam();
  unsigned seed = 7;
  for (const auto& fuses : Patterns(chip.fuses, seed++)) {
    const auto file = folder / "theirs.jed";
    ASSERT_TRUE(testing::JedutilWriteJedec(fuses, file));
    CFuseMap map;
    ASSERT_TRUE(map.SetBuffSize(chip.geometry));
    map.FillValues(0);  // the file's default state must count
    int security = -1;
    ASSERT_TRUE(jedec::LoadJEDFile(map, file, security));
    std::vector<std::uint8_t> read(static_cast<std::size_t>(chip.fuses));
    ASSERT_TRUE(map.GetBinData(0, chip.fuses, read.data()));
    EXPECT_EQ(fuses, read);
    // Still the starting value, so loading these files must not set the security value.
    EXPECT_EQ(-1, security);
  }
}

// The chip name becomes the last part of the test name. Such names may hold letters, digits and
// underscores, which the table's names keep to.
INSTANTIATE_TEST_SUITE_P(Gal, JedutilOracleTest, ::testing::ValuesIn(kChips),
                         [](const ::testing::TestParamInfo<Chip>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fb
