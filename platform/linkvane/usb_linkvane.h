#pragma once
// The real programmer through libusb (or any IUsbHost): devices filtered by the configured
// vendor and product IDs, pipes mapped to the configured endpoints.

#include <memory>
#include <mutex>
#include <set>

#include "platform/linkvane/linkvane_settings.h"
#include "platform/linkvane/port_linkvane.h"
#include "platform/linkvane/usb_host.h"

namespace fb::linkvane {

// libusb waits forever on a time-out of 0; the link means a poll. 1 ms is the shortest wait.
unsigned UsbTimeout(int timeoutMs);

class UsbLinkvane final : public PortLinkvane {
 public:
  UsbLinkvane(std::shared_ptr<IUsbHost> host, LinkvaneSettings settings,
              std::filesystem::path lockFolder);

 protected:
  std::vector<std::string> AttachedKeys() override;
  std::unique_ptr<IDevicePort> OpenPort(const std::string& key) override;
  bool ClaimedElsewhere(const std::string& key) override;

 private:
  std::vector<UsbDeviceInfo> Programmers();
  void NoteClaim(const std::string& key, int result);

  std::shared_ptr<IUsbHost> host_;
  LinkvaneSettings settings_;
  std::mutex claimMutex_;
  std::set<std::string> claimedElsewhere_;  // keys whose last claim another program refused
};

}  // namespace fb::linkvane
