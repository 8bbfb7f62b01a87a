// Files replaced whole: the mode the new content gets, links written through, and the flushes.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/folder_lock.h"
#include "base/messages.h"
#include "base/system_reason.h"
#include "base/testing/test_folder.h"

namespace fb {
namespace {

namespace fs = std::filesystem;

bool Save(const fs::path& path, const std::string& text) {
  std::string error;
  const bool ok = WriteFileAtomically(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), &error);
  EXPECT_TRUE(ok) << error;
  return ok;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(0, ::stat(path.c_str(), &st));
  return st.st_mode & 07777;
}

class AtomicFileTest : public ::testing::Test {
 protected:
  // Links are written through only in a folder no one else can write.
  AtomicFileTest() { fs::permissions(dir_, fs::perms(0755)); }
  void TearDown() override {
    ::umask(umask_);
    SetFileSyncObserverForTesting(nullptr);
  }
  fs::path dir_ = testing::FreshTestFolder("files");
  mode_t umask_ = ::umask(022);
};

TEST_F(AtomicFileTest, ANewFileGetsWhatTheUmaskLets) {
  const struct {
    mode_t umask, expected;
  } rows[] = {{022, 0644}, {077, 0600}, {002, 0664}, {0, 0666}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.umask);
    ::umask(r.umask);
    const fs::path file = dir_ / ("new" + std::to_string(r.umask));
    ASSERT_TRUE(Save(file, "x"));
    EXPECT_EQ(r.expected, ModeOf(file));
  }
}

TEST_F(AtomicFileTest, AReplacedFileKeepsItsModeButNotSetIdBits) {
  const fs::path file = dir_ / "tool";
  ASSERT_TRUE(Save(file, "old"));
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
    ASSERT_TRUE(Save(dir_ / link, link));
    EXPECT_TRUE(fs::is_symlink(dir_ / link));
    EXPECT_EQ(link, Read(target));
  }
  ASSERT_TRUE(Save(dir_ / "dangling", "later"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "dangling"));
  EXPECT_EQ("later", Read(dir_ / "real" / "later.hex"));
  // Nothing but the files and links above: no temporary file is left in either folder.
  EXPECT_EQ(5, std::distance(fs::directory_iterator(dir_), {}));
  EXPECT_EQ(2, std::distance(fs::directory_iterator(dir_ / "real"), {}));
}

TEST(AtomicFileLinks, OnlyTheUsersOwnLinkInAFolderNoOneElseWritesIsWrittenThrough) {
  constexpr uid_t kUser = 1000, kOther = 1001, kRoot = 0;
  const struct {
    const char* what;
    LinkPlace place;
    uid_t user;
    bool follow;
  } rows[] = {
      {"own link, own private folder", {kUser, kUser, S_IFDIR | 0700}, kUser, true},
      {"own link, own folder others may read", {kUser, kUser, S_IFDIR | 0755}, kUser, true},
      {"own link, system folder", {kUser, kRoot, S_IFDIR | 0755}, kUser, true},
      {"root's link in a system folder", {kRoot, kRoot, S_IFDIR | 0755}, kRoot, true},
      {"another user's link, sticky shared folder", {kOther, kRoot, S_IFDIR | 01777}, kUser, false},
      {"another user's link, sticky shared folder, as root", {kOther, kRoot, S_IFDIR | 01777}, kRoot, false},
      {"another user's link in the user's own folder", {kOther, kUser, S_IFDIR | 0755}, kUser, false},
      {"own link, sticky shared folder", {kUser, kRoot, S_IFDIR | 01777}, kUser, false},
      {"own link, shared folder without sticky bit", {kUser, kRoot, S_IFDIR | 0777}, kUser, false},
      {"own link, folder its group may write", {kUser, kUser, S_IFDIR | 0775}, kUser, false},
      {"own link, folder of another user", {kUser, kOther, S_IFDIR | 0755}, kUser, false},
      {"root's link, folder of another user", {kRoot, kOther, S_IFDIR | 0755}, kRoot, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.follow, MayWriteThroughLink(r.place, r.user));
  }
}

