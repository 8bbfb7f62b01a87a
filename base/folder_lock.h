#pragma once
// Copies of the programs on one installation take turns at a file they share (the settings, an
// initial-value file): each holds its folder locked while it reads the file and replaces it. The
// file itself is replaced by a rename, so it cannot carry the lock.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fb {

// How long a copy waits for another copy's turn at a folder: a save there takes milliseconds.
inline constexpr std::chrono::milliseconds kOtherCopysTurn{5000};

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
  // Then: which folder it holds, and which process holds it where the system says so.
  const std::string& why() const { return why_; }

 private:
  int fd_ = -1;
  bool ok_ = false;
  std::string why_;
};

// How a number kept in a file is given once, whichever copy of the program gives it: with the
// file's folder locked, take reads the file as it stands (a number another copy moved on there is
// the one to give), and writes the number after it to the file, all before a chip can get it.
// False, with *error, when another copy kept the folder past its turn or take failed: then no
// chip may get the number.
bool ReserveInFolder(const std::filesystem::path& folder, const std::function<bool(std::string* error)>& take,
                     std::string* error);

// The same with several files kept alike (a number kept in two files): each folder is locked once
// (a second lock on one folder would wait for the first), in one order for every copy, so that two
// copies never each hold what the other waits for.
bool ReserveInFolders(const std::vector<std::filesystem::path>& folders,
                      const std::function<bool(std::string* error)>& take, std::string* error);

}  // namespace fb
