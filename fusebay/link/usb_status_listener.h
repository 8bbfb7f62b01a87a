#pragma once
// The status listener: while a bulk transfer runs, a worker thread polls the programmer's status
// pipe and raises the link's flags: DeviceFinished on 0xA0 (and ends), DeviceAborted and
// StopTransfer on 0xA2. It keeps the last packet it read in LinkOptions::UsbListenerState. The main
// window owns one and runs it for the link through ILinkHost::StartUsbListener/StopUsbListener.
//
// Stopping is cooperative: the thread waits between polls on a stop signal and polls with a
// short time-out, so Stop returns within one poll; a thread is never killed. Start and Stop are
// called from one thread (the one that runs the transfers).

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include "fusebay/common/link_options.h"
#include "fusebay/common/usb_listener.h"
#include "platform/linkvane/linkvane.h"

namespace fb {

class CBasicComm;
class CLinkState;

// Paces the listener's polls.
class IListenerPacer {
 public:
  virtual ~IListenerPacer() = default;
  // Before each poll. False as soon as stop is requested (at once when it already is).
  virtual bool WaitBeforePoll(std::stop_token stop) = 0;
  // A listener is about to start (called by Start, before the thread exists) / has left its loop
  // (called by the thread). Pacers that drive a listener step by step use them.
  virtual void ListenerStarting() {}
  virtual void ListenerEnded() {}
};

// A fixed pause between polls (100 ms for the programmer), cut short by a stop request.
class IntervalPacer final : public IListenerPacer {
 public:
  explicit IntervalPacer(std::chrono::milliseconds interval = std::chrono::milliseconds(100))
      : interval_(interval) {}
  bool WaitBeforePoll(std::stop_token stop) override;

 private:
  std::chrono::milliseconds interval_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
};

class CUsbStatusListener final : public IUsbListener {
 public:
  // Time-out of each status poll: 0 is a poll that does not wait (the Linkvane layer's shortest).
  static constexpr int kPollTimeoutMs = 0;

  // pacer: null for the programmer's 100 ms; it must outlive the listener. The listener needs
  // only the link's flags and its USB layer; the first form takes both from the link.
  CUsbStatusListener(CBasicComm& comm, UsbListenerStateGroup& state, IListenerPacer* pacer = nullptr);
  CUsbStatusListener(CLinkState& link, linkvane::ILinkvane& usb, UsbListenerStateGroup& state,
                     IListenerPacer* pacer = nullptr);
  ~CUsbStatusListener() override;
  CUsbStatusListener(const CUsbStatusListener&) = delete;
  CUsbStatusListener& operator=(const CUsbStatusListener&) = delete;

  // Stops and joins a listener left from before, clears ListenerStopped, the kept status packet
  // and the link's DeviceAborted and DeviceFinished, and starts the thread.
  void Start() override;
  // Signals the thread and waits for it; returns when no listener runs. Nothing when none does.
  void Stop() override;

 private:
  void Run(std::stop_token stop, int device);

  CLinkState& link_;
  linkvane::ILinkvane& usb_;
  UsbListenerStateGroup& state_;
  IntervalPacer ownPacer_;
  IListenerPacer& pacer_;
  std::jthread thread_;
};

}  // namespace fb