// Another user's link in /tmp: the save is refused, naming the file, and nothing is written where
// the link points, whether that file exists or not. Planting a link of another user takes root.
TEST_F(AtomicFileTest, AnotherUsersLinkInASharedFolderIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
  const fs::path shared = dir_ / "shared";
  fs::create_directories(shared);
  ASSERT_EQ(0, ::chmod(shared.c_str(), 01777));
  const fs::path privateFile = dir_ / "private.txt";
  ASSERT_TRUE(Save(privateFile, "mine"));
  const fs::path missing = dir_ / "authorized_keys";
  constexpr uid_t kOther = 4242;
  for (const fs::path& target : {privateFile, missing}) {
    SCOPED_TRACE(target.filename().string());
    const fs::path link = shared / ("x-" + target.filename().string());
    fs::create_symlink(target, link);
    ASSERT_EQ(0, ::lchown(link.c_str(), kOther, kOther));
    const std::string text = "planted";
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(link, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), &error));
    EXPECT_NE(error.find(link.string()), std::string::npos) << error;
    EXPECT_TRUE(fs::is_symlink(link));
  }
  EXPECT_EQ("mine", Read(privateFile));
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_EQ(2, std::distance(fs::directory_iterator(shared), {})) << "no temporary file is left";
}

TEST_F(AtomicFileTest, TheFolderIsFlushedOnceTheNewFileIsInPlace) {
  const fs::path file = dir_ / "settings.ini";
  ASSERT_TRUE(Save(file, "old"));
  std::vector<std::pair<fs::path, std::string>> flushes;  // what was flushed, and the file then
  SetFileSyncObserverForTesting([&](const fs::path& p) { flushes.emplace_back(p, Read(file)); });
  ASSERT_TRUE(Save(file, "new"));
  ASSERT_EQ(2u, flushes.size());
  EXPECT_EQ(dir_, flushes[0].first.parent_path()) << "the temporary file beside it";
  EXPECT_EQ("old", flushes[0].second);
  EXPECT_EQ(dir_, flushes[1].first);
  EXPECT_EQ("new", flushes[1].second);
}

// A save killed half-way leaves its temporary file; a sweep removes such leftovers by the
// writers' own naming, and nothing else: not a file a writer still has (locked), not one written
// a moment ago (a staged file waits unlocked for its rename), not the user's own files.
TEST_F(AtomicFileTest, ASweepRemovesOnlyWhatAKilledSaveLeft) {
  const fs::path file = dir_ / "Option.ini";
  ASSERT_TRUE(Save(file, "kept"));
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  auto leftover = [&](const fs::path& target, bool aged) {
    fs::path temp;
    const int fd = CreateTemporaryFor(target, &temp);
    EXPECT_GE(fd, 0);
    ::close(fd);
    if (aged) fs::last_write_time(temp, old);
    return temp;
  };
  const fs::path killed = leftover(file, true);
  const fs::path nested = leftover(killed, true);  // a staged file's own temporary
  const fs::path fresh = leftover(file, false);
  const fs::path otherFiles = leftover(dir_ / "Other.ini", true);
  // A save under way: its writer holds the file.
  AtomicFileWriter running(file);
  ASSERT_TRUE(running.Open());
  fs::path held;
  for (const auto& e : fs::directory_iterator(dir_))
    if (IsTemporaryNameOf(e.path().filename().string(), "Option.ini") && e.path() != killed && e.path() != nested &&
        e.path() != fresh)
      held = e.path();
  ASSERT_FALSE(held.empty());
  fs::last_write_time(held, old);
  // The user's files, whatever their names look like.
  for (const char* name : {"Option.ini.backup", "Option.ini.new~ABCDEF", ".Option.ini.new~ABCDE", ".Option.ini.new~ABC-EF",
                           ".Option.ini.new~draft1"}) {
    std::ofstream(dir_ / name) << "mine";
    fs::last_write_time(dir_ / name, old);
  }
  fs::create_symlink(file, dir_ / ".Option.ini.new~LINK00");

  EXPECT_EQ(2u, SweepStaleTemporaries(file));
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_FALSE(fs::exists(nested));
  for (const fs::path& p : {fresh, otherFiles, held, dir_ / "Option.ini.backup", dir_ / "Option.ini.new~ABCDEF",
                            dir_ / ".Option.ini.new~ABCDE", dir_ / ".Option.ini.new~ABC-EF", dir_ / ".Option.ini.new~draft1"})
    EXPECT_TRUE(fs::exists(p)) << p;
  EXPECT_TRUE(fs::is_symlink(dir_ / ".Option.ini.new~LINK00"));
  EXPECT_EQ("kept", Read(file));
  // The save under way goes on as if nothing had happened.
  ASSERT_TRUE(running.Write("new", 3));
  ASSERT_TRUE(running.Commit());
  EXPECT_EQ("new", Read(file));
}

