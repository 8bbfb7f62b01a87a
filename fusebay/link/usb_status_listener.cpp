#include "fusebay/link/usb_status_listener.h"

#include "fusebay/link/basic_comm.h"

namespace fb {

bool IntervalPacer::WaitBeforePoll(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, stop, interval_, [] { return false; });
  return !stop.stop_requested();
}

CUsbStatusListener::CUsbStatusListener(CBasicComm& comm, UsbListenerStateGroup& state,
                                       IListenerPacer* pacer)
    : comm_(comm), state_(state), pacer_(pacer ? *pacer : ownPacer_) {}

CUsbStatusListener::~CUsbStatusListener() { Stop(); }

void CUsbStatusListener::Start() {
  Stop();
  state_.ListenerStopped = false;
  // A packet kept from an earlier transfer must not pass for this one's report.
  state_.ClearStatusPacket();
  comm_.SetDeviceAborted(false);
  comm_.SetDeviceFinished(false);
  pacer_.ListenerStarting();
  thread_ = std::jthread([this, device = comm_.DeviceIndex()](std::stop_token stop) { Run(stop, device); });
}

void CUsbStatusListener::Stop() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  thread_.join();
}

void CUsbStatusListener::Run(std::stop_token stop, int device) {
  state_.ListenerFinished = false;
  linkvane::ILinkvane& link = comm_.Link();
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
      comm_.SetDeviceFinished(true);
      pacer_.ListenerEnded();
      return;
    }
    if (packet[2] == link::kStatusAborted) {
      comm_.SetDeviceAborted(true);
      comm_.SetStopTransfer(true);
    }
  }
  state_.ListenerStopped = true;
  state_.ListenerFinished = true;
  pacer_.ListenerEnded();
}

}  // namespace fb
