#include "fusebay/link/programmer_share.h"

#include "fusebay/link/basic_comm.h"

namespace fb {

void CProgrammerShare::LetGo(CBasicComm& comm) {
  comm.ReleaseProgrammer();
  watching_ = true;
  seenHeld_ = false;
}

void CProgrammerShare::TakeBack(CBasicComm& comm) {
  watching_ = false;
  (void)comm.OpenProgrammer();  // failing, the next command tries again
}

void CProgrammerShare::FoundHeld() {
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
    return true;
  }
  if (comm.ProgrammerHolder()) {
    seenHeld_ = true;
    return false;
  }
  // Let go for a program that has not come for it yet: not taken from under it as it starts.
  if (!seenHeld_ || !comm.OpenProgrammer()) return false;
  watching_ = false;
  return true;
}

}  // namespace fb
