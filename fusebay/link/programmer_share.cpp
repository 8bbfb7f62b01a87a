#include "fusebay/link/programmer_share.h"

#include "fusebay/link/basic_comm.h"

namespace fb {

void CProgrammerShare::LetGo(CBasicComm& comm) {
  ForgetBorrower();
  comm.ReleaseProgrammer();
  watching_ = true;
  seenHeld_ = false;
}

void CProgrammerShare::LentTo(std::int64_t process) {
  // Not a child of this program (it was started detached).
  borrower_ = ProcessEndWatch(process);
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
  if (!seenHeld_ && !borrower_.Ended()) return false;
  if (!comm.OpenProgrammer()) return false;
  watching_ = false;
  ForgetBorrower();
  return true;
}

}  // namespace fb
