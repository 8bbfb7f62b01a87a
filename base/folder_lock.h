#pragma once
// Copies of the programs on one installation take turns at a file they share (the settings, an
// initial-value file): each holds its folder locked while it reads the file and replaces it. The
// file itself is replaced by a rename, so it cannot carry the lock.

#include <chrono>
#include <filesystem>
#include <string>

namespace fb {

class FolderLock {
 public:
  // Waits at most `wait` for another copy's turn, which takes milliseconds. A folder on a file
  // system without locks, or one that cannot be opened, does not stop the caller: each
  // replacement is whole all the same, and the writer says what is wrong with the folder.
  FolderLock(const std::filesystem::path& folder, std::chrono::milliseconds wait);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // False only when another copy kept the folder past the wait.
  bool ok() const { return ok_; }
  // Then: which folder it holds.
  const std::string& why() const { return why_; }

 private:
  int fd_ = -1;
  bool ok_ = false;
  std::string why_;
};

}  // namespace fb
