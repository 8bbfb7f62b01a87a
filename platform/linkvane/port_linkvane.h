#pragma once
// What both backends share: device numbers, the per-device locks, the mapping of the transfer's
// device argument to the device this process opened, and the whole-length rule.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linkvane/device_lock.h"
#include "platform/linkvane/linkvane.h"

namespace fb::linkvane {

// One opened programmer as a backend reaches it.
class IDevicePort {
 public:
  virtual ~IDevicePort() = default;
  // Bytes moved (possibly fewer than asked) or kFailed, kNoDevice, kTimeout.
  virtual int Read(int pipe, std::uint8_t* buffer, int length, int timeoutMs) = 0;
  virtual int Write(int pipe, const std::uint8_t* buffer, int length, int timeoutMs) = 0;
  virtual int Control(int request, int value, int index, bool out, int length,
                      std::uint8_t* buffer, int timeoutMs) = 0;
  virtual void ReConnect() = 0;
};

class PortLinkvane : public ILinkvane {
 public:
  explicit PortLinkvane(std::filesystem::path lockFolder) : lockFolder_(std::move(lockFolder)) {}

  void Init(int) override {}
  int DeviceCount() override;
  int OpenDevice(int device) override;
  void CloseDevice(int device) override;
  void Destroy() override;
  void ReConnect() override;
  int ReadDataFromUsb(int device, int pipe, std::uint8_t* buffer, int length,
                      int timeoutMs) override;
  int ReadAvailableFromUsb(int device, int pipe, std::uint8_t* buffer, int length,
                           int timeoutMs) override;
  int WriteDataToUsb(int device, int pipe, const std::uint8_t* buffer, int length, int timeoutMs,
                     int c1, int c2, int c3) override;
  int Vendor_Request(int device, int request, int value, int index, int direction, int length,
                     std::uint8_t* buffer, int timeoutMs) override;
  std::string DeviceKey(int device) override;
  std::optional<std::string> HeldBy(int device) override;
  // The claim on a lent programmer stays, Destroy or not, until this link opens it again or
  // goes: a second lock beside the programmer's, which other copies of this program respect.
  void Lend(int device) override;
  std::vector<int> ClaimLentFor(std::string_view borrower) override;
  std::string HolderName() override { return DeviceLock::ShownName(holder_); }
  // The name this link's locks carry; the program's own unless set.
  void SetHolderName(std::string name) { holder_ = std::move(name); }

 protected:
  // The keys of the attached programmers, in device-number order.
  virtual std::vector<std::string> AttachedKeys() = 0;
  // Null when the programmer cannot be opened.
  virtual std::unique_ptr<IDevicePort> OpenPort(const std::string& key) = 0;
  // A backend that can tell: the last open of key failed because a program outside ours has it.
  virtual bool ClaimedElsewhere(const std::string&) { return false; }

 private:
  struct Opened {
    std::string key;
    std::unique_ptr<DeviceLock> lock;
    std::shared_ptr<IDevicePort> port;
  };
  std::shared_ptr<IDevicePort> PortFor(int device);
  // Another copy of this program lent key and wants it back, or it is lent to a program other
  // than this one that has not ended (ClaimLentFor): that program's name; nullopt otherwise.
  // Called with mutex_ held.
  std::optional<std::string> LentByAnotherCopy(const std::string& key);

  std::filesystem::path lockFolder_;
  std::string holder_ = ProgramName();
  std::mutex mutex_;
  std::vector<Opened> opened_;
  std::map<std::string, std::unique_ptr<DeviceLock>> lent_;  // key -> the claim to have it back
};

}  // namespace fb::linkvane
