// Command and status packets, data phases, frames and resync.

#include <algorithm>
#include <vector>

#include "fusebay/link/link_transport.h"

namespace fb {

namespace {

constexpr int kStaleRereads = 101;
constexpr int kStaleWaitMs = 10;
constexpr int kPhaseTimeoutMs = 1000;
constexpr int kDrainChunk = 2048;
constexpr int kDrainTimeoutMs = 5;
// A programmer still sending after this much is not coming back into step (8 MiB).
constexpr int kDrainReadLimit = 4096;

}  // namespace

CLinkTransport::CLinkTransport(AppContext& app, linkvane::ILinkvane& usb, CLinkState& state)
    : app_(app), usb_(usb), state_(state) {}

std::unique_lock<std::recursive_mutex> CLinkTransport::LockLink() {
  return std::unique_lock(mutex_);
}

int CLinkTransport::NextSequence() {
  auto lock = LockLink();
  sequence_ = (sequence_ + 1) % 256;
  return sequence_;
}

ErrorCode CLinkTransport::JudgeStatus(std::uint8_t status) const {
  if (status == link::kStatusDone || status == link::kStatusAccepted) return ec::Ok;
  return status == link::kStatusRefused ? ec::Refused : ec::BadStatus;
}

ErrorCode CLinkTransport::SendCommand(int device, tgCommandPacket& packet, int /*filled*/,
                                  int timeoutMs) {
  auto lock = LockLink();
  // The programmer was let go for another program: this command is the next one that needs it.
  if (reopenBeforeNextCommand_ && !reopening_ && !CallReopen()) return ec::Communication;
  packet[0] = static_cast<std::uint8_t>(NextSequence());
  int n = usb_.WriteDataToUsb(device, link::kPipeCommand, packet.data(), link::kPacketSize,
                              timeoutMs, 1, 0, 0);
  // The programmer was pulled out: once put back it is another device, found only by opening it
  // again, whichever command comes next.
  if (n == linkvane::kNoDevice && !reopening_) reopenBeforeNextCommand_ = true;
  return n == link::kPacketSize ? ec::Ok : ec::Communication;
}

ErrorCode CLinkTransport::ReadStatus(int device, tgStatusPacket& packet, int timeoutMs) {
  auto lock = LockLink();
  auto read = [&] {
    return usb_.ReadDataFromUsb(device, link::kPipeStatus, packet.data(), link::kPacketSize,
                                timeoutMs) == link::kPacketSize;
  };
  if (!read()) {
    app_.host->SetLinkStatus(false);
    return ec::Communication;
  }
  app_.host->SetLinkStatus(true);
  if (packet[0] < sequence_) {
    // An answer to an older command: look for ours a while, then get back into step.
    for (int i = 0; i < kStaleRereads && packet[0] < sequence_; ++i) {
      bool ok = read();
      app_.clock->SleepMs(kStaleWaitMs);
      if (!ok) {
        app_.host->SetLinkStatus(false);
        return ec::Communication;
      }
    }
    if (resyncDepth_ == 0)
      if (ErrorCode r = Resync()) return r;
  }
  return JudgeStatus(packet[2]);
}

ErrorCode CLinkTransport::ReadReply(int device, std::span<std::uint8_t> buffer, int timeoutMs) {
  auto lock = LockLink();
  int length = static_cast<int>(buffer.size());
  if (usb_.ReadDataFromUsb(device, link::kPipeBulkIn, buffer.data(), length, timeoutMs) != length)
    return ec::Communication;
  // Byte 2 of a frame reply is the low byte of its length: the judgement means little, and
  // with fewer than three bytes there is nothing to judge.
  return length > 2 ? JudgeStatus(buffer[2]) : ec::Ok;
}

ErrorCode CLinkTransport::WriteData(int device, std::span<const std::uint8_t> data, int timeoutMs) {
  auto lock = LockLink();
  int length = static_cast<int>(data.size());
  int n = usb_.WriteDataToUsb(device, link::kPipeBulkOut, data.data(), length, timeoutMs, 1, 0, 0);
  return n == length ? ec::Ok : ec::Communication;
}

ErrorCode CLinkTransport::Transact(int device, tgCommandPacket& packet, tgStatusPacket& status,
                               int filled, int timeoutMs) {
  auto lock = LockLink();
  if (ErrorCode r = SendCommand(device, packet, filled, timeoutMs)) return r;
  return ReadStatus(device, status, timeoutMs);
}

ErrorCode CLinkTransport::ReadResponse(int device, std::span<std::uint8_t> reply, int timeoutMs,
                                   std::size_t* received) {
  auto lock = LockLink();
  if (received) *received = 0;
  tgStatusPacket status{};
  ErrorCode statusResult = ReadStatus(device, status, timeoutMs);
  std::size_t announced = static_cast<std::size_t>(status[8] | status[9] << 8);
  ErrorCode r;
  bool cut = announced > reply.size();
  if (!cut) {
    r = ReadReply(device, reply.first(announced), timeoutMs);
  } else {
    std::vector<std::uint8_t> whole(announced);
    r = ReadReply(device, whole, timeoutMs);
    std::copy_n(whole.begin(), reply.size(), reply.begin());
  }
  // Without a status there is no reply either: the exchange failed, whatever was read.
  if (statusResult == ec::Communication || cut) return ec::Communication;
  if (received && r != ec::Communication) *received = announced;
  return r;
}

ErrorCode CLinkTransport::TransferFrame(int device, std::span<const std::uint8_t> frame,
                                    std::span<std::uint8_t> reply, int /*frameSize*/,
                                    int timeoutMs, std::size_t* received) {
  if (received) *received = 0;
  if (frame.size() < link::kFrameHeader) return ec::BadRequest;
  std::size_t total = static_cast<std::size_t>(frame[2] | frame[3] << 8) + link::kFrameHeader;
  if (total > frame.size()) return ec::BadRequest;
  auto lock = LockLink();
  tgCommandPacket carrier{};
  carrier[1] = link::kCommandMark;
  carrier[2] = frame[1];
  carrier[4] = link::kFrameCarrierPipe;
  carrier[6] = 8;
  carrier[8] = static_cast<std::uint8_t>(total);
  carrier[9] = static_cast<std::uint8_t>(total >> 8);
  carrier[13] = 0x28;
  if (ErrorCode r = SendCommand(device, carrier, 16, timeoutMs)) return r;
  if (ErrorCode r = WriteData(device, frame.first(total), timeoutMs)) return r;
  return ReadResponse(device, reply, timeoutMs, received);
}

ErrorCode CLinkTransport::ExchangeFrame(std::span<const std::uint8_t> frame,
                                        std::span<std::uint8_t> reply, int timeoutMs,
                                        std::size_t* received) {
  // A reply that does not arrive must not be judged by what an earlier one left here.
  std::fill(reply.begin(), reply.end(), 0);
  std::size_t got = 0;
  ErrorCode r = TransferFrame(state_.DeviceIndex(), frame, reply, static_cast<int>(frame.size()),
                              timeoutMs, &got);
  if (received) *received = got;
  return r == ec::Communication ? ec::Communication : ec::Ok;
}

ErrorCode CLinkTransport::TransactRead(int device, tgCommandPacket& packet,
                                   std::span<std::uint8_t> data, tgStatusPacket& status,
                                   int filled, int timeoutMs) {
  auto lock = LockLink();
  tgStatusPacket first{};
  if (ErrorCode r = Transact(device, packet, first, filled, kPhaseTimeoutMs)) return r;
  int length = static_cast<int>(data.size());
  if (usb_.ReadDataFromUsb(device, link::kPipeBulkIn, data.data(), length, timeoutMs) != length)
    return ec::Communication;
  return ReadStatus(device, status, timeoutMs);
}

ErrorCode CLinkTransport::TransactWrite(int device, tgCommandPacket& packet,
                                    std::span<const std::uint8_t> data, tgStatusPacket& status,
                                    int filled, int timeoutMs) {
  auto lock = LockLink();
  tgStatusPacket first{};
  if (ErrorCode r = Transact(device, packet, first, filled, kPhaseTimeoutMs)) return r;
  if (ErrorCode r = WriteData(device, data, kPhaseTimeoutMs)) return r;
  return ReadStatus(device, status, timeoutMs);
}

bool CLinkTransport::CallReopen() {
  if (!Reopen || reopening_) return false;
  reopening_ = true;
  const bool opened = Reopen();
  reopening_ = false;
  return opened;
}

ErrorCode CLinkTransport::Resync() {
  auto lock = LockLink();
  ++resyncDepth_;
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{resyncDepth_};

  app_.options->UsbListenerState.ListenerStopped = true;

  tgCommandPacket packet{};
  packet[1] = link::kCommandMark;
  packet[2] = link::kCmdResync;
  const bool reopenTried = reopenBeforeNextCommand_;
  ErrorCode r = SendCommand(state_.DeviceIndex(), packet, 8, kPhaseTimeoutMs);
  if (r == ec::Communication) {
    // One re-open per resync (the command may just have tried one), and none from inside the
    // re-open's own model detection.
    if (reopening_ || reopenTried || !CallReopen()) return ec::Communication;
    r = SendCommand(state_.DeviceIndex(), packet, 8, kPhaseTimeoutMs);
  }
  if (r) return r;
  tgStatusPacket status{};
  if ((r = ReadStatus(state_.DeviceIndex(), status, kPhaseTimeoutMs))) return r;

  // Whatever the programmer still had for pipe 1 is stale now.
  std::vector<std::uint8_t> sink(kDrainChunk);
  for (int i = 0;; ++i) {
    if (i == kDrainReadLimit) return ec::Communication;
    int n = usb_.ReadDataFromUsb(state_.DeviceIndex(), link::kPipeBulkIn, sink.data(), kDrainChunk,
                                 kDrainTimeoutMs);
    if (n == linkvane::kNoDevice) return ec::Communication;
    if (n <= 0) break;
  }
  return ec::Ok;
}

}  // namespace fb
