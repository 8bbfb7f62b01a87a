#include "platform/linkvane/device_lock.h"

#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fb::linkvane {

namespace {

// A folder we may put lock files in: ours, a real folder, not writable by others.
bool UsableFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  if (!std::filesystem::exists(folder, ec)) {
    std::filesystem::create_directories(folder, ec);
    if (ec) return false;
    ::chmod(folder.c_str(), 0700);
  }
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return st.st_uid == ::geteuid() && (st.st_mode & 0022) == 0;
}

std::string FileName(std::string_view key) {
  std::string name;
  for (char c : key) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_' || c == '.';
    name += plain ? c : '_';
  }
  return name + ".lock";
}

std::mutex localMutex;
std::set<std::string, std::less<>> localKeys;

}  // namespace

std::unique_ptr<DeviceLock> DeviceLock::TryAcquire(const std::filesystem::path& folder,
                                                   std::string_view key) {
  if (key.empty()) return nullptr;
  if (folder.empty()) {
    std::lock_guard lock(localMutex);
    if (!localKeys.emplace(key).second) return nullptr;
    return std::unique_ptr<DeviceLock>(new DeviceLock(-1, std::string(key)));
  }
  if (!UsableFolder(folder)) return nullptr;
  auto file = folder / FileName(key);
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<DeviceLock>(new DeviceLock(fd, {}));
}

DeviceLock::~DeviceLock() {
  if (fd_ >= 0) {
    ::close(fd_);
    return;
  }
  std::lock_guard lock(localMutex);
  localKeys.erase(localKey_);
}

std::filesystem::path DefaultLockFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
    return std::filesystem::path(runtime) / "fusebay-locks";
  return std::filesystem::temp_directory_path() /
         ("fusebay-locks-" + std::to_string(::geteuid()));
}

}  // namespace fb::linkvane
