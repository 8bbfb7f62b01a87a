// Saving a project as one set of files, and the protection states of an open project.

#include "fusebay/projects/project_save_set.h"
#include "fusebay/projects/project_protection.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>

#include "base/atomic_file.h"
#include "base/ini_file.h"
#include "base/system_reason.h"
#include "fusebay/projects/project_file.h"
#include "base/testing/scoped_process.h"
#include "base/testing/test_folder.h"

namespace fb {
namespace project_save_test {

namespace fs = std::filesystem;

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

ProjectSaveSet::Writer Bytes(const std::string& text) {
  return [text](const fs::path& temp) {
    return WriteFileAtomically(temp, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
}

std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ProjectSave, AllFilesOrNone) {
  const fs::path dir = testing::FreshTestFolder("save");
  const fs::path opj = dir / "p.opj", zone0 = dir / "p_0.oda", zone1 = dir / "p_1.oda";
  {
    ProjectSaveSet set(opj);
    ASSERT_TRUE(set.Stage(zone0, Bytes("old0")));
    ASSERT_TRUE(set.Stage(zone1, Bytes("old1")));
    IniFile ini;
    ASSERT_TRUE(ini.WriteString("Secrity", "CRC", "01 02 03 04"));
    ASSERT_TRUE(set.Stage(opj, [&](const fs::path& temp) { return ini.Save(temp); }));
    EXPECT_EQ(Contents(opj), "") << "nothing is in place before the commit";
    ASSERT_TRUE(set.Commit());
  }
  EXPECT_EQ(Contents(zone0), "old0");
  EXPECT_EQ(Contents(opj), "[Secrity]\r\nCRC=01 02 03 04\r\n");
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"p.opj", "p_0.oda", "p_1.oda"}));

  // The second data file fails: the old project stays as it was and no temporary file is left.
  {
    ProjectSaveSet set(opj);
    ASSERT_TRUE(set.Stage(zone0, Bytes("new0")));
    std::string error;
    EXPECT_FALSE(set.Stage(zone1, [](const fs::path&) { return false; }, &error));
    EXPECT_EQ(error, "p_1.oda: cannot be written");
  }
  EXPECT_EQ(Contents(zone0), "old0");
  EXPECT_EQ(Contents(zone1), "old1");
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"p.opj", "p_0.oda", "p_1.oda"}));
}

mode_t ModeOf(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
  return st.st_mode & 07777;
}

// A project shared with a group stays shared; a new file gets what the umask lets.
TEST(ProjectSave, FilesKeepTheModeOfThoseTheyReplace) {
  const fs::path dir = testing::FreshTestFolder("save");
  const fs::path opj = dir / "p.opj", zone0 = dir / "p_0.oda", zone1 = dir / "p_1.oda";
  const mode_t oldMask = ::umask(022);
  for (const fs::path& f : {opj, zone0}) std::ofstream(f) << "old";
  ASSERT_EQ(::chmod(opj.c_str(), 0664), 0);
  ASSERT_EQ(::chmod(zone0.c_str(), 0640), 0);
  ProjectSaveSet set(opj);
  ASSERT_TRUE(set.Stage(zone0, Bytes("new0")));
  ASSERT_TRUE(set.Stage(zone1, Bytes("new1")));
  ASSERT_TRUE(set.Stage(opj, Bytes("new")));
  ASSERT_TRUE(set.Commit());
  ::umask(oldMask);
  EXPECT_EQ(Contents(opj), "new");
  EXPECT_EQ(ModeOf(opj), 0664u);
  EXPECT_EQ(ModeOf(zone0), 0640u);
  EXPECT_EQ(ModeOf(zone1), 0644u);
}

TEST(ProjectSave, MissingFolderIsReported) {
  const fs::path dir = testing::FreshTestFolder("save");
  ProjectSaveSet set(dir / "gone" / "p.opj");
  std::string error;
  EXPECT_FALSE(set.Stage(dir / "gone" / "p.opj", Bytes("x"), &error));
  EXPECT_NE(error.find("p.opj: "), std::string::npos) << error;
  EXPECT_TRUE(set.Commit()) << "nothing staged";
  EXPECT_FALSE(fs::exists(dir / "gone"));
}

// The set as a person sees it (hidden files aside), and whether anything a save keeps is left.
std::map<std::string, std::string> VisibleSet(const fs::path& folder) {
  std::map<std::string, std::string> set;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string()[0] != '.') set[e.path().filename().string()] = Contents(e.path());
  return set;
}
bool KeptFilesLeft(const fs::path& folder) {
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().ends_with(".old-set")) return true;
  return false;
}

