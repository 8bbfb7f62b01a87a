#include "base/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace fb {
namespace {
constexpr std::chrono::milliseconds kPause{20};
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
  why_ = "another copy of the program holds " + here.string();
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace fb
