#pragma once
// CBasicComm, the device link: every exchange with the programmer goes through it. This part
// holds the transport (command and status packets, frames, data phases, resync), the fixed
// queries, model detection with the per-model set-up, and opening the programmer.
//
// Threads: the link is used from the GUI thread and from the erase workers; one recursive link
// mutex serialises exchanges (each operation holds it, LockLink() holds it across several). The
// status listener reads pipe 0 through the Linkvane layer directly, without the mutex.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>

#include "fusebay/common/app_context.h"
#include "fusebay/common/error_codes.h"
#include "fusebay/link/packets.h"
#include "platform/linkvane/linkvane.h"

namespace fb {

// CBasicComm::ModelCode values.
inline constexpr std::uint8_t kModel3300U = 1;
inline constexpr std::uint8_t kModelR8 = 2;  // 3 is treated alike
inline constexpr std::uint8_t kModelR5 = 4;  // 5 is treated alike
inline constexpr std::uint8_t kModelTinyvar = 8;
inline constexpr std::uint8_t kModelV6600 = 16;
inline constexpr std::uint8_t kModelNone = 255;

class CBasicComm {
 public:
  CBasicComm(AppContext& app, linkvane::ILinkvane& link);
  CBasicComm(const CBasicComm&) = delete;
  CBasicComm& operator=(const CBasicComm&) = delete;

  // The device argument of every transfer: the programmer this instance opened.
  int DeviceIndex = 0;
  // The last command sequence number sent, 0 to 255 (hold LockLink() to touch it).
  int Sequence = 0;
  // The user asked to stop; cleared by Resync.
  std::atomic<bool> CancelRequested{false};
  // The attached model; written by DetectModel and by the main window's model choice.
  std::uint8_t ModelCode = kModelNone;
  // The model set-up sets the chip record's socket pin count through this (48 for every model).
  std::function<void(int pins)> SetSocketPins;

  // Holds the link for a run of exchanges that must not be interleaved with another thread's.
  std::unique_lock<std::recursive_mutex> LockLink();
  linkvane::ILinkvane& Link() { return link_; }

  // --- transport ---
  int NextSequence();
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
  // as 0x91003.
  ErrorCode ReadResponse(int device, std::span<std::uint8_t> reply, int timeoutMs);
  // Sends a frame in its carrier and reads the reply. The bytes sent are the frame's length
  // field + 4 whatever frameSize says. Only 0x91003 speaks about the frame; callers judge
  // reply byte 1 themselves.
  ErrorCode TransferFrame(int device, std::span<const std::uint8_t> frame,
                          std::span<std::uint8_t> reply, int frameSize, int timeoutMs);
  // Command, its status (1000 ms), data.size() bytes in on pipe 1, the closing status.
  ErrorCode TransactRead(int device, tgCommandPacket& packet, std::span<std::uint8_t> data,
                         tgStatusPacket& status, int filled, int timeoutMs);
  // Command, its status (1000 ms), data out on pipe 3 (1000 ms), the closing status.
  ErrorCode TransactWrite(int device, tgCommandPacket& packet, std::span<const std::uint8_t> data,
                          tgStatusPacket& status, int filled, int timeoutMs);
  // Brings command and status numbering back into step; re-opens the programmer once when the
  // command cannot be written.
  ErrorCode Resync();

  // --- fixed queries ---
  // Row index of the query table into the packet; the row's filled count, -1 for no row.
  int BuildQuery(int index, tgCommandPacket& packet);
  // Row index with a 2000 ms time-out; reply holds the status packet. 0x91003 as it comes,
  // otherwise 0 only for status 0xA0, else 0x91013.
  ErrorCode Query(int index, tgStatusPacket& reply);
  bool Buzz(int a, int b);
  ErrorCode ReadVersionBlock(std::array<std::uint8_t, link::kVersionBlockSize>& block);

  // --- models and opening ---
  ErrorCode DetectModel();
  void SetupModelFolders();
  bool GetProgrammerName(std::string& name);
  bool OpenProgrammer();

  // --- firmware steps that model detection runs (Briskcut 3300U, R8/R5 in boot mode) ---
  bool LoadControllerImageXE();
  bool LoadControllerImageXF();
  bool CheckFirmwareVersion();
  // Until the firmware module supplies these steps they do nothing and succeed; tests use the
  // hooks to watch when detection runs them.
  struct FirmwareSteps {
    std::function<bool()> loadControllerImageXE, loadControllerImageXF, checkFirmwareVersion;
  } firmwareSteps;

 private:
  int ClaimDevice(int count);
  ErrorCode JudgeStatus(std::uint8_t status) const;

  AppContext& app_;
  linkvane::ILinkvane& link_;
  std::recursive_mutex linkMutex_;
  int resyncDepth_ = 0;   // a resync in progress: no nested resync from a stale status
  bool reopening_ = false;  // a resync's re-open in progress: no second re-open
  std::string claimedKey_;  // the programmer this instance holds, kept across re-opens
};

}  // namespace fb
