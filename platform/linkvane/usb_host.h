#pragma once
// The few USB services the libusb backend needs, as a seam: the real one calls libusb, tests put
// a scripted bus in its place. Results follow libusb's codes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fb::linkvane {

inline constexpr int kUsbSuccess = 0;
inline constexpr int kUsbErrorIo = -1;
inline constexpr int kUsbErrorAccess = -3;
inline constexpr int kUsbErrorNoDevice = -4;
inline constexpr int kUsbErrorBusy = -6;
inline constexpr int kUsbErrorTimeout = -7;
inline constexpr int kUsbErrorPipe = -9;

inline constexpr std::uint8_t kRequestTypeVendorOut = 0x40;  // vendor, device, host to device
inline constexpr std::uint8_t kRequestTypeVendorIn = 0xC0;   // vendor, device, device to host

struct UsbDeviceInfo {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::uint8_t bus = 0;
  std::vector<std::uint8_t> ports;  // port numbers from the root hub down
  // "usb-<bus>-<port>.<port>...": the same while the device stays in its socket, also across a
  // re-enumeration with a new product ID.
  std::string Key() const;
};

class IUsbHandle {
 public:
  virtual ~IUsbHandle() = default;  // releases a claimed interface and closes the device
  // A driver of the system holds the interface.
  virtual bool KernelDriverActive(int interfaceNumber) = 0;
  // Claims the interface for this process alone; 0 or a negative code. Never detaches a driver of
  // the system: claiming an interface one holds fails.
  virtual int Claim(int interfaceNumber) = 0;
  // A bulk or interrupt transfer, by what the endpoint is. transferred gets the bytes moved.
  virtual int Transfer(std::uint8_t endpoint, std::uint8_t* data, int length,
                       unsigned timeoutMs, int* transferred) = 0;
  // Bytes moved or a negative code.
  virtual int Control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                      std::uint16_t index, std::uint8_t* data, std::uint16_t length,
                      unsigned timeoutMs) = 0;
};

class IUsbHost {
 public:
  virtual ~IUsbHost() = default;
  virtual std::vector<UsbDeviceInfo> List() = 0;
  // Opened, nothing claimed yet; null on failure.
  virtual std::unique_ptr<IUsbHandle> Open(const UsbDeviceInfo& device) = 0;
};

}  // namespace fb::linkvane
