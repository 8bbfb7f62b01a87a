#include "platform/linkvane/device_lock.h"

#include <cerrno>
#include <map>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/private_folder.h"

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

constexpr std::size_t kMaxHolderName = 64;

// Open-file-description locks: dropped with the descriptor, and another program can ask whether
// one is held without taking it (asking by taking would make a starting holder fail).
bool LockWhole(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool LockedByAnyone(int fd) {
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

std::mutex localMutex;
std::map<std::string, std::string, std::less<>> localKeys;  // key -> holder

// What a holder wrote is only ever shown: printable ASCII, one short word.
std::string CleanName(std::string_view text) {
  std::string name;
  for (char c : text) {
    if (c == '\n' || c == '\0' || name.size() >= kMaxHolderName) break;
    if (c >= 0x20 && c < 0x7F) name += c;
  }
  return name;
}

}  // namespace

std::string ProgramName() { return CleanName(program_invocation_short_name); }

std::string DeviceLock::ShownName(std::string_view holder) { return CleanName(holder); }

std::unique_ptr<DeviceLock> DeviceLock::TryAcquire(const std::filesystem::path& folder,
                                                   std::string_view key, std::string_view holder) {
  if (key.empty()) return nullptr;
  if (folder.empty()) {
    std::lock_guard lock(localMutex);
    if (!localKeys.emplace(std::string(key), CleanName(holder)).second) return nullptr;
    return std::unique_ptr<DeviceLock>(new DeviceLock(-1, std::string(key)));
  }
  if (!PrepareLockFolder(folder, nullptr)) return nullptr;
  auto file = folder / FileName(key);
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !LockWhole(fd)) {
    ::close(fd);
    return nullptr;
  }
  // The name is a courtesy to whoever finds the programmer taken; the lock holds without it.
  const std::string line = CleanName(holder) + "\n";
  if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, line.data(), line.size(), 0);
  return std::unique_ptr<DeviceLock>(new DeviceLock(fd, {}));
}

std::optional<std::string> DeviceLock::HolderOf(const std::filesystem::path& folder, std::string_view key) {
  if (key.empty()) return std::nullopt;
  if (folder.empty()) {
    std::lock_guard lock(localMutex);
    auto it = localKeys.find(key);
    if (it == localKeys.end()) return std::nullopt;
    return it->second;
  }
  if (!PrepareLockFolder(folder, nullptr)) return std::nullopt;
  auto file = folder / FileName(key);
  // Never made, or made and given up: nobody holds it.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> holder;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && LockedByAnyone(fd)) {
    char text[kMaxHolderName + 1] = {};
    const ssize_t n = ::pread(fd, text, kMaxHolderName, 0);
    holder = CleanName(std::string_view(text, n > 0 ? static_cast<std::size_t>(n) : 0));
  }
  ::close(fd);
  return holder;
}

DeviceLock::~DeviceLock() {
  if (fd_ >= 0) {
    ::close(fd_);
    return;
  }
  if (localKey_.empty()) return;  // its descriptor was taken
  std::lock_guard lock(localMutex);
  localKeys.erase(localKey_);
}

std::filesystem::path DefaultLockFolder() {
  // One place whatever the environment: a copy started without XDG_RUNTIME_DIR or with another
  // HOME (su, cron) must find the locks the desktop's copy holds. Not a shared temporary folder:
  // there another user could make the folder first.
  const auto home = AccountHomeFolder();
  return home.empty() ? home : home / ".local" / "state" / "fusebay" / "locks";
}

bool PrepareLockFolder(const std::filesystem::path& folder, std::string* problem) {
  return PrepareUserFolder(folder, "the lock folder", problem);
}

}  // namespace fb::linkvane
