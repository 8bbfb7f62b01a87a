// New-protocol blank check and verify: the chip's bytes come over pipe 1 in chunks and are
// compared here, with the chip-family exclusions the chip record switches on.

#include <algorithm>
#include <functional>
#include <vector>

#include "fusebay/link/new_protocol.h"
#include "fusebay/link/bulk_rules.h"
#include "fusebay/link/zone_bytes.h"
#include "fusebay/link/zone_exceptions.h"

namespace fb {

namespace {

constexpr int kMacStart = 136;

// One piece of a read-side loop: its offset from start and its length.
struct Piece {
  int offset;
  int length;
  bool closing;
  bool Holds(std::int64_t first, std::int64_t value) const {
    return value >= first + offset && value < first + offset + length;
  }
};

}  // namespace

// The loop both checks share: set-up, listener, chunks read into scratch, abort, closing status.
// inspect gets each piece with its bytes; it returns true to stop at a first difference.
struct CNewProtocol::BulkLoop {
  CNewProtocol& bulk;
  int zone, start, length, base;
  std::uint8_t* scratch;
  IProgress* bar;
  bool pauseBeforeStatus;
  // What a set-up the programmer refuses fails with.
  ErrorCode refusedSetup;

  ErrorCode Run(const std::function<bool(const Piece&, std::uint8_t*)>& inspect) {
    // A stop asked before the transfer: it never starts (the loop also tests after each piece).
    if (bulk.state_.CancelRequested()) return ec::UserCancel;
    bulk.state_.SetStopTransfer(false);
    int opcode = 0, timeout = 0;
    const int chunk = link::BulkChunk(length, link::kReadChunks, link::kCheckChunkCap);
    if (!bulk.ReadSelector(zone, opcode, timeout) || zone >= kZoneCount || chunk < 1)
      return ec::BadRequest;
    // Without the caller's buffer, one chunk is read, compared and read over by the next.
    std::vector<std::uint8_t> own;
    if (!scratch) own.resize(static_cast<std::size_t>(std::min(chunk, length)));
    if (ErrorCode r = bulk.BulkReadSetup(zone, start + base, length, refusedSetup)) return r;
    link::ListenerHold listener(*bulk.app_.host);

    const int full = length / chunk;
    const int rest = length - full * chunk;
    for (int i = 0; i <= full; ++i) {
      Piece piece{i * chunk, i < full ? chunk : rest, i == full};
      if (piece.length == 0 || bulk.state_.StopTransfer()) break;
      std::uint8_t* bytes = scratch ? scratch + piece.offset : own.data();
      const int n = bulk.usb_.ReadDataFromUsb(bulk.state_.DeviceIndex(), link::kPipeBulkIn, bytes, piece.length, timeout);
      if (n != piece.length)
        return ec::Communication;
      if (bulk.state_.CancelRequested()) bulk.state_.SetStopTransfer(true);
      if (bulk.state_.StopTransfer()) break;
      bool stop = inspect(piece, bytes);
      if (bar) bar->AddProgress(piece.length);
      if (stop && !piece.closing) {
        bulk.state_.SetStopTransfer(true);
        break;
      }
      bulk.app_.Pump();
    }
    if (bulk.state_.StopTransfer()) {
      if (ErrorCode r = bulk.AbortTransfer()) return r;
      bulk.app_.clock->SleepMs(link::kAfterAbortMs);
    }
    listener.Stop();
    if (pauseBeforeStatus) bulk.app_.clock->SleepMs(link::kBeforeClosingStatusMs);
    if (ErrorCode r = bulk.ReadClosingStatus(timeout + link::kClosingSlackMs, ec::Read)) return r;
    // The programmer gave up: what was compared is not the whole range.
    if (bulk.state_.DeviceAborted()) return ec::Read;
    return bulk.state_.CancelRequested() ? ec::UserCancel : ec::Ok;
  }
};

ErrorCode CNewProtocol::BulkBlankCheck(int zone, int start, int length, std::uint8_t* scratch,
                                     tgBlankResult* list, bool stopAtFirst, IProgress* bar, int base) {
  auto lock = transport_.LockLink();
  if (!list) return ec::BadRequest;
  const CBasicInfo& chip = state_.Chip();
  const std::optional<std::uint64_t> security = SecurityByteAddress(chip);
  const std::int64_t securityByte = security ? static_cast<std::int64_t>(*security) : -1;
  const std::int64_t first = std::int64_t{start} + base;
  BulkLoop loop{*this, zone, start, length, base, scratch, bar, false, ec::Read};
  ErrorCode r = loop.Run([&](const Piece& piece, std::uint8_t* bytes) {
    // The security byte in its locked-off state counts as blank.
    bool zoneApplies = piece.closing ? zone <= 2 : zone == 1;
    if (security && zoneApplies && piece.Holds(first, securityByte)) {
      std::uint8_t& b = bytes[securityByte - first - piece.offset];
      b = SecurityByteAsBlank(chip, zone, b);
    }
    // Listed by device address, as the old protocol's loops list them.
    rules_.CollectBlankDifferences(bytes, piece.length, list, static_cast<int>(first + piece.offset), 0);
    return stopAtFirst && list->Count > 0;
  });
  if (r) return r;
  return list->Count >= 1 ? ec::Blank : ec::Ok;
}

ErrorCode CNewProtocol::BulkVerify(int zone, int start, int length, const std::uint8_t* expected,
                                 std::uint8_t* scratch, tgVerifyResult* list, bool stopAtFirst,
                                 IProgress* bar, int base) {
  auto lock = transport_.LockLink();
  rules_.SetNoVerifyActive(false);
  if (!list || !expected) return ec::BadRequest;
  const CBasicInfo& chip = state_.Chip();
  const bool secret = rules_.SecurityByteKey();
  // The listed bytes are left erased by the program; the chip may hold its own there.
  const std::vector<std::uint64_t> skipped = NoVerifyOffsets(chip, zone);
  const bool otp = chip.Rules.Has(ChipRule::OtpSector) && zone == 1;
  const bool m30626 = chip.Rules.Has(ChipRule::M30626) && zone == 2;
  const bool mac = chip.Rules.Has(ChipRule::Ds28e01Mac) && zone == 3;
  const std::int64_t first = std::int64_t{start} + base;
  // Where the first byte lies in its zone.
  const std::int64_t zoneFirst =
      zone >= 0 && zone < kZoneCount ? first - static_cast<std::int64_t>(ZoneByteBase(chip.Zone[static_cast<std::size_t>(zone)])) : first;
  const std::int64_t securityByte = chip.Zone[3].Begin;
  const std::int64_t m30626Offset = std::int64_t{chip.Zone[2].Size} - 2;
  // Differences are listed by device address, as the old protocol's loops list them.
  auto recordedStart = static_cast<int>(first);

  // A refused read is the verify's failure, not a difference.
  BulkLoop loop{*this, zone, start, length, base, scratch, bar, true, ec::VerifyRefused};
  ErrorCode r = loop.Run([&](const Piece& piece, std::uint8_t* bytes) {
    const std::uint8_t* want = expected + piece.offset;
    auto takeExpected = [&](std::int64_t index) { bytes[index] = want[index]; };
    for (std::uint64_t o : skipped) {
      const auto at = static_cast<std::int64_t>(o);
      if (piece.Holds(zoneFirst, at)) takeExpected(at - zoneFirst - piece.offset);
    }
    // The lock bit reads back the sector's lock, which the program never sets.
    if (otp && piece.Holds(start, kOtpLockOffset)) {
      const std::int64_t at = std::int64_t{kOtpLockOffset} - start - piece.offset;
      bytes[at] = static_cast<std::uint8_t>((bytes[at] & ~kOtpLockBit) | (want[at] & kOtpLockBit));
    }
    if (secret && zone <= 1) {
      if (piece.Holds(first, securityByte)) takeExpected(securityByte - first - piece.offset);
    } else if (m30626 && piece.Holds(start, m30626Offset)) {
      takeExpected(m30626Offset - start - piece.offset);
    }
    if (mac && !piece.closing) {
      for (int k = 8; k < 16 && k < piece.length; ++k) takeExpected(k);
      recordedStart = kMacStart;
    }
    rules_.CollectVerifyDifferences(bytes, want, piece.length, list, recordedStart + piece.offset, 0);
    return stopAtFirst && list->Count > 0;
  });
  if (r) return r;
  return list->Count >= 1 ? ec::Verify : ec::Ok;
}

ErrorCode CNewProtocol::BlankCheckRange(int zone, int start, int length, tgBlankResult* list,
                                        IProgress* bar, bool stopAtFirst, int base) {
  if (length < 1) return ec::BadRequest;
  return BulkBlankCheck(zone, start, length, nullptr, list, stopAtFirst, bar, base);
}

ErrorCode CNewProtocol::VerifyRange(int zone, int start, int length, const std::uint8_t* expected,
                                    tgVerifyResult* list, IProgress* bar, bool stopAtFirst, int base) {
  if (length < 1) return ec::BadRequest;
  return BulkVerify(zone, start, length, expected, nullptr, list, stopAtFirst, bar, base);
}

}  // namespace fb
