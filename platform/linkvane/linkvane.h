#pragma once
// Our layer in place of the programmer's USB link library: the nine operations the device link
// calls, behind one interface with a simulator backend and a libusb backend.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fb::linkvane {

// Negative results of the transfers. Callers treat every negative value as failure; the device
// link tells "gone" apart where it matters (a resync that finds the programmer unplugged).
inline constexpr int kFailed = -1;
inline constexpr int kNoDevice = -4;
inline constexpr int kTimeout = -7;

inline constexpr int kMaxDevices = 4;
inline constexpr int kDirectionOut = 1;
inline constexpr int kDirectionIn = 0;

class ILinkvane {
 public:
  virtual ~ILinkvane() = default;

  // Once, before anything else. The value has no meaning here.
  virtual void Init(int value) = 0;
  // Programmers attached now (at most four); 0 or less means none.
  virtual int DeviceCount() = 0;
  // Device number 0 to 3 in attachment order. Low byte non-zero: opened. A programmer that
  // another process holds cannot be opened; opening one this process holds opens it afresh.
  virtual int OpenDevice(int device) = 0;
  virtual void CloseDevice(int device) = 0;
  // Closes everything; DeviceCount and OpenDevice work again afterwards.
  virtual void Destroy() = 0;
  // After the USB controller got a new program: the devices come back under the same numbers and
  // are opened again on their next transfer.
  virtual void ReConnect() = 0;

  // The device argument of transfers counts the devices this process has open, in the order it
  // opened them (0: the one it has). Pipes: 0 status in, 1 bulk in, 2 commands out, 3 bulk out.
  // The whole length or failure: a short transfer is a failure. Length 0 gives 0. A time-out of
  // 0 polls.
  virtual int ReadDataFromUsb(int device, int pipe, std::uint8_t* buffer, int length,
                              int timeoutMs) = 0;
  virtual int WriteDataToUsb(int device, int pipe, const std::uint8_t* buffer, int length,
                             int timeoutMs, int c1, int c2, int c3) = 0;
  // Direction 1 out, 0 in. Bytes moved or negative; callers use the low byte only.
  virtual int Vendor_Request(int device, int request, int value, int index, int direction,
                             int length, std::uint8_t* buffer, int timeoutMs) = 0;

  // Ours: a read that returns what arrived, fewer bytes than asked included, for the engineering
  // console, which shows exactly what came. A backend without it answers whole-length.
  virtual int ReadAvailableFromUsb(int device, int pipe, std::uint8_t* buffer, int length,
                                   int timeoutMs) {
    return ReadDataFromUsb(device, pipe, buffer, length, timeoutMs);
  }

  // Ours, beside the nine: a name of attached device number k that stays the same while it is
  // plugged in ("" when there is none), so that a re-open finds the programmer it had.
  virtual std::string DeviceKey(int device) = 0;

  // Ours: whether another program holds attached device number k, so that it cannot be opened
  // here: that program's name ("fusebay", "vaultdesk"; "" when it cannot be told), or nullopt
  // when nobody else does.
  virtual std::optional<std::string> HeldBy(int) { return std::nullopt; }

  // Ours: attached device k, open here, is let go of for another program (Vaultdesk) and comes
  // back here afterwards. It is closed; until this link opens it again, other copies of this
  // program (links whose locks carry the same name) cannot open it, and HeldBy names this
  // program to them. Other programs open it as before.
  virtual void Lend(int device) { CloseDevice(device); }
  // Ours: for the program the programmers lent now (Lend) are for, borrower being the name its
  // locks carry: a claim on each that the program is to hold from its first moment to its end
  // (it inherits the descriptors). Other programs, copies of this one among them, leave such a
  // programmer to it (HeldBy names it) even once this copy has ended; this copy and the borrower
  // do not. The descriptors are the caller's to close once the program has been started. None
  // where the locks live in this process only.
  virtual std::vector<int> ClaimLentFor(std::string_view) { return {}; }
  // Ours: the name this link's locks carry, as HeldBy tells it to others; "" when it has none.
  virtual std::string HolderName() { return {}; }

  // Ours: what is wrong with the backend itself, apart from any one transfer, for the program to
  // show (the simulated programmers' state that could not be saved); "" when nothing is.
  virtual std::string BackendProblem() { return {}; }
};

}  // namespace fb::linkvane
