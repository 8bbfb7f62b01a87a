#pragma once
// Fusebay's side of one programmer shared with Vaultdesk. Fusebay lets go of it before it starts
// Vaultdesk, and takes it back once Vaultdesk has had it and let go (Vaultdesk closed), or once the
// Vaultdesk it started has ended without ever opening it; a start that finds it held takes it as
// soon as it is free. The next command takes it back in any case (CLinkTransport). Poll makes one
// look at a time; the window calls it from a timer.

#include <cstdint>
#include <vector>

#include "base/process_watch.h"

namespace fb {

class CBasicComm;

class CProgrammerShare {
 public:
  CProgrammerShare() = default;
  CProgrammerShare(const CProgrammerShare&) = delete;
  CProgrammerShare& operator=(const CProgrammerShare&) = delete;

  // Before a program that wants the programmer is started.
  void LetGo(CBasicComm& comm);
  // That program was started as this process: once it has ended, the programmer is not waited
  // for any longer (another program that holds it then is still waited for). Lent again before
  // one that was lent it has come for it, it waits for each of them (either may be the one
  // that takes it, the other forwarding its start).
  void LentTo(std::int64_t process);
  // That program could not be started: the programmer is opened again now.
  void TakeBack(CBasicComm& comm);
  // Opening found the programmer held by another program: taken once it is free.
  void FoundHeld();
  // Poll has something to look for.
  bool Watching() const { return watching_; }
  // One look, never waiting for the link: true when the programmer is open here again after it
  // was let go or found held (taken back now, or by a command meanwhile).
  bool Poll(CBasicComm& comm);

 private:
  void ForgetBorrowers() { borrowers_.clear(); }

  bool watching_ = false;
  bool seenHeld_ = false;  // the other program has come for it
  std::vector<ProcessEndWatch> borrowers_;  // the programs it was lent to
};

}  // namespace fb
