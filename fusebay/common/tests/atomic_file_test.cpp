// Files replaced whole: the mode the new content gets, links written through, and the flushes.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fusebay/common/atomic_file.h"
#include "fusebay/common/testing/test_folder.h"

namespace fb {
namespace {

namespace fs = std::filesystem;

// Reports the writer's error text at the failure and also returns the result, so a caller's
// ASSERT_TRUE can end the test.
bool Save(const fs::path& path, const std::string& text) {
  std::string error;
  const bool ok = WriteFileAtomically(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), &error);
  EXPECT_TRUE(ok) << error;
  return ok;
}

// Binary, so the bytes come back unchanged; a file that cannot be opened reads as empty text.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The mask drops the file type but keeps the set-id and sticky bits, which a mask of 0777 would
// hide.
mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(0, ::stat(path.c_str(), &st));
  return st.st_mode & 07777;
}

class AtomicFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ::umask(umask_);
    // The observer may capture a test's local variables, so it must not outlive that test.
    SetFileSyncObserverForTesting(nullptr);
  }
  fs::path dir_ = testing::FreshTestFolder("files");
  // Sets a known umask and keeps the previous one for TearDown, since the umask belongs to the
  // whole process and would carry over into later tests.
  mode_t umask_ = ::umask(022);
};

TEST_F(AtomicFileTest, ANewFileGetsWhatTheUmaskLets) {
  // Each expected mode is 0666 without the umask's bits: 022 leaves 0644, and 077 leaves 0600.
  const struct {
    mode_t umask, expected;
  } rows[] = {{022, 0644}, {077, 0600}, {002, 0664}, {0, 0666}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.umask);
    ::umask(r.umask);
    // A fresh name for each row, because an existing file would keep its mode and the umask would
    // not show.
    const fs::path file = dir_ / ("new" + std::to_string(r.umask));
    ASSERT_TRUE(Save(file, "x"));
    EXPECT_EQ(r.expected, ModeOf(file));
  }
}

TEST_F(AtomicFileTest, AReplacedFileKeepsItsModeButNotSetIdBits) {
  const fs::path file = dir_ / "tool";
  ASSERT_TRUE(Save(file, "old"));
  // 06750 is set-user-ID and set-group-ID on top of 0750, so just the 0750 part may survive the
  // replacement.
  ASSERT_EQ(0, ::chmod(file.c_str(), 06750));
  ASSERT_TRUE(Save(file, "new"));
  EXPECT_EQ(0750u, ModeOf(file));
  EXPECT_EQ("new", Read(file));
}

TEST_F(AtomicFileTest, ALinkIsWrittenThroughAndStays) {
  fs::create_directories(dir_ / "real");
  const fs::path target = dir_ / "real" / "data.hex";
  ASSERT_TRUE(Save(target, "old"));
  // Absolute, relative (to the link's folder) and chained links, and one whose file is not there yet.
  fs::create_symlink(target, dir_ / "absolute");
  fs::create_symlink("real/data.hex", dir_ / "relative");
  fs::create_symlink("relative", dir_ / "chained");
  fs::create_symlink("real/later.hex", dir_ / "dangling");
  for (const char* link : {"absolute", "relative", "chained"}) {
    SCOPED_TRACE(link);
    // The text is the link's own name, so each pass proves a new write and not the content left by
    // the one before.
    ASSERT_TRUE(Save(dir_ / link, link));
    EXPECT_TRUE(fs::is_symlink(dir_ / link));
    EXPECT_EQ(link, Read(target));
  }
  ASSERT_TRUE(Save(dir_ / "dangling", "later"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "dangling"));
  EXPECT_EQ("later", Read(dir_ / "real" / "later.hex"));
  // Nothing but the files and links above: no temporary file is left in either folder.
  EXPECT_EQ(5, std::distance(fs::directory_iterator(dir_), {}));
  // The iterator does not descend: the outer five are the real folder and four links, the inner
  // two data.hex and later.hex.
  EXPECT_EQ(2, std::distance(fs::directory_iterator(dir_ / "real"), {}));
}

TEST_F(AtomicFileTest, TheFolderIsFlushedOnceTheNewFileIsInPlace) {
  const fs::path file = dir_ / "settings.ini";
  ASSERT_TRUE(Save(file, "old"));
  std::vector<std::pair<fs::path, std::string>> flushes;  // what was flushed, and the file then
  // Set after the first save, so that save's flushes are not counted. Reading the file inside the
  // callback shows which content its name led to at that moment.
  SetFileSyncObserverForTesting([&](const fs::path& p) { flushes.emplace_back(p, Read(file)); });
  ASSERT_TRUE(Save(file, "new"));
  // Stops here on another count, before the entries are indexed. The order matters: the new bytes
  // are flushed while the name still gives the old text, then the folder once it gives the new.
  ASSERT_EQ(2u, flushes.size());
  EXPECT_EQ(dir_, flushes[0].first.parent_path()) << "the temporary file beside it";
  EXPECT_EQ("old", flushes[0].second);
  EXPECT_EQ(dir_, flushes[1].first);
  EXPECT_EQ("new", flushes[1].second);
}

}  // namespace
}  // namespace fb
