/*
 * Opens programmers under per-device locks and routes transfers to the ports it opened. Device
 * numbers have two meanings: opening, closing, lending and HeldBy count the attached programmers,
 * while transfers count the entries of opened_. mutex_ guards opened_ and lent_, but transfers run
 * outside it on a shared pointer, so a slow read blocks no other call and a port closed meanwhile
 * lives until the read returns. Lending runs from OpenDevice through Lend to ClaimLentFor, and a
 * later OpenDevice takes the programmer back.
 */
#include "platform/linkvane/port_linkvane.h"

#include <algorithm>

namespace fb::linkvane {

namespace {
// The claim of a copy that lent a programmer sits beside the programmer's own lock, and so does
// the claim of the program it was lent to (held by that program).
constexpr char kLentSuffix[] = ".lent";
constexpr char kBorrowedSuffix[] = ".borrowed";
}  // namespace

int PortLinkvane::DeviceCount() {
  return static_cast<int>(std::min<std::size_t>(AttachedKeys().size(), kMaxDevices));
}

// The keys are fetched anew on each call, so a number can name another programmer after one is
// unplugged. Callers take the empty key as "nothing there".
std::string PortLinkvane::DeviceKey(int device) {
  auto keys = AttachedKeys();
  if (device < 0 || device >= kMaxDevices || static_cast<std::size_t>(device) >= keys.size())
    return {};
  return keys[static_cast<std::size_t>(device)];
}

int PortLinkvane::OpenDevice(int device) {
  std::string key = DeviceKey(device);
  if (key.empty()) return 0;
  std::lock_guard lock(mutex_);
  auto it = std::find_if(opened_.begin(), opened_.end(),
                         [&](const Opened& o) { return o.key == key; });
  if (it != opened_.end()) {
    // Ours already: open it afresh, keeping its lock (the old handle may be dead).
    std::shared_ptr<IDevicePort> port = OpenPort(key);
    // The old port and the lock stay in place when reopening fails.
    if (!port) return 0;
    it->port = std::move(port);
    return 1;
  }
  // Asked before the lock is tried: while a borrower is still starting, the programmer's own lock
  // can be free although it is lent.
  if (LentByAnotherCopy(key)) return 0;
  Opened o;
  o.key = key;
  o.lock = DeviceLock::TryAcquire(lockFolder_, key, holder_);
  if (!o.lock) return 0;
  // On failure the return destroys o, and the lock just taken goes with it.
  o.port = OpenPort(key);
  if (!o.port) return 0;
  opened_.push_back(std::move(o));
  // Dropped only after the programmer's own lock is held, so other copies find one claim or the
  // other at every moment.
  lent_.erase(key);  // back
  return 1;
}

void PortLinkvane::Lend(int device) {
  std::string key = DeviceKey(device);
  if (key.empty()) return;
  std::lock_guard lock(mutex_);
  auto it = std::find_if(opened_.begin(), opened_.end(), [&](const Opened& o) { return o.key == key; });
  if (it == opened_.end()) return;
  // Claimed before the programmer is let go, so that no other copy slips in between.
  if (!lent_.contains(key))
    if (auto claim = DeviceLock::TryAcquire(lockFolder_, key + kLentSuffix, holder_)) lent_.emplace(key, std::move(claim));
  opened_.erase(it);
}

// The claim lasts as long as the descriptor stays open, so the caller must pass it on to the
// borrower or close it. A programmer whose claim cannot be had is left out of the result.
std::vector<int> PortLinkvane::ClaimLentFor(std::string_view borrower) {
  std::vector<int> claims;
  std::lock_guard lock(mutex_);
  for (const auto& [key, claim] : lent_) {
    // Taken by an earlier borrower still running: that one keeps it.
    auto borrowed = DeviceLock::TryAcquire(lockFolder_, key + kBorrowedSuffix, borrower);
    if (const int fd = borrowed ? borrowed->TakeDescriptor() : -1; fd >= 0) claims.push_back(fd);
  }
  return claims;
}

std::optional<std::string> PortLinkvane::LentByAnotherCopy(const std::string& key) {
  if (lent_.contains(key)) return std::nullopt;
  // HolderOf gives names back in shown form, so the own name is brought to that form before
  // comparing. With a programmer lent by "fusebay" to "vaultdesk", another "fusebay" is refused
  // and "vaultdesk" gets through both checks.
  const std::string self = DeviceLock::ShownName(holder_);
  auto lender = DeviceLock::HolderOf(lockFolder_, key + kLentSuffix);
  // Only a copy of this program waits for it: Vaultdesk, which it was lent to, does not.
  if (lender && !lender->empty() && *lender == self) return lender;
  // Lent to a program that is still starting, say, by a copy that has ended since.
  auto borrower = DeviceLock::HolderOf(lockFolder_, key + kBorrowedSuffix);
  if (borrower && !borrower->empty() && *borrower != self) return borrower;
  return std::nullopt;
}

std::optional<std::string> PortLinkvane::HeldBy(int device) {
  std::string key = DeviceKey(device);
  if (key.empty()) return std::nullopt;
  {
    // Looked up first, because HolderOf below would find this link's own lock and report it as
    // someone else's.
    std::lock_guard lock(mutex_);
    if (std::any_of(opened_.begin(), opened_.end(), [&](const Opened& o) { return o.key == key; }))
      return std::nullopt;
  }
  if (auto holder = DeviceLock::HolderOf(lockFolder_, key)) return holder;
  {
    std::lock_guard lock(mutex_);
    if (auto lender = LentByAnotherCopy(key)) return lender;
  }
  // An empty string means held by a program whose name is not known; nullopt means not held.
  if (ClaimedElsewhere(key)) return std::string();
  return std::nullopt;
}

void PortLinkvane::CloseDevice(int device) {
  std::string key = DeviceKey(device);
  std::lock_guard lock(mutex_);
  std::erase_if(opened_, [&](const Opened& o) { return o.key == key; });
}

void PortLinkvane::Destroy() {
  std::lock_guard lock(mutex_);
  opened_.clear();
}

// The ports are copied out so that mutex_ is free while they reconnect.
void PortLinkvane::ReConnect() {
  std::vector<std::shared_ptr<IDevicePort>> ports;
  {
    std::lock_guard lock(mutex_);
    for (auto& o : opened_) ports.push_back(o.port);
  }
  for (auto& p : ports) p->ReConnect();
}

// The index is the order of opening: a process that opened only programmer 1 reaches it as 0, and
// 1 gives kNoDevice. Closing an earlier entry moves the later ones down by one.
std::shared_ptr<IDevicePort> PortLinkvane::PortFor(int device) {
  std::lock_guard lock(mutex_);
  if (device < 0 || static_cast<std::size_t>(device) >= opened_.size()) return nullptr;
  return opened_[static_cast<std::size_t>(device)].port;
}

namespace {
// With 64 asked, 63 becomes kFailed. Negative results other than kNoDevice and kTimeout become
// kFailed too.
int Whole(int result, int length) {
  if (result < 0) return result == kNoDevice || result == kTimeout ? result : kFailed;
  return result == length ? result : kFailed;
}
}  // namespace

int PortLinkvane::ReadDataFromUsb(int device, int pipe, std::uint8_t* buffer, int length,
                                  int timeoutMs) {
  if (length == 0) return 0;
  if (length < 0 || !buffer) return kFailed;
  auto port = PortFor(device);
  if (!port) return kNoDevice;
  return Whole(port->Read(pipe, buffer, length, std::max(timeoutMs, 0)), length);
}

// Leaves out Whole, so a packet of 63 bytes is returned as 63. A negative time-out counts as 0.
int PortLinkvane::ReadAvailableFromUsb(int device, int pipe, std::uint8_t* buffer, int length,
                                       int timeoutMs) {
  if (length == 0) return 0;
  if (length < 0 || !buffer) return kFailed;
  auto port = PortFor(device);
  if (!port) return kNoDevice;
  return port->Read(pipe, buffer, length, std::max(timeoutMs, 0));
}

int PortLinkvane::WriteDataToUsb(int device, int pipe, const std::uint8_t* buffer, int length,
                                 int timeoutMs, int, int, int) {
  if (length == 0) return 0;
  if (length < 0 || !buffer) return kFailed;
  auto port = PortFor(device);
  if (!port) return kNoDevice;
  return Whole(port->Write(pipe, buffer, length, std::max(timeoutMs, 0)), length);
}

// Unlike the reads and writes, a length of 0 still goes to the port, since a control request can
// carry no data. Any direction but kDirectionOut counts as in.
int PortLinkvane::Vendor_Request(int device, int request, int value, int index, int direction,
                                 int length, std::uint8_t* buffer, int timeoutMs) {
  if (length < 0 || (length > 0 && !buffer)) return kFailed;
  auto port = PortFor(device);
  if (!port) return kNoDevice;
  return port->Control(request, value, index, direction == kDirectionOut, length, buffer,
                       std::max(timeoutMs, 0));
}

}  // namespace fb::linkvane
