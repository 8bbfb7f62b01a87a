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

#include "fusebay/link/basic_comm.h"
#include "fusebay/link/bulk_rules.h"

namespace fb {

namespace {

constexpr int kDownloadTimeoutMs = 4000;

}  // namespace

ErrorCode CBasicComm::DownloadZone(int zone, bool* deviceOk, IProgress* bar) {
  auto lock = LockLink();
  bool ownOk = false;
  bool& ok = deviceOk ? *deviceOk : ownOk;
  ok = false;
  StopTransfer = false;
  if (zone < 0 || zone >= kZoneCount || !app_.zones) return ec::BadRequest;
  const CBasicInfo& chip = Chip();
  const int size = chip.Zone[static_cast<std::size_t>(zone)].Size;
  const int chunk = WriteBlockSize;
  if (size < 1 || chunk < 1) return ec::BadRequest;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
  if (!app_.zones->GetData(zone, 0, static_cast<std::uint32_t>(size), data.data())) return ec::BadRequest;

  tgCommandPacket packet{};
  packet[1] = link::kCommandMark;
  packet[2] = static_cast<std::uint8_t>(chip.Opcode[static_cast<std::size_t>(kOpRead0 + 2 * zone)]);
  packet[3] = 1;
  packet[4] = link::kPipeBulkOut;
  packet[6] = 8;
  for (int i = 0; i < 4; ++i) packet[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(size >> (8 * i));
  tgStatusPacket status{};
  if (Transact(DeviceIndex, packet, status, 16, kDownloadTimeoutMs) == ec::Communication)
    return ec::Communication;
  if (status[2] != link::kStatusDone) return ec::Verify;
  const std::uint8_t setupSequence = packet[0];
  link::ListenerHold listener(*app_.host);

  auto write = [&](int offset, int n) {
    return link_.WriteDataToUsb(DeviceIndex, link::kPipeBulkOut, data.data() + offset, n,
                                kDownloadTimeoutMs, 1, 0, 0) == n;
  };
  const int full = size / chunk;
  const int rest = size - full * chunk;
  int sent = 0;
  for (int i = 0; i < full; ++i) {
    if (CancelRequested) StopTransfer = true;
    bool written = write(sent, chunk);
    if (written) sent += chunk;
    // The programmer ended the transfer before it had the whole zone: a difference.
    if (DeviceFinished && sent < size) return ec::Verify;
    if (!written) return ec::Communication;
    if (StopTransfer) break;
    if (bar) bar->AddProgress(chunk);
    app_.Pump();
  }
  if (rest > 0 && !StopTransfer) {
    if (!write(sent, rest)) return ec::Verify;
    sent += rest;
    if (bar) bar->AddProgress(chunk);
    app_.Pump();
  }
  if (StopTransfer) {
    if (ErrorCode r = AbortTransfer()) return r;
    app_.clock->SleepMs(link::kAfterAbortMs);
  }
  listener.Stop();

  // The programmer's last word: kept by the listener, else read now.
  tgStatusPacket last = app_.state->UsbListenerState.StatusPacket();
  if (!DeviceFinished) {
    if (ReadStatus(DeviceIndex, last, kDownloadTimeoutMs) == ec::Communication) return ec::Verify;
    if (last[2] != link::kStatusDone) return ec::Verify;
  }
  if (CancelRequested) return ec::UserCancel;
  const bool proven = sent == size && !DeviceAborted && last[0] == setupSequence &&
                      last[1] == link::kBulkWriteReport && last[2] == link::kStatusDone;
  if (!proven) return ec::Verify;
  ok = true;
  return ec::Ok;
}

}  // namespace fb
