#include "platform/linkvane/device_lock.h"

#include <mutex>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "fusebay/common/private_folder.h"

namespace fb::linkvane {

namespace {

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
  if (!PrepareLockFolder(folder, nullptr)) return nullptr;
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
  if (auto runtime = UserRuntimeFolder(); !runtime.empty()) return runtime / "fusebay-locks";
  // Not a shared temporary folder: there another user could make the folder first.
  const auto state = UserStateFolder();
  return state.empty() ? state : state / "fusebay" / "locks";
}

bool PrepareLockFolder(const std::filesystem::path& folder, std::string* problem) {
  return PrepareUserFolder(folder, "the lock folder", problem);
}

}  // namespace fb::linkvane
