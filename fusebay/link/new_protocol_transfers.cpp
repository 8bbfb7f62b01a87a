// New-protocol bulk transfers: the set-up commands, the abort request, and the read and program
// loops. The data goes straight over pipes 1 and 3 in chunks while the status listener watches
// pipe 0 for the programmer's completion or abort.

#include <algorithm>
#include <vector>

#include "fusebay/link/new_protocol.h"
#include "fusebay/link/bulk_rules.h"
#include "fusebay/link/option_text.h"
#include "protocol/chip_refusal.h"

namespace fb {

namespace link {

int BulkChunk(int length, const ChunkRule& rule, int cap) {
  if (length < 1 || cap < 1) return 0;
  const int unit = length < rule.threshold ? rule.smallUnit : rule.largeUnit;
  int chunk = unit * (length / unit / 10);
  if (chunk == 0) chunk = length;
  return std::min(chunk, cap);
}

}  // namespace link

namespace {

constexpr int kExtraReadTimeoutMs = 2000;
constexpr int kWriteSetupTimeoutMs = 1000;
constexpr int kWriteSlackMs = 500;
constexpr int kCompletionPasses = 501;
constexpr int kCompletionStepMs = 10;
constexpr int kNandSparePauseMs = 500;
constexpr int kAbortRequest = 0xA0;
constexpr int kAbortValue = 0xE000;
constexpr int kAbortTimeoutMs = 100;

}  // namespace

bool CNewProtocol::ReadSelector(int selector, int& opcode, int& timeoutMs) const {
  if (selector >= 0 && selector < kZoneCount) {
    const tgRangeType& slot = state_.ZoneRange(static_cast<std::size_t>(selector));
    opcode = slot.ReadOpcode;
    timeoutMs = slot.ReadTimeout;
    return true;
  }
  if (selector == 4 || selector == 5) {
    opcode = state_.Chip().Opcode[selector == 4 ? kOpExtraA : kOpExtraB];
    timeoutMs = kExtraReadTimeoutMs;
    return true;
  }
  return false;
}

ErrorCode CNewProtocol::BulkReadSetup(int selector, int address, int length, ErrorCode workFailure) {
  int opcode = 0, timeout = 0;
  if (!ReadSelector(selector, opcode, timeout)) return ec::BadRequest;
  tgCommandPacket packet = link::DataCommand(opcode, link::kPipeBulkIn, static_cast<std::uint32_t>(length),
                                       static_cast<std::uint32_t>(address));
  tgStatusPacket status{};
  // A chip that refuses the read says so in the status: the read's failure, or why.
  const ErrorCode r = transport_.Transact(state_.DeviceIndex(), packet, status, 16, timeout);
  return StepRefusal(r, workFailure, status[2]);
}

ErrorCode CNewProtocol::BulkWriteSetup(int zone, int address, int length, const std::uint8_t* /*data*/) {
  if (zone < 0 || zone >= kZoneCount) return ec::BadRequest;
  tgCommandPacket packet = link::DataCommand(state_.ZoneRange(static_cast<std::size_t>(zone)).ProgramOpcode,
                                       link::kPipeBulkOut, static_cast<std::uint32_t>(length),
                                       static_cast<std::uint32_t>(address));
  tgStatusPacket status{};
  const ErrorCode r = transport_.Transact(state_.DeviceIndex(), packet, status, 16, kWriteSetupTimeoutMs);
  return StepRefusal(r, ec::Program, status[2]);
}

ErrorCode CNewProtocol::AbortTransfer() {
  std::uint8_t stop = 1;
  usb_.Vendor_Request(state_.DeviceIndex(), kAbortRequest, kAbortValue, 0, linkvane::kDirectionOut, 1, &stop,
                      kAbortTimeoutMs);
  return ec::Ok;
}

ErrorCode CNewProtocol::ReadClosingStatus(int timeoutMs, ErrorCode failCode) {
  if (state_.DeviceFinished()) return ec::Ok;
  tgStatusPacket status{};
  if (transport_.ReadStatus(state_.DeviceIndex(), status, timeoutMs) == ec::Communication) return failCode;
  return status[2] == link::kStatusDone ? ec::Ok : failCode;
}

// --- reads ---

ErrorCode CNewProtocol::BulkReadRange(int zone, int start, int length, std::uint8_t* destination,
                                    IProgress* bar, int base) {
  return BulkReadLoop(zone, start, length, destination, bar, base, true);
}

ErrorCode CNewProtocol::ReadRange(int zone, unsigned start, int length, std::uint8_t* destination,
                                  IProgress* bar, int base) {
  return BulkReadRange(zone, static_cast<int>(start), length, destination, bar, base);
}

ErrorCode CNewProtocol::BulkRead(int zone, int start, int length, std::uint8_t* destination, int base) {
  return BulkReadLoop(zone, start, length, destination, nullptr, base, false);
}

ErrorCode CNewProtocol::BulkReadLoop(int selector, int start, int length, std::uint8_t* destination,
                                   IProgress* bar, int base, bool interactive) {
  auto lock = transport_.LockLink();
  // A stop asked before the transfer: it never starts (the loop also tests after each piece).
  if (state_.CancelRequested()) return ec::UserCancel;
  state_.SetStopTransfer(false);
  int opcode = 0, timeout = 0;
  const int chunk = link::BulkChunk(length, link::kReadChunks, state_.ReadBlockSize());
  if (!ReadSelector(selector, opcode, timeout) || chunk < 1 || !destination) return ec::BadRequest;
  if (ErrorCode r = BulkReadSetup(selector, start + base, length)) return r;
  link::ListenerHold listener(*app_.host);

  auto readPiece = [&](int offset, int n) {
    return usb_.ReadDataFromUsb(state_.DeviceIndex(), link::kPipeBulkIn, destination + offset, n, timeout) == n;
  };
  int done = 0;
  const int full = length / chunk;
  for (int i = 0; i < full; ++i) {
    // After the programmer gave up, no more data comes: do not wait for it.
    if (state_.StopTransfer()) break;
    // A short read is a failed read: what came is not the data.
    if (!readPiece(done, chunk)) return ec::Communication;
    if (state_.CancelRequested()) state_.SetStopTransfer(true);
    if (state_.StopTransfer()) break;
    done += chunk;
    if (interactive) {
      if (bar) bar->AddProgress(chunk);
      app_.Pump();
    }
  }
  const int rest = length - full * chunk;
  if (rest > 0 && !state_.StopTransfer()) {
    if (!readPiece(done, rest)) return ec::Communication;
    done += rest;
    if (interactive) {
      if (bar) bar->AddProgress(rest);
      app_.Pump();
    }
  }
  // The read with progress lets the listener go before it asks the programmer to stop.
  if (interactive) listener.Stop();
  if (state_.StopTransfer()) {
    if (ErrorCode r = AbortTransfer()) return r;
    app_.clock->SleepMs(link::kAfterAbortMs);
  }
  listener.Stop();
  if (state_.CancelRequested()) return ec::UserCancel;
  if (interactive) app_.clock->SleepMs(link::kBeforeClosingStatusMs);
  if (ErrorCode r = ReadClosingStatus(timeout + link::kClosingSlackMs, ec::Read)) return r;
  // A transfer the programmer gave up is not the chip's data, whatever its closing status says.
  if (state_.DeviceAborted() || done < length) return ec::Read;
  return ec::Ok;
}

// --- program and write ---

ErrorCode CNewProtocol::BulkProgram(int zone, int start, int length, const std::uint8_t* source,
                                  IProgress* bar, int base) {
  return BulkWriteLoop(zone, start, length, source, bar, base, true);
}

ErrorCode CNewProtocol::WriteRange(int zone, unsigned start, unsigned length, const std::uint8_t* source,
                                   IProgress* bar, unsigned base) {
  return BulkProgram(zone, static_cast<int>(start), static_cast<int>(length), source, bar,
                     static_cast<int>(base));
}

ErrorCode CNewProtocol::BulkWrite(int zone, int start, int length, const std::uint8_t* source, int base) {
  return BulkWriteLoop(zone, start, length, source, nullptr, base, false);
}

ErrorCode CNewProtocol::BulkWriteLoop(int zone, int start, int length, const std::uint8_t* source,
                                    IProgress* bar, int base, bool interactive) {
  auto lock = transport_.LockLink();
  // A stop asked before the transfer: it never starts (the loop also tests after each piece).
  if (state_.CancelRequested()) return ec::UserCancel;
  state_.SetStopTransfer(false);
  const CBasicInfo& chip = state_.Chip();
  const int chunk = link::BulkChunk(length, link::kWriteChunks, state_.WriteBlockSize());
  if (zone < 0 || zone >= kZoneCount || chunk < 1 || !source) return ec::BadRequest;
  const int full = length / chunk;
  const int rest = length - full * chunk;

  // NAND chips: the spare area (buffer zone 1) goes piece by piece after each full chunk.
  const bool nand = app_.options->ChipOptions.NANDFLASH;
  std::vector<std::uint8_t> spare;
  std::size_t piece = 0;
  if (nand) {
    const tgZoneInfo& spareZone = chip.Zone[1];
    auto pieceSize = ParseHexNumber(spareZone.Option);
    std::int64_t spareSize = std::int64_t{spareZone.End} - spareZone.Begin + 1;
    if (!pieceSize || *pieceSize == 0 || spareSize < 1 || !app_.zones) return ec::BadRequest;
    piece = static_cast<std::size_t>(*pieceSize);
    // Never more spare bytes than the buffer holds.
    if (static_cast<std::uint64_t>(full) * piece > static_cast<std::uint64_t>(spareSize)) return ec::BadRequest;
    spare.resize(static_cast<std::size_t>(full) * piece);
    if (!spare.empty() && !app_.zones->GetData(1, 0, static_cast<std::uint32_t>(spare.size()), spare.data()))
      return ec::BadRequest;
  }
  // The programmer is told exactly the bytes that follow.
  const std::int64_t setupLength = std::int64_t{length} + static_cast<std::int64_t>(spare.size());
  if (setupLength > 0x7FFFFFFF) return ec::BadRequest;

  const tgRangeType& slot = state_.ZoneRange(static_cast<std::size_t>(zone));
  const int timeout = slot.ProgramTimeout + kWriteSlackMs;
  if (ErrorCode r = BulkWriteSetup(zone, start + base, static_cast<int>(setupLength), source)) return r;
  link::ListenerHold listener(*app_.host);

  auto write = [&](const std::uint8_t* bytes, std::size_t n) {
    const int length = static_cast<int>(n);
    return usb_.WriteDataToUsb(state_.DeviceIndex(), link::kPipeBulkOut, bytes, length, timeout, 1, 0, 0) == length;
  };
  for (int i = 0; i < full; ++i) {
    if (state_.CancelRequested()) state_.SetStopTransfer(true);
    if (state_.StopTransfer()) break;
    if (!write(source + i * chunk, static_cast<std::size_t>(chunk))) return ec::Communication;
    if (state_.StopTransfer()) break;
    if (nand) {
      if (!interactive) app_.clock->SleepMs(kNandSparePauseMs);
      if (!write(spare.data() + static_cast<std::size_t>(i) * piece, piece)) return ec::Communication;
      if (state_.StopTransfer()) break;
    }
    if (bar) bar->AddProgress(chunk);
    app_.Pump();
  }
  if (rest > 0 && !state_.StopTransfer()) {
    if (!write(source + full * chunk, static_cast<std::size_t>(rest))) return ec::Communication;
    app_.Pump();
  }
  if (state_.StopTransfer()) {
    if (ErrorCode r = AbortTransfer()) return r;
    app_.clock->SleepMs(link::kAfterAbortMs);
  }
  listener.Stop();

  // The completion report the listener kept, if it saw one.
  const UsbListenerStateGroup& watch = app_.options->UsbListenerState;
  for (int pass = 0; pass < kCompletionPasses; ++pass) {
    auto last = watch.StatusPacket();
    if (last[1] == link::kBulkWriteReport) {
      // The chip's own answer says why (its lock refused the bytes) as at the set-up.
      if (last[2] != link::kStatusDone) return ChipRefusal(ec::Program, last[2]);
      state_.SetDeviceFinished(true);
      break;
    }
    if (watch.ListenerFinished || state_.DeviceFinished()) break;
    app_.clock->SleepMs(kCompletionStepMs);
  }
  if (!state_.DeviceFinished()) {
    tgStatusPacket status{};
    const int timeoutMs = slot.ProgramTimeout + link::kClosingSlackMs;
    const bool read = transport_.ReadStatus(state_.DeviceIndex(), status, timeoutMs) != ec::Communication;
    if (!(read && status[2] == link::kStatusDone) && !state_.DeviceFinished())
      return read ? ChipRefusal(ec::Program, status[2]) : ErrorCode(ec::Program);
  }
  if (state_.StopTransfer() && state_.DeviceAborted()) return ec::Program;
  if (state_.CancelRequested()) return ec::UserCancel;
  return ec::Ok;
}

}  // namespace fb