// One copy at a time reads and replaces a shared file: the next waits its turn and, past the
// wait, is told who holds the folder; a folder that cannot be opened is left to the writer.
// Names up to the file system's limit are written, replaced and swept as short ones are: the
// temporaries fit beside them, and two long names that begin alike get temporaries of their own.
// A name past the limit is said to be too long, in the program's language.
TEST_F(AtomicFileTest, NamesUpToTheLimitAreSavedAndSwept) {
  const std::size_t limit = NameLimitOf(dir_);
  auto named = [&](std::size_t bytes, const std::string& last) {
    std::string name;
    while (name.size() + 3 <= bytes - last.size()) name += "名";  // three bytes each
    name.append(bytes - last.size() - name.size(), 'x');
    return dir_ / (name + last);
  };
  for (const std::size_t bytes : {limit - 11, limit - 5, limit - 1, limit}) {
    SCOPED_TRACE(bytes);
    const fs::path file = named(bytes, ".opj"), sibling = named(bytes, ".bin");
    ASSERT_EQ(bytes, file.filename().string().size());
    ASSERT_TRUE(Save(file, "old"));
    ASSERT_TRUE(Save(file, "new"));  // over the file just written
    EXPECT_EQ("new", Read(file));
    fs::path temp, siblingTemp;
    const int fd = CreateTemporaryFor(file, &temp), siblingFd = CreateTemporaryFor(sibling, &siblingTemp);
    ASSERT_GE(fd, 0);
    ASSERT_GE(siblingFd, 0);
    ::close(fd);
    ::close(siblingFd);
    EXPECT_LE(temp.filename().string().size(), limit);
    EXPECT_TRUE(IsTemporaryNameOf(temp.filename().string(), file.filename().string(), limit));
    EXPECT_FALSE(IsTemporaryNameOf(temp.filename().string(), sibling.filename().string(), limit));
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(temp, old);
    fs::last_write_time(siblingTemp, old);
    EXPECT_EQ(1u, SweepStaleTemporaries(file));
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_TRUE(fs::exists(siblingTemp));
    fs::remove(siblingTemp);
    fs::remove(file);
  }
  std::string error;
  const fs::path tooLong = named(limit + 1, ".opj");
  EXPECT_FALSE(WriteFileAtomically(tooLong, reinterpret_cast<const std::uint8_t*>("x"), 1, &error));
  EXPECT_EQ(error, Txt(T_FileCannotWrite, {tooLong.string()}) + ": " + SystemReason(ENAMETOOLONG));
  EXPECT_FALSE(NameFits(tooLong));
}

TEST_F(AtomicFileTest, AFolderLockGivesOneCopyItsTurn) {
  {
    const FolderLock first(dir_, std::chrono::milliseconds(0));
    ASSERT_TRUE(first.ok());
    const FolderLock second(dir_, std::chrono::milliseconds(40));
    EXPECT_FALSE(second.ok());
    // The holder is named where the system lists its locks: here, this very process; in the
    // program's language.
    EXPECT_EQ(second.why(), Txt(T_FolderHeldBy, {dir_.string(), std::to_string(::getpid())}));
  }
  EXPECT_TRUE(FolderLock(dir_, std::chrono::milliseconds(0)).ok());
  EXPECT_TRUE(FolderLock(dir_ / "missing", std::chrono::milliseconds(0)).ok());
}

}  // namespace
}  // namespace fb
