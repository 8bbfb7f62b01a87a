// The libusb backend against a scripted bus: filtering, argument mapping, the whole-length rule
// and re-opening after a re-enumeration.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>

#include "platform/linkvane/tests/lock_folder.h"
#include "platform/linkvane/usb_linkvane.h"

namespace fb::linkvane {
namespace {

struct Call {
  std::string key;
  std::uint8_t endpoint = 0;
  int length = 0;
  unsigned timeout = 0;
  std::uint8_t requestType = 0, request = 0;
  std::uint16_t value = 0, index = 0;
};

struct Bus {
  std::vector<UsbDeviceInfo> devices;
  std::vector<Call> calls;
  std::vector<std::string> opens;
  std::vector<std::string> claims;
  std::vector<std::string> driverHeld;  // keys of devices a system driver holds
  std::map<std::string, int> claimRefused;  // keys whose claim another program refuses, and how
  int closes = 0;
  // Scripted answers of the next transfers: result code and bytes moved (-1: the whole length).
  std::deque<std::pair<int, int>> answers;
};

class FakeHandle : public IUsbHandle {
 public:
  FakeHandle(Bus& bus, std::string key) : bus_(bus), key_(std::move(key)) {}
  // The port shares ownership of its handle, so the count rises only when the last reference is
  // dropped, not at the moment a transfer fails.
  ~FakeHandle() override { ++bus_.closes; }
  bool KernelDriverActive(int) override {
    return std::find(bus_.driverHeld.begin(), bus_.driverHeld.end(), key_) != bus_.driverHeld.end();
  }
  int Claim(int) override {
    // Recorded before any refusal, so an empty list proves that no claim was even attempted.
    bus_.claims.push_back(key_);
    if (auto it = bus_.claimRefused.find(key_); it != bus_.claimRefused.end()) return it->second;
    return KernelDriverActive(0) ? kUsbErrorBusy : kUsbSuccess;
  }
  int Transfer(std::uint8_t endpoint, std::uint8_t*, int length, unsigned timeoutMs,
               int* transferred) override {
    bus_.calls.push_back({key_, endpoint, length, timeoutMs});
    // Taken after the call is recorded. A scripted count is stored even beside an error code,
    // which lets a time-out carry partial data.
    auto [rc, moved] = Next();
    *transferred = moved < 0 ? length : moved;
    return rc;
  }
  int Control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
              std::uint16_t index, std::uint8_t*, std::uint16_t length, unsigned timeoutMs) override {
    bus_.calls.push_back({key_, 0, length, timeoutMs, requestType, request, value, index});
    auto [rc, moved] = Next();
    // A control transfer has no separate count: the result is either the negative code or the
    // bytes moved. An answer of {0, -1} for length 1 returns 1.
    return rc < 0 ? rc : (moved < 0 ? length : moved);
  }

 private:
  // Uses up one answer per bulk or control transfer, in order. With none left, transfers succeed
  // in full, so a test scripts only as far as its last unusual result.
  std::pair<int, int> Next() {
    if (bus_.answers.empty()) return {kUsbSuccess, -1};
    auto a = bus_.answers.front();
    bus_.answers.pop_front();
    return a;
  }
  Bus& bus_;
  std::string key_;
};

class FakeHost : public IUsbHost {
 public:
  explicit FakeHost(Bus& bus) : bus_(bus) {}
  // Returns a copy, which matters because the backend moves matching entries out of the list it
  // gets.
  std::vector<UsbDeviceInfo> List() override { return bus_.devices; }
  std::unique_ptr<IUsbHandle> Open(const UsbDeviceInfo& d) override {
    bus_.opens.push_back(d.Key());
    return std::make_unique<FakeHandle>(bus_, d.Key());
  }

 private:
  Bus& bus_;
};

UsbDeviceInfo Device(std::uint16_t vid, std::uint16_t pid, std::uint8_t bus,
                     std::vector<std::uint8_t> ports) {
  UsbDeviceInfo d;
  d.vendorId = vid;
  d.productId = pid;
  d.bus = bus;
  d.ports = std::move(ports);
  return d;
}

struct Fixture {
  // Declared before link and so destroyed after it: handles closed by the link's destructor still
  // write to this Bus.
  Bus bus;
  LinkvaneSettings settings;
  std::filesystem::path locks = testing::FreshFolder("locks");
  std::unique_ptr<UsbLinkvane> link;

