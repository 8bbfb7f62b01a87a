#pragma once
// Fusebay's side of one programmer shared with Vaultdesk. Fusebay lets go of it before it starts
// Vaultdesk, and takes it back once Vaultdesk has had it and let go (Vaultdesk closed), or once the
// Vaultdesk it started has ended without ever opening it; a start that finds it held takes it as
// soon as it is free. The next command takes it back in any case (CLinkTransport). Poll makes one
// look at a time; the window calls it from a timer.

#include <cstdint>

namespace fb {

class CBasicComm;

class CProgrammerShare {
 public:
  CProgrammerShare() = default;
  ~CProgrammerShare();
  CProgrammerShare(const CProgrammerShare&) = delete;
  CProgrammerShare& operator=(const CProgrammerShare&) = delete;

  // Before a program that wants the programmer is started.
  void LetGo(CBasicComm& comm);
  // That program was started as this process: once it has ended, the programmer is not waited
  // for any longer (another program that holds it then is still waited for).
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
  // Whether the program it was lent to has ended (false when none is known).
  bool BorrowerEnded() const;
  void ForgetBorrower();

  bool watching_ = false;
  bool seenHeld_ = false;  // the other program has come for it
  int borrower_ = -1;      // a descriptor that becomes readable when the borrower ends
  std::int64_t borrowerId_ = 0;  // looked up by id where no such descriptor can be had
  bool borrowerGone_ = false;
};

}  // namespace fb
