#include "base/paths.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "base/text.h"

namespace fb {
namespace fs = std::filesystem;
namespace {

std::mutex g_folderMutex;
fs::path g_override;
fs::path g_executableFolder;  // read once

std::vector<std::string_view> SplitComponents(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '\\' || s[i] == '/') {
      if (i > start) parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// A folder named by the environment, against the current folder when it is relative; empty,
// with *error, when that cannot be read.
fs::path EnvironmentFolder(const char* value, std::string* error) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(fs::path(value), ec);
  if (!ec) return absolute.lexically_normal();
  if (error)
    *error = std::string("cannot find the program folder: ") + kProgramFolderEnv + "=" + value +
             " is relative and the current folder cannot be read";
  return {};
}

fs::path ExecutableFolder(std::string* error) {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.is_absolute()) return exe.parent_path();
  if (error)
    *error = "cannot find the program folder: /proc/self/exe cannot be read (" +
             (ec ? ec.message() : exe.string()) + "); set " + kProgramFolderEnv +
             " to the folder that holds the program";
  return {};
}

// The folder, read while the lock is held; empty with *error when there is none.
fs::path FolderLocked(std::string* error) {
  if (!g_override.empty()) return g_override;
  if (const char* env = std::getenv(kProgramFolderEnv); env && *env) return EnvironmentFolder(env, error);
  if (g_executableFolder.empty()) g_executableFolder = ExecutableFolder(error);
  return g_executableFolder;
}

// Reached only where a program did not settle its folder first (a plug-in's own copy of this
// code, a tool): without a folder nothing the program reads can be trusted, and the current
// folder is anyone's. _Exit: other threads may still run, and this is no place for destructors.
[[noreturn]] void StopWithoutFolder(const std::string& error) {
  std::fprintf(stderr, "%s\n", error.c_str());
  std::_Exit(EXIT_FAILURE);
}

}  // namespace

fs::path ProgramFolder() {
  std::string error;
  {
    std::lock_guard lock(g_folderMutex);
    if (fs::path folder = FolderLocked(&error); !folder.empty()) return folder;
  }
  StopWithoutFolder(error);
}

bool SettleProgramFolder(std::string* error) {
  std::lock_guard lock(g_folderMutex);
  if (const char* env = std::getenv(kProgramFolderEnv); env && *env) {
    const fs::path folder = EnvironmentFolder(env, error);
    if (!folder.empty() && !fs::path(env).is_absolute()) ::setenv(kProgramFolderEnv, folder.c_str(), 1);
    return !folder.empty();
  }
  return !FolderLocked(error).empty();
}

void SetProgramFolderForTesting(const fs::path& folder) {
  std::lock_guard lock(g_folderMutex);
  g_override = folder;
}

std::optional<fs::path> ResolveBelow(const fs::path& base, std::string_view relative) {
  if (relative.empty()) return base;
  if (relative[0] == '/' || relative[0] == '\\') return std::nullopt;
  if (relative.size() >= 2 && relative[1] == ':') return std::nullopt;
  fs::path result = base;
  bool onDisk = true;
  for (std::string_view part : SplitComponents(relative)) {
    // The system reads a name only up to a NUL: "..\0x" would be "..".
    if (part == ".." || part.find('\0') != std::string_view::npos) return std::nullopt;
    if (part == ".") continue;
    fs::path exact = result / std::string(part);
    std::error_code ec;
    if (onDisk && !fs::exists(exact, ec)) {
      bool found = false;
      for (const auto& entry : fs::directory_iterator(result, ec)) {
        if (EqualsNoCase(entry.path().filename().string(), part)) {
          exact = entry.path();
          found = true;
          break;
        }
      }
      onDisk = found;
    }
    result = exact;
  }
  return result;
}

std::optional<fs::path> ProgramPath(std::string_view relative) {
  return ResolveBelow(ProgramFolder(), relative);
}

std::optional<fs::path> ExistingProgramPath(std::string_view relative) {
  auto p = ProgramPath(relative);
  std::error_code ec;
  if (!p || !fs::exists(*p, ec)) return std::nullopt;
  return p;
}

bool IsBareName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0' || c == ':') return false;
  return true;
}

}  // namespace fb
