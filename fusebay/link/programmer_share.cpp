#include "fusebay/link/programmer_share.h"

#include <algorithm>

#include "fusebay/link/basic_comm.h"

namespace fb {

void CProgrammerShare::LetGo(CBasicComm& comm) {
  // Those still starting keep their claim: lent again, it is not taken from under them either.
  if (!watching_ || seenHeld_) ForgetBorrowers();
  comm.ReleaseProgrammer();
  watching_ = true;
  seenHeld_ = false;
}

void CProgrammerShare::LentTo(std::int64_t process) {
  // Not a child of this program (it was started detached).
  borrowers_.emplace_back(process);
}

void CProgrammerShare::TakeBack(CBasicComm& comm) {
  watching_ = false;
  ForgetBorrowers();
  (void)comm.OpenProgrammer();  // failing, the next command tries again
}

void CProgrammerShare::FoundHeld() {
  ForgetBorrowers();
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
    ForgetBorrowers();
    return true;
  }
  if (comm.ProgrammerHolder()) {
    seenHeld_ = true;
    return false;
  }
  // Let go for a program that has not come for it yet (or is not known yet): not taken from under
  // it as it starts, unless it has ended without coming for it (closed at once, or could not open
  // it). Lent to two in turn, either may be the one that comes.
  const auto starting = [](const ProcessEndWatch& b) { return !b.Ended(); };
  if (!seenHeld_ && (borrowers_.empty() || std::any_of(borrowers_.begin(), borrowers_.end(), starting))) return false;
  if (!comm.OpenProgrammer()) return false;
  watching_ = false;
  ForgetBorrowers();
  return true;
}

}  // namespace fb
