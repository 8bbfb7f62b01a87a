#include "base/private_folder.h"
#include "base/system_reason.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

namespace fb {
namespace {

std::filesystem::path AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return {};
  std::filesystem::path path(value);
  return path.is_absolute() ? path : std::filesystem::path();
}

std::filesystem::path HomeFolder() {
  if (auto home = AbsoluteEnv("HOME"); !home.empty()) return home;
  return AccountHomeFolder();
}

}  // namespace

std::filesystem::path AccountHomeFolder() {
  std::vector<char> buffer(16384);
  passwd entry {};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_dir)
    return {};
  std::filesystem::path home(found->pw_dir);
  return home.is_absolute() ? home : std::filesystem::path();
}

std::filesystem::path UserRuntimeFolder() { return AbsoluteEnv("XDG_RUNTIME_DIR"); }

std::filesystem::path UserStateFolder() {
  if (auto state = AbsoluteEnv("XDG_STATE_HOME"); !state.empty()) return state;
  const auto home = HomeFolder();
  return home.empty() ? home : home / ".local" / "state";
}

bool PrepareUserFolder(const std::filesystem::path& folder, const std::string& what, std::string* problem) {
  auto fail = [&](const std::string& why) {
    if (problem) *problem = what + " " + folder.string() + " " + why;
    return false;
  };
  if (!folder.is_absolute()) return fail("is not an absolute path");
  std::error_code ec;
  std::filesystem::create_directories(folder.parent_path(), ec);
  // Made private from the start; one made by someone else first is refused below.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return fail("cannot be created: " + SystemReason(errno));
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return fail("cannot be read: " + SystemReason(errno));
  if (!S_ISDIR(st.st_mode)) return fail("is not a folder");
  if (st.st_uid != ::geteuid()) return fail("belongs to another user");
  if ((st.st_mode & 0022) != 0) return fail("can be written by other users");
  return true;
}

}  // namespace fb
