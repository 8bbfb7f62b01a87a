// The fuzz targets that hand files to a reader write them in a folder of their own, never by a
// name in a shared folder that another user could take first, and leave nothing behind.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/testing/test_folder.h"

extern char** environ;

namespace fb {
namespace {

namespace fs = std::filesystem;

// Runs a target on its seed corpus with TMPDIR given; its pid and exit status.
std::pair<pid_t, int> Replay(const std::string& target, const fs::path& tmp) {
  const std::string program = std::string(FB_FUZZ_DIR) + "/fuzz_" + target;
  const std::string corpus = std::string(FB_FUZZ_CORPUS) + "/" + target;
  std::vector<std::string> env{"TMPDIR=" + tmp.string()};
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("TMPDIR=", 0) != 0) env.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(corpus.c_str()), nullptr};
  pid_t pid = -1;
  if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return {-1, -1};
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {pid, status};
}

// Entries of a shared folder made since `since` whose names hold the process id.
std::vector<std::string> LeftBy(pid_t pid, const fs::path& folder, fs::file_time_type since) {
  std::vector<std::string> left;
  const std::string id = std::to_string(pid);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    const std::size_t at = name.find(id);
    if (at == std::string::npos) continue;
    const bool whole = (at == 0 || !std::isdigit(static_cast<unsigned char>(name[at - 1]))) &&
                       (at + id.size() == name.size() || !std::isdigit(static_cast<unsigned char>(name[at + id.size()])));
    std::error_code timeError;
    const fs::file_time_type written = fs::last_write_time(entry.path(), timeError);
    if (whole && !timeError && written >= since) left.push_back(entry.path().string());
  }
  return left;
}

TEST(FuzzTargets, KeepTheirFilesInAFolderOfTheirOwnAndRemoveIt) {
  for (const char* target : {"catalog", "pld_map", "pof_file", "data_file_hex", "single_hex_hex", "sim_state_folder"}) {
    SCOPED_TRACE(target);
    const fs::path tmp = testing::FreshTestFolder(target);
    const fs::file_time_type since = fs::file_time_type::clock::now() - std::chrono::seconds(2);
    const auto [pid, status] = Replay(target, tmp);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(fs::is_empty(tmp)) << fs::directory_iterator(tmp)->path();
    for (const char* shared : {"/tmp", "/dev/shm"})
      for (const std::string& left : LeftBy(pid, shared, since)) ADD_FAILURE() << "left behind: " << left;
  }
}

}  // namespace
}  // namespace fb
