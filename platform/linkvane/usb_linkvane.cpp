#include "platform/linkvane/usb_linkvane.h"

#include <algorithm>
#include <array>
#include <functional>
#include <mutex>
#include <tuple>

namespace fb::linkvane {

unsigned UsbTimeout(int timeoutMs) { return timeoutMs <= 0 ? 1u : static_cast<unsigned>(timeoutMs); }

std::string UsbDeviceInfo::Key() const {
  std::string key = "usb-" + std::to_string(bus) + "-";
  for (std::size_t i = 0; i < ports.size(); ++i) {
    if (i) key += '.';
    key += std::to_string(ports[i]);
  }
  return key;
}

namespace {

int FromUsb(int rc) {
  if (rc == kUsbErrorNoDevice) return kNoDevice;
  if (rc == kUsbErrorTimeout) return kTimeout;
  return kFailed;
}

class UsbPort final : public IDevicePort {
 public:
  using Reopen = std::function<std::unique_ptr<IUsbHandle>()>;
  UsbPort(std::unique_ptr<IUsbHandle> handle, const LinkvaneSettings& settings, Reopen reopen)
      : handle_(std::move(handle)), endpoints_(settings.endpoints), reopen_(std::move(reopen)) {}

  int Read(int pipe, std::uint8_t* buffer, int length, int timeoutMs) override {
    return Bulk(pipe, true, buffer, length, timeoutMs);
  }
  int Write(int pipe, const std::uint8_t* buffer, int length, int timeoutMs) override {
    // The transfer call takes a mutable buffer for both directions; an OUT transfer only reads it.
    return Bulk(pipe, false, const_cast<std::uint8_t*>(buffer), length, timeoutMs);
  }
  int Control(int request, int value, int index, bool out, int length, std::uint8_t* buffer,
              int timeoutMs) override {
    if (length > 0xFFFF) return kFailed;
    auto handle = Handle();
    if (!handle) return kNoDevice;
    int rc = handle->Control(out ? kRequestTypeVendorOut : kRequestTypeVendorIn,
                             static_cast<std::uint8_t>(request), static_cast<std::uint16_t>(value),
                             static_cast<std::uint16_t>(index), buffer,
                             static_cast<std::uint16_t>(length), UsbTimeout(timeoutMs));
    return Done(rc);
  }
  void ReConnect() override {
    // The controller re-enumerates; the old handle is useless. The next transfer opens again.
    std::lock_guard lock(mutex_);
    handle_.reset();
  }

 private:
  std::shared_ptr<IUsbHandle> Handle() {
    std::lock_guard lock(mutex_);
    if (!handle_) handle_ = reopen_();
    return handle_;
  }
  int Done(int rc) {
    if (rc == kUsbErrorNoDevice) {
      std::lock_guard lock(mutex_);
      handle_.reset();
    }
    return rc < 0 ? FromUsb(rc) : rc;
  }
  int Bulk(int pipe, bool in, std::uint8_t* buffer, int length, int timeoutMs) {
    if (pipe < 0 || pipe > 3 || (pipe < 2) != in) return kFailed;
    std::uint8_t endpoint = endpoints_[static_cast<std::size_t>(pipe)];
    auto handle = Handle();
    if (!handle) return kNoDevice;
    int transferred = 0;
    int rc = handle->Transfer(endpoint, buffer, length, UsbTimeout(timeoutMs), &transferred);
    // A time-out after part of the data is a short transfer: the caller reports it as failure.
    if (rc == kUsbErrorTimeout && transferred > 0) return transferred;
    return rc < 0 ? Done(rc) : transferred;
  }

  std::mutex mutex_;
  std::shared_ptr<IUsbHandle> handle_;
  std::array<std::uint8_t, 4> endpoints_;
  Reopen reopen_;
};

}  // namespace

UsbLinkvane::UsbLinkvane(std::shared_ptr<IUsbHost> host, LinkvaneSettings settings,
                         std::filesystem::path lockFolder)
    : PortLinkvane(std::move(lockFolder)), host_(std::move(host)), settings_(std::move(settings)) {}

std::vector<UsbDeviceInfo> UsbLinkvane::Programmers() {
  std::vector<UsbDeviceInfo> found;
  for (auto& d : host_->List()) {
    bool product = std::find(settings_.productIds.begin(), settings_.productIds.end(),
                             d.productId) != settings_.productIds.end();
    if (d.vendorId == settings_.vendorId && product) found.push_back(std::move(d));
  }
  // Numbered by where they are plugged in, so the numbers do not depend on the listing order.
  std::sort(found.begin(), found.end(), [](const UsbDeviceInfo& a, const UsbDeviceInfo& b) {
    return std::tie(a.bus, a.ports) < std::tie(b.bus, b.ports);
  });
  return found;
}

std::vector<std::string> UsbLinkvane::AttachedKeys() {
  std::vector<std::string> keys;
  for (const auto& d : Programmers()) keys.push_back(d.Key());
  return keys;
}

std::unique_ptr<IDevicePort> UsbLinkvane::OpenPort(const std::string& key) {
  auto open = [this, key]() -> std::unique_ptr<IUsbHandle> {
    for (const auto& d : Programmers()) {
      if (d.Key() != key) continue;
      auto handle = host_->Open(d);
      const int iface = settings_.interfaceNumber;
      // The IDs are all that make a device ours, and other products carry them too: a device a
      // driver of the system holds is not the programmer, and its driver is left alone.
      if (!handle || handle->KernelDriverActive(iface)) return nullptr;
      const int claimed = handle->Claim(iface);
      NoteClaim(key, claimed);
      return claimed == 0 ? std::move(handle) : nullptr;
    }
    return nullptr;
  };
  auto handle = open();
  if (!handle) return nullptr;
  return std::make_unique<UsbPort>(std::move(handle), settings_, open);
}

void UsbLinkvane::NoteClaim(const std::string& key, int result) {
  // Another program of the user (or another user's) has claimed the interface.
  std::lock_guard lock(claimMutex_);
  if (result == kUsbErrorBusy || result == kUsbErrorAccess)
    claimedElsewhere_.insert(key);
  else
    claimedElsewhere_.erase(key);
}

bool UsbLinkvane::ClaimedElsewhere(const std::string& key) {
  std::lock_guard lock(claimMutex_);
  return claimedElsewhere_.contains(key);
}

}  // namespace fb::linkvane
