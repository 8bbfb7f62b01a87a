/*
 * Finds the current user's base folders from the environment or the account entry, and makes and
 * checks folders below them. An unusable source gives an empty path, so a caller must test for
 * that before appending a name. PrepareUserFolder first lets MakeFolderPath create what is missing
 * and then examines the result, whoever made it.
 */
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

// Goes by the effective user. The found entry points into buffer, so the path is copied out before
// buffer goes away.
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
  // Appending to an empty home would give the relative path ".local/state".
  return home.empty() ? home : home / ".local" / "state";
}

bool MakeFolderPath(const std::filesystem::path& folder, unsigned mode, std::string* problem) {
  std::vector<std::filesystem::path> missing;  // the deepest first
  for (std::filesystem::path p = folder; !p.empty(); p = p.parent_path()) {
    struct stat st {};
    // ENOTDIR means a file stands further up; the climb goes on to that file, so the mkdir just
    // below it fails and is the one reported.
    if (::lstat(p.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR)) break;
    missing.push_back(p);
    // The root is its own parent, so the loop would not end there by itself.
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // EEXIST is accepted because another process may have made the folder since the look above.
    if (::mkdir(it->c_str(), it == missing.rend() - 1 ? mode : 0777) == 0 || errno == EEXIST) continue;
    if (problem) *problem = it->string() + ": " + SystemReason(errno);
    return false;
  }
  return true;
}

bool PrepareUserFolder(const std::filesystem::path& folder, const std::string& what, std::string* problem) {
  auto fail = [&](const std::string& why) {
    if (problem) *problem = what + " " + folder.string() + " " + why;
    return false;
  };
  if (!folder.is_absolute()) return fail("is not an absolute path");
  // Made private from the start; one made by someone else first is refused below.
  if (std::string why; !MakeFolderPath(folder, 0700, &why)) return fail("cannot be created: " + why);
  struct stat st {};
  // lstat does not follow a link, so a link to a folder fails the next test.
  if (::lstat(folder.c_str(), &st) != 0) return fail("cannot be read: " + SystemReason(errno));
  if (!S_ISDIR(st.st_mode)) return fail("is not a folder");
  if (st.st_uid != ::geteuid()) return fail("belongs to another user");
  // Tests write permission for group and others: 0755 passes, 0775 does not.
  if ((st.st_mode & 0022) != 0) return fail("can be written by other users");
  return true;
}

}  // namespace fb
