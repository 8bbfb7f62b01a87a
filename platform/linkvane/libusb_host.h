#pragma once
// IUsbHost on libusb-1.0.

#include <memory>

#include "platform/linkvane/usb_host.h"

namespace fb::linkvane {

// Null when libusb cannot start (no USB support on this machine).
std::shared_ptr<IUsbHost> CreateLibusbHost();

}  // namespace fb::linkvane
