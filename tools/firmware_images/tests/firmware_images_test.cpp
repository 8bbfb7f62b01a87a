// The firmware files of the default tree: built from their description with the layout the link
// reads and the marks the simulated programmer looks for.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "fusebay/link/firmware_file.h"
#include "sim/core/controller_requests.h"
#include "sim/core/firmware_marks.h"
#include "tools/firmware_images/firmware_images.h"

namespace fb::tools {
namespace {

// Builds the files from the real description below FB_SOURCE_DIR, or below the current folder when
// that is unset. The checks are EXPECT because a gtest ASSERT cannot be used in a function that
// returns a value; after a failure, a caller's files.at throws for a missing file, which fails its
// test.
std::map<std::string, std::vector<std::uint8_t>> ShippedFiles() {
  const char* root = std::getenv("FB_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/data/firmware/firmware.txt");
  std::stringstream text;
  text << in.rdbuf();
  std::vector<FirmwareSection> sections;
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::string error;
  EXPECT_TRUE(ParseFirmwareSource(text.str(), sections, &error)) << error;
  EXPECT_TRUE(BuildFirmwareFiles(sections, files, &error)) << error;
  return files;
}

// The size test comes first because this form of std::equal reads text.size() bytes from bytes
// without checking.
bool StartsWith(const std::vector<std::uint8_t>& bytes, std::string_view text) {
  return bytes.size() >= text.size() && std::equal(text.begin(), text.end(), bytes.begin());
}

TEST(FirmwareImages, TheUpdateFileHasItsLayoutAndNoNewerVersionsThanTheProgrammer) {
  auto files = ShippedFiles();
  const auto& update = files.at("B3K_UPDATE");
  ASSERT_EQ(update.size(), firmware::kUpdateFileSize);
  int major = 0, minor = 0;
  ASSERT_TRUE(firmware::FileVersion(update, true, major, minor));
  // Versions compare as two-digit numbers, 1.2 as 12, which works because each side is a single
  // digit.
  EXPECT_LE(major * 10 + minor, sim::kCurrentOnlineVersion);
  ASSERT_TRUE(firmware::FileVersion(update, false, major, minor));
  EXPECT_LE(major * 10 + minor, sim::kCurrentOfflineVersion);
  // The header carries the same texts as the programmer's version block.
  ASSERT_TRUE(firmware::VersionInBlock(std::span(update).first(firmware::kHeaderSize),
                                       "Briskcut 3300U SV", major, minor));
  EXPECT_EQ(major * 10 + minor, sim::kCurrentOfflineVersion);
  // Both parts can be stamped and fit their flash place.
  std::vector<std::uint8_t> part(firmware::kPartSize);
  EXPECT_TRUE(firmware::PreparePart(update, firmware::kOnlinePartAt, part));
  EXPECT_TRUE(firmware::PreparePart(update, firmware::kOfflinePartAt, part));
  // An erased block would read 0xFF here; the text that Fill puts first makes both differ,
  // provided BlockLength is not 0.
  EXPECT_NE(update[firmware::kBlock34000At], 0xFF);
  EXPECT_NE(update[firmware::kBlock35000At], 0xFF);
}

// Each image is tried with its own model and then with the other one, so a check that passed on
// any loaded image would fail here.
TEST(FirmwareImages, ControllerProgramsRunOnlyTheirOwnModel) {
  auto files = ShippedFiles();
  for (auto [file, model, other] : {std::tuple{"Data/XE.bin", "Briskcut R8 CV", "Briskcut R5 CV"},
                                    std::tuple{"Data/XF.bin", "Briskcut R5 CV", "Briskcut R8 CV"}}) {
    SCOPED_TRACE(file);
    sim::UnitState s;
    s.ram = files.at(file);
    ASSERT_EQ(s.ram.size(), sim::kControllerImageSize);
    s.ramLoaded = true;
    s.modelName = model;
    EXPECT_TRUE(sim::RunsOwnProgram(s));
    s.modelName = other;
    EXPECT_FALSE(sim::RunsOwnProgram(s));
  }
}

TEST(FirmwareImages, StreamsAndEepromImages) {
  auto files = ShippedFiles();
  EXPECT_TRUE(StartsWith(files.at("Data/PINs_PullUp.bit"), sim::kPullUpStreamMark));
  EXPECT_TRUE(StartsWith(files.at("Data/PINs_PullDown.bit"), sim::kPullDownStreamMark));
  for (const char* name : {"Data/PINs_PullUp.bit", "Data/PINs_PullDown.bit", "Data/FPGA_CRC.bit"}) {
    EXPECT_LE(files.at(name).size(), firmware::kSlotLength) << name;
    // Holds for any Length, because Fill replaces a final 0xFF by 0x5A.
    EXPECT_NE(files.at(name).back(), 0xFF) << name;
  }
  for (const char* name : {"Data/XE.ioc", "Data/XF.ioc"}) {
    const auto& image = files.at(name);
    EXPECT_LE(image.size(), sim::kEepromSize) << name;
    EXPECT_EQ(image[0], 0x00) << "the boot mark is written last";
  }
  // The offline projects' serial-number routine: our own stand-in, long enough for its patches.
  EXPECT_GE(files.at("Data/s.bin").size(), 7u);
  // The nine are B3K_UPDATE and the eight Data files named in these tests; a new section in the
  // description needs this count raised.
  EXPECT_EQ(files.size(), 9u);
}

TEST(FirmwareImages, MalformedDescriptionsSayWhere) {
  struct Row {
    const char* source;
    const char* error;
  } rows[] = {
      {"Key = 1\n", "line 1: expected Key = value"},
      {"[update]\n", "line 1: bad section"},
      {"[pins ../x]\n", "line 1: bad file name"},
      {"[update B3K_UPDATE]\nOnlineVersion = 12\n", "line 1: bad version for OnlineVersion"},
      {"[update B3K_UPDATE]\nOnlineVersion = 1.2\nOfflineVersion = 1.2\nOnlineLength = 0x8000\n",
       "line 1: OnlineLength is too large"},
      {"[pins P.bit]\nDirection = sideways\nLength = 64\n", "line 1: Direction is up or down"},
      {"[stream S.bit]\nLength = 9000\n", "line 1: Length is too large"},
      {"[blob B]\n", "line 1: unknown section kind blob"},
      {"# c\n[stream S.bit]\nLength = 64\n[stream S.bit]\nLength = 64\n", "line 4: file S.bit twice"},
  };
  for (const Row& r : rows) {
    std::vector<FirmwareSection> sections;
    std::map<std::string, std::vector<std::uint8_t>> files;
    std::string error;
    // The && keeps the builder from running after a parse failure, so error still holds the
    // parser's message.
    bool ok = ParseFirmwareSource(r.source, sections, &error) && BuildFirmwareFiles(sections, files, &error);
    EXPECT_FALSE(ok) << r.source;
    EXPECT_EQ(error, r.error) << r.source;
  }
}

}  // namespace
}  // namespace fb::tools
