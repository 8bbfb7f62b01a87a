/*
 * Runs BackupPathOf, SaveFileWithBackup and ReadFileHead on real files and checks the folder
 * afterwards, not just the return value. The fixture gives each test a folder of its own, and its
 * Save wrapper turns a string into the pointer and length the real call takes. The link tests hand
 * files to fixed user ids and run the save through SaveAsUser, because permission checks do not
 * stop root. Each save test also counts the folder entries, so a leftover temporary file fails it.
 */
#include "fusebay/link/feedback_files.h"
#include "base/messages.h"
#include "base/testing/scoped_process.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace fb {
namespace {

namespace fs = std::filesystem;

class FeedbackFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs at the same time apart; clearing the folder first
    // removes what a crashed run with the same id left.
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
  // The tilde goes before the last extension of the file name, so sn.tar.gz becomes sn.tar.~gz. A
  // dot in a folder name, as in /a.b, does not count, and a name that ends in a dot has an empty
  // extension and gets the tilde at its end.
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

  // The backup holds one version: it is "first" after this save and "second" after the next, when
  // "first" is gone.
  ASSERT_TRUE(Save(file, "second"));
  ASSERT_TRUE(Save(file, "third!"));
  EXPECT_EQ(Read(file), "third!");
  EXPECT_EQ(Read(dir / "sn.~dat"), "second");
  // Nothing else is left in the folder: no temporary files.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST_F(FeedbackFiles, FailedWriteIsReportedAndLeavesTheFileWhole) {
  const fs::path file = dir / "sn.dat";
  ASSERT_TRUE(Save(file, "older"));
  ASSERT_TRUE(Save(file, "kept"));
  std::string error;
  bool saved_ok = false;
  {
    testing::FullDisk full(8);
    saved_ok = Save(file, std::string(100, 'x'), &error);
  }

  EXPECT_FALSE(saved_ok);
  EXPECT_NE(error.find(Txt(T_FileCannotWrite, {file.string()})), std::string::npos) << error;
  EXPECT_EQ(Read(file), "kept");
  EXPECT_EQ(Read(dir / "sn.~dat"), "older") << "a save that failed keeps no backup of a version it left in place";
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2)
      << "no temporary file is left behind";

  std::string missing;
  EXPECT_FALSE(Save(dir / "no" / "such.dat", "x", &missing));
  EXPECT_FALSE(missing.empty());
}

// The user who saves, and another one who leaves links about. Root passes every permission
// check, so a test run as root saves as a user of its own in a child process.
constexpr uid_t kSaver = 4242;
constexpr uid_t kOther = 4343;

bool AsRoot() { return ::geteuid() == 0; }

// The result of save run as an unprivileged user; nullopt when the child could not become one.
std::optional<bool> SaveAsUser(const std::function<bool()>& save) {
  if (!AsRoot()) return save();
  const pid_t child = ::fork();
  // The child works on a copy of the memory, so its exit status is what comes back. It leaves
  // through _exit, which skips exit handlers and does not write out buffered output a second time.
  if (child == 0) {
    // Groups go first and the user id last, because after setuid the process may no longer change
    // its groups. Status 2 keeps a failed switch apart from 0 for a good save and 1 for a refused
    // one.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kSaver) != 0 || ::setuid(kSaver) != 0) ::_exit(2);
    ::_exit(save() ? 0 : 1);
  }
  int status = 0;
  // A child ended by a signal also gives nullopt, so a crash in the save does not pass for an
  // expected refusal.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 2)
    return std::nullopt;
  return WEXITSTATUS(status) == 0;
}

void GiveTo(const fs::path& p, uid_t user) {
  if (AsRoot()) {
    // lchown changes the link itself; chown would follow it to the file it points at.
    ASSERT_EQ(0, ::lchown(p.c_str(), user, user)) << p;
  }
}

