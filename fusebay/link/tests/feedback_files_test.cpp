#include "fusebay/link/feedback_files.h"
#include "base/testing/scoped_process.h"

#include <gtest/gtest.h>
#include <unistd.h>


#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fb {
namespace {

namespace fs = std::filesystem;

class FeedbackFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("fb_feedback_files_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  static void Write(const fs::path& p, const std::string& content) {
    std::ofstream(p, std::ios::binary) << content;
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  bool Save(const fs::path& p, const std::string& content, std::string* error = nullptr) {
    return SaveFileWithBackup(p, content.size(), reinterpret_cast<const std::uint8_t*>(content.data()),
                              error);
  }
  fs::path dir;
};

TEST(BackupName, ExtensionGetsATildeOrTheNameDoes) {
  EXPECT_EQ(BackupPathOf("/a/sn.ini"), fs::path("/a/sn.~ini"));
  EXPECT_EQ(BackupPathOf("/a/sn.tar.gz"), fs::path("/a/sn.tar.~gz"));
  EXPECT_EQ(BackupPathOf("/a/serial"), fs::path("/a/serial~"));
  EXPECT_EQ(BackupPathOf("/a.b/serial"), fs::path("/a.b/serial~"));
  EXPECT_EQ(BackupPathOf("/a/serial."), fs::path("/a/serial.~"));
}

TEST_F(FeedbackFiles, SaveKeepsThePreviousVersionAsBackup) {
  const fs::path file = dir / "sn.dat";
  ASSERT_TRUE(Save(file, "first"));
  EXPECT_EQ(Read(file), "first");
  EXPECT_FALSE(fs::exists(dir / "sn.~dat"));

  ASSERT_TRUE(Save(file, "second"));
  ASSERT_TRUE(Save(file, "third!"));
  EXPECT_EQ(Read(file), "third!");
  EXPECT_EQ(Read(dir / "sn.~dat"), "second");
  // Nothing else is left in the folder: no temporary files.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST_F(FeedbackFiles, FailedWriteIsReportedAndLeavesTheFileWhole) {
  const fs::path file = dir / "sn.dat";
  ASSERT_TRUE(Save(file, "kept"));
  std::string error;
  bool saved_ok = false;
  {
    testing::FullDisk full(8);
    saved_ok = Save(file, std::string(100, 'x'), &error);
  }

  EXPECT_FALSE(saved_ok);
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  EXPECT_EQ(Read(file), "kept");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2)
      << "no temporary file is left behind";

  std::string missing;
  EXPECT_FALSE(Save(dir / "no" / "such.dat", "x", &missing));
  EXPECT_FALSE(missing.empty());
}

TEST_F(FeedbackFiles, ReadHeadNeedsEnoughBytes) {
  const fs::path file = dir / "sn.dat";
  Write(file, "ABCDEF");
  std::uint8_t head[4] = {9, 9, 9, 9};
  ASSERT_TRUE(ReadFileHead(file, 4, head));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(head), 4), "ABCD");

  std::uint8_t big[8] = {};
  EXPECT_FALSE(ReadFileHead(file, 8, big));
  EXPECT_EQ(big[0], 0) << "a short file leaves the destination alone";
  EXPECT_FALSE(ReadFileHead(dir / "missing", 1, big));
  EXPECT_TRUE(ReadFileHead(file, 0, big));
}

}  // namespace
}  // namespace fb
