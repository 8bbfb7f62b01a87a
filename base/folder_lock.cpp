#include "base/folder_lock.h"
#include "base/system_reason.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

namespace fb {
namespace {
constexpr std::chrono::milliseconds kPause{20};

// The process holding a lock on the folder open as fd, as the system lists its locks; 0 when it
// does not say (another system, a lock from another machine).
long LockHolder(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return 0;
  std::ifstream locks("/proc/locks");
  const std::string inode = ":" + std::to_string(st.st_ino);
  for (std::string line; std::getline(locks, line);) {
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"
    std::istringstream in(line);
    std::string n, kind, mode, access, pid, where;
    if (!(in >> n >> kind) || kind != "FLOCK") continue;
    if (!(in >> mode >> access >> pid >> where)) continue;
    if (where.size() > inode.size() && where.ends_with(inode)) return std::atol(pid.c_str());
  }
  return 0;
}
}  // namespace

FolderLock::FolderLock(const std::filesystem::path& folder, std::chrono::milliseconds wait) {
  const std::filesystem::path here = folder.empty() ? std::filesystem::path(".") : folder;
  fd_ = ::open(here.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened is the writer's to name, with the file it could not write.
  if (fd_ < 0) {
    ok_ = true;
    return;
  }
  for (std::chrono::milliseconds waited{0};; waited += kPause) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0 || errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) {
      ok_ = true;
      return;
    }
    if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= wait) break;
    const timespec pause{0, std::chrono::nanoseconds(kPause).count()};
    ::nanosleep(&pause, nullptr);
  }
  const long holder = LockHolder(fd_);
  why_ = holder > 0 ? FileStepText(FileStep::FolderHeldBy, {here.string(), std::to_string(holder)})
                    : FileStepText(FileStep::FolderHeld, {here.string()});
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool ReserveInFolder(const std::filesystem::path& folder, const std::function<bool(std::string* error)>& take,
                     std::string* error) {
  return ReserveInFolders({folder}, take, error);
}

bool ReserveInFolders(const std::vector<std::filesystem::path>& folders,
                      const std::function<bool(std::string* error)>& take, std::string* error) {
  // Two names of one folder are one folder.
  std::set<std::filesystem::path> real;
  for (const std::filesystem::path& folder : folders) {
    const std::filesystem::path named = folder.empty() ? std::filesystem::path(".") : folder;
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(named, ec);
    real.insert(ec ? named.lexically_normal() : canonical);
  }
  std::vector<std::unique_ptr<FolderLock>> locks;
  for (const std::filesystem::path& folder : real) {
    locks.push_back(std::make_unique<FolderLock>(folder, kOtherCopysTurn));
    if (!locks.back()->ok()) {
      if (error) *error = locks.back()->why();
      return false;
    }
  }
  return take(error);
}

}  // namespace fb
