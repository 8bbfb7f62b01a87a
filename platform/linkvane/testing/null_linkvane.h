#pragma once
// Bases for test links. NullLinkvane does nothing: one programmer that opens, takes every write
// and request whole, and never answers a read; a fake overrides only what it scripts.
// ForwardingLinkvane passes every call to another link; a wrapper overrides what it watches.

#include <cstdint>
#include <string>

#include "platform/linkvane/linkvane.h"

namespace fb::linkvane::testing {

// Keeps no state: transfers succeed without OpenDevice, after Destroy and for any device number.
// Methods not overridden here, HeldBy and Lend among them, behave as ILinkvane defines them.
class NullLinkvane : public ILinkvane {
 public:
  void Init(int) override {}
  int DeviceCount() override { return 1; }
  int OpenDevice(int) override { return 1; }
  void CloseDevice(int) override {}
  void Destroy() override {}
  void ReConnect() override {}
  // Returns at once whatever the time-out, and leaves the buffer untouched.
  int ReadDataFromUsb(int, int, std::uint8_t*, int, int) override { return kTimeout; }
  // The full length is what callers check for as success. The data is not looked at, so a null
  // buffer passes too.
  int WriteDataToUsb(int, int, const std::uint8_t*, int length, int, int, int, int) override { return length; }
  // A request that reads also reports its full length, but the buffer keeps what the caller had in
  // it.
  int Vendor_Request(int, int, int, int, int, int length, std::uint8_t*, int) override { return length; }
  std::string DeviceKey(int) override { return "null"; }
};

// A method that ILinkvane gives a body needs its forward here as well: without one the wrapper
// still compiles, but answers with the base's default and not the inner link's.
class ForwardingLinkvane : public ILinkvane {
 public:
  // The inner link is not owned and must outlive the wrapper.
  explicit ForwardingLinkvane(ILinkvane& inner) : inner_(inner) {}

  void Init(int value) override { inner_.Init(value); }
  int DeviceCount() override { return inner_.DeviceCount(); }
  int OpenDevice(int device) override { return inner_.OpenDevice(device); }
  void CloseDevice(int device) override { inner_.CloseDevice(device); }
  void Destroy() override { inner_.Destroy(); }
  void ReConnect() override { inner_.ReConnect(); }
  int ReadDataFromUsb(int device, int pipe, std::uint8_t* buffer, int length, int timeoutMs) override {
    return inner_.ReadDataFromUsb(device, pipe, buffer, length, timeoutMs);
  }
  // Forwarded on its own, so a wrapper that watches reads must override this and ReadDataFromUsb
  // both.
  int ReadAvailableFromUsb(int device, int pipe, std::uint8_t* buffer, int length, int timeoutMs) override {
    return inner_.ReadAvailableFromUsb(device, pipe, buffer, length, timeoutMs);
  }
  int WriteDataToUsb(int device, int pipe, const std::uint8_t* buffer, int length, int timeoutMs, int c1,
                     int c2, int c3) override {
    return inner_.WriteDataToUsb(device, pipe, buffer, length, timeoutMs, c1, c2, c3);
  }
  int Vendor_Request(int device, int request, int value, int index, int direction, int length,
                     std::uint8_t* buffer, int timeoutMs) override {
    return inner_.Vendor_Request(device, request, value, index, direction, length, buffer, timeoutMs);
  }
  std::string DeviceKey(int device) override { return inner_.DeviceKey(device); }
  std::optional<std::string> HeldBy(int device) override { return inner_.HeldBy(device); }
  void Lend(int device) override { inner_.Lend(device); }
  std::vector<int> ClaimLentFor(std::string_view borrower) override { return inner_.ClaimLentFor(borrower); }
  std::string HolderName() override { return inner_.HolderName(); }
  std::string BackendProblem() override { return inner_.BackendProblem(); }

 protected:
  // Open to derived wrappers, which can call the real link from inside their own overrides.
  ILinkvane& inner_;
};

}  // namespace fb::linkvane::testing
