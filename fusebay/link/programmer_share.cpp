#include "fusebay/link/programmer_share.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "fusebay/link/basic_comm.h"

namespace fb {

CProgrammerShare::~CProgrammerShare() { ForgetBorrower(); }

void CProgrammerShare::LetGo(CBasicComm& comm) {
  ForgetBorrower();
  comm.ReleaseProgrammer();
  watching_ = true;
  seenHeld_ = false;
}

void CProgrammerShare::LentTo(std::int64_t process) {
  ForgetBorrower();
  if (process <= 0) return;
  // Not a child of this program (it was started detached): its end is watched through a process
  // descriptor, which no later process can reuse, or by its id on a system without them.
  const long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(process), 0);
  if (fd >= 0) {
    borrower_ = static_cast<int>(fd);
  } else if (errno == ESRCH) {
    borrowerGone_ = true;
  } else {
    borrowerId_ = process;
  }
}

void CProgrammerShare::TakeBack(CBasicComm& comm) {
  watching_ = false;
  ForgetBorrower();
  (void)comm.OpenProgrammer();  // failing, the next command tries again
}

void CProgrammerShare::FoundHeld() {
  ForgetBorrower();
  watching_ = true;
  seenHeld_ = true;
}

bool CProgrammerShare::BorrowerEnded() const {
  if (borrowerGone_) return true;
  if (borrower_ >= 0) {
    pollfd ended{borrower_, POLLIN, 0};
    return ::poll(&ended, 1, 0) > 0;
  }
  return borrowerId_ > 0 && ::kill(static_cast<pid_t>(borrowerId_), 0) != 0 && errno == ESRCH;
}

void CProgrammerShare::ForgetBorrower() {
  if (borrower_ >= 0) ::close(borrower_);
  borrower_ = -1;
  borrowerId_ = 0;
  borrowerGone_ = false;
}

bool CProgrammerShare::Poll(CBasicComm& comm) {
  if (!watching_) return false;
  // A run on another thread has the link: look again later rather than wait for it.
  auto lock = comm.Transport().TryLockLink();
  if (!lock.owns_lock()) return false;
  if (comm.HoldsProgrammer()) {
    watching_ = false;
    ForgetBorrower();
    return true;
  }
  if (comm.ProgrammerHolder()) {
    seenHeld_ = true;
    return false;
  }
  // Let go for a program that has not come for it yet: not taken from under it as it starts,
  // unless it has ended without coming for it (closed at once, or could not open it).
  if (!seenHeld_ && !BorrowerEnded()) return false;
  if (!comm.OpenProgrammer()) return false;
  watching_ = false;
  ForgetBorrower();
  return true;
}

}  // namespace fb
