#include "base/paths.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "base/text.h"

namespace fb {
namespace fs = std::filesystem;
namespace {

std::mutex g_overrideMutex;
fs::path g_override;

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

// A folder named by the environment, against the current folder when it is relative.
fs::path AbsoluteFolder(const char* value) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(fs::path(value), ec);
  return ec ? fs::path(value) : absolute.lexically_normal();
}

}  // namespace

fs::path ProgramFolder() {
  {
    std::lock_guard lock(g_overrideMutex);
    if (!g_override.empty()) return g_override;
  }
  if (const char* env = std::getenv(kProgramFolderEnv); env && *env) return AbsoluteFolder(env);
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fs::current_path();
  return exe.parent_path();
}

void MakeProgramFolderAbsolute() {
  const char* env = std::getenv(kProgramFolderEnv);
  if (env && *env && !fs::path(env).is_absolute()) ::setenv(kProgramFolderEnv, AbsoluteFolder(env).c_str(), 1);
}

void SetProgramFolderForTesting(const fs::path& folder) {
  std::lock_guard lock(g_overrideMutex);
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