// A save cut at any step of its commit, the program killed there (a process of its own), leaves
// the old project or the new one once the next open or save has recovered the set, never a mix:
// the new one only once its project file was in place. A step that fails puts the old files back
// at once.
TEST(ProjectSave, ACutSaveLeavesTheOldSetOrTheNew) {
  const fs::path dir = testing::FreshTestFolder("cut");
  const fs::path opj = dir / "p.opj";
  const std::vector<fs::path> files{dir / "p_0.oda", dir / "p_1.oda", dir / "p_sn0.oda", opj};
  auto save = [&](const std::string& tag) {
    ProjectSaveSet set(opj);
    for (const fs::path& f : files)
      if (!set.Stage(f, Bytes(tag + f.filename().string()))) return false;
    return set.Commit();
  };
  ASSERT_TRUE(save("old "));
  const auto oldSet = VisibleSet(dir);
  std::vector<fs::path> steps;
  SetSaveCutForTesting([&](const fs::path& file) {
    steps.push_back(file);
    return SaveCut::None;
  });
  ASSERT_TRUE(save("new "));
  SetSaveCutForTesting(nullptr);
  const auto newSet = VisibleSet(dir);
  ASSERT_NE(oldSet, newSet);
  // Kept: the project file, then its three data files; placed: the four; dropped: the four kept.
  ASSERT_EQ(steps.size(), 12u);
  const std::size_t switched = static_cast<std::size_t>(std::find(steps.begin(), steps.end(), opj) - steps.begin());
  ASSERT_EQ(switched, 7u);

  for (std::size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE("killed before step " + std::to_string(k) + ", " + steps[k].filename().string());
    ASSERT_TRUE(save("old "));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::size_t at = 0;
      SetSaveCutForTesting([&](const fs::path&) {
        if (at++ == k) ::raise(SIGKILL);
        return SaveCut::None;
      });
      (void)save("new ");
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    std::string error;
    EXPECT_TRUE(ProjectSaveSet::Recover(opj, &error)) << error;
    EXPECT_EQ(VisibleSet(dir), k > switched ? newSet : oldSet);
    EXPECT_FALSE(KeptFilesLeft(dir));
  }

  // Failing steps, while the old set is kept and the new one put in place.
  for (std::size_t k = 0; k <= switched; ++k) {
    SCOPED_TRACE("step " + std::to_string(k) + " fails, " + steps[k].filename().string());
    ASSERT_TRUE(save("old "));
    std::size_t at = 0;
    SetSaveCutForTesting([&](const fs::path&) { return at++ == k ? SaveCut::Fail : SaveCut::None; });
    EXPECT_FALSE(save("new "));
    SetSaveCutForTesting(nullptr);
    EXPECT_EQ(VisibleSet(dir), oldSet);
    EXPECT_FALSE(KeptFilesLeft(dir));
  }
}

// A project whose name is as long as the file system takes (with room for its data files' longer
// names) is saved, and saved again over itself; one whose data files' names cannot fit is said to
// be too long before anything is written.
TEST(ProjectSave, LongNamesAreSavedAndTooLongOnesSaid) {
  const fs::path dir = testing::FreshTestFolder("save");
  const std::size_t limit = NameLimitOf(dir);
  auto project = [&](std::size_t bytes) {
    std::string name;
    while (name.size() + 3 <= bytes - 4) name += "工";
    name.append(bytes - 4 - name.size(), '-');
    return dir / (name + ".opj");
  };
  auto save = [&](const fs::path& opj, const std::string& tag, std::string* error) {
    ProjectSaveSet set(opj);
    return set.Stage(ProjectZoneFile(opj, 0), Bytes(tag + "0"), error) && set.Stage(ProjectSnFile(opj), Bytes(tag + "sn"), error) &&
           set.Stage(opj, Bytes(tag), error) && set.Commit(error);
  };
  for (const std::size_t bytes : {limit - 20, limit - 11, limit - 4}) {
    SCOPED_TRACE(bytes);
    const fs::path opj = project(bytes);
    std::string error;
    ASSERT_TRUE(save(opj, "old", &error)) << error;
    ASSERT_TRUE(save(opj, "new", &error)) << error;
    EXPECT_EQ(Contents(opj), "new");
    EXPECT_EQ(Contents(ProjectSnFile(opj)), "newsn");
    EXPECT_EQ(Listing(dir).size(), 3u);
    for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
  }
  std::string error;
  EXPECT_FALSE(save(project(limit), "x", &error));
  EXPECT_NE(error.find(SystemReason(ENAMETOOLONG)), std::string::npos) << error;
  EXPECT_TRUE(Listing(dir).empty());
}

