#pragma once
// The device link on the simulated programmer with the status listener running for it as the
// main window runs it: the host's StartUsbListener/StopUsbListener drive a CUsbStatusListener.
// The listener polls when the test says: by default once at every message pump of the loops
// (the real one polls every 100 ms while the loops pump), or never (pollOnPump false), so that
// the link's closing read meets the programmer's last status.

#include <functional>

#include "fusebay/link/tests/chip_rig.h"
#include "fusebay/link/tests/test_pacers.h"
#include "fusebay/link/usb_status_listener.h"

namespace fb::testing {

class ListenerHost : public FakeLinkHost {
 public:
  CUsbStatusListener* listener = nullptr;
  void StartUsbListener() override {
    FakeLinkHost::StartUsbListener();
    if (listener) listener->Start();
  }
  void StopUsbListener() override {
    FakeLinkHost::StopUsbListener();
    if (listener) listener->Stop();
  }
};

class BulkRig {
 public:
  BulkRig() {
    rig.app.ctx.host = &host;
    host.listener = &listener;
    rig.app.ctx.pump = [this] {
      ++pumps;
      if (onPump) onPump(pumps);
      if (pollOnPump) pacer.Step();
    };
  }

  // Pipe-0 reads of the link itself (the listener polls with time-out 0).
  int ClosingReads() const {
    int n = 0;
    for (const auto& t : rig.link.transfers)
      if (t.pipe == 0 && !t.out && t.timeoutMs > 0) ++n;
    return n;
  }
  int AbortRequests() const {
    int n = 0;
    for (const auto& v : rig.link.vendorRequests)
      if (v.request == 0xA0 && v.value == 0xE000) ++n;
    return n;
  }
  // Data transfers on a pipe (1 in, 3 out) that moved bytes, by length.
  std::vector<int> DataTransfers(int pipe) const {
    std::vector<int> sizes;
    for (const auto& t : rig.link.transfers)
      if (t.pipe == pipe && t.result > 0) sizes.push_back(t.result);
    return sizes;
  }
  // Every bulk call that started the listener stopped it again.
  bool ListenerBalanced() const { return host.listenerStarts == host.listenerStops; }

  ChipRig rig;
  ListenerHost host;
  SteppedPacer pacer;
  CUsbStatusListener listener{rig.comm, rig.app.state.UsbListenerState, &pacer};
  bool pollOnPump = true;
  std::function<void(int pump)> onPump;
  int pumps = 0;
};

}  // namespace fb::testing
