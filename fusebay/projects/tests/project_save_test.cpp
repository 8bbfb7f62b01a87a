// Saving a project as one set of files, and the protection states of an open project.

#include "fusebay/projects/project_save_set.h"
#include "fusebay/projects/project_protection.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "base/atomic_file.h"
#include "base/ini_file.h"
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
    ProjectSaveSet set;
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
    ProjectSaveSet set;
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
  ProjectSaveSet set;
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
  ProjectSaveSet set;
  std::string error;
  EXPECT_FALSE(set.Stage(dir / "gone" / "p.opj", Bytes("x"), &error));
  EXPECT_NE(error.find("p.opj: "), std::string::npos) << error;
  EXPECT_TRUE(set.Commit()) << "nothing staged";
  EXPECT_FALSE(fs::exists(dir / "gone"));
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
