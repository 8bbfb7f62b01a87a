// The device-side verify: the whole buffer zone goes to the programmer, which compares it with
// the chip itself (for chips whose contents cannot be read back).
//
// The programmer answers 0xA0 both when it stops at the first difference and when every byte
// matched, so 0xA0 alone proves nothing. A pass needs the programmer's completion report of the
// transfer (byte 1 0x78, status 0xA0), answering this set-up command, arriving after the host has
// sent every byte, with no abort and no early end seen on the way. An ordinary 0xA0 means the
// programmer ended the transfer early: a difference. Anything that is not that proof is 0x91009,
// never a pass.

#include <vector>

#include "fusebay/link/new_protocol.h"
#include "fusebay/link/bulk_rules.h"
#include "fusebay/link/zone_bytes.h"

namespace fb {

namespace {

constexpr int kDownloadTimeoutMs = 4000;

}  // namespace

ErrorCode CNewProtocol::DownloadZone(int zone, bool* deviceOk, IProgress* bar) {
  auto lock = transport_.LockLink();
  bool ownOk = false;
  bool& ok = deviceOk ? *deviceOk : ownOk;
  ok = false;
  // A stop asked before the transfer: it never starts (the loop also tests after each piece).
  if (state_.CancelRequested()) return ec::UserCancel;
  state_.SetStopTransfer(false);
  if (zone < 0 || zone >= kZoneCount || !app_.zones) return ec::BadRequest;
  const CBasicInfo& chip = state_.Chip();
  const int size = chip.Zone[static_cast<std::size_t>(zone)].Size;
  const int chunk = state_.WriteBlockSize();
  if (size < 1 || chunk < 1) return ec::BadRequest;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
  if (!app_.zones->GetData(zone, 0, static_cast<std::uint32_t>(size), data.data())) return ec::BadRequest;
  // The programmer compares what the chip got for the zone.
  ChipZoneBytes(chip, zone, 0, data);

  const int opcode = chip.Opcode[static_cast<std::size_t>(kOpRead0 + 2 * zone)];
  tgCommandPacket packet = link::DataCommand(opcode, link::kPipeBulkOut, static_cast<std::uint32_t>(size));
  tgStatusPacket status{};
  if (transport_.Transact(state_.DeviceIndex(), packet, status, 16, kDownloadTimeoutMs) == ec::Communication)
    return ec::Communication;
  if (status[2] != link::kStatusDone) return ec::Verify;
  const std::uint8_t setupSequence = packet[0];
  link::ListenerHold listener(*app_.host);

  auto write = [&](int offset, int n) {
    return usb_.WriteDataToUsb(state_.DeviceIndex(), link::kPipeBulkOut, data.data() + offset, n,
                               kDownloadTimeoutMs, 1, 0, 0) == n;
  };
  const int full = size / chunk;
  const int rest = size - full * chunk;
  int sent = 0;
  for (int i = 0; i < full; ++i) {
    if (state_.CancelRequested()) state_.SetStopTransfer(true);
    bool written = write(sent, chunk);
    if (written) sent += chunk;
    // The programmer ended the transfer before it had the whole zone: a difference.
    if (state_.DeviceFinished() && sent < size) return ec::Verify;
    if (!written) return ec::Communication;
    if (state_.StopTransfer()) break;
    if (bar) bar->AddProgress(chunk);
    app_.Pump();
  }
  if (rest > 0 && !state_.StopTransfer()) {
    if (!write(sent, rest)) return ec::Verify;
    sent += rest;
    if (bar) bar->AddProgress(chunk);
    app_.Pump();
  }
  if (state_.StopTransfer()) {
    if (ErrorCode r = AbortTransfer()) return r;
    app_.clock->SleepMs(link::kAfterAbortMs);
  }
  listener.Stop();

  // The programmer's last word: kept by the listener, else read now.
  tgStatusPacket last = app_.options->UsbListenerState.StatusPacket();
  if (!state_.DeviceFinished()) {
    if (transport_.ReadStatus(state_.DeviceIndex(), last, kDownloadTimeoutMs) == ec::Communication) return ec::Verify;
    if (last[2] != link::kStatusDone) return ec::Verify;
  }
  if (state_.CancelRequested()) return ec::UserCancel;
  const bool proven = sent == size && !state_.DeviceAborted() && last[0] == setupSequence &&
                      last[1] == link::kBulkWriteReport && last[2] == link::kStatusDone;
  if (!proven) return ec::Verify;
  ok = true;
  return ec::Ok;
}

}  // namespace fb
