#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "base/paths.h"

namespace fb {
namespace {

namespace fs = std::filesystem;

class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("fb_paths_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "Lib" / "B3K");
    std::ofstream(root_ / "Lib" / "B3K" / "Index.DVX") << "x";
  }
  void TearDown() override {
    SetProgramFolderForTesting("");
    fs::remove_all(root_);
  }
  fs::path root_;
};

TEST_F(PathsTest, WindowsNamesResolveWithoutRegardToCase) {
  auto p = ResolveBelow(root_, "lib\\b3k\\index.dvx");
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, root_ / "Lib" / "B3K" / "Index.DVX");
  // Missing components are kept as written, so a new file can be created there.
  EXPECT_EQ(*ResolveBelow(root_, "LIB\\R8\\data.dvf"), root_ / "Lib" / "R8" / "data.dvf");
  EXPECT_EQ(*ResolveBelow(root_, "Lib/./B3K/"), root_ / "Lib" / "B3K");
}

TEST_F(PathsTest, EscapingNamesAreRefused) {
  for (const char* name : {"..\\etc", "Lib\\..\\..\\x", "/etc/passwd", "\\abs", "C:\\x", "c:rel"})
    EXPECT_FALSE(ResolveBelow(root_, name)) << name;
  // The system reads a name up to its first NUL ("..\0x" is ".."): no component may hold one.
  using namespace std::string_view_literals;
  for (std::string_view name : {"..\0"sv, "..\0x\\etc"sv, "Lib\\..\0\\..\0\\x"sv, "Lib/B3K/index.dvx\0.alg"sv})
    EXPECT_FALSE(ResolveBelow(root_, name)) << name.size();
}

TEST_F(PathsTest, ProgramFolderCanBeOverridden) {
  SetProgramFolderForTesting(root_);
  EXPECT_EQ(ProgramFolder(), root_);
  EXPECT_TRUE(ExistingProgramPath("LIB\\b3k\\INDEX.dvx"));
  EXPECT_FALSE(ExistingProgramPath("Lib\\B3K\\data.dvf"));
}

// A relative FUSEBAY_HOME counts from the folder the program started in, not from wherever the
// program (or a plug-in reading the variable itself) happens to be later.
TEST_F(PathsTest, ARelativeProgramFolderIsAnchoredAtStart) {
  const char* saved = std::getenv(kProgramFolderEnv);
  const std::string savedHome = saved ? saved : "";
  const fs::path savedCwd = fs::current_path();
  fs::current_path(root_);
  const fs::path expected = fs::current_path() / "Lib" / "B3K";
  ::setenv(kProgramFolderEnv, "Lib/./B3K", 1);
  EXPECT_EQ(ProgramFolder(), expected);
  std::string error;
  EXPECT_TRUE(SettleProgramFolder(&error)) << error;
  const std::string anchored = std::getenv(kProgramFolderEnv);
  fs::current_path(root_ / "Lib");
  EXPECT_EQ(anchored, expected.string());
  EXPECT_EQ(ProgramFolder(), expected);
  fs::current_path(savedCwd);
  ::setenv(kProgramFolderEnv, savedHome.c_str(), 1);
}

TEST(BareName, OnlyPlainNamesPass) {
  for (const char* good : {"ALG.BIN", "a..b", "芯片.alg", "x"}) EXPECT_TRUE(IsBareName(good)) << good;
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "/abs", "C:x"}) EXPECT_FALSE(IsBareName(bad)) << bad;
  EXPECT_FALSE(IsBareName(std::string_view("a\0b", 3)));
}

}  // namespace
}  // namespace fb
