/*
 * Holds at most one of three states: an open process descriptor, a bare process id, or the mark
 * that the process had already ended. The constructor chooses it, Ended reads it without waiting,
 * and moving hands it over so that the descriptor is closed once.
 */
#include "base/process_watch.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace fb {

ProcessEndWatch::ProcessEndWatch(std::int64_t process) {
  // Zero and negative ids address process groups in kill, so they are not watched.
  if (process <= 0) return;
  const long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(process), 0);
  if (fd >= 0) {
    fd_ = static_cast<int>(fd);
  } else if (errno == ESRCH) {
    gone_ = true;
  } else {
    id_ = process;
  }
}

ProcessEndWatch::~ProcessEndWatch() { Forget(); }

ProcessEndWatch::ProcessEndWatch(ProcessEndWatch&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), id_(std::exchange(other.id_, 0)), gone_(std::exchange(other.gone_, false)) {}

ProcessEndWatch& ProcessEndWatch::operator=(ProcessEndWatch&& other) noexcept {
  if (this != &other) {
    Forget();
    fd_ = std::exchange(other.fd_, -1);
    id_ = std::exchange(other.id_, 0);
    gone_ = std::exchange(other.gone_, false);
  }
  return *this;
}

void ProcessEndWatch::Forget() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  id_ = 0;
  gone_ = false;
}

bool ProcessEndWatch::Ended() const {
  if (gone_) return true;
  if (fd_ >= 0) {
    pollfd ended{fd_, POLLIN, 0};
    return ::poll(&ended, 1, 0) > 0;
  }
  // Signal 0 only asks whether the process exists; EPERM means it does, so only ESRCH counts as
  // ended.
  return id_ > 0 && ::kill(static_cast<pid_t>(id_), 0) != 0 && errno == ESRCH;
}

}  // namespace fb