  Fixture() {
    settings.vendorId = 0x1234;
    settings.productIds = {0x0001, 0x0002};
    // Indexed by pipe number: 0 and 1 are IN endpoints (top bit set), 2 and 3 are OUT.
    settings.endpoints = {0x81, 0x86, 0x01, 0x02};
    // Listed out of socket order, with one wrong product and one wrong vendor among them.
    // Filtering and sorting by bus, then ports, leaves bus 1 ports 3.1 as number 0 and bus 2 port
    // 4 as number 1.
    bus.devices = {Device(0x1234, 0x0001, 2, {4}), Device(0x1234, 0x9999, 1, {1}),
                   Device(0x4321, 0x0001, 1, {2}), Device(0x1234, 0x0002, 1, {3, 1})};
    link = Make();
  }
  std::unique_ptr<UsbLinkvane> Make() {
    return std::make_unique<UsbLinkvane>(std::make_shared<FakeHost>(bus), settings, locks);
  }
};

TEST(UsbLinkvane, CountsOnlyTheConfiguredProgrammersInSocketOrder) {
  Fixture f;
  EXPECT_EQ(f.link->DeviceCount(), 2);
  EXPECT_EQ(f.link->DeviceKey(0), "usb-1-3.1");
  EXPECT_EQ(f.link->DeviceKey(1), "usb-2-4");
  EXPECT_EQ(f.link->OpenDevice(1), 1);
  EXPECT_EQ(f.bus.opens, std::vector<std::string>{"usb-2-4"});
  // Another instance cannot take it, but gets the other one.
  auto other = f.Make();
  // The fake bus would grant a second claim, so this refusal can only come from the shared lock
  // folder.
  EXPECT_EQ(other->OpenDevice(1), 0);
  EXPECT_EQ(other->OpenDevice(0), 1);
}

TEST(UsbLinkvane, ADeviceASystemDriverHoldsIsLeftAlone) {
  Fixture f;
  // Another product with the programmer's IDs, bound to its own driver.
  f.bus.driverHeld = {"usb-1-3.1"};
  EXPECT_EQ(f.link->OpenDevice(0) & 0xFF, 0);
  EXPECT_TRUE(f.bus.claims.empty()) << "neither claimed nor taken from its driver";
  std::uint8_t buf[64] = {};
  EXPECT_LT(f.link->WriteDataToUsb(0, 2, buf, 64, 100, 1, 0, 0), 0);
  EXPECT_TRUE(f.bus.calls.empty()) << "no programmer command reaches it";
  // The device has to be opened to ask about its driver, so the refusal must also release that
  // handle.
  EXPECT_EQ(f.bus.opens.size(), static_cast<std::size_t>(f.bus.closes)) << "and closed again";
  // The programmer beside it opens as before.
  EXPECT_EQ(f.link->OpenDevice(1), 1);
  EXPECT_EQ(f.bus.claims, std::vector<std::string>{"usb-2-4"});
}

// A program outside ours that claimed the programmer's interface makes it busy, as our own lock
// does: the program that cannot open it hears it is held, not that there is none.
TEST(UsbLinkvane, AnInterfaceClaimedElsewhereIsHeldNotMissing) {
  for (int refusal : {kUsbErrorBusy, kUsbErrorAccess}) {
    SCOPED_TRACE(refusal);
    Fixture f;
    f.bus.claimRefused["usb-2-4"] = refusal;
    EXPECT_EQ(f.link->OpenDevice(1) & 0xFF, 0);
    // An empty name means held by an unknown program; nullopt means not held.
    EXPECT_EQ(f.link->HeldBy(1), "");
    EXPECT_EQ(f.link->HeldBy(0), std::nullopt);
    f.bus.claimRefused.clear();
    // The successful claim also clears the note left by the refused one, which the next check
    // relies on.
    EXPECT_EQ(f.link->OpenDevice(1), 1);
    EXPECT_EQ(f.link->HeldBy(1), std::nullopt);
  }
  // Another of our programs holds it: its name comes from the lock.
  Fixture f;
  auto other = f.Make();
  other->SetHolderName("fusebay");
  ASSERT_EQ(other->OpenDevice(0), 1);
  EXPECT_EQ(f.link->OpenDevice(0) & 0xFF, 0);
  EXPECT_EQ(f.link->HeldBy(0), "fusebay");
  // A device a system driver holds is not a programmer at all.
  f.bus.driverHeld = {"usb-2-4"};
  // The driver check returns before Claim, so no refused claim is noted for this device.
  EXPECT_EQ(f.link->OpenDevice(1) & 0xFF, 0);
  EXPECT_EQ(f.link->HeldBy(1), std::nullopt);
}

TEST(UsbLinkvane, MapsPipesTimeOutsAndVendorRequests) {
  Fixture f;
  ASSERT_EQ(f.link->OpenDevice(0), 1);
  std::uint8_t buf[64] = {};
  struct Row {
    int pipe;
    bool read;
    int timeout;
    std::uint8_t endpoint;
    unsigned mapped;
  } rows[] = {{0, true, 0, 0x81, 1}, {1, true, 5, 0x86, 5}, {2, false, 1000, 0x01, 1000},
              {3, false, 0, 0x02, 1}};
  for (const Row& r : rows) {
    f.bus.calls.clear();
    int rc = r.read ? f.link->ReadDataFromUsb(0, r.pipe, buf, 64, r.timeout)
                    : f.link->WriteDataToUsb(0, r.pipe, buf, 64, r.timeout, 1, 0, 0);
    EXPECT_EQ(rc, 64) << "pipe " << r.pipe;
    ASSERT_EQ(f.bus.calls.size(), 1u);
    EXPECT_EQ(f.bus.calls[0].endpoint, r.endpoint);
    EXPECT_EQ(f.bus.calls[0].timeout, r.mapped) << "a time-out of 0 polls, it never waits forever";
  }
  // Wrong direction or an unknown pipe never reaches the bus.
  f.bus.calls.clear();
  // Pipe 0 only reads, pipe 3 only writes, and 7 is beyond the four pipes.
  EXPECT_LT(f.link->WriteDataToUsb(0, 0, buf, 64, 10, 1, 0, 0), 0);
  EXPECT_LT(f.link->ReadDataFromUsb(0, 3, buf, 64, 10), 0);
  EXPECT_LT(f.link->ReadDataFromUsb(0, 7, buf, 64, 10), 0);
  EXPECT_TRUE(f.bus.calls.empty());

  // The fifth argument picks the direction, 1 for out and 0 for in; the sixth is the length, which
  // a full transfer returns.
  EXPECT_EQ(f.link->Vendor_Request(0, 0xA0, 0xE600, 0, 1, 1, buf, 1000), 1);
  EXPECT_EQ(f.link->Vendor_Request(0, 0xA2, 0x1FE9, 0, 0, 1, buf, 0), 1);
  ASSERT_EQ(f.bus.calls.size(), 2u);
  EXPECT_EQ(f.bus.calls[0].requestType, kRequestTypeVendorOut);
  EXPECT_EQ(f.bus.calls[0].request, 0xA0);
  EXPECT_EQ(f.bus.calls[0].value, 0xE600);
  EXPECT_EQ(f.bus.calls[1].requestType, kRequestTypeVendorIn);
  EXPECT_EQ(f.bus.calls[1].timeout, 1u);
}

TEST(UsbLinkvane, ShortTransfersAndErrorsAreFailures) {
  Fixture f;
  ASSERT_EQ(f.link->OpenDevice(0), 1);
  std::uint8_t buf[64] = {};
  // Against a length of 64: 10 bytes is short; a time-out after 20 bytes counts as short, not as a
  // time-out; only a time-out with nothing moved gives kTimeout; an I/O error fails; and a write
  // of 63 misses by one byte.
  f.bus.answers = {{kUsbSuccess, 10},      {kUsbErrorTimeout, 20}, {kUsbErrorTimeout, 0},
                   {kUsbErrorIo, 0},       {kUsbSuccess, 63}};
  EXPECT_EQ(f.link->ReadDataFromUsb(0, 1, buf, 64, 100), kFailed);
  EXPECT_EQ(f.link->ReadDataFromUsb(0, 1, buf, 64, 100), kFailed);
  EXPECT_EQ(f.link->ReadDataFromUsb(0, 1, buf, 64, 100), kTimeout);
  EXPECT_EQ(f.link->ReadDataFromUsb(0, 1, buf, 64, 100), kFailed);
  EXPECT_EQ(f.link->WriteDataToUsb(0, 3, buf, 64, 100, 1, 0, 0), kFailed);
}

TEST(UsbLinkvane, ReopensByPlaceAfterReConnectOrLoss) {
  Fixture f;
  ASSERT_EQ(f.link->OpenDevice(0), 1);
  std::uint8_t buf[64] = {};
  f.link->ReConnect();
  // ReConnect only drops the handle; opening waits for the next transfer.
  EXPECT_EQ(f.bus.closes, 1);
  // Re-enumerated with the other product ID, in the same socket.
  f.bus.devices[3].productId = 0x0001;
  // The key holds bus and ports but no product ID, so the device is found again. The new ID must
  // still be a configured one, or filtering would hide it.
  EXPECT_EQ(f.link->ReadDataFromUsb(0, 0, buf, 64, 10), 64);
  EXPECT_EQ(f.bus.opens, (std::vector<std::string>{"usb-1-3.1", "usb-1-3.1"}));

  f.bus.answers = {{kUsbErrorNoDevice, 0}};
  // The lost transfer is not retried: it drops the handle and reports the loss, and the following
  // read makes the third open.
  EXPECT_EQ(f.link->ReadDataFromUsb(0, 0, buf, 64, 10), kNoDevice);
  EXPECT_EQ(f.link->ReadDataFromUsb(0, 0, buf, 64, 10), 64) << "opened again when back";
  EXPECT_EQ(f.bus.opens.size(), 3u);
}

}  // namespace
}  // namespace fb::linkvane
