#pragma once
// The programmer as the hand-over to Vaultdesk needs it: one program holds the USB device at a
// time, so Fusebay lets go of it before Vaultdesk starts, and takes it straight back when
// Vaultdesk could not be started.

namespace fb {

class IProgrammerShare {
 public:
  virtual ~IProgrammerShare() = default;
  virtual void LetGo() = 0;
  virtual void TakeBack() = 0;
};

}  // namespace fb
