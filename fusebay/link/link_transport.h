#pragma once
// CLinkTransport, the bottom of the device link: command packets on pipe 2, status packets on
// pipe 0, data phases on pipes 1 and 3, old-protocol frames carried by a command, and the resync
// that brings the numbering back into step. It knows no chip and no protocol; every other part
// of the link exchanges through it.
//
// Threads: one recursive mutex serialises exchanges; each call holds it, and LockLink() holds it
// across a run of exchanges that must not be interleaved with another thread's.

#include <cstddef>
#include <functional>
#include <mutex>
#include <span>

#include "fusebay/common/app_context.h"
#include "base/error_codes.h"
#include "fusebay/link/link_state.h"
#include "fusebay/link/packets.h"
#include "platform/linkvane/linkvane.h"

namespace fb {

class CLinkTransport {
 public:
  // Uses the state's DeviceIndex and CancelRequested.
  CLinkTransport(AppContext& app, linkvane::ILinkvane& usb, CLinkState& state);
  CLinkTransport(const CLinkTransport&) = delete;
  CLinkTransport& operator=(const CLinkTransport&) = delete;

  // Opens the programmer again when a resync cannot write its command, and before the next
  // command after the programmer was let go; true when it is open. Without one such a resync
  // fails with 0x91003.
  std::function<bool()> Reopen;

  std::unique_lock<std::recursive_mutex> LockLink();
  // The link when no other thread has it now; a lock that owns nothing otherwise.
  std::unique_lock<std::recursive_mutex> TryLockLink() { return std::unique_lock(mutex_, std::try_to_lock); }
  linkvane::ILinkvane& Usb() { return usb_; }

  int NextSequence();
  // The last command sequence number sent, 0 to 255 (hold LockLink() to touch it).
  int Sequence() const { return sequence_; }
  void SetSequence(int sequence) { sequence_ = sequence; }
  // The programmer was let go for another program, or found held by one: the next command opens
  // it again first (hold LockLink() to touch it).
  bool ReopenBeforeNextCommand() const { return reopenBeforeNextCommand_; }
  void SetReopenBeforeNextCommand(bool on) { reopenBeforeNextCommand_ = on; }
  // Numbers the packet and sends all 64 bytes on pipe 2 (filled is informative only).
  ErrorCode SendCommand(int device, tgCommandPacket& packet, int filled, int timeoutMs);
  // One status packet from pipe 0, judged: 0xA0/0xAA 0, 0xA5 0x91024, other 0x91025; a failed
  // read 0x91003. Packets answering an older command are skipped (at most 101 re-reads 10 ms
  // apart, then a resync).
  ErrorCode ReadStatus(int device, tgStatusPacket& packet, int timeoutMs);
  // Reads buffer.size() bytes on pipe 1 and judges byte 2 like a status byte.
  ErrorCode ReadReply(int device, std::span<std::uint8_t> buffer, int timeoutMs);
  ErrorCode WriteData(int device, std::span<const std::uint8_t> data, int timeoutMs);
  ErrorCode Transact(int device, tgCommandPacket& packet, tgStatusPacket& status, int filled,
                     int timeoutMs);
  // The status packet, then the reply it announces in bytes 8..9. A reply longer than the
  // caller's buffer is read whole (the pipe stays in step), cut to the buffer, and reported
  // as 0x91003. *received: the reply bytes that arrived (0 after a failed read).
  ErrorCode ReadResponse(int device, std::span<std::uint8_t> reply, int timeoutMs,
                         std::size_t* received = nullptr);
  // Sends a frame in its carrier and reads the reply. The bytes sent are the frame's length
  // field + 4 whatever frameSize says. Only 0x91003 speaks about the frame; callers judge
  // reply byte 1 themselves.
  ErrorCode TransferFrame(int device, std::span<const std::uint8_t> frame,
                          std::span<std::uint8_t> reply, int frameSize, int timeoutMs,
                          std::size_t* received = nullptr);
  // A frame exchange with the opened programmer: reply is cleared first and holds what arrived;
  // *received its byte count. Only a link failure (0x91003) is an error here; callers judge
  // reply byte 1.
  ErrorCode ExchangeFrame(std::span<const std::uint8_t> frame, std::span<std::uint8_t> reply,
                          int timeoutMs, std::size_t* received = nullptr);
  // Command, its status (1000 ms), data.size() bytes in on pipe 1, the closing status.
  ErrorCode TransactRead(int device, tgCommandPacket& packet, std::span<std::uint8_t> data,
                         tgStatusPacket& status, int filled, int timeoutMs);
  // Command, its status (1000 ms), data out on pipe 3 (1000 ms), the closing status.
  ErrorCode TransactWrite(int device, tgCommandPacket& packet, std::span<const std::uint8_t> data,
                          tgStatusPacket& status, int filled, int timeoutMs);
  // Brings command and status numbering back into step; re-opens the programmer once when the
  // command cannot be written. A cancel the user asked for stands: a resync in the middle of a run
  // (after a lost status, before a download) must not forget it.
  ErrorCode Resync();

 private:
  ErrorCode JudgeStatus(std::uint8_t status) const;
  // Reopen, once at a time: a re-open's own exchanges never ask again.
  bool CallReopen();

  AppContext& app_;
  linkvane::ILinkvane& usb_;
  CLinkState& state_;
  std::recursive_mutex mutex_;
  int sequence_ = 0;
  bool reopenBeforeNextCommand_ = false;
  int resyncDepth_ = 0;     // a resync in progress: no nested resync from a stale status
  bool reopening_ = false;  // a resync's re-open in progress: no second re-open
};

}  // namespace fb
