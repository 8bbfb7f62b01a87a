/*
 * Turns status packets into link flags from a background thread. Start resets the shared state and
 * the flags before the thread exists, Run then alternates a pacer wait with one pipe read, and
 * Stop ends it through the stop token and joins. A done packet ends Run by itself, while an abort
 * only raises flags and polling goes on.
 */
#include "fusebay/link/usb_status_listener.h"

#include "fusebay/link/basic_comm.h"

namespace fb {

bool IntervalPacer::WaitBeforePoll(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  // The predicate is constantly false, so a spurious wake goes back to waiting; only the end of
  // the interval or a stop request returns.
  wake_.wait_for(lock, stop, interval_, [] { return false; });
  return !stop.stop_requested();
}

CUsbStatusListener::CUsbStatusListener(CBasicComm& comm, UsbListenerStateGroup& state,
                                       IListenerPacer* pacer)
    : CUsbStatusListener(comm, comm.Transport().Usb(), state, pacer) {}

CUsbStatusListener::CUsbStatusListener(CLinkState& link, linkvane::ILinkvane& usb,
                                       UsbListenerStateGroup& state, IListenerPacer* pacer)
    : link_(link), usb_(usb), state_(state), pacer_(pacer ? *pacer : ownPacer_) {}

CUsbStatusListener::~CUsbStatusListener() { Stop(); }

void CUsbStatusListener::Start() {
  Stop();
  state_.ListenerStopped = false;
  // A packet kept from an earlier transfer must not pass for this one's report.
  state_.ClearStatusPacket();
  link_.SetDeviceAborted(false);
  link_.SetDeviceFinished(false);
  pacer_.ListenerStarting();
  // The device index is read on the caller's thread and captured by value, so one run polls the
  // same device throughout.
  thread_ = std::jthread([this, device = link_.DeviceIndex()](std::stop_token stop) { Run(stop, device); });
}

void CUsbStatusListener::Stop() {
  // A thread that ended on a done packet is still joinable and is joined below.
  if (!thread_.joinable()) return;
  thread_.request_stop();
  thread_.join();
}

void CUsbStatusListener::Run(std::stop_token stop, int device) {
  state_.ListenerFinished = false;
  linkvane::ILinkvane& link = usb_;
  while (pacer_.WaitBeforePoll(stop)) {
    tgStatusPacket packet{};
    int n = link.ReadDataFromUsb(device, link::kPipeStatus, packet.data(), link::kPacketSize,
                                 kPollTimeoutMs);
    if (n != link::kPacketSize) {
      // Nothing there (or not a whole packet): nothing to keep.
      state_.ClearStatusPacket();
      continue;
    }
    state_.SetStatusPacket(packet.data(), packet.size());
    if (packet[2] == link::kStatusDone) {
      link_.SetDeviceFinished(true);
      pacer_.ListenerEnded();
      return;
    }
    if (packet[2] == link::kStatusAborted) {
      link_.SetDeviceAborted(true);
      link_.SetStopTransfer(true);
    }
  }
  state_.ListenerStopped = true;
  state_.ListenerFinished = true;
  pacer_.ListenerEnded();
}

}  // namespace fb
