#pragma once
// One lock file per programmer, so that each running instance keeps its own programmer. The lock
// is an advisory whole-file lock: the system drops it when the holder exits, however it exits.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace fb::linkvane {

class DeviceLock {
 public:
  // Null when another holder has it or the folder cannot be used. The folder is created
  // private to the user when missing. An empty folder: a lock within this process only, for
  // devices no other process can see (a simulator kept in memory).
  static std::unique_ptr<DeviceLock> TryAcquire(const std::filesystem::path& folder,
                                                std::string_view key);
  ~DeviceLock();
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

 private:
  DeviceLock(int fd, std::string localKey) : fd_(fd), localKey_(std::move(localKey)) {}
  int fd_;
  std::string localKey_;
};

// $XDG_RUNTIME_DIR/fusebay-locks, else a folder of this user's under the temporary folder.
std::filesystem::path DefaultLockFolder();

}  // namespace fb::linkvane