// A link or a second name planted where the backup goes: whether the save goes through or is
// refused, the file the link points at keeps its content (or stays missing), and the name is never
// opened for writing.
TEST_F(FeedbackFiles, WhatTheBackupNameHoldsIsReplacedNeverWrittenThrough) {
  enum class Plant { Link, DanglingLink, HardLink };
  enum class Folder { Own, ReadOnly, SharedSticky };
  const struct Case {
    const char* what;
    Plant plant;
    Folder folder;
    bool otherUsersLink;
    bool saved;
  } cases[] = {
      {"link in the user's own folder", Plant::Link, Folder::Own, false, true},
      {"link to a missing file in the user's own folder", Plant::DanglingLink, Folder::Own, false, true},
      {"link in a folder the user cannot write", Plant::Link, Folder::ReadOnly, false, false},
      {"second name of a private file in a folder the user cannot write", Plant::HardLink, Folder::ReadOnly, false,
       false},
      {"another user's link in a shared sticky folder", Plant::Link, Folder::SharedSticky, true, false},
      {"another user's link to a missing file in a shared sticky folder", Plant::DanglingLink, Folder::SharedSticky,
       true, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.otherUsersLink && !AsRoot()) continue;  // giving a link to another user takes root
    const fs::path home = dir / ("home" + std::to_string(n)), where = dir / ("where" + std::to_string(n));
    ++n;
    fs::create_directories(home);
    fs::create_directories(where);
    const fs::path victim = home / "private.txt", missing = home / "authorized_keys";
    Write(victim, "mine");
    const fs::path file = where / "sn.dat", backup = where / "sn.~dat";
    Write(file, "old");
    switch (c.plant) {
      case Plant::Link: fs::create_symlink(victim, backup); break;
      case Plant::DanglingLink: fs::create_symlink(missing, backup); break;
      case Plant::HardLink: fs::create_hard_link(victim, backup); break;
    }
    // The saver owns the target, so a write through the link would succeed and show up as changed
    // content.
    for (const fs::path& p : {home, victim, file}) GiveTo(p, kSaver);
    if (c.plant != Plant::HardLink) GiveTo(backup, c.otherUsersLink ? kOther : kSaver);
    GiveTo(where, c.folder == Folder::Own ? kSaver : 0);
    // With the sticky bit of 01777 a name can be removed or renamed by its owner, the folder's
    // owner or root. The saver is none of these for the other user's link, so that save must fail.
    fs::permissions(where, c.folder == Folder::ReadOnly ? fs::perms(0555)
                           : c.folder == Folder::SharedSticky ? fs::perms(01777)
                                                                : fs::perms(0755));

    const std::optional<bool> saved = SaveAsUser([&] { return Save(file, "new"); });
    fs::permissions(where, fs::perms(0755));
    ASSERT_TRUE(saved.has_value()) << "the save could not run as a user of its own";
    EXPECT_EQ(*saved, c.saved);
    EXPECT_EQ(Read(victim), "mine");
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(Read(file), c.saved ? "new" : "old");
    if (c.saved) {
      EXPECT_FALSE(fs::is_symlink(backup));
      EXPECT_EQ(Read(backup), "old");
    } else {
      EXPECT_EQ(fs::is_symlink(backup), c.plant != Plant::HardLink) << "the planted name stays as it was";
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(where), fs::directory_iterator()), 2)
        << "no temporary file is left behind";
  }
}

// Where the old file cannot get a second link (here: it lies on another file system, reached
// through the user's own link), the backup is a copy with the old file's mode.
TEST_F(FeedbackFiles, BackupIsACopyWhereNoLinkCanBeMade) {
  std::string pattern = "/dev/shm/fb_feedback_files_XXXXXX";
  if (!fs::is_directory("/dev/shm") || !::mkdtemp(pattern.data())) GTEST_SKIP() << "no /dev/shm";
  const fs::path other = pattern;
  struct stat here {}, there {};
  ASSERT_EQ(0, ::stat(dir.c_str(), &here));
  ASSERT_EQ(0, ::stat(other.c_str(), &there));
  // On one file system a hard link would work and the copy would not be needed. This folder lies
  // outside dir, so TearDown would not remove it.
  if (here.st_dev == there.st_dev) {
    fs::remove_all(other);
    GTEST_SKIP() << "/dev/shm is on the same file system as " << dir;
  }
  const fs::path real = other / "sn.dat", file = dir / "sn.dat";
  Write(real, "old");
  // 0640 differs from the 0644 that a usual umask of 022 gives a new file, so a backup with a
  // default mode is noticed.
  fs::permissions(real, fs::perms(0640));
  fs::create_symlink(real, file);
  std::string error;
  EXPECT_TRUE(Save(file, "new", &error)) << error;
  // The save goes through the user's own link: the link stays and its target changes, while the
  // backup lands beside the link and not beside the target, where one entry remains.
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(Read(real), "new");
  EXPECT_FALSE(fs::is_symlink(dir / "sn.~dat"));
  EXPECT_EQ(Read(dir / "sn.~dat"), "old");
  EXPECT_EQ(fs::status(dir / "sn.~dat").permissions(), fs::perms(0640));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
  EXPECT_EQ(std::distance(fs::directory_iterator(other), fs::directory_iterator()), 1);
  fs::remove_all(other);
}

TEST_F(FeedbackFiles, ReadHeadNeedsEnoughBytes) {
  const fs::path file = dir / "sn.dat";
  Write(file, "ABCDEF");
  std::uint8_t head[4] = {9, 9, 9, 9};
  ASSERT_TRUE(ReadFileHead(file, 4, head));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(head), 4), "ABCD");

  std::uint8_t big[8] = {};
  // The file has 6 bytes, so asking for 8 fails; asking for 0 succeeds.
  EXPECT_FALSE(ReadFileHead(file, 8, big));
  EXPECT_EQ(big[0], 0) << "a short file leaves the destination alone";
  EXPECT_FALSE(ReadFileHead(dir / "missing", 1, big));
  EXPECT_TRUE(ReadFileHead(file, 0, big));
}

}  // namespace
}  // namespace fb