// A full disk: the save says the system's reason for the file it could not write, and the old set
// stays.
TEST(ProjectSave, AFileTheDiskRefusesIsSaidWithTheSystemsReason) {
  const fs::path dir = testing::FreshTestFolder("save");
  const fs::path opj = dir / "proj1.opj";
  ASSERT_TRUE(WriteFileAtomically(opj, reinterpret_cast<const std::uint8_t*>("old"), 3));
  std::string error;
  {
    ProjectSaveSet set(opj);
    const testing::FullDisk full(1024);
    EXPECT_FALSE(set.Stage(opj, Bytes(std::string(4096, 'x')), &error));
  }
  EXPECT_EQ(error, "proj1.opj: " + SystemReason(EFBIG));
  EXPECT_EQ(Contents(opj), "old");
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"proj1.opj"}));
}

// A save killed while it filed the old set away leaves a temporary of the kept name; the sweep of
// the project's leftovers removes it, and nothing of the user's named like a temporary.
TEST(ProjectSave, TheSweepTakesWhatAKilledSaveLeftAndNoUsersFile) {
  const fs::path dir = testing::FreshTestFolder("save");
  const fs::path opj = dir / "notes.opj";
  std::string error;
  {
    ProjectSaveSet set(opj);
    ASSERT_TRUE(set.Stage(opj, Bytes("kept")));
    ASSERT_TRUE(set.Commit());
  }
  fs::path killed;
  ::close(CreateTemporaryFor(dir / ".notes.opj.old-set", &killed));
  const std::vector<fs::path> users = {dir / ".notes.opj.new~draft1", dir / ".notes_0.oda.new~draft1",
                                       dir / "..notes.opj.old-set.new~draft1"};
  for (const fs::path& f : users) std::ofstream(f) << "mine";
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& e : fs::directory_iterator(dir)) fs::last_write_time(e.path(), old);
  ProjectSaveSet::SweepLeftovers(opj);
  EXPECT_FALSE(fs::exists(killed)) << killed;
  for (const fs::path& f : users) EXPECT_EQ(Contents(f), "mine") << f;
  EXPECT_EQ(Contents(opj), "kept");
}

TEST(ProjectProtection, Transitions) {
  using E = ProjectLockEvent;
  const ProjectLockState open{};
  const ProjectLockState editOnly{.protect = true, .locked = true};
  const ProjectLockState hidden{.protect = true, .hidden = true, .locked = true, .scrollFrozen = true};
  const ProjectLockState readOnlyOpen{.readOnly = true};
  struct Case {
    const char* what;
    ProjectLockState from;
    E event;
    bool useExtern;
    bool ticked;
    ProjectLockState to;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"no password at open", open, E::PasswordNotGiven, false, false, editOnly},
           {"no password, read-only editor", readOnlyOpen, E::PasswordNotGiven, false, false, editOnly},
           {"no password, external data hides", open, E::PasswordNotGiven, true, false, hidden},
           {"prompt cancelled keeps protect", editOnly, E::PasswordNotGiven, false, true, editOnly},
           {"right password unticked", editOnly, E::AcceptedWithPassword, false, false,
            {.locked = true}},
           {"right password, external data shown", hidden, E::AcceptedWithPassword, true, false, open},
           {"right password shows a hidden buffer", hidden, E::AcceptedWithPassword, false, false, open},
           {"right password stays protected", hidden, E::AcceptedWithPassword, true, true, hidden},
           {"unprotected, protect ticked hides", open, E::AcceptedUnprotected, false, true, hidden},
           {"unprotected, unticked", readOnlyOpen, E::AcceptedUnprotected, false, false, open},
           {"command after dialog locks by protect", {.protect = true}, E::OptionsClosed, false, false, editOnly},
           {"command after dialog unlocks", {.locked = true, .readOnly = true}, E::OptionsClosed, false, false, open},
       }) {
    EXPECT_EQ(NextLockState(c.from, c.event, c.useExtern, c.ticked), c.to) << c.what;
  }
}

}  // namespace project_save_test
}  // namespace fb
