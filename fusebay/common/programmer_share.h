#pragma once
// The programmer as the hand-over to Vaultdesk needs it: one program holds the USB device at a
// time, so Fusebay lets go of it before Vaultdesk starts, takes it straight back when Vaultdesk
// could not be started, and takes it back once the Vaultdesk it started has ended.

#include <cstdint>
#include <string_view>
#include <vector>

namespace fb {

class IProgrammerShare {
 public:
  virtual ~IProgrammerShare() = default;
  virtual void LetGo() = 0;
  // After LetGo, for the program about to start (borrower: the name its locks carry) to inherit:
  // descriptors of claims that keep the programmer from other copies of this program, also once
  // this one has ended, until that program ends. The caller closes them once it has started it.
  virtual std::vector<int> ClaimFor(std::string_view) { return {}; }
  // Let go and not back yet: lent to Vaultdesk (which may still be starting), or found held.
  // Nothing that is not a user's command talks to it meanwhile.
  virtual bool Lent() { return false; }
  // Vaultdesk started, as this process.
  virtual void LentTo(std::int64_t process) = 0;
  virtual void TakeBack() = 0;
  // The programmer in use was pulled out while another one is attached: Vaultdesk, which serves
  // every programmer it finds, would store on that other one.
  virtual bool InUseGone() { return false; }
};

}  // namespace fb
