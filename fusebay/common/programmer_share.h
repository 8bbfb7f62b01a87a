#pragma once
// The programmer as the hand-over to Vaultdesk needs it: one program holds the USB device at a
// time, so Fusebay lets go of it before Vaultdesk starts, takes it straight back when Vaultdesk
// could not be started, and takes it back once the Vaultdesk it started has ended.

#include <cstdint>

namespace fb {

class IProgrammerShare {
 public:
  virtual ~IProgrammerShare() = default;
  virtual void LetGo() = 0;
  // Vaultdesk started, as this process.
  virtual void LentTo(std::int64_t process) = 0;
  virtual void TakeBack() = 0;
  // The programmer in use was pulled out while another one is attached: Vaultdesk, which serves
  // every programmer it finds, would store on that other one.
  virtual bool InUseGone() { return false; }
};

}  // namespace fb
