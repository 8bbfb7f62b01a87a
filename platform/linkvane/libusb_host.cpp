/*
 * Lists USB devices, opens one of them and moves data over it, all through a single libusb
 * context. The host hands out plain descriptions without libusb pointers, and opening one searches
 * a fresh device list for the same key. An opened handle takes along the endpoint types read at
 * that moment, which later decide how each transfer is sent. Host and handles share the context,
 * so it closes only after the last of them is gone.
 */
#include "platform/linkvane/libusb_host.h"

#include <libusb.h>

#include <map>
#include <optional>

namespace fb::linkvane {

// Claim, Transfer and Control return libusb's codes untranslated, so callers can compare them with
// the kUsbError values only while these are equal.
static_assert(kUsbErrorIo == LIBUSB_ERROR_IO && kUsbErrorNoDevice == LIBUSB_ERROR_NO_DEVICE &&
              kUsbErrorTimeout == LIBUSB_ERROR_TIMEOUT && kUsbErrorPipe == LIBUSB_ERROR_PIPE &&
              kUsbErrorBusy == LIBUSB_ERROR_BUSY && kUsbErrorAccess == LIBUSB_ERROR_ACCESS);

namespace {

// Held through shared_ptr: a handle may outlive the host that opened it, and libusb_exit must wait
// for both.
struct Context {
  libusb_context* ctx = nullptr;
  ~Context() {
    if (ctx) libusb_exit(ctx);
  }
};

class LibusbHandle final : public IUsbHandle {
 public:
  LibusbHandle(std::shared_ptr<Context> context, libusb_device_handle* handle,
               std::map<std::uint8_t, std::uint8_t> endpointTypes)
      : context_(std::move(context)), handle_(handle), types_(std::move(endpointTypes)) {}
  ~LibusbHandle() override {
    // The interface is released while the handle is still open. context_ is destroyed after this
    // body, so libusb_exit cannot run before the close.
    if (claimed_ >= 0) libusb_release_interface(handle_, claimed_);
    libusb_close(handle_);
  }
  // Only 1 means active; a negative libusb error, such as an unsupported platform, reads as no
  // driver.
  bool KernelDriverActive(int iface) override { return libusb_kernel_driver_active(handle_, iface) == 1; }
  int Claim(int iface) override {
    // libusb leaves kernel drivers attached unless told otherwise, and is never told here.
    const int rc = libusb_claim_interface(handle_, iface);
    // Set only on success, so the destructor does not release an interface whose claim failed.
    if (rc == 0) claimed_ = iface;
    return rc;
  }
  int Transfer(std::uint8_t endpoint, std::uint8_t* data, int length, unsigned timeoutMs,
               int* transferred) override {
    // The key is the full endpoint address with its direction bit, so 0x81 and 0x01 are separate
    // entries. An endpoint missing from the map goes out as bulk. The result is 0 or a libusb
    // error, with the byte count in *transferred; libusb takes a timeout of 0 as no limit.
    auto it = types_.find(endpoint);
    if (it != types_.end() && it->second == LIBUSB_TRANSFER_TYPE_INTERRUPT)
      return libusb_interrupt_transfer(handle_, endpoint, data, length, transferred, timeoutMs);
    return libusb_bulk_transfer(handle_, endpoint, data, length, transferred, timeoutMs);
  }
  int Control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
              std::uint16_t index, std::uint8_t* data, std::uint16_t length,
              unsigned timeoutMs) override {
    // Unlike Transfer, success returns the number of bytes moved, not 0.
    return libusb_control_transfer(handle_, requestType, request, value, index, data, length,
                                   timeoutMs);
  }

 private:
  std::shared_ptr<Context> context_;
  libusb_device_handle* handle_;
  int claimed_ = -1;
  std::map<std::uint8_t, std::uint8_t> types_;
};

class LibusbHost final : public IUsbHost {
 public:
  explicit LibusbHost(std::shared_ptr<Context> context) : context_(std::move(context)) {}

  std::vector<UsbDeviceInfo> List() override {
    std::vector<UsbDeviceInfo> out;
    libusb_device** list = nullptr;
    ssize_t n = libusb_get_device_list(context_->ctx, &list);
    // A failed listing gives a negative n, so the loop is skipped and the result is empty.
    for (ssize_t i = 0; i < n; ++i) {
      if (auto info = Describe(list[i])) out.push_back(*info);
    }
    if (list) libusb_free_device_list(list, 1);
    return out;
  }

  std::unique_ptr<IUsbHandle> Open(const UsbDeviceInfo& device) override {
    libusb_device** list = nullptr;
    ssize_t n = libusb_get_device_list(context_->ctx, &list);
    std::unique_ptr<IUsbHandle> result;
    for (ssize_t i = 0; i < n && !result; ++i) {
      auto info = Describe(list[i]);
      if (!info || info->Key() != device.Key()) continue;
      libusb_device_handle* handle = nullptr;
      // A matching device that cannot be opened ends the search with a null result.
      if (libusb_open(list[i], &handle) != 0) break;
      result = std::make_unique<LibusbHandle>(context_, handle, EndpointTypes(list[i]));
    }
    // Freeing drops the list's device references, so it comes after the open and the endpoint
    // lookup. An open handle keeps its own reference.
    if (list) libusb_free_device_list(list, 1);
    return result;
  }

 private:
  static std::optional<UsbDeviceInfo> Describe(libusb_device* dev) {
    libusb_device_descriptor desc{};
    if (libusb_get_device_descriptor(dev, &desc) != 0) return std::nullopt;
    UsbDeviceInfo info;
    info.vendorId = desc.idVendor;
    info.productId = desc.idProduct;
    info.bus = libusb_get_bus_number(dev);
    std::uint8_t ports[8];
    int depth = libusb_get_port_numbers(dev, ports, 8);
    // A root hub gives depth 0 and an error a negative one; ports then stays empty.
    if (depth > 0) info.ports.assign(ports, ports + depth);
    return info;
  }

  static std::map<std::uint8_t, std::uint8_t> EndpointTypes(libusb_device* dev) {
    std::map<std::uint8_t, std::uint8_t> types;
    libusb_config_descriptor* config = nullptr;
    // Without an active configuration the map is empty, and Transfer treats every endpoint as
    // bulk.
    if (libusb_get_active_config_descriptor(dev, &config) != 0) return types;
    for (int i = 0; i < config->bNumInterfaces; ++i) {
      const libusb_interface& itf = config->interface[i];
      for (int a = 0; a < itf.num_altsetting; ++a) {
        const libusb_interface_descriptor& alt = itf.altsetting[a];
        // The low two bits of bmAttributes are the transfer type: 2 is bulk, 3 interrupt. If
        // alternate settings share an address, the last one read wins.
        for (int e = 0; e < alt.bNumEndpoints; ++e)
          types[alt.endpoint[e].bEndpointAddress] = alt.endpoint[e].bmAttributes & 3;
      }
    }
    libusb_free_config_descriptor(config);
    return types;
  }

  std::shared_ptr<Context> context_;
};

}  // namespace

std::shared_ptr<IUsbHost> CreateLibusbHost() {
  auto context = std::make_shared<Context>();
  if (libusb_init(&context->ctx) != 0) {
    // Keeps the Context destructor from calling libusb_exit on a context that never started.
    context->ctx = nullptr;
    return nullptr;
  }
  return std::make_shared<LibusbHost>(context);
}

}  // namespace fb::linkvane
