#pragma once
// One lock file per programmer, so that each running instance keeps its own programmer. The lock
// is an advisory whole-file lock: the system drops it when the holder exits, however it exits.
// The holder writes its program's name into the file, so that a program that finds the
// programmer taken can say by whom.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace fb::linkvane {

// The name this process writes into its locks: its program file's name ("fusebay", "vaultdesk").
std::string ProgramName();

class DeviceLock {
 public:
  // Null when another holder has it or the folder cannot be used (PrepareLockFolder). An empty folder: a lock within this process only, for
  // devices no other process can see (a simulator kept in memory). holder: the name others read.
  static std::unique_ptr<DeviceLock> TryAcquire(const std::filesystem::path& folder,
                                                std::string_view key,
                                                std::string_view holder = ProgramName());
  // Who holds key now: the name its holder wrote ("" when none can be read), or nullopt when
  // nobody does. A lock of this process's own counts like any other.
  static std::optional<std::string> HolderOf(const std::filesystem::path& folder, std::string_view key);
  // The name others read (HolderOf) from a lock taken with holder.
  static std::string ShownName(std::string_view holder);
  ~DeviceLock();
  // The descriptor that holds the lock, now the caller's to close (the lock goes with its last
  // copy, also one a started program inherited); -1 for a lock within this process only, which
  // stays with this object.
  int TakeDescriptor() { return std::exchange(fd_, -1); }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

 private:
  DeviceLock(int fd, std::string localKey) : fd_(fd), localKey_(std::move(localKey)) {}
  int fd_;
  std::string localKey_;
};

// The real programmers' locks: .local/state/fusebay/locks in the home folder of the user's account
// entry, the same for every copy whatever its environment, and a folder no other user can make
// first. Empty when the account has no home folder.
std::filesystem::path DefaultLockFolder();

// Makes the folder, private to the user, when missing; true when it is an absolute path to a real
// folder of this user that no one else can write to. Otherwise false, and *problem says why.
bool PrepareLockFolder(const std::filesystem::path& folder, std::string* problem);

}  // namespace fb::linkvane
